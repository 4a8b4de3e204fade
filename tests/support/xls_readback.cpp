/*
 * Runs the xls_dump.py reader under python3 and turns its key=value output into Facts maps. The
 * free functions keep the command's exit code among the facts under "!exit". ReadBack instead
 * keeps the whole output and exit code apart and drops "!exit". Its file constructor also folds
 * the reader's error stream into the captured text.
 */
#include "xls_readback.h"

namespace readback {

namespace {

using testsupport::ShellQuoted;

std::string DumpTool() { return std::string(VELORA_TEST_TOOLS_DIR) + "/xls_dump.py"; }

// The script path is shell-quoted because it comes from the build's tools folder, while the
// interpreter path is fixed.
std::string DumpCommand() { return "/usr/bin/python3 " + ShellQuoted(DumpTool()); }

}  // namespace

Facts ParseFlat(const testsupport::ShellOutput& out) {
    Facts facts;
    facts["!exit"] = std::to_string(out.exit_code);
    std::size_t start = 0;
    while (start < out.text.size()) {
        std::size_t end = out.text.find('\n', start);
        // A last line with no trailing newline is still parsed.
        if (end == std::string::npos) end = out.text.size();
        const std::string line = out.text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        // Each line splits at its first '=' only, so a=b=c gives key a and value b=c. Lines
        // without '=' are dropped, and a repeated key keeps its last value.
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return facts;
}

Facts DumpWorkbook(const std::filesystem::path& file) {
    return ParseFlat(testsupport::RunShellCapturing(DumpCommand() + " --flat " + ShellQuoted(file.string())));
}

Facts DumpWithoutCells(const std::filesystem::path& file) {
    return ParseFlat(
        testsupport::RunShellCapturing(DumpCommand() + " --flat --no-cells " + ShellQuoted(file.string())));
}

Facts DumpCells(const std::filesystem::path& file, const std::string& sheet,
                const std::vector<std::string>& addresses) {
    std::string command = DumpCommand() + " " + ShellQuoted(file.string()) + " --cells " + ShellQuoted(sheet);
    // The cell addresses are appended as they are, after the quoted sheet name.
    for (const std::string& a : addresses) command += " " + a;
    return ParseFlat(testsupport::RunShellCapturing(command));
}

ReadBack::ReadBack(const std::string& file)
    : ReadBack(Command{DumpCommand() + " --flat " + ShellQuoted(file) + " 2>&1"}) {}

ReadBack::ReadBack(const Command& command)
    : output_(testsupport::RunShellCapturing(command.text)), facts_(ParseFlat(output_)) {
    // Removing the key leaves Has and operator[] to see only the reader's own facts; ExitCode
    // still gives the status.
    facts_.erase("!exit");
}

std::string ReadBack::operator[](const std::string& key) const {
    const auto found = facts_.find(key);
    return found == facts_.end() ? "<missing>" : found->second;
}

}  // namespace readback
