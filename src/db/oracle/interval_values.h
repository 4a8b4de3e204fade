#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vdb::oracle {

// INTERVAL YEAR TO MONTH (5 bytes) as Oracle shows it: "+02-03",
// "-01-06"; the years take at least `leading_digits` digits (2 when 0).
// False for a bad length or impossible fields.
bool DecodeIntervalYm(std::span<const std::uint8_t> bytes, int leading_digits, std::string& text);

// INTERVAL DAY TO SECOND (11 bytes) as Oracle shows it:
// "+01 02:03:04.500000"; the days take at least `leading_digits` digits (2
// when 0) and the fraction `fraction_digits` digits (none for 0, 6 when
// negative, i.e. not described).
bool DecodeIntervalDs(std::span<const std::uint8_t> bytes, int leading_digits, int fraction_digits,
                      std::string& text);

}  // namespace vdb::oracle
