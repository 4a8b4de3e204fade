#pragma once

// Values in the forms Oracle puts on the wire: NUMBER in base 100, DATE and
// TIMESTAMP as calendar bytes, texts in a character set.

#include <cstdint>
#include <string>
#include <string_view>

#include "wire_bytes.h"

namespace ots {

// The NUMBER bytes (without the length byte) of a decimal text such as
// "-12.5", "0.001" or "1.5e+20"; what does not fit in 20 base-100 digits is
// rounded half up, values below 1E-130 become zero. False for texts that are
// no number and for magnitudes of 1E126 and above.
bool EncodeNumber(std::string_view decimal, Bytes& out);
bool EncodeInteger(std::int64_t value, Bytes& out);
// The shortest decimal text that reads back as the same double.
bool EncodeDouble(double value, Bytes& out);

// A day serial (days since 1899-12-30, time as the fraction) as the 7 DATE
// bytes; with `fraction` the 4 bytes of nanoseconds follow when the value
// has milliseconds (TIMESTAMP). False outside the years 1..9999.
bool EncodeDateTime(double serial, bool fraction, Bytes& out);

enum class Charset : std::uint16_t {
    kAl32Utf8 = 873,
    kWe8MsWin1252 = 178,
};

// What a database in `charset` keeps of a UTF-8 text: characters it cannot
// hold become '?'. The result is UTF-8 again.
std::string StoredText(std::string_view utf8, Charset database);
// A stored text in the character set the client asked for.
std::string ClientText(std::string_view utf8, Charset client);
// Text the client sent in its character set, as UTF-8.
std::string TextFromClient(std::string_view bytes, Charset client);

}  // namespace ots
