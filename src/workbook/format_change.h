#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "workbook/style_xf.h"

namespace xls {

// The kinds of format change a range makes.
enum class XLSFormatOp : std::uint8_t {
    FontName,
    FontSize,
    FontColorRGB,
    FontColorAutomatic,
    FontBold,
    FontItalic,
    FontStrikeout,
    FontUnderline,
    FontCharset,
    InteriorColorRGB,
    InteriorNone,
    NumberFormat,
    Horizontal,
    Vertical,
    WrapText,
    BorderLineStyle,
    BorderWeight,
    BorderColorRGB,
    BorderColorAutomatic,
};

// One format change: the operation, its edge set (borders only) and its value.
struct TXLSFormatChange {
    XLSFormatOp op = XLSFormatOp::FontBold;
    std::uint32_t edges = 0;
    std::int64_t number = 0;  // integers, Booleans, codes, colours
    double real = 0.0;        // sizes
    std::u16string text;      // names, number formats

    // The derive of the XF table for this change: the index equal to `xf`
    // but for the change; the caller then holds one reference on it, and its
    // reference on `xf` is released when `own_ref` is set.
    std::int32_t Apply(TXLSStyleXFs& xfs, std::int32_t xf, bool own_ref) const;
    // The same change for another edge set.
    TXLSFormatChange ForEdges(std::uint32_t other_edges) const;

    // The format cache compares a change on every look-up: the numbers
    // first, the text bytewise.
    friend bool operator==(const TXLSFormatChange& a, const TXLSFormatChange& b);
};

// Remembers recent (change, source format) -> result pairs in a small
// two-way set-associative table, so that a run of equally formatted cells costs one
// table look-up. Entries of the format
// table never change, so a remembered result stays right for the table's life.
class TXLSFormatCache {
public:
    // Like TXLSFormatChange::Apply, reusing a remembered result.
    std::int32_t Derive(TXLSStyleXFs& xfs, const TXLSFormatChange& change, std::int32_t xf, bool own_ref);

private:
    struct Entry {
        bool valid = false;
        TXLSFormatChange change;
        std::int32_t source = 0;
        std::int32_t result = 0;
    };
    static constexpr std::size_t kSets = 128;
    static constexpr std::size_t kWays = 2;
    static std::size_t SetOf(const TXLSFormatChange& change, std::int32_t source);
    // The entry for the pair, or null; marks its way as the set's recent one.
    Entry* Lookup(const TXLSFormatChange& change, std::int32_t source);
    std::array<Entry, kSets * kWays> entries_;
    std::array<std::uint8_t, kSets> recent_{};  // the way hit or filled last, per set
    // The entry hit or filled last: a run of cells meets the same pair again
    // and again, which then costs no hashing.
    Entry* last_ = nullptr;
};

}  // namespace xls
