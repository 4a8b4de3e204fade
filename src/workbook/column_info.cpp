#include "workbook/column_info.h"

#include <algorithm>
#include <bit>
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
    return RoundHalfEven((units - 182) / 256.0 * 100) / 100;
}

TXLSColumnInfoList::TXLSColumnInfoList(XFReferences& xfs) : xfs_(xfs) {}

TXLSColumnInfoList::~TXLSColumnInfoList() = default;

TXLSColumnInfo* TXLSColumnInfoList::FindOrCreate(std::int32_t column) {
    if (TXLSColumnInfo* found = Find(column)) return found;
    if (!InRange(column)) return nullptr;
    TXLSColumnInfo entry;  // bare: width 2340, format 15
    xfs_.Retarget(entry.format, default_.format);
    entry.format = default_.format;
    entry.width = default_.width;

    const unsigned c = static_cast<unsigned>(column);
    auto& leaf = leaves_[c >> 8];
    if (!leaf) leaf = std::make_unique<Leaf>();
    const unsigned slot = c & 0xFF;
    leaf->present[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    leaf->entries[slot] = entry;
    if (count_ == 0 || column < first_) first_ = column;
    if (count_ == 0 || column > last_) last_ = column;
    ++count_;
    return &leaf->entries[slot];
}

void TXLSColumnInfoList::Remove(std::int32_t column) {
    TXLSColumnInfo* entry = Find(column);
    if (entry == nullptr) return;
    // The entry holds one reference on its format.
    xfs_.Release(entry->format);
    const unsigned slot = static_cast<unsigned>(column) & 0xFF;
    Leaf* leaf = leaves_[static_cast<unsigned>(column) >> 8].get();
    leaf->present[slot >> 6] &= ~(std::uint64_t{1} << (slot & 63));
    leaf->entries[slot] = TXLSColumnInfo{};

    if (count_ > 1) {
        if (column == first_) {
            const std::int32_t next = Scan(column + 1, last_, 1);
            if (next >= 0) first_ = next;
        }
        if (column == last_) {
            const std::int32_t previous = Scan(column - 1, first_, -1);
            if (previous >= 0) last_ = previous;
        }
    }
    --count_;
    if (count_ <= 0 || last_ < first_) first_ = last_ = count_ = 0;
}

std::int32_t TXLSColumnInfoList::Scan(std::int32_t from, std::int32_t to, int step) const {
    for (std::int32_t column = from; step > 0 ? column <= to : column >= to; column += step) {
        if (!InRange(column)) return -1;
        if (Find(column) != nullptr) return column;
    }
    return -1;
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
    return entry != nullptr ? entry->outline_level + 1 : 1;
}

void TXLSColumnInfoList::SetOutlineLevel(std::int32_t column, std::int32_t level) {
    if (level < 1 || level > 8) return;
    TXLSColumnInfo* entry = level == 1 ? Find(column) : FindOrCreate(column);
    if (entry != nullptr) entry->outline_level = static_cast<std::uint8_t>(level - 1);
}

void TXLSColumnInfoList::SetAll(std::int32_t column, std::int32_t width_units, bool hidden,
                                std::int32_t level, std::int32_t xf) {
    TXLSColumnInfo* entry = FindOrCreate(column);
    if (entry == nullptr) return;
    entry->hidden = hidden;
    if (width_units >= 0) entry->width = static_cast<std::uint16_t>(width_units);
    SetOutlineLevel(column, level);
    SetFormat(column, xf);
}

void TXLSColumnInfoList::CopyFrom(std::int32_t column, const TXLSColumnInfo* source) {
    if (!InRange(column)) return;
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
    if (!InRange(column) || count_ == 0) return false;
    const std::int32_t start = Scan(std::max(column, first_), last_, 1);
    if (start < 0) return false;
    const TXLSColumnInfo& settings = *Find(start);
    std::int32_t end = start;
    while (end < kMaxColumnIndex) {
        const TXLSColumnInfo* next = Find(end + 1);
        if (next == nullptr || !next->SameSettings(settings)) break;
        ++end;
    }
    first = start;
    last = end;
    return true;
}

std::int32_t TXLSColumnInfoList::RecountOutline() {
    std::int32_t highest = 0;
    for (const auto& leaf : leaves_) {
        if (!leaf) continue;
        for (unsigned slot = 0; slot < kLeafSize; ++slot) {
            if (leaf->Present(slot)) {
                highest = std::max<std::int32_t>(highest, leaf->entries[slot].outline_level);
            }
        }
    }
    highest_outline_ = highest;
    return highest;
}

}  // namespace xls
