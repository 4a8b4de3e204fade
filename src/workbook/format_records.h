#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "workbook/keyed_table.h"
#include "workbook/style_border.h"
#include "workbook/style_color.h"
#include "workbook/style_fill.h"
#include "workbook/style_font.h"
#include "workbook/style_xf.h"
#include "workbook/xls_blob.h"

namespace xls {

class TXLSColorManager;

inline constexpr std::uint16_t kBiff8Version = 0x0600;

// The save-time form of every slot of a keyed table (positions 0 .. count-1)
// and, for each distinct form, the first position that produced it.
class TXLSUniqueKeyMap {
public:
    using MakeKey = std::function<std::unique_ptr<THashtableKey>(std::int32_t position)>;

    TXLSUniqueKeyMap(std::int32_t count, const MakeKey& make_key);

    // The position that first produced a key equal to `key`, or -1.
    std::int32_t FirstPosition(const THashtableKey& key) const;
    // The key made for `position`.
    const THashtableKey& KeyAt(std::int32_t position) const {
        return *keys_[static_cast<std::size_t>(position)];
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(keys_.size()); }

private:
    struct KeyRef {
        const THashtableKey* key;
        std::uint32_t hash;
    };
    struct KeyRefHash {
        std::size_t operator()(const KeyRef& r) const { return r.hash; }
    };
    struct KeyRefEqual {
        bool operator()(const KeyRef& a, const KeyRef& b) const { return a.key->Equals(b.key); }
    };

    std::vector<std::unique_ptr<THashtableKey>> keys_;
    std::unordered_map<KeyRef, std::int32_t, KeyRefHash, KeyRefEqual> first_;
};

// Numbers the slots of `table` for the file: slots in use get an output
// number (1-based, in position order), slots whose save-time key equals that
// of an earlier slot in use share its number, built-in positions are always
// written. `walk_keys` gives the key of each position for the walk; `map` is
// the unique-key map built from the same keys. Returns the referred list: the
// positions written, in output order. Throws XLSError
// "CreateReferredList: Unique key not found!" or "CreateReferredList: ki > i!"
// when map and walk disagree.
std::vector<std::int32_t> CreateReferredList(
    TXLSObjectKeyList& table, const TXLSUniqueKeyMap& map,
    const std::function<const THashtableKey&(std::int32_t)>& walk_keys);

// Save-time forms of the entries: colours reduced to palette file indexes.
TXLSStyleFont FontForSaving(const TXLSStyleFont& font, const TXLSColorManager& colors);
TXLSStyleBorder BorderForSaving(const TXLSStyleBorder& border, const TXLSColorManager& colors);
TXLSStyleFill FillForSaving(const TXLSStyleFill& fill, const TXLSColorManager& colors);

// The FONT, FORMAT, XF and STYLE records of a workbook's style tables, and
// the file numbering of its fonts and cell formats. PrepareForSave must run
// once per save before anything else is asked.
class TXLSFormatRecords {
public:
    explicit TXLSFormatRecords(TXLSStyleXFs& xfs);

    // Recounts font, border and fill references from the XFs in use and
    // numbers the four tables for the file.
    void PrepareForSave(std::uint16_t version = kBiff8Version);

    std::int32_t FontRecordCount() const { return static_cast<std::int32_t>(fonts_.size()); }
    TXLSBlob FontRecord(std::int32_t i) const;
    // One FORMAT record per number format of the workbook's own list.
    std::vector<TXLSBlob> FormatRecords() const;
    std::int32_t XFRecordCount() const { return static_cast<std::int32_t>(xfs_written_.size()); }
    TXLSBlob XFRecord(std::int32_t i) const;
    std::int32_t StyleRecordCount() const;
    TXLSBlob StyleRecord(std::int32_t i) const;

    // The font number written in XF records (the file numbering skips 4).
    std::uint16_t FontFileIndex(std::int32_t font_index) const;
    // The XF number written in cell, row and column records; 0 for an index of 0 or less.
    std::uint16_t XFFileIndex(std::int32_t xf_index) const {
        if (xf_index <= 0 || static_cast<std::size_t>(xf_index) >= xf_file_index_.size()) return 0;
        return xf_file_index_[static_cast<std::size_t>(xf_index)];
    }

    // Referred lists (positions written, in output order).
    const std::vector<std::int32_t>& ReferredFonts() const { return fonts_; }
    const std::vector<std::int32_t>& ReferredBorders() const { return borders_; }
    const std::vector<std::int32_t>& ReferredFills() const { return fills_; }
    const std::vector<std::int32_t>& ReferredXFs() const { return xfs_written_; }

private:
    void RecountReferences();
    void NumberFonts();
    void NumberBorders();
    void NumberFills();
    void NumberXFs();
    TXLSStyleXF XFForSaving(const TXLSStyleXF& xf) const;
    std::uint32_t FileColor(const TXLSStyleColor& color) const;

    TXLSStyleXFs& xfs_;
    const TXLSColorManager& colors_;
    std::vector<std::int32_t> fonts_;
    std::vector<std::int32_t> borders_;
    std::vector<std::int32_t> fills_;
    std::vector<std::int32_t> xfs_written_;
    std::vector<std::uint16_t> xf_file_index_;  // by XF position
};

}  // namespace xls
