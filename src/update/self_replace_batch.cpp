/*
 * Builds the Windows replacement batch script from the shared template. The template's "start
 * EXEONLY" line is first rewritten to start the program by its full path. Then the three markers
 * are filled in during a single left-to-right pass that matches them case-insensitively and
 * escapes each value for a quoted cmd argument. Callers screen both paths with
 * SelfReplaceBatchRefusal before building the script.
 */
#include "update/self_replace_batch.h"

#include <array>
#include <utility>

#include "update/batch_script.h"

namespace velora::update {
namespace {

constexpr std::string_view kTemplateStart = "start EXEONLY";
// The XXXXXX inside this line is filled with program_path by the marker pass below, which is why
// this replacement has to happen first.
constexpr std::string_view kFullPathStart = "start \"\" \"XXXXXX\"";

std::string_view FileNameOf(std::string_view path) {
    // Both "\" and "/" count as separators. Without either, the whole path is the file name.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A value for a quoted argument of a batch line: cmd expands %...% even
// between quotes, and "%%" stands for one "%". "^" and "&" are plain text
// between quotes.
std::string QuotedArgumentText(std::string_view value) {
    std::string text;
    for (const char c : value) {
        text += c;
        // For example, C:\50%\a.exe becomes C:\50%%\a.exe, which cmd reads back as one "%".
        if (c == '%') text += '%';
    }
    return text;
}

bool CarriedByTheScript(std::string_view path) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 are control characters and bytes from 0x80 up are non-ASCII UTF-8.
        if (byte < 0x20 || byte >= 0x80 || c == '!' || c == '"') return false;
    }
    return true;
}

}  // namespace

std::string SelfReplaceBatchRefusal(std::string_view program_path, std::string_view new_file_path) {
    for (const std::string_view path : {program_path, new_file_path}) {
        if (CarriedByTheScript(path)) continue;
        return "self replace refused: the replacement script cannot carry \"!\", '\"', control or non-ASCII "
               "characters in a path => " +
               std::string(path);
    }
    return {};
}

std::string SelfReplaceBatch(std::string_view publisher_label, std::string_view program_path,
                             std::string_view new_file_path) {
    std::string text = SelfDeleteBatchTemplate(publisher_label);
    const std::size_t start = text.find(kTemplateStart);
    // If the template has no such line, it is left unchanged.
    if (start != std::string::npos) text.replace(start, kTemplateStart.size(), kFullPathStart);

    const std::array<std::pair<std::string_view, std::string>, 3> markers = {{
        {"EXEONLY", QuotedArgumentText(FileNameOf(program_path))},
        {"ZZZZZZ", QuotedArgumentText(new_file_path)},
        {"XXXXXX", QuotedArgumentText(program_path)},
    }};
    std::string script;
    // Inserted values are never scanned again, so a path containing "ZZZZZZ" or "XXXXXX" stays
    // literal text.
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [marker, value] : markers) {
            if (!MatchesIgnoringCase(text, at, marker)) continue;
            script += value;
            at += marker.size();
            replaced = true;
            break;
        }
        if (!replaced) script += text[at++];
    }
    return script;
}

}  // namespace velora::update
