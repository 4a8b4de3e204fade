/*
 * Builds one command line from the UTF-8 arguments with quoting the C runtime undoes, starts it
 * with CreateProcessW without keeping its handles, and prefers the wide command line and
 * environment to the narrow ones, converting through the windows_text helpers.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "platform/process.h"
#include "platform/windows_text.h"

namespace velora::platform {
namespace {

// One argument quoted the way the C runtime splits a command line again:
// backslashes double only before a quote or the closing quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // An argument without blanks or quotes goes in bare; an empty one still gets a quoted pair, so
    // it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1 so the quote stays literal: x\"y becomes
        // "x\\\"y"; elsewhere they pass unchanged.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& working_directory,
                   std::string* error) {
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty()) line += L' ';
        AppendQuoted(line, windows::WideFromUtf8(argument));
    }
    // Naming the program as well keeps the system from searching for the line's first word.
    const std::wstring program = windows::WideFromUtf8(argv.front());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No inherited handles: this process's files and sockets stay out of it.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        working_directory.c_str(), &startup, &process)) {
        *error = windows::SystemMessage(GetLastError());
        return false;
    }
    // Both handles are closed at once; the process runs on, and nothing here waits for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::filesystem::path CommandInterpreter() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A too-small buffer makes the call return the size it needs, so 0 or MAX_PATH and above falls
    // back to the usual path.
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
    return std::filesystem::path(std::wstring(folder, length)) / L"cmd.exe";
}

bool ProcessHasEnded(long pid) {
    const HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Any other failure, such as denied access, means the process may still run, so the answer is
    // false.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    const wchar_t* value = _wgetenv(windows::WideFromUtf8(name).c_str());
    if (value == nullptr) return std::nullopt;
    return windows::Utf8FromWide(value);
}

}  // namespace velora::platform
