/*
 * Keeps the sparse per-row settings of a worksheet and converts row heights between points and
 * twips. Getters fall back to the default entry when a row has no entry of its own, while setters
 * go through FindOrCreate, so a row gets an entry the first time one of its settings is written.
 * An entry's format index is tied to the shared XFReferences, so changing or dropping it goes
 * through Retarget or Release rather than a plain assignment. Outline levels are stored zero-based
 * and reported one-based, and the kept highest level changes only when RecountOutline runs.
 */
#include "workbook/row_info.h"

#include <algorithm>
#include <cmath>

#include "workbook/unit_rounding.h"

namespace xls {

std::uint16_t RowHeightToTwips(double points) {
    const double whole = std::trunc(points);
    // The fraction is rounded to whole quarter points. For example, 12.6 points gives 0.6 * 4 =
    // 2.4, which rounds to 2, so the height is 12.5 * 20 = 250 twips; 12.75 gives 3 quarters and
    // 255 twips.
    const double quarters = RoundHalfEven((points - whole) * 4);
    return Low16(RoundHalfEven((whole + quarters / 4) * 20));
}

// twips / 5 counts quarter points, since a point is 20 twips. For example, 253 twips gives 50.6,
// which rounds to 51, and 51 / 4 = 12.75 points.
double RowTwipsToHeight(std::uint16_t twips) { return RoundHalfEven(twips / 5.0) / 4; }

void TXLSRowInfo::SetHeight(double points) {
    hidden = false;
    height = RowHeightToTwips(points);
    custom_height = true;
    height_set = true;
}

TXLSRowInfoList::TXLSRowInfoList(XFReferences& xfs) : xfs_(xfs) {
    // The default entry uses format 0, unlike a fresh entry's 15. 12.75 points is 255 twips, and
    // Create copies that height into each new entry.
    default_.format = 0;
    default_.SetHeight(12.75);
}

TXLSRowInfoList::~TXLSRowInfoList() = default;

TXLSRowInfo* TXLSRowInfoList::Create(std::int32_t row) {
    TXLSRowInfo fresh;
    // A new entry takes the sheet's current default height, but every other field keeps the
    // TXLSRowInfo defaults; no reference is taken on its format here.
    fresh.height = default_.height;
    return entries_.Insert(row, fresh);
}

void TXLSRowInfoList::Remove(std::int32_t row) {
    TXLSRowInfo* entry = Find(row);
    if (entry == nullptr) return;
    // The entry holds one reference on its format.
    xfs_.Release(entry->format);
    entries_.Erase(row);
}

std::int32_t TXLSRowInfoList::NextRow(std::int32_t row, TXLSRowInfo** entry) {
    if (entry != nullptr) *entry = nullptr;
    // An out-of-range start or an empty table gives -1 without a scan.
    if (!entries_.InRange(row) || entries_.Count() == 0) return -1;
    const std::int32_t found = entries_.Scan(row, kMaxRowIndex, 1);
    if (found >= 0 && entry != nullptr) *entry = Find(found);
    return found;
}

double TXLSRowInfoList::Height(std::int32_t row) const {
    const TXLSRowInfo* entry = Find(row);
    const TXLSRowInfo& info = entry != nullptr ? *entry : default_;
    // A hidden row reports 0 points whatever height it stores.
    return info.hidden ? 0.0 : RowTwipsToHeight(info.height);
}

double TXLSRowInfoList::DefaultHeight() const {
    return default_.hidden ? 0.0 : RowTwipsToHeight(default_.height);
}

void TXLSRowInfoList::SetHeight(std::int32_t row, double points) {
    if (TXLSRowInfo* entry = FindOrCreate(row)) entry->SetHeight(points);
}

bool TXLSRowInfoList::Hidden(std::int32_t row) const {
    const TXLSRowInfo* entry = Find(row);
    return entry != nullptr ? entry->hidden : default_.hidden;
}

void TXLSRowInfoList::SetHidden(std::int32_t row, bool hidden) {
    if (TXLSRowInfo* entry = FindOrCreate(row)) entry->hidden = hidden;
}

bool TXLSRowInfoList::CustomHeight(std::int32_t row) const {
    const TXLSRowInfo* entry = Find(row);
    // A row without an entry never reports a custom height, whatever the default holds.
    return entry != nullptr && entry->custom_height;
}

std::int32_t TXLSRowInfoList::Format(std::int32_t row) const {
    const TXLSRowInfo* entry = Find(row);
    return entry != nullptr && entry->has_format ? entry->format : 0;
}

void TXLSRowInfoList::SetFormat(std::int32_t row, std::int32_t xf) {
    TXLSRowInfo* entry = FindOrCreate(row);
    if (entry == nullptr) return;
    // Retarget needs the old index, so it runs before the field is overwritten.
    xfs_.Retarget(entry->format, xf);
    entry->format = xf;
    entry->has_format = true;
}

std::int32_t TXLSRowInfoList::OutlineLevel(std::int32_t row) const {
    const TXLSRowInfo* entry = Find(row);
    return (entry != nullptr ? entry->outline_level : default_.outline_level) + 1;
}

void TXLSRowInfoList::SetOutlineLevel(std::int32_t row, std::int32_t level) {
    // Levels outside 1..8 are ignored. Level 1 (stored as 0) never creates an entry, because a row
    // without one already reports it under the default settings.
    if (level < 1 || level > 8) return;
    TXLSRowInfo* entry = level == 1 ? Find(row) : FindOrCreate(row);
    if (entry != nullptr) entry->outline_level = static_cast<std::uint8_t>(level - 1);
}

void TXLSRowInfoList::CopyFrom(std::int32_t row, const TXLSRowInfo* source) {
    if (!entries_.InRange(row)) return;
    // Copied first: the source may be an entry of this table.
    const TXLSRowInfo from = source != nullptr ? *source : default_;
    TXLSRowInfo* entry = Find(row);
    // With a null source, a row that has no entry stays without one.
    if (entry == nullptr && source != nullptr) entry = Create(row);
    if (entry == nullptr) return;
    // A reset row with no cells loses its entry, and Remove releases its format. A row with cells
    // keeps its entry, because that entry holds the cell store's used-column range.
    if (source == nullptr && entry->first_used_column < 0) {
        Remove(row);
        return;
    }
    xfs_.Retarget(entry->format, from.format);
    entry->format = from.format;
    entry->has_format = from.has_format;
    entry->hidden = from.hidden;
    entry->height = from.height;
    entry->custom_height = from.custom_height;
    entry->outline_level = from.outline_level;
}

bool TXLSRowInfoList::IsDefault(const TXLSRowInfo& entry) const {
    return entry.height == default_.height && entry.custom_height == default_.custom_height &&
           entry.format == default_.format && entry.has_format == default_.has_format &&
           entry.hidden == default_.hidden && entry.height_set == default_.height_set;
}

std::int32_t TXLSRowInfoList::RecountOutline() {
    std::int32_t highest = 0;
    // The level is recomputed from scratch over every entry, so an empty table gives 0.
    entries_.ForEach(
        [&](const TXLSRowInfo& entry) { highest = std::max<std::int32_t>(highest, entry.outline_level); });
    highest_outline_ = highest;
    return highest;
}

}  // namespace xls
