/*
 * Converts column widths between characters and 1/256-character file units, and keeps a sparse
 * table of per-column settings on top of a default entry. Getters fall back to the default entry
 * when a column has no entry of its own. Setters create an entry through FindOrCreate, which
 * starts it from the default's width and format. Each entry holds one reference on its XF format
 * through the shared XFReferences, so a format change goes through Retarget and a removal goes
 * through Release.
 */
#include "workbook/column_info.h"

#include <algorithm>
#include <cmath>

#include "workbook/unit_rounding.h"

namespace xls {

std::uint16_t ColumnWidthToUnits(double characters) {
    const double whole = std::trunc(characters);
    const double fraction = (characters - whole) * 256;
    if (whole == 0) return Low16(RoundHalfEven(fraction * 1.8));
    return Low16(whole * 256 + RoundHalfEven(fraction) + 182);
}

double ColumnUnitsToWidth(std::uint16_t units) {
    // Narrow columns have no padding, so they scale differently.
    if (units < 438) return RoundHalfEven(units / 460.8 * 100) / 100;
    // This is the inverse for padded widths: 2340 gives (2340-182)/256 = 8.4297, which rounds to
    // 8.43. 438 = 256 + 182 is the smallest width of one whole character, and 460.8 is 256*1.8.
    return RoundHalfEven((units - 182) / 256.0 * 100) / 100;
}

TXLSColumnInfoList::TXLSColumnInfoList(XFReferences& xfs) : xfs_(xfs) {}

TXLSColumnInfoList::~TXLSColumnInfoList() = default;

TXLSColumnInfo* TXLSColumnInfoList::FindOrCreate(std::int32_t column) {
    if (TXLSColumnInfo* found = Find(column)) return found;
    // This is the only null case, for a column outside 0..kMaxColumnIndex.
    if (!entries_.InRange(column)) return nullptr;
    TXLSColumnInfo entry;  // bare: width 2340, format 15
    // Retarget moves the new entry's reference from the bare format 15 to the default's format
    // before the field changes. The entry then holds exactly one reference, on the format it
    // stores.
    xfs_.Retarget(entry.format, default_.format);
    entry.format = default_.format;
    entry.width = default_.width;
    return entries_.Insert(column, entry);
}

void TXLSColumnInfoList::Remove(std::int32_t column) {
    TXLSColumnInfo* entry = Find(column);
    if (entry == nullptr) return;
    // The entry holds one reference on its format.
    xfs_.Release(entry->format);
    entries_.Erase(column);
}

double TXLSColumnInfoList::Width(std::int32_t column) const {
    const TXLSColumnInfo* entry = Find(column);
    return ColumnUnitsToWidth(entry != nullptr ? entry->width : default_.width);
}

void TXLSColumnInfoList::SetWidth(std::int32_t column, double characters) {
    if (TXLSColumnInfo* entry = FindOrCreate(column)) entry->width = ColumnWidthToUnits(characters);
}

bool TXLSColumnInfoList::Hidden(std::int32_t column) const {
    const TXLSColumnInfo* entry = Find(column);
    return entry != nullptr ? entry->hidden : default_.hidden;
}

void TXLSColumnInfoList::SetHidden(std::int32_t column, bool hidden) {
    if (TXLSColumnInfo* entry = FindOrCreate(column)) entry->hidden = hidden;
}

void TXLSColumnInfoList::SetFormat(std::int32_t column, std::int32_t xf) {
    TXLSColumnInfo* entry = FindOrCreate(column);
    if (entry == nullptr) return;
    xfs_.Retarget(entry->format, xf);
    entry->format = xf;
}

std::int32_t TXLSColumnInfoList::OutlineLevel(std::int32_t column) const {
    const TXLSColumnInfo* entry = Find(column);
    // The level is stored 0-based, so stored 0..7 is reported as 1..8.
    return entry != nullptr ? entry->outline_level + 1 : 1;
}

void TXLSColumnInfoList::SetOutlineLevel(std::int32_t column, std::int32_t level) {
    if (level < 1 || level > 8) return;
    // Level 1 is what a column without an entry reports, so setting it only updates an existing
    // entry and never creates one. Levels outside 1..8 are ignored.
    TXLSColumnInfo* entry = level == 1 ? Find(column) : FindOrCreate(column);
    if (entry != nullptr) entry->outline_level = static_cast<std::uint8_t>(level - 1);
}

void TXLSColumnInfoList::SetAll(std::int32_t column, std::int32_t width_units, bool hidden,
                                std::int32_t level, std::int32_t xf) {
    TXLSColumnInfo* entry = FindOrCreate(column);
    if (entry == nullptr) return;
    entry->hidden = hidden;
    if (width_units >= 0) entry->width = static_cast<std::uint16_t>(width_units);
    // Both calls find the entry created above. A level outside 1..8 keeps the old level, and the
    // format goes through Retarget so the reference count stays right.
    SetOutlineLevel(column, level);
    SetFormat(column, xf);
}

void TXLSColumnInfoList::CopyFrom(std::int32_t column, const TXLSColumnInfo* source) {
    if (!entries_.InRange(column)) return;
    // With a null source the default's settings are copied, but only onto an existing entry, so
    // resetting a column that has no entry creates nothing.
    const TXLSColumnInfo from = source != nullptr ? *source : default_;
    TXLSColumnInfo* entry = source != nullptr ? FindOrCreate(column) : Find(column);
    if (entry == nullptr) return;
    xfs_.Retarget(entry->format, from.format);
    entry->format = from.format;
    entry->hidden = from.hidden;
    entry->width = from.width;
    entry->outline_level = from.outline_level;
}

bool TXLSColumnInfoList::NextRun(std::int32_t column, std::int32_t& first, std::int32_t& last) const {
    if (!entries_.InRange(column) || entries_.Count() == 0) return false;
    // The scan begins no earlier than the first entry. A negative result means there is no entry
    // at or after `column`.
    const std::int32_t start = entries_.Scan(std::max(column, entries_.First()), entries_.Last(), 1);
    if (start < 0) return false;
    const TXLSColumnInfo& settings = *Find(start);
    std::int32_t end = start;
    // The run grows while the next column has an entry with equal settings. For example, if
    // columns 3, 4 and 5 are equal and 6 differs, NextRun(0) gives 3..5. A column without an entry
    // also ends the run.
    while (end < kMaxColumnIndex) {
        const TXLSColumnInfo* next = Find(end + 1);
        if (next == nullptr || !next->SameSettings(settings)) break;
        ++end;
    }
    first = start;
    last = end;
    return true;
}

// This stores and returns the highest stored 0-based level (0..7), not the public level.
std::int32_t TXLSColumnInfoList::RecountOutline() {
    std::int32_t highest = 0;
    entries_.ForEach(
        [&](const TXLSColumnInfo& entry) { highest = std::max<std::int32_t>(highest, entry.outline_level); });
    highest_outline_ = highest;
    return highest;
}

}  // namespace xls
