/*
 * Generates the POSIX sh script that replaces the program on Linux, and reads a process's start
 * time from /proc. The caller stores ProcessStartTime(old_pid) in ShellReplacement.old_start_time.
 * The script later reads the same field 22 and kills the process only while the two values are
 * equal. Every path and the start time go into the script through ShellQuote.
 */
#include "update/shell_script.h"

#include <fstream>
#include <sstream>

namespace velora::update {

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // The sequence closes the quote, adds an escaped quote and reopens the quote: it's
            // becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string SelfReplaceShellScript(const ShellReplacement& replacement, std::string_view publisher_label) {
    const std::string pid = std::to_string(replacement.old_pid);
    const std::string program = ShellQuote(replacement.program.string());
    std::string text;
    text += "#!/bin/sh\n";
    text += "echo " +
            ShellQuote("AUTO UPDATE - " + std::string(publisher_label) +
                       " - Wait for auto install in 2 seconds") +
            "\n";
    text += "sleep 2\n";
    // A process id is reused once its process has gone: compare the start
    // time before ending it.
    text += "if stat=$(cat /proc/" + pid + "/stat 2>/dev/null); then\n";
    // set -f stops the unquoted stat fields from being expanded as file name patterns.
    text += "  set -f\n";
    // Removes everything up to the last ") ", so spaces in the command name do not shift the
    // fields. $1 is then field 3.
    text += "  set -- ${stat##*) }\n";
    // Moving from field 3 by 19 positions leaves $1 on field 22, the start time, which is the same
    // field ProcessStartTime reads.
    text += "  shift 19\n";
    text += "  if [ \"$1\" = " + ShellQuote(replacement.old_start_time) + " ]; then kill -KILL " + pid +
            " 2>/dev/null; fi\n";
    text += "fi\n";
    // "--" keeps a path that begins with "-" from being read as an option.
    text += "mv -f -- " + ShellQuote(replacement.new_build.string()) + " " + program + "\n";
    text += "cd -- " + ShellQuote(replacement.program.parent_path().string()) + " && " + program +
            " </dev/null >/dev/null 2>&1 &\n";
    text += "rm -f -- " + ShellQuote(replacement.script.string()) + "\n";
    return text;
}

std::string ProcessStartTime(long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!file || !std::getline(file, stat)) return "";
    // The command name in parentheses may hold spaces and ")": the fields
    // that follow start after the last ") ".
    const std::size_t name_end = stat.rfind(") ");
    // Without ") " the fields cannot be located safely, so the start time is treated as
    // unreadable.
    if (name_end == std::string::npos) return "";
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    // Twenty reads, one for each of fields 3 to 22, leave field holding field 22.
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) return "";
    }
    return field;
}

}  // namespace velora::update
