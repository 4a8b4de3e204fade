#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's contents with `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport
