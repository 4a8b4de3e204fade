#pragma once

#include <cstdint>

#include "workbook/sparse_index.h"
#include "workbook/xf_references.h"

namespace xls {

// Highest 0-based column index of the model (16384 columns).
inline constexpr std::int32_t kMaxColumnIndex = 0x3FFF;

// Width 2340 is 8.43 characters; format 15 is the default cell format.
inline constexpr std::uint16_t kDefaultColumnWidthUnits = 2340;
inline constexpr std::int32_t kDefaultColumnFormat = 15;

// The settings of one column.
struct TXLSColumnInfo {
    std::uint16_t width = kDefaultColumnWidthUnits;  // 1/256 of a character
    bool hidden = false;
    std::uint8_t outline_level = 0;              // public level minus 1 (0..7)
    std::int32_t format = kDefaultColumnFormat;  // XF index

    // Width, format, hidden flag and outline level all equal.
    bool SameSettings(const TXLSColumnInfo& other) const {
        return width == other.width && format == other.format && hidden == other.hidden &&
               outline_level == other.outline_level;
    }
};

// File units (1/256 of a character, kept to 16 bits) for a width in characters.
std::uint16_t ColumnWidthToUnits(double characters);
// Characters, to two decimals, for a width in file units.
double ColumnUnitsToWidth(std::uint16_t units);

// The sparse per-column settings of one worksheet (see TXLSSparseIndex).
class TXLSColumnInfoList {
public:
    explicit TXLSColumnInfoList(XFReferences& xfs);
    ~TXLSColumnInfoList();
    TXLSColumnInfoList(const TXLSColumnInfoList&) = delete;
    TXLSColumnInfoList& operator=(const TXLSColumnInfoList&) = delete;

    TXLSColumnInfo* Find(std::int32_t column) { return entries_.Find(column); }
    const TXLSColumnInfo* Find(std::int32_t column) const { return entries_.Find(column); }
    bool Exists(std::int32_t column) const { return Find(column) != nullptr; }
    // Null only for a column outside 0..kMaxColumnIndex.
    TXLSColumnInfo* FindOrCreate(std::int32_t column);
    void Remove(std::int32_t column);

    double Width(std::int32_t column) const;
    void SetWidth(std::int32_t column, double characters);
    bool Hidden(std::int32_t column) const;
    void SetHidden(std::int32_t column, bool hidden);
    // The entry's format, else the default entry's.
    std::int32_t Format(std::int32_t column) const {
        const TXLSColumnInfo* entry = Find(column);
        return entry != nullptr ? entry->format : default_.format;
    }
    void SetFormat(std::int32_t column, std::int32_t xf);
    // Public level 1..8; 1 without an entry.
    std::int32_t OutlineLevel(std::int32_t column) const;
    void SetOutlineLevel(std::int32_t column, std::int32_t level);
    // width_units < 0 keeps the width.
    void SetAll(std::int32_t column, std::int32_t width_units, bool hidden, std::int32_t level,
                std::int32_t xf);

    // Takes the settings of `source`, or of the default entry when it is null.
    void CopyFrom(std::int32_t column, const TXLSColumnInfo* source);

    // The first column at or after `column` with an entry, and the last column
    // of the run of adjacent columns with equal settings; false when none.
    bool NextRun(std::int32_t column, std::int32_t& first, std::int32_t& last) const;

    double DefaultWidth() const { return ColumnUnitsToWidth(default_.width); }
    void SetDefaultWidth(double characters) { default_.width = ColumnWidthToUnits(characters); }
    const TXLSColumnInfo& Default() const { return default_; }

    std::int32_t RecountOutline();
    // Raised by the worksheet writer while it writes COLINFO records.
    std::int32_t HighestOutlineLevel() const { return highest_outline_; }
    void SetHighestOutlineLevel(std::int32_t level) { highest_outline_ = level; }

    // 0 for each of them when the table is empty.
    std::int32_t FirstColumn() const { return entries_.First(); }
    std::int32_t LastColumn() const { return entries_.Last(); }
    std::int32_t Count() const { return entries_.Count(); }

private:
    XFReferences& xfs_;
    TXLSSparseIndex<TXLSColumnInfo, kMaxColumnIndex> entries_;
    TXLSColumnInfo default_;
    std::int32_t highest_outline_ = 0;
};

}  // namespace xls
