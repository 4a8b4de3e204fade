#pragma once

// Reading saved workbooks back with readers we did not write: xlrd and
// olefile through tests/tools/xls_dump.py (Debian's /usr/bin/python3).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell_command.h"

namespace readback {

// key=value lines as a map; the command's exit code under the key "!exit".
using Facts = std::map<std::string, std::string>;

Facts ParseFlat(const testsupport::ShellOutput& out);

// The whole workbook as flat facts (sheets.N.cells.A1.value=...).
Facts DumpWorkbook(const std::filesystem::path& file);

// Sheets without their cells, for large files.
Facts DumpWithoutCells(const std::filesystem::path& file);

// Some cells of one sheet (keys "A1.value", ...) plus nrows, ncols and merged.
Facts DumpCells(const std::filesystem::path& file, const std::string& sheet,
                const std::vector<std::string>& addresses);

// What xlrd reads from a file, as the key=value lines of xls_dump.py --flat
// ("sheets.0.cells.B7.value" ...), with the reader's messages kept.
class ReadBack {
public:
    explicit ReadBack(const std::string& file);

    // The key=value lines of another reader's command, for checks that pick
    // their own facts (a whole dump of a large sheet is slow).
    struct Command {
        std::string text;
    };
    explicit ReadBack(const Command& command);

    int ExitCode() const { return output_.exit_code; }
    const std::string& Output() const { return output_.text; }
    bool Has(const std::string& key) const { return facts_.count(key) != 0; }
    // The value of a key; "<missing>" when the dump has none.
    std::string operator[](const std::string& key) const;
    // A key of sheet `sheet` (0-based): Sheet(0, "cells.B7.value").
    std::string Sheet(int sheet, const std::string& key) const {
        return (*this)["sheets." + std::to_string(sheet) + "." + key];
    }
    // A fact of one cell: Cell(0, "B7", "font.bold").
    std::string Cell(int sheet, const std::string& cell, const std::string& key) const {
        return Sheet(sheet, "cells." + cell + "." + key);
    }

private:
    testsupport::ShellOutput output_;
    Facts facts_;
};

}  // namespace readback
