/*
 * Implements the console functions for POSIX terminals. IsConsole asks isatty about the matching
 * standard descriptor. ReadHiddenLine opens the terminal itself, turns echo off through the scoped
 * EchoOff while it reads, and reads byte by byte up to a line end. CatchInterrupts installs a
 * one-shot handler for SIGINT and SIGTERM that only sets g_interrupted, which InterruptRequested
 * reads.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/console.h"

namespace velora::platform {
namespace {

// Set only by the signal handler; volatile sig_atomic_t is the kind of object a handler may store
// to.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterruptSignal(int) { g_interrupted = 1; }

// Puts the terminal's echo back however the prompt ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        // If the attributes cannot be read, active_ stays false, nothing is changed and the
        // destructor restores nothing.
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        // Canonical mode stays on, so the typed line can be edited and reaches read only once a
        // line end is entered.
        quiet.c_lflag |= ICANON;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        // TCSAFLUSH drops input not yet read, both when echo goes off and when it comes back.
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

bool IsConsole(ConsoleStream stream) {
    switch (stream) {
        case ConsoleStream::kInput:
            return isatty(STDIN_FILENO) != 0;
        case ConsoleStream::kOutput:
            return isatty(STDOUT_FILENO) != 0;
        case ConsoleStream::kError:
            return isatty(STDERR_FILENO) != 0;
    }
    return false;
}

void UseUtf8Console() {}

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
    if (!isatty(STDIN_FILENO)) return std::nullopt;
    // The terminal is opened directly, so the prompt and the typed text use it even when standard
    // output or error are redirected.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string line;
    bool complete = false;
    {
        EchoOff echo_off(fd);
        // Nothing is read unless echo could be switched off, so the typed text is never shown; a
        // failed prompt write also ends in nullopt.
        if (echo_off.Active() && write(fd, prompt.data(), prompt.size()) >= 0) {
            char c = 0;
            ssize_t n = 0;
            while ((n = read(fd, &c, 1)) == 1 && c != '\n' && c != '\r') line += c;
            complete = n == 1;  // a line end, not end of input or an error
            const char newline = '\n';
            // The Enter key was not echoed, so a newline is written to leave the prompt's line.
            [[maybe_unused]] const ssize_t ignored = write(fd, &newline, 1);
        }
    }
    // Echo is already restored here, because echo_off's scope ended before the descriptor closes.
    close(fd);
    if (!complete) return std::nullopt;
    return line;
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    // SA_RESETHAND puts the default action back after the first delivery, so a second Ctrl-C or
    // SIGTERM ends the process at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }

}  // namespace velora::platform
