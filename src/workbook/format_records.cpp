/*
 * Turns the in-memory style tables into the FONT, FORMAT, XF and STYLE records of a BIFF8
 * workbook. PrepareForSave must run before any record method. It recounts which fonts, borders and
 * fills the in-use XFs refer to. It then numbers each table by building the saved form of every
 * entry, merging entries whose saved forms are equal, storing output numbers in the table and
 * keeping a list that maps number n to the slot at position n - 1. XFs are numbered last because
 * their saved form holds the numbers of their font, border and fill.
 */
#include "workbook/format_records.h"

#include <algorithm>
#include <string_view>

#include "workbook/biff_records.h"
#include "workbook/color_manager.h"
#include "workbook/xls_error.h"

namespace xls {

namespace {

// Length fields of the records: font names have one byte, format and style
// names two. Longer texts are cut so that the record stays readable.
constexpr std::size_t kMaxFontName = 0xFF;
constexpr std::size_t kMaxLongText = 0xFFFF;

// Returns a view into text, so text must outlive it. The limit counts UTF-16 code units.
std::u16string_view Cut(const std::u16string& text, std::size_t limit) {
    return std::u16string_view(text).substr(0, std::min(text.size(), limit));
}

// Colour fields in XF records are 7 bits wide, so only the low 7 bits of a file colour index are
// kept.
std::uint32_t Low7(std::uint32_t value) { return value & 0x7F; }

}  // namespace

// --- Unique keys and referred lists

TXLSUniqueKeyMap::TXLSUniqueKeyMap(std::int32_t count, const MakeKey& make_key) {
    // A negative count builds an empty map.
    keys_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t position = 0; position < count; ++position) {
        // Keys are held through pointers, so the addresses stored in first_ stay valid as keys_
        // grows.
        keys_.push_back(make_key(position));
        const THashtableKey* key = keys_.back().get();
        first_.emplace(KeyRef{key, key->HashCode()}, position);  // keeps the first position
    }
}

std::int32_t TXLSUniqueKeyMap::FirstPosition(const THashtableKey& key) const {
    const auto it = first_.find(KeyRef{&key, key.HashCode()});
    // -1 means that no position produced an equal key.
    return it == first_.end() ? -1 : it->second;
}

// Gives every in-use slot an output number starting at 1, gives unused slots 0, and returns the
// slots to be written in number order. A slot whose key equals that of an earlier in-use slot
// takes that slot's number and is not written; slots below FixedCount always get their own number.
// Example: fixed slots 0 and 1, slot 2 with key A, slot 3 unused and slot 4 with key A again give
// the numbers 1, 2, 3, 0, 3 and the list {0, 1, 2}.
std::vector<std::int32_t> CreateReferredList(
    TXLSObjectKeyList& table, const TXLSUniqueKeyMap& map,
    const std::function<const THashtableKey&(std::int32_t)>& walk_keys) {
    std::vector<std::int32_t> referred;
    const std::int32_t count = table.Count();
    // The owner of a key (the first slot in use met with it), by the key's first position.
    std::vector<std::int32_t> owner(static_cast<std::size_t>(count), -1);
    std::int32_t number = 1;
    for (std::int32_t j = 0; j < count; ++j) {
        if (!table.InUse(j)) {
            table.SetOutputNumber(j, 0);
            continue;
        }
        // walk_keys must yield, for each position, a key equal to the one the map built there, so
        // a key's first position is never after its own slot. Either throw means the two disagree.
        const std::int32_t ki = map.FirstPosition(walk_keys(j));
        if (ki < 0) throw XLSError("CreateReferredList: Unique key not found!");
        if (ki > j) throw XLSError("CreateReferredList: ki > i!");
        std::int32_t& key_owner = owner[static_cast<std::size_t>(ki)];
        // The owner is the first in-use slot with the key. It comes after the key's first position
        // when that position is not in use.
        if (key_owner < 0) key_owner = j;
        if (j < table.FixedCount() || key_owner == j) {
            table.SetOutputNumber(j, number++);
            referred.push_back(j);
        } else {
            // Reads add Base() to the position, while SetOutputNumber takes the position alone.
            // The owner came earlier in this loop, so its number is already set.
            table.SetOutputNumber(j, table.OutputNumber(table.Base() + key_owner));
        }
    }
    return referred;
}

