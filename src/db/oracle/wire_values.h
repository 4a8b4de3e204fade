#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/date_time.h"

namespace vdb::oracle {

// NUMBER (base 100, up to 20 digit pairs) as exact decimal text in Oracle's
// own form: "0", "-12.5", ".001", "-.5", "123456789012345678901234567890123456789"
// (what Oracle's clients show). Returns false
// for malformed bytes.
bool DecodeNumber(std::span<const std::uint8_t> bytes, std::string& text);

// The decimal text of DecodeNumber as a double, independent of the locale.
double NumberTextToDouble(std::string_view text);

// DATE (7 bytes) and TIMESTAMP (7 or 11 bytes). nanos receives the
// fraction of the second (0 for 7 bytes); out.millisecond is the fraction
// truncated to milliseconds. Returns false for bad lengths or impossible fields.
bool DecodeDate(std::span<const std::uint8_t> bytes, vdb::CivilDateTime& out, std::uint32_t& nanos);

// BINARY_DOUBLE (8 bytes) and BINARY_FLOAT (4 bytes).
bool DecodeBinaryDouble(std::span<const std::uint8_t> bytes, double& out);
bool DecodeBinaryFloat(std::span<const std::uint8_t> bytes, float& out);

// Bytes as uppercase hexadecimal text (logon values, RAW columns).
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace vdb::oracle
