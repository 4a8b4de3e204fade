#include "update/batch_script.h"

#include <array>

#include "update/whole_file.h"

namespace velora::update {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesAt(std::string_view text, std::size_t at, std::string_view marker) {
    if (text.size() - at < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (LowerAscii(text[at + i]) != LowerAscii(marker[i])) return false;
    }
    return true;
}

// Windows-1252 bytes 0x80..0x9F and the characters they stand for (0 where
// the code page leaves a byte undefined).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c && c != 0) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// The next character of UTF-8 `text` at `at`, advancing `at`; an invalid
// sequence gives U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const int trail = lead >= 0xF0 && lead < 0xF5   ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                                                    : 0;
    if (trail == 0 || text.size() - at <= static_cast<std::size_t>(trail)) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = lead & (0x3F >> trail);
    for (int i = 1; i <= trail; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[trail]) {
        ++at;
        return 0xFFFD;
    }
    at += static_cast<std::size_t>(trail) + 1;
    return c;
}

}  // namespace

std::string SelfDeleteBatchTemplate(std::string_view publisher_label) {
    std::string text;
    text += "@echo off\n";
    text += "SETLOCAL ENABLEEXTENSIONS\n";
    text += "SETLOCAL ENABLEDELAYEDEXPANSION\n";
    text += "SET title=%~n0\n";
    text += "echo.Wait for auto install in 2 seconds\n";
    text += "FOR /l %%a in (2,-1,1) do (TITLE AUTO UPDATE - ";
    text += publisher_label;
    text += " - Auto install in %%as&ping -n 2 -w 1 127.0.0.1>NUL)\n";
    text += "set mydir=%~dp0\n";
    text += "taskkill /f /im \"EXEONLY\"\n";
    text += "REM rename .new to .exe\n";
    text += "del /F \"XXXXXX\"\n";
    text += "rename \"ZZZZZZ\" \"EXEONLY\"\n";
    text += "start EXEONLY\n";
    text += "del /F %0";
    return text;
}

std::string ReplaceIgnoringCase(std::string_view text, std::string_view marker,
                                std::string_view replacement) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!marker.empty() && MatchesAt(text, at, marker)) {
            result += replacement;
            at += marker.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

std::string FillSelfDeleteBatch(std::string_view template_text, std::string_view program_file_name,
                                std::string_view new_file_path, std::string_view program_path) {
    std::string text = ReplaceIgnoringCase(template_text, "EXEONLY", program_file_name);
    text = ReplaceIgnoringCase(text, "ZZZZZZ", new_file_path);
    return ReplaceIgnoringCase(text, "XXXXXX", program_path);
}

std::string BatchFileBytes(std::string_view text) {
    std::string bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
            bytes += "\r\n";
            at += text[at] == '\r' ? 2 : 1;
            continue;
        }
        bytes += Windows1252Byte(NextCodePoint(text, at));
    }
    if (!text.empty() && text.back() != '\n') bytes += "\r\n";
    return bytes;
}

std::filesystem::path WriteSelfDeleteBatch(const std::filesystem::path& folder, std::string_view text) {
    const std::filesystem::path script = folder / "SelfDelete.bat";
    WriteFileAtomically(script, BatchFileBytes(text), 0644);
    return script;
}

}  // namespace velora::update