// Keys are built from these saved forms, so entries that differ only in ways lost on saving, such
// as two colours that convert to the same file colour, merge into one record.
TXLSStyleFont FontForSaving(const TXLSStyleFont& font, const TXLSColorManager& colors) {
    TXLSStyleFont copy(font);
    colors.ConvertForSaving(copy.MutableColor());
    return copy;
}

TXLSStyleBorder BorderForSaving(const TXLSStyleBorder& border, const TXLSColorManager& colors) {
    TXLSStyleBorder copy(border);
    for (BorderLine which : {BorderLine::Left, BorderLine::Right, BorderLine::Top, BorderLine::Bottom}) {
        TXLSStyleBorderLine& line = copy.MutableLine(which);
        TXLSStyleColor color = line.Color();
        colors.ConvertForSaving(color);
        line.SetColor(color);
    }
    TXLSStyleBorderLine& diagonal = copy.MutableLine(BorderLine::Diagonal);
    // A diagonal with line code 0 has no line, so both direction flags are dropped.
    if (diagonal.Code() == 0) {
        copy.SetDiagonalUp(false);
        copy.SetDiagonalDown(false);
    }
    if (copy.DiagonalUp() || copy.DiagonalDown()) {
        TXLSStyleColor color = diagonal.Color();
        colors.ConvertForSaving(color);
        diagonal.SetColor(color);
    } else {
        // With no direction set, the diagonal is reset to its default, so leftover diagonal data
        // cannot keep otherwise equal borders apart.
        diagonal = TXLSStyleBorderLine();
    }
    return copy;
}

TXLSStyleFill FillForSaving(const TXLSStyleFill& fill, const TXLSColorManager& colors) {
    TXLSStyleFill copy(fill);
    TXLSStyleColor background = fill.Background();
    TXLSStyleColor foreground = fill.Foreground();
    colors.ConvertForSaving(background);
    colors.ConvertForSaving(foreground);
    copy.SetBackground(background);
    copy.SetForeground(foreground);
    return copy;
}

// --- Preparation

TXLSFormatRecords::TXLSFormatRecords(TXLSStyleXFs& xfs) : xfs_(xfs), colors_(xfs.Colors()) {}

void TXLSFormatRecords::PrepareForSave(std::uint16_t /*version: only BIFF8 is written*/) {
    // Counting again from the in-use XFs means that fonts, borders and fills referred to only by
    // unused XFs come out not in use and get number 0.
    RecountReferences();
    // Fonts, borders and fills first: the XF keys are made of their numbers.
    NumberFonts();
    NumberBorders();
    NumberFills();
    NumberXFs();
}

void TXLSFormatRecords::RecountReferences() {
    TXLSStyleFonts& fonts = xfs_.Fonts();
    TXLSStyleBorders& borders = xfs_.Borders();
    TXLSStyleFills& fills = xfs_.Fills();
    fonts.ResetReferences();
    borders.ResetReferences();
    fills.ResetReferences();
    for (std::int32_t position = 0; position < xfs_.Count(); ++position) {
        if (!xfs_.InUse(position)) continue;
        const TXLSStyleXF& xf = xfs_.At(position);
        fonts.AddRef(xf.fontIndex);
        borders.AddRef(xf.borderIndex);
        fills.AddRef(xf.fillIndex);
    }
}

void TXLSFormatRecords::NumberFonts() {
    TXLSStyleFonts& table = xfs_.Fonts();
    const TXLSUniqueKeyMap map(table.Count(), [&](std::int32_t p) -> std::unique_ptr<THashtableKey> {
        return std::make_unique<TXLSStyleFont>(FontForSaving(table.At(p), colors_));
    });
    // map.KeyAt hands back the key the map built for the same position, so every key is found;
    // NumberBorders and NumberFills work the same way.
    fonts_ =
        CreateReferredList(table, map, [&](std::int32_t p) -> const THashtableKey& { return map.KeyAt(p); });
}

