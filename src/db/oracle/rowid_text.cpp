/*
 * Formats Oracle rowids as text: physical ones as four fixed-width groups of base-64 digits, and
 * other UROWIDs as an asterisk followed by their bytes in unpadded base 64.
 */
#include "db/oracle/rowid_text.h"

namespace vdb::oracle {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPhysicalRowid = 1;
constexpr std::size_t kPhysicalRowidBytes = 13;

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

}  // namespace

void AppendRowid(std::uint32_t object, std::uint16_t file, std::uint32_t block, std::uint16_t row,
                 std::string& out) {
    // Writes `digits` six-bit digits from kDigits, most significant first: object 1 in 6 digits is
    // "AAAAAB". The widths 6, 3, 6 and 3 hold 36, 18, 36 and 18 bits, enough for the 32- and
    // 16-bit fields, and give 18 characters in all.
    auto put = [&](std::uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) out.push_back(kDigits[(value >> (6 * i)) & 63]);
    };
    out.clear();
    put(object, 6);
    put(file, 3);
    put(block, 6);
    put(row, 3);
}

bool DecodeUrowid(std::span<const std::uint8_t> bytes, std::string& text) {
    if (bytes.empty()) return false;
    if (bytes[0] == kPhysicalRowid) {
        // The type byte plus 4 object, 2 file, 4 block and 2 row bytes, all big-endian.
        if (bytes.size() < kPhysicalRowidBytes) return false;
        AppendRowid(Be32(bytes, 1), Be16(bytes, 5), Be32(bytes, 7), Be16(bytes, 11), text);
        return true;
    }
    // Appended: g++ 12 wrongly warns (-Wrestrict) on assigning a one-letter literal.
    text.clear();
    text += '*';
    for (std::size_t i = 1; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? bytes[i + 2] : 0);
        // A full group of 3 bytes gives 4 digits, and a tail of 1 or 2 bytes gives 2 or 3: bytes
        // {2, 0xAB} give "*qw".
        const std::size_t chars = left >= 3 ? 4 : left + 1;
        for (std::size_t c = 0; c < chars; ++c) text.push_back(kDigits[(group >> (18 - 6 * c)) & 63]);
    }
    return true;
}

}  // namespace vdb::oracle
