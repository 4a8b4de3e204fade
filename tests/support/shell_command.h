#pragma once

#include <string>

namespace testsupport {

// Single-quotes a word for /bin/sh.
std::string ShellQuoted(const std::string& word);

// Runs a shell command; its exit status, -1 when it did not exit.
int RunShell(const std::string& command);

struct ShellOutput {
    int exit_code = -1;
    std::string text;  // what the command wrote on its standard output
};

// Runs a shell command and keeps its standard output.
ShellOutput RunShellCapturing(const std::string& command);

}  // namespace testsupport
