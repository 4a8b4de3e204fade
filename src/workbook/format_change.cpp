/*
 * Turns one format change into a new XF index and remembers results. TXLSFormatChange::Apply sends
 * the operation to the matching setter of TXLSStyleXFs, which returns the derived index with a
 * reference for the caller. TXLSFormatCache::Derive sits in front of Apply: it first tries the
 * entry used last, then the two ways of the set that SetOf picks, and calls Apply only on a miss.
 * A hit and a miss must leave reference counts the same: the caller ends up holding one reference
 * on the result and, with own_ref, none on the source.
 */
#include "workbook/format_change.h"

#include <bit>

#include "workbook/wide_text.h"

namespace xls {

std::int32_t TXLSFormatChange::Apply(TXLSStyleXFs& xfs, std::int32_t xf, bool own_ref) const {
    // Boolean operations take their value from number, and any non-zero value switches the
    // attribute on.
    const bool flag = number != 0;
    switch (op) {
        case XLSFormatOp::FontName:
            return xfs.SetFontName(xf, own_ref, text);
        case XLSFormatOp::FontSize:
            return xfs.SetFontSize(xf, own_ref, static_cast<float>(real));
        case XLSFormatOp::FontColorRGB:
            return xfs.SetFontColorRGB(xf, own_ref, static_cast<std::uint32_t>(number));
        case XLSFormatOp::FontColorAutomatic:
            return xfs.SetFontColorIndex(xf, own_ref, kColorIndexAutomatic);
        case XLSFormatOp::FontBold:
            return xfs.SetFontBold(xf, own_ref, flag);
        case XLSFormatOp::FontItalic:
            return xfs.SetFontItalic(xf, own_ref, flag);
        case XLSFormatOp::FontStrikeout:
            return xfs.SetFontStrikeout(xf, own_ref, flag);
        case XLSFormatOp::FontUnderline:
            return xfs.SetFontUnderline(xf, own_ref, static_cast<std::uint8_t>(number));
        case XLSFormatOp::FontCharset:
            return xfs.SetFontCharset(xf, own_ref, static_cast<std::uint8_t>(number));
        case XLSFormatOp::InteriorColorRGB:
            return xfs.SetInteriorColorRGB(xf, own_ref, static_cast<std::uint32_t>(number));
        case XLSFormatOp::InteriorNone:
            return xfs.SetFillPattern(xf, own_ref, kFillPatternNone);
        case XLSFormatOp::NumberFormat:
            return xfs.SetNumFormat(xf, own_ref, text);
        case XLSFormatOp::Horizontal:
            return xfs.SetHorizontal(xf, own_ref, static_cast<std::uint8_t>(number));
        case XLSFormatOp::Vertical:
            return xfs.SetVertical(xf, own_ref, static_cast<std::uint8_t>(number));
        case XLSFormatOp::WrapText:
            return xfs.SetWrapText(xf, own_ref, flag);
        case XLSFormatOp::BorderLineStyle:
            return xfs.SetBorderLineStyle(xf, own_ref, edges, static_cast<std::int32_t>(number));
        case XLSFormatOp::BorderWeight:
            return xfs.SetBorderWeight(xf, own_ref, edges, static_cast<std::int32_t>(number));
        case XLSFormatOp::BorderColorRGB:
            return xfs.SetBorderColorRGB(xf, own_ref, edges, static_cast<std::uint32_t>(number));
        case XLSFormatOp::BorderColorAutomatic:
            return xfs.SetBorderColorIndex(xf, own_ref, edges, kColorIndexAutomatic);
    }
    // Not reached: every operation is handled above. Keep the caller's
    // reference count exact all the same.
    if (!own_ref) xfs.AddRef(xf);
    return xf;
}

bool operator==(const TXLSFormatChange& a, const TXLSFormatChange& b) {
    return a.op == b.op && a.edges == b.edges && a.number == b.number && a.real == b.real &&
           SameText(a.text, b.text);
}

// Keeps the operation, number, real and text, so the same value can be applied to a different set
// of border edges.
TXLSFormatChange TXLSFormatChange::ForEdges(std::uint32_t other_edges) const {
    TXLSFormatChange copy = *this;
    copy.edges = other_edges;
    return copy;
}

std::size_t TXLSFormatCache::SetOf(const TXLSFormatChange& change, std::int32_t source) {
    // Every part of the change and the source pick the set, so that
    // alternating changes (an edge set here and cleared on the neighbour) and
    // one change met on alternating sources keep apart.
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    // The source enters as its 32-bit pattern. The text adds only its length, so changes whose
    // texts differ but have equal length share a set and are told apart by the full comparison in
    // Lookup.
    std::uint64_t h = static_cast<std::uint32_t>(source);
    h = (h ^ static_cast<std::uint64_t>(change.op)) * kMix;
    h = (h ^ change.edges) * kMix;
    h = (h ^ static_cast<std::uint64_t>(change.number)) * kMix;
    h = (h ^ std::bit_cast<std::uint64_t>(change.real)) * kMix;
    h = (h ^ change.text.size()) * kMix;
    h ^= h >> 29;
    // The final shift folds high bits into low ones before the remainder by kSets, so the result
    // is always a set index below 128.
    return static_cast<std::size_t>(h % kSets);
}

TXLSFormatCache::Entry* TXLSFormatCache::Lookup(const TXLSFormatChange& change, std::int32_t source) {
    const std::size_t set = SetOf(change, source);
    for (std::size_t way = 0; way < kWays; ++way) {
        // The ways of one set sit next to each other, so set 5 uses entries 10 and 11.
        Entry& entry = entries_[set * kWays + way];
        // Without the valid check, a default-built entry with source 0 and a default change could
        // be taken as a hit.
        if (entry.valid && entry.source == source && entry.change == change) {
            recent_[set] = static_cast<std::uint8_t>(way);
            return &entry;
        }
    }
    return nullptr;
}

std::int32_t TXLSFormatCache::Derive(TXLSStyleXFs& xfs, const TXLSFormatChange& change, std::int32_t xf,
                                     bool own_ref) {
    // Both the cache key and the call to Apply use the index that Resolve returns, not the index
    // passed in.
    const std::int32_t source = TXLSStyleXFs::Resolve(xf);
    // Checking last_ first skips hashing while a run of cells repeats the pair just seen. On a
    // miss, last_ is reset from Lookup and may become null.
    const bool same_as_last = last_ != nullptr && last_->source == source && last_->change == change;
    if (!same_as_last) last_ = Lookup(change, source);
    if (last_ != nullptr) {
        // The result takes its reference before the source loses one, so
        // a change that alters nothing never lets the count touch 0.
        xfs.AddRef(last_->result);
        if (own_ref) xfs.Release(source);
        return last_->result;
    }
    // On a miss, Apply handles references itself: the caller gets a reference on the result, and
    // with own_ref the reference on source is released.
    const std::int32_t result = change.Apply(xfs, source, own_ref);
    // Replaces the way not used last.
    const std::size_t set = SetOf(change, source);
    // recent_ starts at 0, so the first fill of each set goes to way 1 and the next miss to way 0.
    // After that, a hit on one way leaves the other way to be replaced.
    const std::size_t way = recent_[set] == 0 ? 1 : 0;
    Entry& entry = entries_[set * kWays + way];
    entry.valid = true;
    entry.change = change;
    entry.source = source;
    entry.result = result;
    recent_[set] = static_cast<std::uint8_t>(way);
    last_ = &entry;
    return result;
}

}  // namespace xls
