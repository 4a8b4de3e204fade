/*
 * Starts commands through a double fork, so the command is reparented away from this process, and
 * reports exec failures back through a close-on-exec pipe; the argument, environment and
 * process-existence answers come straight from POSIX. StartDetached builds every buffer before
 * forking because the child may only make async-signal-safe calls, then reaps the short-lived
 * middle process and reads the pipe.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace velora::platform {
namespace {

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecDetached(char* const* argv, const char* directory, int report) {
    int error = 0;
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        error = errno;
    } else if (grandchild > 0) {
        ::_exit(0);
    } else {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
        }
        // Sockets and files of this process stay out of the command.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (::chdir(directory) == 0) ::execv(argv[0], argv);
        error = errno;
    }
    // Reached only on failure: by the middle process when the second fork fails, by the grandchild
    // when chdir or execv fails; errno goes to the parent as raw bytes.
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& working_directory,
                   std::string* error_text) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    const std::string directory = working_directory.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error_text = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) ExecDetached(arguments.data(), directory.c_str(), report[1]);
    const int fork_error = errno;
    ::close(report[1]);
    int error = 0;
    if (child < 0) {
        error = fork_error;
    } else {
        // The middle process ends at once; the command itself is not waited for.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        // The report pipe closes on exec; bytes in it carry the reason it failed.
        ssize_t got;
        while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        // A successful exec leaves the pipe empty, so read returns 0 and the start counts as
        // success.
        if (got != static_cast<ssize_t>(sizeof error)) error = 0;
    }
    ::close(report[0]);
    if (error == 0) return true;
    *error_text = std::strerror(error);
    return false;
}

std::filesystem::path CommandInterpreter() { return "/bin/sh"; }

// Signal 0 only tests for the process; EPERM means it exists under another user, so only ESRCH
// counts as ended.
bool ProcessHasEnded(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace velora::platform
