/*
 * Builds, fills and writes the Windows replacement script that swaps the program for its
 * downloaded ".new" file. SelfDeleteBatchTemplate gives the text with three markers, and
 * FillSelfDeleteBatch replaces them through ReplaceIgnoringCase. BatchFileBytes then turns the
 * UTF-8 lines into CR LF lines in the code page, and WriteSelfDeleteBatch stores the result in the
 * given folder.
 */
#include "update/batch_script.h"

#include "encoding/windows_1252.h"
#include "update/whole_file.h"

namespace velora::update {
namespace {

// Only A to Z change, so bytes of multi-byte UTF-8 characters are compared as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesIgnoringCase(std::string_view text, std::size_t at, std::string_view marker) {
    // The first test keeps `text.size() - at` from wrapping below zero. For example, with size 5,
    // at 3 and a 3-byte marker, 2 < 3 gives no match.
    if (at > text.size() || text.size() - at < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (LowerAscii(text[at + i]) != LowerAscii(marker[i])) return false;
    }
    return true;
}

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
        // An empty marker never matches; otherwise `at` would not advance and the loop would not
        // end.
        if (!marker.empty() && MatchesIgnoringCase(text, at, marker)) {
            result += replacement;
            // Scanning resumes after the matched marker, so the replacement is never searched:
            // "xxxxxx" replaced by "XXXXXX" yields one copy.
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
        // Both "\n" and "\r\n" become a single CR LF, so text already in CR LF form is not
        // doubled; a lone "\r" is converted like any other character.
        if (text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
            bytes += "\r\n";
            at += text[at] == '\r' ? 2 : 1;
            continue;
        }
        bytes += encoding::NextWindows1252Byte(text, at);
    }
    // A last line without "\n" still gets its CR LF: "a\nb" gives "a\r\nb\r\n", and an empty text
    // gives no bytes.
    if (!text.empty() && text.back() != '\n') bytes += "\r\n";
    return bytes;
}

std::filesystem::path WriteSelfDeleteBatch(const std::filesystem::path& folder, std::string_view text) {
    const std::filesystem::path script = folder / "SelfDelete.bat";
    // The fixed file name means each call replaces the previous script; mode 0644 is passed for
    // the file.
    WriteFileAtomically(script, BatchFileBytes(text), 0644);
    return script;
}

}  // namespace velora::update
