/*
 * Turns each pair of hex digits into one byte; an odd trailing digit is dropped, and a pair that
 * does not start with a hex digit makes std::stoi throw.
 */
#include "hex.h"

#include <string>

namespace testsupport {

std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace testsupport
