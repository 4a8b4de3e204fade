#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// The bytes of a text of hex digit pairs.
std::vector<std::uint8_t> FromHex(std::string_view hex);

}  // namespace testsupport
