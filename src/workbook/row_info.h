#pragma once

#include <cstdint>

#include "workbook/sparse_index.h"
#include "workbook/xf_references.h"

namespace xls {

// Highest 0-based row index of the model (1048576 rows).
inline constexpr std::int32_t kMaxRowIndex = 0xFFFFF;

// The settings of one row. Format 15 is the default cell format; a row only
// uses its format when has_format is set.
struct TXLSRowInfo {
    std::uint16_t height = 255;  // twips
    bool custom_height = false;
    bool has_format = false;
    bool hidden = false;
    bool height_set = false;              // set through SetHeight; the ROW record reports it
    std::uint8_t outline_level = 0;       // public level minus 1 (0..7)
    std::int32_t format = 15;             // XF index
    std::int32_t first_used_column = -1;  // kept by the cell store, -1 when the row has no cell
    std::int32_t last_used_column = -1;

    // Height in points, rounded to a quarter point; also shows the row.
    void SetHeight(double points);
};

// Twips for a height in points: whole points plus the fraction rounded to a
// quarter point, times 20, rounded half to even.
std::uint16_t RowHeightToTwips(double points);
// Points for twips: twips / 20 rounded to a quarter point.
double RowTwipsToHeight(std::uint16_t twips);

// The sparse per-row settings of one worksheet (see TXLSSparseIndex: an
// entry's address stays valid until the entry is removed).
class TXLSRowInfoList {
public:
    explicit TXLSRowInfoList(XFReferences& xfs);
    ~TXLSRowInfoList();
    TXLSRowInfoList(const TXLSRowInfoList&) = delete;
    TXLSRowInfoList& operator=(const TXLSRowInfoList&) = delete;

    TXLSRowInfo* Find(std::int32_t row) { return entries_.Find(row); }
    const TXLSRowInfo* Find(std::int32_t row) const { return entries_.Find(row); }
    // Null only for a row outside 0..kMaxRowIndex.
    TXLSRowInfo* FindOrCreate(std::int32_t row) {
        if (TXLSRowInfo* found = Find(row)) return found;
        return Create(row);
    }
    void Remove(std::int32_t row);

    // The lowest row at or after `row` that has an entry, or -1.
    std::int32_t NextRow(std::int32_t row, TXLSRowInfo** entry = nullptr);

    double Height(std::int32_t row) const;
    void SetHeight(std::int32_t row, double points);
    bool Hidden(std::int32_t row) const;
    void SetHidden(std::int32_t row, bool hidden);
    bool CustomHeight(std::int32_t row) const;
    // The row's own format, or 0 when it has none.
    std::int32_t Format(std::int32_t row) const;
    void SetFormat(std::int32_t row, std::int32_t xf);
    // Public level 1..8.
    std::int32_t OutlineLevel(std::int32_t row) const;
    void SetOutlineLevel(std::int32_t row, std::int32_t level);

    // Takes the settings of `source`, or resets to the default settings when
    // it is null (dropping the entry when the row holds no cell).
    void CopyFrom(std::int32_t row, const TXLSRowInfo* source);
    bool IsDefault(const TXLSRowInfo& entry) const;

    double DefaultHeight() const;
    void SetDefaultHeight(double points) { default_.SetHeight(points); }
    const TXLSRowInfo& Default() const { return default_; }

    // Highest stored outline level (0..7) over all entries; also kept.
    std::int32_t RecountOutline();
    std::int32_t HighestOutlineLevel() const { return highest_outline_; }

    // 0 for each of them when the table is empty.
    std::int32_t FirstRow() const { return entries_.First(); }
    std::int32_t LastRow() const { return entries_.Last(); }
    std::int32_t Count() const { return entries_.Count(); }

private:
    TXLSRowInfo* Create(std::int32_t row);

    XFReferences& xfs_;
    TXLSSparseIndex<TXLSRowInfo, kMaxRowIndex> entries_;
    TXLSRowInfo default_;
    std::int32_t highest_outline_ = 0;
};

}  // namespace xls
