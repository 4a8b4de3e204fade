#pragma once

#include <optional>
#include <string>

namespace velora::platform {

enum class ConsoleStream { kInput, kOutput, kError };

// True when the stream is an interactive console or terminal (progress is
// drawn in place there, and a password may be asked for).
bool IsConsole(ConsoleStream stream);

// Makes text written to the console read as UTF-8 (Windows consoles use an
// OEM code page otherwise; POSIX terminals need nothing).
void UseUtf8Console();

// Shows `prompt` on the console and reads one line without showing what is
// typed. nullopt when there is no console or the input ends first.
std::optional<std::string> ReadHiddenLine(const std::string& prompt);

// The first Ctrl-C (or SIGTERM, or a console close) only raises the flag
// that InterruptRequested reports, so that the run ends cleanly; a second
// one ends the program at once.
void CatchInterrupts();
bool InterruptRequested();

}  // namespace velora::platform
