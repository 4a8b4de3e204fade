#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velora::update {

// The Windows replacement script's template: thirteen lines joined by "\n",
// with the markers EXEONLY (program file name), ZZZZZZ (the ".new" file's
// full path) and XXXXXX (the program's full path).
std::string SelfDeleteBatchTemplate(std::string_view publisher_label);

// True when `marker` stands in `text` at `at`, ASCII letter case ignored.
bool MatchesIgnoringCase(std::string_view text, std::size_t at, std::string_view marker);

// `text` with every occurrence of `marker` replaced, ASCII letter case
// ignored; replaced text is not searched again.
std::string ReplaceIgnoringCase(std::string_view text, std::string_view marker, std::string_view replacement);

// The template filled in: EXEONLY, then ZZZZZZ, then XXXXXX, each over the
// whole text, so a marker brought in by an earlier replacement (a folder
// named xxxxxx) is replaced as well.
std::string FillSelfDeleteBatch(std::string_view template_text, std::string_view program_file_name,
                                std::string_view new_file_path, std::string_view program_path);

// The bytes of the script file: every line of `text` (UTF-8, lines split at
// "\n") ended by CR LF, in the ANSI code page (Windows-1252 off Windows);
// characters the code page lacks become "?".
std::string BatchFileBytes(std::string_view text);

// Writes "SelfDelete.bat" in `folder` from `text`, replacing any file there,
// and returns its path. ReleaseError naming the file when it cannot be
// written.
std::filesystem::path WriteSelfDeleteBatch(const std::filesystem::path& folder, std::string_view text);

}  // namespace velora::update
