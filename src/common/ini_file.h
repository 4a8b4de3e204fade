#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// A settings file that cannot be read or written; the message names the file.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A small INI file kept as its lines, so that a rewrite changes only the
// values set and leaves everything else (comments, other sections, unknown
// keys, line ends) as it was.
//
// Reading: "[name]" starts a section; "key=value" sets a key; section and key
// names are matched without regard to ASCII letter case and the key is
// trimmed of spaces and tabs; the value is everything after the first "=" as
// it stands. LF, CR LF and (in a file without any LF) CR line ends are
// read. The first of duplicate keys wins.
//
// Writing: a key that exists has its line rewritten as "key=value"; a new key
// goes after the last key line of its section; a new section goes at the end
// as "[name]". Lines end as in the file that was read (CR LF when its first
// line ended so), and a new file gets the platform's line end.
class IniFile {
public:
    IniFile() = default;

    // Reads the file; a missing file gives an empty one. Any other failure
    // to read raises IniFileError naming the file.
    static IniFile Load(const std::filesystem::path& path);
    static IniFile Parse(std::string_view text);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // The value, or `fallback` when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    // Rejects (std::invalid_argument) a key or value with a CR or LF, a key
    // with "=" and a section with "]": they could not be read back.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string ToText() const;
    // Writes the whole text to a temporary file beside `path` and renames it
    // into place, so a failure never leaves a half-written file. Raises
    // IniFileError naming `path`.
    void Save(const std::filesystem::path& path) const;

    bool HasSection(std::string_view section) const;
    // Whether any line, in a section or before the first, sets a key.
    bool HasKeys() const;

    bool UsesCrLf() const { return crlf_; }
    void SetCrLf(bool crlf) {
        crlf_ = crlf;
        cr_only_ = false;
    }

private:
    struct Line {
        std::string text;  // without the line end
    };
    std::optional<std::size_t> FindKeyLine(std::string_view section, std::string_view key) const;
    std::optional<std::size_t> FindSectionLine(std::string_view section) const;

    std::vector<Line> lines_;
    bool crlf_ = false;
    bool cr_only_ = false;
    bool bom_ = false;
    bool final_line_end_ = true;
};

}  // namespace velora
