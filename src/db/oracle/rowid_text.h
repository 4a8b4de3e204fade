#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vdb::oracle {

// A physical rowid as its 18-character text: object, file, block, row in
// base-64 digits.
void AppendRowid(std::uint32_t object, std::uint16_t file, std::uint32_t block, std::uint16_t row,
                 std::string& out);

// A UROWID value as Oracle's clients show it: a physical rowid (first byte
// 1) as its 18 characters, any other (logical, foreign) as "*" followed by
// the bytes after the first in base 64 without padding. False when a
// physical rowid is too short.
bool DecodeUrowid(std::span<const std::uint8_t> bytes, std::string& text);

}  // namespace vdb::oracle
