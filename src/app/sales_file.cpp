/*
 * Writes a dataset to the sales CSV file, and names and prepares its folder. WriteSalesFile works
 * out a value rule for each field once. For every record it builds one line in a reused buffer
 * through AppendValue, which formats by rule and lets FinishText escape the new text and convert
 * it to Windows-1252. Each line streams into a TReplacingFile that is committed after the last
 * record. AppendValueText runs the same path for a single value.
 */
#include "app/sales_file.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/export_error.h"
#include "app/export_text_forms.h"
#include "app/replacing_file.h"
#include "app/windows_1252.h"
#include "platform/file_system.h"

namespace velora {
namespace {

enum class ValueRule { kNumber, kDate, kTime, kDateTime, kText };

ValueRule RuleFor(vdb::FieldKind kind) {
    // Numeric kinds are tested first, so they never fall to the date or text rules.
    if (vdb::IsNumericKind(kind)) return ValueRule::kNumber;
    switch (kind) {
        case vdb::FieldKind::kDate:
            return ValueRule::kDate;
        case vdb::FieldKind::kTime:
            return ValueRule::kTime;
        case vdb::FieldKind::kDateTime:
            return ValueRule::kDateTime;
        default:
            return ValueRule::kText;
    }
}

bool NeedsWork(char c) {
    // Bytes from 0x80 up need converting to Windows-1252; the other characters listed are the ones
    // AppendEscapedValue rewrites.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' ||
           c == '\\';
}

// Escapes and converts the text appended to `line` from `start` on. Most
// values are plain ASCII without a character to escape and stay where they
// were written; only the others go through a scratch copy.
void FinishText(std::string& line, std::size_t start, std::string& scratch) {
    std::size_t at = start;
    while (at < line.size() && !NeedsWork(line[at])) ++at;
    // A value with nothing to escape or convert stays in place with no copying.
    if (at == line.size()) return;
    scratch.clear();
    // Escaping runs on the UTF-8 text before conversion, and the converted result replaces the raw
    // text from `start` on.
    AppendEscapedValue(std::string_view(line).substr(start), scratch);
    line.resize(start);
    AppendAsWindows1252(scratch, line);
}

void AppendValue(vdb::Field& field, ValueRule rule, std::string& scratch, std::string& line) {
    if (field.IsNull()) {
        line += "NULL";
        return;
    }
    const std::size_t start = line.size();
    switch (rule) {
        case ValueRule::kNumber:
            field.AppendText(line);
            for (std::size_t i = start; i < line.size(); ++i) {
                // A decimal comma becomes a point: "1234,5" becomes "1234.5".
                if (line[i] == ',') line[i] = '.';
            }
            break;
        case ValueRule::kDate:
            line += FormatExportDate(field.AsDateTime());
            break;
        case ValueRule::kTime:
            line += FormatExportTime(field.AsDateTime());
            break;
        case ValueRule::kDateTime:
            line += FormatExportDateTime(field.AsDateTime());
            break;
        case ValueRule::kText:
            field.AppendText(line);
            break;
    }
    FinishText(line, start, scratch);
}

}  // namespace

std::string SalesFileName(vdb::DateTime start_date, vdb::DateTime end_date, std::string_view time_text) {
    const std::string start = FormatFileDate(start_date);
    const std::string end = FormatFileDate(end_date);
    // Dates are compared as file dates, so two times on 2017-03-25 give
    // KORDAN-PENJUALAN-2017-03-25.csv without a time part.
    const std::string period = start == end ? start : start + " to " + end + "-" + std::string(time_text);
    return "KORDAN-PENJUALAN-" + period + ".csv";
}

std::string PrepareTargetFolder(std::string_view folder) {
    if (folder.empty()) throw EExportError("Direktori tidak boleh kosong");
    const std::string with_separator = IncludeTrailingPathDelimiter(folder);
    const std::filesystem::path path = platform::PathFromUtf8(with_separator);
    std::error_code error;
    // An existing folder is no error here; the is_directory check below confirms that a folder now
    // stands at the path.
    std::filesystem::create_directories(path, error);
    if (error) throw EExportError("Force directories gagal");
    if (!std::filesystem::is_directory(path, error))
        throw EExportError("Direktori tidak ada => " + std::string(folder));
    return with_separator;
}

void AppendValueText(vdb::Field& field, std::string& out) {
    std::string scratch;
    std::string line;
    // The value is built in an empty local line, so `start` is 0 and only this value is escaped
    // and converted.
    AppendValue(field, RuleFor(field.Kind()), scratch, line);
    out += line;
}

std::int64_t WriteSalesFile(vdb::Dataset& dataset, const std::string& path, std::string_view separator,
                            const TProgressEvent& progress) {
    const int field_count = dataset.FieldCount();
    std::vector<vdb::Field*> fields;
    std::vector<ValueRule> rules;
    // Field pointers and rules are looked up once, not per record.
    for (int i = 0; i < field_count; ++i) {
        fields.push_back(&dataset.FieldByIndex(i));
        rules.push_back(RuleFor(fields.back()->Kind()));
    }
    std::string encoded_separator;
    AppendAsWindows1252(separator, encoded_separator);

    TReplacingFile file(path);
    std::string line;
    for (int i = 0; i < field_count; ++i) {
        if (i > 0) line += encoded_separator;
        AppendAsWindows1252(fields[static_cast<std::size_t>(i)]->DisplayName(), line);
    }
    line += "\r\n";
    file.Write(line);

    const std::int64_t records = dataset.RecordCount();
    if (progress) progress(0, records);
    std::int64_t written = 0;
    std::string scratch;
    // Controls are disabled for the loop and re-enabled on both the normal and the failing path,
    // including a failing Commit.
    dataset.DisableControls();
    try {
        dataset.First();
        while (!dataset.Eof()) {
            line.clear();
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0) line += encoded_separator;
                AppendValue(*fields[i], rules[i], scratch, line);
            }
            line += "\r\n";
            file.Write(line);
            ++written;
            if (progress) progress(written, records);
            dataset.Next();
        }
        file.Commit();
    } catch (...) {
        dataset.EnableControls();
        throw;
    }
    dataset.EnableControls();
    // The final report uses the record count taken at the start, while the returned number counts
    // the lines actually written.
    if (progress) progress(records, records);
    return written;
}

}  // namespace velora
