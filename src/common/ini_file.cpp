/*
 * Reads, edits and writes an INI settings file held as a list of its raw lines. Load reads the
 * bytes and hands them to Parse, which notes a leading byte order mark, the line-end style and
 * whether the last line was terminated, then splits the text into Line entries. Get, ReadString,
 * HasSection and HasKeys rescan those lines on each call through the shared helpers SectionName,
 * IsComment and SplitKeyLine, with no index kept. Set rewrites or inserts a single line, and
 * ToText rebuilds the text from the remembered marks; Save hands that text to ReplacementFile so
 * the file on disk is swapped whole.
 */
#include "common/ini_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/replacement_file.h"
#include "platform/file_system.h"

namespace velora {
namespace {

#ifdef _WIN32
// The line end for a new or empty file; Parse replaces it with what the file's first line uses.
constexpr bool kPlatformCrLf = true;
#else
constexpr bool kPlatformCrLf = false;
#endif

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strips spaces and tabs only, from both ends; a line of nothing else becomes empty. For " a=b\t",
// first is 1 and last is 3, giving "a=b".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Case folding covers ASCII A to Z only; other bytes, including UTF-8 sequences, must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "[name]" -> name; nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view body = Trim(line);
    if (!body.starts_with('[')) return std::nullopt;
    // The first "]" closes the name and the rest of the line is ignored, so "[Main] ; note" names
    // Main; "[]" gives an empty name but is still a section line.
    const auto close = body.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(body.substr(1, close - 1));
}

// A comment starts with ";" or "#" after leading blanks; a ";" later in a line does not make it a
// comment.
bool IsComment(std::string_view line) {
    const std::string_view body = Trim(line);
    return body.starts_with(';') || body.starts_with('#');
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Comments and headers are ruled out first, so "[a=b]" and "; x=1" are not keys. The key is
// trimmed but the value keeps its spaces and any further "=": " k = v=w" gives key "k" and value "
// v=w".
std::optional<KeyValue> SplitKeyLine(std::string_view line) {
    if (IsComment(line) || SectionName(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(line.substr(0, equals));
    // A line such as "=x" has no key and is kept as plain text.
    if (key.empty()) return std::nullopt;
    return KeyValue{key, line.substr(equals + 1)};
}

// `error` is an errno value, turned into the system's text for it.
std::string WriteError(const std::filesystem::path& path, int error) {
    return "Unable to write to " + platform::Utf8FromPath(path) + ": " + std::strerror(error);
}

// The file a save must replace: the target of a symbolic link rather than
// the link itself.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code overload a failed check (a missing path, for one) reads as not a link,
    // so the path itself is used.
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    // If resolving the link fails, the link's own path is kept and the rename replaces the link.
    return error ? path : resolved;
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
    platform::FileError error;
    const std::optional<std::string> text = platform::ReadWholeFile(path, &error);
    if (!text) {
        // Only a read failure marked as missing gives an empty file; it gets the platform line end
        // and, by the member default, a final line end.
        if (error.missing) {
            IniFile empty;
            empty.crlf_ = kPlatformCrLf;
            return empty;
        }
        throw IniFileError("Unable to read " + platform::Utf8FromPath(path) + ": " + error.text);
    }
    return Parse(*text);
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile file;
    file.crlf_ = kPlatformCrLf;
    // The mark is removed before splitting so it cannot become part of the first line, and ToText
    // writes it back.
    if (text.starts_with(kUtf8Bom)) {
        file.bom_ = true;
        text.remove_prefix(kUtf8Bom.size());
    }
    // Empty text, or text holding only the mark, keeps no lines.
    if (text.empty()) return file;
    const auto first_lf = text.find('\n');
    // Only the first line decides: a file whose first line ends in bare LF stays LF even if later
    // lines use CR LF, though every trailing CR is still dropped below.
    if (first_lf != std::string_view::npos) file.crlf_ = first_lf > 0 && text[first_lf - 1] == '\r';
    // Files from old Mac editors end their lines with CR alone.
    file.cr_only_ = first_lf == std::string_view::npos && text.find('\r') != std::string_view::npos;
    const char end = file.cr_only_ ? '\r' : '\n';
    if (file.cr_only_) file.crlf_ = false;
    // Remembered so that ToText adds no line end after a last line that had none.
    file.final_line_end_ = text.ends_with(end);
    // Each pass takes text up to the next break, or the rest when none is left. For "a\nb" the
    // lines are "a" and "b"; for "a\n" only "a", as the loop stops once the text is empty.
    while (!text.empty()) {
        const auto at = text.find(end);
        std::string_view line = text.substr(0, at);
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        file.lines_.push_back(Line{std::string(line)});
    }
    return file;
}

bool IniFile::HasSection(std::string_view section) const { return FindSectionLine(section).has_value(); }

bool IniFile::HasKeys() const {
    for (const Line& line : lines_) {
        if (SplitKeyLine(line.text)) return true;
    }
    return false;
}

std::optional<std::size_t> IniFile::FindSectionLine(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && EqualsIgnoreCase(*name, section)) return i;
    }
    return std::nullopt;
}

// The scan tracks whether it is inside the named section, and each header resets that, so a
// section that appears twice is searched in both places; returning the first match is why the
// first of duplicate keys wins.
std::optional<std::size_t> IniFile::FindKeyLine(std::string_view section, std::string_view key) const {
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionName(lines_[i].text)) {
            inside = EqualsIgnoreCase(*name, section);
            continue;
        }
        if (!inside) continue;
        const auto pair = SplitKeyLine(lines_[i].text);
        if (pair && EqualsIgnoreCase(pair->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const auto index = FindKeyLine(section, key);
    if (!index) return std::nullopt;
    // SplitKeyLine cannot fail here, since FindKeyLine accepted this same line.
    return std::string(SplitKeyLine(lines_[*index].text)->value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    auto value = Get(section, key);
    // A key that exists with an empty value gives an empty string, not the fallback.
    return value ? std::move(*value) : std::string(fallback);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    const auto has_line_break = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    // All checks run before any change, so a rejected call leaves the lines as they were.
    if (has_line_break(section) || has_line_break(key) || has_line_break(value))
        throw std::invalid_argument("a settings value cannot hold a line break");
    // A padded key is refused because reading trims keys: " k" would be written but then read back
    // as "k".
    if (Trim(key).empty() || key.find('=') != std::string_view::npos || Trim(key) != key)
        throw std::invalid_argument("invalid settings key");
    if (Trim(section).empty() || section.find(']') != std::string_view::npos || Trim(section) != section)
        throw std::invalid_argument("invalid settings section");

    // An existing key keeps its place; the line becomes the trimmed key, "=" and the new value, so
    // " Key = old" turns into "Key=new".
    if (const auto index = FindKeyLine(section, key)) {
        // Keep the key as the file spells it.
        const std::string existing_key(SplitKeyLine(lines_[*index].text)->key);
        lines_[*index].text = existing_key + "=" + std::string(value);
        return;
    }
    const std::string line = std::string(key) + "=" + std::string(value);
    const auto header = FindSectionLine(section);
    // A missing section goes at the end with its key, and final_line_end_ is set so the saved file
    // ends with a line end.
    if (!header) {
        // Appended: g++ 12 wrongly warns (-Wrestrict) on "[" + a temporary string.
        lines_.push_back(Line{std::string("[").append(section).append("]")});
        lines_.push_back(Line{line});
        final_line_end_ = true;
        return;
    }
    // The key goes after the last key line under the first matching header, or right after the
    // header when it has none. With lines "[A]", "x=1", "", "[B]", insert_after ends at 1 and the
    // key lands at index 2, above the blank line.
    std::size_t insert_after = *header;
    for (std::size_t i = *header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i)
        if (SplitKeyLine(lines_[i].text)) insert_after = i;
    // The new line becomes the last one here, so it is given a line end even if the old last line
    // had none.
    if (insert_after + 1 == lines_.size()) final_line_end_ = true;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_after + 1), Line{line});
}

std::string IniFile::ToText() const {
    // CR alone takes precedence over crlf_; SetCrLf clears cr_only_ so that a chosen style
    // applies.
    const std::string_view eol = cr_only_ ? "\r" : crlf_ ? "\r\n" : "\n";
    std::string text;
    if (bom_) text += kUtf8Bom;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i].text;
        // Lines before the last always get a line end; the last gets one only when final_line_end_
        // is set. No lines gives just the mark, if there is one.
        if (i + 1 < lines_.size() || final_line_end_) text += eol;
    }
    return text;
}

void IniFile::Save(const std::filesystem::path& path) const {
    const std::filesystem::path target = SaveTarget(path);
    // A directory in the way is reported as such rather than by the rename.
    std::error_code status_error;
    // Tested on the resolved target, so a link to a directory is refused too; the message names
    // the path the caller gave.
    if (std::filesystem::is_directory(target, status_error)) throw IniFileError(WriteError(path, EISDIR));

    try {
        ReplacementFile file(target);
        // A replaced file keeps its permissions.
        std::error_code missing;
        // A target that does not exist yet sets `missing`, and the new file keeps the mode it was
        // created with.
        const std::filesystem::file_status existing = std::filesystem::status(target, missing);
        // Keeps the permission, set-id and sticky bits of the old file.
        if (!missing) file.SetMode(static_cast<unsigned>(existing.permissions()) & 07777);
        file.Write(ToText());
        // If anything before the rename throws, the ReplacementFile destructor removes the
        // temporary file and the target is unchanged.
        file.Commit();
    } catch (const ReplacementFileError& error) {
        // Only ReplacementFileError is rewrapped; other exceptions pass through as they are.
        throw IniFileError("Unable to write to " + platform::Utf8FromPath(path) + ": " + error.what());
    }
}

}  // namespace velora
