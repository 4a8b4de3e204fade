#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velora::update {

// What the Linux replacement script needs to know.
struct ShellReplacement {
    std::filesystem::path program;    // the program file to replace (absolute)
    std::filesystem::path new_build;  // the verified download put in its place
    std::filesystem::path script;     // the script's own file, deleted at its end
    long old_pid = 0;                 // the running instance to end
    // The old instance's start time in clock ticks (/proc/<pid>/stat); the
    // script ends the process only while its id still names that process.
    std::string old_start_time;
};

// `text` as one single-quoted word of the POSIX shell: every "'" becomes
// "'\''", so nothing inside is expanded or run.
std::string ShellQuote(std::string_view text);

// The POSIX sh script doing what the Windows batch does: pause about two
// seconds, force-end the old instance by its process id, move the new build
// over the program file, start it from the program's folder, delete itself.
// Every path is quoted by ShellQuote.
std::string SelfReplaceShellScript(const ShellReplacement& replacement, std::string_view publisher_label);

// The start time of process `pid` in clock ticks since boot (field 22 of
// /proc/<pid>/stat), or "" when it cannot be read.
std::string ProcessStartTime(long pid);

}  // namespace velora::update
