#pragma once

// Reading saved workbooks back with readers we did not write: xlrd and
// olefile through tests/tools/xls_dump.py (Debian's /usr/bin/python3).

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace readback {

struct Output {
    int exit_code = -1;
    std::string text;
};

inline std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Runs a shell command, collecting stdout (stderr joins it with merge_stderr).
inline Output Run(const std::string& command, bool merge_stderr = false) {
    Output out;
    std::FILE* pipe = popen((command + (merge_stderr ? " 2>&1" : "")).c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// key=value lines as a map; `exit_code` under the key "!exit".
using Facts = std::map<std::string, std::string>;

inline Facts ParseFlat(const Output& out) {
    Facts facts;
    facts["!exit"] = std::to_string(out.exit_code);
    std::size_t start = 0;
    while (start < out.text.size()) {
        std::size_t end = out.text.find('\n', start);
        if (end == std::string::npos) end = out.text.size();
        const std::string line = out.text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return facts;
}

inline std::string DumpTool() { return std::string(VELORA_TEST_TOOLS_DIR) + "/xls_dump.py"; }

// The whole workbook as flat facts (sheets.N.cells.A1.value=...).
inline Facts DumpWorkbook(const std::filesystem::path& file) {
    return ParseFlat(Run("/usr/bin/python3 " + Quote(DumpTool()) + " --flat " + Quote(file.string())));
}

// Sheets without their cells, for large files.
inline Facts DumpWithoutCells(const std::filesystem::path& file) {
    return ParseFlat(
        Run("/usr/bin/python3 " + Quote(DumpTool()) + " --flat --no-cells " + Quote(file.string())));
}

// Some cells of one sheet (keys "A1.value", ...) plus nrows, ncols and merged.
inline Facts DumpCells(const std::filesystem::path& file, const std::string& sheet,
                       const std::vector<std::string>& addresses) {
    std::string command =
        "/usr/bin/python3 " + Quote(DumpTool()) + " " + Quote(file.string()) + " --cells " + Quote(sheet);
    for (const std::string& a : addresses) command += " " + a;
    return ParseFlat(Run(command));
}

}  // namespace readback
