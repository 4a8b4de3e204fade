#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velora::platform {

// Starts `argv` (argv[0] an absolute path) in `working_directory` without
// waiting for it: detached from this process so that it outlives it, with
// none of this process's files or sockets. Returns false with the system's
// words in `error` when it cannot be started.
bool StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& working_directory,
                   std::string* error);

// The system's command interpreter, which runs the self-replacement script:
// cmd.exe in the system folder on Windows, /bin/sh on POSIX.
std::filesystem::path CommandInterpreter();

// The program's arguments as UTF-8, `argv[0]` first. POSIX passes them as
// they are; Windows reads the wide command line, so that paths with letters
// outside the ANSI code page arrive intact.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The environment variable `name` as UTF-8; empty when it is not set. As
// with the arguments, Windows reads the wide environment, so that a value with
// letters outside the ANSI code page (a password) arrives intact.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// True when no process `pid` runs on this machine any more (false when it
// runs, or when that cannot be told).
bool ProcessHasEnded(long pid);

}  // namespace velora::platform
