#pragma once

#include <cstdint>
#include <string>

#include "app/code_page_text.h"
#include "workbook/xl_constants.h"

namespace velora {

// Interface colours are 0x00BBGGRR; kColorNone means no colour is set, and a
// value whose top byte is 0x80 names a system colour.
using TColor = std::uint32_t;
inline constexpr TColor kColorNone = xls::kXlColorNone;

struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;

    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

// A font as a component property holds it: face, size in points, colour,
// style set and character-set byte.
struct TFontDescription {
    std::string name = "Arial";  // UTF-8
    int size = 10;               // points
    TColor color = kColorNone;
    TFontStyles style;
    std::uint8_t charset = kDefaultCharset;

    friend bool operator==(const TFontDescription&, const TFontDescription&) = default;
};

}  // namespace velora
