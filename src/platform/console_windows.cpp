/*
 * Implements the console functions for Windows consoles, where a stream counts as a console when
 * GetConsoleMode succeeds on its standard handle. ReadHiddenLine clears the echo flag through the
 * scoped EchoOff, writes the prompt as UTF-16 to the error handle, reads wide characters up to a
 * line feed and returns them as UTF-8. CatchInterrupts registers OnConsoleControl, whose atomic
 * flag InterruptRequested reports.
 */
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/console.h"
#include "platform/windows_text.h"

namespace velora::platform {
namespace {

// Atomic because Windows runs the console control handler on a separate thread.
std::atomic<bool> g_interrupted{false};

HANDLE StandardHandle(ConsoleStream stream) {
    switch (stream) {
        case ConsoleStream::kInput:
            return GetStdHandle(STD_INPUT_HANDLE);
        case ConsoleStream::kOutput:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case ConsoleStream::kError:
            return GetStdHandle(STD_ERROR_HANDLE);
    }
    return INVALID_HANDLE_VALUE;
}

// Ctrl-C, Ctrl-Break and closing the console: the first one asks the run to
// stop (TRUE: handled), a second one lets Windows end the process.
BOOL WINAPI OnConsoleControl(DWORD) { return g_interrupted.exchange(true) ? FALSE : TRUE; }

// Puts the console's echo back however the prompt ends.
class EchoOff {
public:
    explicit EchoOff(HANDLE input) : input_(input) {
        if (!GetConsoleMode(input_, &saved_)) return;
        // Line input is kept on while echo is cleared, so ReadConsoleW hands characters over only
        // after Enter is pressed.
        active_ =
            SetConsoleMode(input_, (saved_ | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~EchoOff() {
        if (active_) SetConsoleMode(input_, saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

void WriteConsoleText(HANDLE output, const std::string& utf8) {
    const std::wstring wide = windows::WideFromUtf8(utf8);
    DWORD written = 0;
    // WriteConsoleW takes UTF-16 directly, so the text shows correctly whatever the console's code
    // page; the result is not checked.
    WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

bool IsConsole(ConsoleStream stream) {
    DWORD mode = 0;
    // A redirected handle makes GetConsoleMode fail, so it does not count as a console.
    return GetConsoleMode(StandardHandle(stream), &mode) != 0;
}

void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
    if (!IsConsole(ConsoleStream::kInput)) return std::nullopt;
    EchoOff echo_off(input);
    // Nothing is read unless echo is off, so the typed text is never shown.
    if (!echo_off.Active()) return std::nullopt;
    WriteConsoleText(output, prompt);
    std::wstring line;
    bool complete = false;
    wchar_t c = 0;
    DWORD read = 0;
    while (ReadConsoleW(input, &c, 1, &read, nullptr) && read == 1) {
        // Enter arrives as a carriage return then a line feed; the return is dropped and the line
        // feed ends the line.
        if (c == L'\r') continue;
        if (c == L'\n') {
            complete = true;
            break;
        }
        line += c;
    }
    // Enter was not echoed, so a line end is written to move past the prompt.
    WriteConsoleText(output, "\n");
    // A failed read or the end of input before a line feed gives nullopt, never a partial line.
    if (!complete) return std::nullopt;
    return windows::Utf8FromWide(line);
}

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool InterruptRequested() { return g_interrupted.load(); }

}  // namespace velora::platform