void TXLSFormatRecords::NumberBorders() {
    TXLSStyleBorders& table = xfs_.Borders();
    const TXLSUniqueKeyMap map(table.Count(), [&](std::int32_t p) -> std::unique_ptr<THashtableKey> {
        return std::make_unique<TXLSStyleBorder>(BorderForSaving(table.At(p), colors_));
    });
    borders_ =
        CreateReferredList(table, map, [&](std::int32_t p) -> const THashtableKey& { return map.KeyAt(p); });
}

void TXLSFormatRecords::NumberFills() {
    TXLSStyleFills& table = xfs_.Fills();
    const TXLSUniqueKeyMap map(table.Count(), [&](std::int32_t p) -> std::unique_ptr<THashtableKey> {
        return std::make_unique<TXLSStyleFill>(FillForSaving(table.At(p), colors_));
    });
    fills_ =
        CreateReferredList(table, map, [&](std::int32_t p) -> const THashtableKey& { return map.KeyAt(p); });
}

// Component indexes are replaced by output numbers, so XFs that point to equal fonts, borders or
// fills in different slots merge. relativeIndent is cleared because XFRecord does not write it.
TXLSStyleXF TXLSFormatRecords::XFForSaving(const TXLSStyleXF& xf) const {
    TXLSStyleXF copy(xf);
    copy.fontIndex = FontFileIndex(xf.fontIndex);
    copy.borderIndex = xfs_.Borders().OutputNumber(xf.borderIndex);
    copy.fillIndex = xfs_.Fills().OutputNumber(xf.fillIndex);
    copy.alignment.relativeIndent = 0;
    return copy;
}

