#pragma once

#include <cstdint>

#include "workbook/style_border.h"

namespace xls {

// Values of the spreadsheet automation model accepted on the range interface.
// Line styles (kLineStyle*) and weights (kWeight*) are in style_border.h.

// Horizontal alignment.
inline constexpr std::int32_t kXlHAlignGeneral = 1;
inline constexpr std::int32_t kXlHAlignLeft = -4131;
inline constexpr std::int32_t kXlHAlignCenter = -4108;
inline constexpr std::int32_t kXlHAlignRight = -4152;
inline constexpr std::int32_t kXlHAlignFill = 5;
inline constexpr std::int32_t kXlHAlignJustify = -4130;
inline constexpr std::int32_t kXlHAlignCenterAcrossSelection = 7;
inline constexpr std::int32_t kXlHAlignDistributed = -4117;

// Vertical alignment.
inline constexpr std::int32_t kXlVAlignTop = -4160;
inline constexpr std::int32_t kXlVAlignCenter = -4108;
inline constexpr std::int32_t kXlVAlignBottom = -4107;
inline constexpr std::int32_t kXlVAlignJustify = -4130;
inline constexpr std::int32_t kXlVAlignDistributed = -4117;

// Underline.
inline constexpr std::int32_t kXlUnderlineNone = -4142;
inline constexpr std::int32_t kXlUnderlineSingle = 2;
inline constexpr std::int32_t kXlUnderlineDouble = -4119;
inline constexpr std::int32_t kXlUnderlineSingleAccounting = 4;
inline constexpr std::int32_t kXlUnderlineDoubleAccounting = 5;

// Border index.
inline constexpr std::int32_t kXlDiagonalDown = 5;
inline constexpr std::int32_t kXlDiagonalUp = 6;
inline constexpr std::int32_t kXlEdgeLeft = 7;
inline constexpr std::int32_t kXlEdgeTop = 8;
inline constexpr std::int32_t kXlEdgeBottom = 9;
inline constexpr std::int32_t kXlEdgeRight = 10;
inline constexpr std::int32_t kXlInsideVertical = 11;
inline constexpr std::int32_t kXlInsideHorizontal = 12;
// The four outer edges one after the other (right, top, bottom, left), and
// both inside directions (horizontal, then vertical).
inline constexpr std::int32_t kXlOutline = 13;
inline constexpr std::int32_t kXlInside = 14;

// Interface colours are 0x00BBGGRR; this value means "no colour", and a
// value whose top byte is 0x80 names a system colour (number in the low byte).
inline constexpr std::uint32_t kXlColorNone = 0x1FFFFFFF;
inline constexpr std::uint32_t kXlSystemColorFlag = 0x80000000;

}  // namespace xls
