#include "cli/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace velora::cli {
namespace {

// Puts the terminal's echo back however the prompt ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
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

std::optional<std::string> PromptPassword(const std::string& prompt) {
    if (!isatty(STDIN_FILENO)) return std::nullopt;
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string password;
    bool complete = false;
    {
        EchoOff echo_off(fd);
        if (echo_off.Active() && write(fd, prompt.data(), prompt.size()) >= 0) {
            char c = 0;
            ssize_t n = 0;
            while ((n = read(fd, &c, 1)) == 1 && c != '\n' && c != '\r') password += c;
            complete = n == 1;  // a line end, not end of input or an error
            const char newline = '\n';
            [[maybe_unused]] const ssize_t ignored = write(fd, &newline, 1);
        }
    }
    close(fd);
    if (!complete) return std::nullopt;
    return password;
}

}  // namespace velora::cli