void TXLSFormatRecords::NumberXFs() {
    const TXLSUniqueKeyMap map(xfs_.Count(), [&](std::int32_t p) -> std::unique_ptr<THashtableKey> {
        return std::make_unique<TXLSStyleXF>(XFForSaving(xfs_.At(p)));
    });
    xfs_written_ =
        CreateReferredList(xfs_, map, [&](std::int32_t p) -> const THashtableKey& { return map.KeyAt(p); });
    xf_file_index_.assign(static_cast<std::size_t>(xfs_.Count()), 0);
    for (std::int32_t p = 0; p < xfs_.Count(); ++p) {
        // File XF indexes start at 0, so output number n is written as n - 1, and an XF with
        // number 0 maps to 0.
        const std::int32_t number = xfs_.OutputNumber(xfs_.Base() + p);
        xf_file_index_[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(number > 0 ? number - 1 : 0);
    }
}

std::uint16_t TXLSFormatRecords::FontFileIndex(std::int32_t font_index) const {
    const std::int32_t number = xfs_.Fonts().OutputNumber(font_index);
    if (number <= 0) return 0;
    // File font index 4 is never produced: numbers 1 to 4 map to 0 to 3, and numbers of 5 and
    // above keep their value, so number 5 is written as index 5. A font with no number maps to 0.
    return static_cast<std::uint16_t>(number <= 4 ? number - 1 : number);
}

std::uint32_t TXLSFormatRecords::FileColor(const TXLSStyleColor& color) const {
    return colors_.ColorToFileIndex(color);
}

// --- Records

TXLSBlob TXLSFormatRecords::FontRecord(std::int32_t i) const {
    const TXLSStyleFont& font = xfs_.Fonts().At(fonts_.at(static_cast<std::size_t>(i)));
    const std::u16string_view name = Cut(font.Name(), kMaxFontName);
    // The 16 fixed bytes are five words (height, options, colour, weight, escapement) and six
    // bytes (underline, family, charset, a zero byte, the name length and the string options).
    TXLSBlob record = TXLSBlob::Record(kRecordFont, 16 + 2 * name.size());
    record.AddWord(font.Height());
    std::uint16_t options = 0;
    // Bit 0 is ignored by the format's own readers but is where several
    // others (xlrd among them) look for bold; the weight below is what counts.
    if (font.Bold()) options |= 0x0001;
    if (font.Italic()) options |= 0x0002;
    if (font.Strikeout()) options |= 0x0008;
    if (font.Outline()) options |= 0x0010;
    if (font.Shadow()) options |= 0x0020;
    record.AddWord(options);
    const std::uint32_t color = FileColor(font.Color());
    // A file colour of 0 is written as kPaletteAutomatic.
    record.AddWord(static_cast<std::uint16_t>(color == 0 ? kPaletteAutomatic : color));
    record.AddWord(font.Bold() ? 700 : 400);
    std::uint16_t escapement = 0;
    if (font.Superscript()) escapement |= 0x0001;
    if (font.Subscript()) escapement |= 0x0002;
    record.AddWord(escapement);
    record.AddByte(font.Underline());
    record.AddByte(font.Family());
    record.AddByte(font.Charset());
    record.AddByte(0);
    record.AddByte(static_cast<std::uint8_t>(name.size()));
    // Options byte 1 marks the name as uncompressed UTF-16, two bytes per character, as the record
    // size assumes.
    record.AddByte(1);
    record.AddWide(name);
    return record;
}

std::vector<TXLSBlob> TXLSFormatRecords::FormatRecords() const {
    const TXLSNumFormatList& formats = xfs_.NumFormats();
    std::vector<TXLSBlob> records;
    for (std::int32_t index = 0; index < formats.NextIndex(); ++index) {
        const std::u16string& own = formats.OwnText(index);
        // Only formats with their own text get a record, so the written indexes can have gaps.
        if (own.empty()) continue;
        const std::u16string_view text = Cut(own, kMaxLongText);
        TXLSBlob record = TXLSBlob::Record(kRecordFormat, 5 + 2 * text.size());
        record.AddWord(static_cast<std::uint16_t>(index));
        record.AddWord(static_cast<std::uint16_t>(text.size()));
        record.AddByte(1);
        record.AddWide(text);
        records.push_back(std::move(record));
    }
    return records;
}

TXLSBlob TXLSFormatRecords::XFRecord(std::int32_t i) const {
    const TXLSStyleXF& xf = xfs_.At(xfs_written_.at(static_cast<std::size_t>(i)));
    // The 20-byte body holds the font, format and type words, four alignment bytes, two 32-bit
    // border words and the fill colour word.
    TXLSBlob record = TXLSBlob::Record(kRecordXF, 20);
    record.AddWord(FontFileIndex(xf.fontIndex));
    record.AddWord(static_cast<std::uint16_t>(xf.numFormatIndex));
    const std::uint16_t protection = xf.protection & (kProtectionLocked | kProtectionHidden);
    // Style XFs write 0xFFF4 here, while cell XFs put their parent's index in bits 4 to 15. Only
    // the locked and hidden protection bits are kept.
    const std::uint16_t type = xf.IsStyle() ? 0xFFF4 : static_cast<std::uint16_t>((xf.parent & 0x0FFF) << 4);
    record.AddWord(type | protection);
    const TXLSAlignment& a = xf.alignment;
    record.AddByte(
        static_cast<std::uint8_t>((a.horizontal & 7) | (a.wrapText ? 0x08 : 0) | ((a.vertical & 7) << 4)));
    record.AddByte(a.textRotation);
    record.AddByte(static_cast<std::uint8_t>((a.indent & 0x0F) | (a.shrinkToFit ? 0x10 : 0) |
                                             ((a.readingOrder & 3) << 6)));
    // The apply flags start at bit 2 of the last alignment byte.
    record.AddByte(static_cast<std::uint8_t>(xf.applyFlags << 2));

    std::uint32_t border1 = 0;
    std::uint32_t border2 = 0;
    std::uint16_t fill_colors = 0;
    const std::int32_t border_number = xfs_.Borders().OutputNumber(xf.borderIndex);
    // Border number n is the slot at borders_[n - 1], and number 0 leaves both words at 0. The
    // saved form is built again here, so the colours match those the numbering used.
    if (border_number > 0) {
        const TXLSStyleBorder border = BorderForSaving(
            xfs_.Borders().At(borders_[static_cast<std::size_t>(border_number - 1)]), colors_);
        auto code = [&](BorderLine w) { return static_cast<std::uint32_t>(border.Line(w).Code() & 0x0F); };
        auto color = [&](BorderLine w) { return Low7(border.Line(w).Color().Value()); };
        // Line codes of the left, right, top and bottom edges take four bits each from bit 0, the
        // left and right colours take seven bits from bits 16 and 23, and the diagonal flags take
        // bits 30 and 31. Example: only a left line with code 1 and colour 8 gives 0x00080001.
        border1 = code(BorderLine::Left) | code(BorderLine::Right) << 4 | code(BorderLine::Top) << 8 |
                  code(BorderLine::Bottom) << 12 | color(BorderLine::Left) << 16 |
                  color(BorderLine::Right) << 23 | (border.DiagonalDown() ? 1U << 30 : 0U) |
                  (border.DiagonalUp() ? 1U << 31 : 0U);
        // The top, bottom and diagonal colours start at bits 0, 7 and 14, and the diagonal code at
        // bit 21. The fill pattern below takes bits 26 to 31.
        border2 = color(BorderLine::Top) | color(BorderLine::Bottom) << 7 |
                  color(BorderLine::Diagonal) << 14 | code(BorderLine::Diagonal) << 21;
    }
    const std::int32_t fill_number = xfs_.Fills().OutputNumber(xf.fillIndex);
    if (fill_number > 0) {
        const TXLSStyleFill fill =
            FillForSaving(xfs_.Fills().At(fills_[static_cast<std::size_t>(fill_number - 1)]), colors_);
        border2 |= static_cast<std::uint32_t>(fill.Pattern() & 0x3F) << 26;
        // The foreground colour takes bits 0 to 6 and the background bits 7 to 13.
        fill_colors = static_cast<std::uint16_t>(Low7(fill.Foreground().Value()) |
                                                 Low7(fill.Background().Value()) << 7);
    }
    record.AddDWord(border1);
    record.AddDWord(border2);
    record.AddWord(fill_colors);
    return record;
}

std::int32_t TXLSFormatRecords::StyleRecordCount() const { return xfs_.Styles().Count(); }

TXLSBlob TXLSFormatRecords::StyleRecord(std::int32_t i) const {
    const TXLSStyleEntry& entry = xfs_.Styles()[i];
    // The XF index is limited to 12 bits, and the built-in form below sets bit 15 as well.
    const std::uint16_t xf = XFFileIndex(entry.xf_index) & 0x0FFF;
    // Built-in styles with an id up to 9 get a 4-byte body of the XF word, the id and the level,
    // where a negative level becomes 0xFF. Every other style, user-defined ones included, is
    // written with its name.
    if (!entry.user_defined && entry.built_in <= 9) {
        TXLSBlob record = TXLSBlob::Record(kRecordStyle, 4);
        record.AddWord(xf | 0x8000);
        record.AddByte(entry.built_in);
        record.AddByte(entry.level < 0 ? 0xFF : static_cast<std::uint8_t>(entry.level));
        return record;
    }
    const std::u16string_view name = Cut(entry.name, kMaxLongText);
    // The 5 fixed bytes are the XF word, the name length and options byte 1 for uncompressed
    // UTF-16.
    TXLSBlob record = TXLSBlob::Record(kRecordStyle, 5 + 2 * name.size());
    record.AddWord(xf);
    record.AddWord(static_cast<std::uint16_t>(name.size()));
    record.AddByte(1);
    record.AddWide(name);
    return record;
}

}  // namespace xls
