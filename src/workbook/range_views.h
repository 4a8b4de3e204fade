#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/range.h"

namespace xls {

// Views over one range. Every write is a format change on the range's cells
// (or rows / columns for whole-row and whole-column ranges); reads look at
// the range's top-left cell. Colours are 0x00BBGGRR (see kXlColorNone and
// kXlSystemColorFlag).

class TXLSFont {
public:
    explicit TXLSFont(TXLSRange range) : range_(std::move(range)) {}

    void SetName(std::u16string_view name) const;
    void SetName(std::string_view utf8_name) const;
    std::u16string Name() const;
    void SetSize(float points) const;
    float Size() const;
    // No colour sets the automatic colour.
    void SetColor(std::uint32_t color) const;
    std::uint32_t Color() const;
    void SetBold(bool value) const;
    bool Bold() const;
    void SetItalic(bool value) const;
    bool Italic() const;
    void SetStrikethrough(bool value) const;
    bool Strikethrough() const;
    // kXlUnderline*; other values are ignored.
    void SetUnderline(std::int32_t value) const;
    std::int32_t Underline() const;
    void SetCharset(std::uint8_t charset) const;
    std::uint8_t Charset() const;

private:
    TXLSRange range_;
};

class TXLSInterior {
public:
    explicit TXLSInterior(TXLSRange range) : range_(std::move(range)) {}

    // A cell without a fill gets a solid fill of this colour; no colour
    // removes the fill.
    void SetColor(std::uint32_t color) const;
    // kXlColorNone when the cell has no fill.
    std::uint32_t Color() const;

private:
    TXLSRange range_;
};

// One border index (kXlDiagonalDown .. kXlInside) of a range.
class TXLSBorder {
public:
    TXLSBorder(TXLSRange range, std::int32_t index) : range_(std::move(range)), index_(index) {}

    std::int32_t Index() const { return index_; }
    // kLineStyle*; the edge shared with a neighbour is read from the
    // neighbour first. Indexes without a single edge read as none.
    std::int32_t LineStyle() const;
    void SetLineStyle(std::int32_t line_style) const;
    void SetWeight(std::int32_t weight) const;
    // No colour sets the automatic colour.
    void SetColor(std::uint32_t color) const;

private:
    TXLSRange range_;
    std::int32_t index_;
};

// All four outer edges of every cell of a range at once.
class TXLSBorders {
public:
    explicit TXLSBorders(TXLSRange range) : range_(std::move(range)) {}

    void SetLineStyle(std::int32_t line_style) const;
    void SetWeight(std::int32_t weight) const;
    void SetColor(std::uint32_t color) const;
    TXLSBorder Item(std::int32_t index) const { return TXLSBorder(range_, index); }

private:
    TXLSRange range_;
};

using IXLSFont = TXLSFont;
using IXLSInterior = TXLSInterior;
using IXLSBorders = TXLSBorders;
using IXLSBorder = TXLSBorder;

}  // namespace xls
