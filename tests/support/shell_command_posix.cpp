/*
 * Shell helpers built on std::system and popen, both of which hand the command to the shell. The
 * wait macros decode each status, and a command that did not exit normally gives -1.
 */
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "shell_command.h"

namespace testsupport {

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    // Each quote becomes '\'' (close the quote, add an escaped quote, reopen): it's becomes
    // 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ShellOutput RunShellCapturing(const std::string& command) {
    ShellOutput out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[8192];
    // The loop runs until fread returns 0, at end of output or on a read error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int status = ::pclose(pipe);
    out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace testsupport
