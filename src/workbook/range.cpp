/*
 * Implements the range handle on top of the sheet's cell heap, string table and format tables.
 * Values go in through CellWriter: scalars cell by cell, or a row at a time when an array is
 * spread over the range, with the row's texts hashed together before they are stored. Reads go
 * through ReadCell, which turns stored kinds back into variants and shows a number as a date when
 * its position's format is a date format. Merging first grows the area over merged areas it cuts.
 * Format setters pick the whole-column, whole-row or cell rule, and getters read the top-left
 * position.
 */
#include "workbook/range.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <variant>
#include <vector>

#include "workbook/range_format.h"
#include "workbook/wide_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/xls_error.h"

namespace xls {

namespace {

// What a cell shows where an array written to a range has no element.
constexpr std::u16string_view kNoValueText = u"#N/D";
// A range read as an array holds one value per cell; far beyond any sheet
// this system writes, and still small enough to allocate.
constexpr std::int64_t kMaxReadCells = std::int64_t{1} << 24;

// The spreadsheet day numbering counts a 29 February 1900 that never was:
// its serials 1..60 are one less than the day count from 30 December 1899.
double DateToSerial(double days) { return days >= 1 && days < 61 ? days - 1 : days; }
// Undoes DateToSerial for serials 1 up to but not including 60, so serial 59 reads as day 60.
// Serials from 60 up to 61, which DateToSerial never writes, and everything beyond pass through
// unchanged.
double SerialToDate(double serial) { return serial >= 1 && serial < 60 ? serial + 1 : serial; }

// Empty and Null count as scalars too; only an array does not.
bool IsScalar(const TXLSVariant& value) { return value.Type() != XLSVariantType::Array; }

// Pairs an interface alignment constant with the code the cell format stores for it.
struct Alignment {
    std::int32_t public_value;
    std::uint8_t code;
};
constexpr Alignment kHorizontal[] = {
    {kXlHAlignGeneral, kHorizontalGeneral},
    {kXlHAlignLeft, kHorizontalLeft},
    {kXlHAlignCenter, kHorizontalCenter},
    {kXlHAlignRight, kHorizontalRight},
    {kXlHAlignFill, kHorizontalFill},
    {kXlHAlignJustify, kHorizontalJustify},
    {kXlHAlignCenterAcrossSelection, kHorizontalCenterAcross},
    {kXlHAlignDistributed, kHorizontalDistributed},
};
constexpr Alignment kVertical[] = {
    {kXlVAlignTop, kVerticalTop},
    {kXlVAlignCenter, kVerticalCenter},
    {kXlVAlignBottom, kVerticalBottom},
    {kXlVAlignJustify, kVerticalJustify},
    {kXlVAlignDistributed, kVerticalDistributed},
};

// Linear search of a small table. A value in no entry gives nullptr, and the setters then leave
// the range as it is.
template <std::size_t N>
const Alignment* ByPublicValue(const Alignment (&table)[N], std::int32_t value) {
    for (const Alignment& entry : table) {
        if (entry.public_value == value) return &entry;
    }
    return nullptr;
}

// A code in no entry reads as 0.
template <std::size_t N>
std::int32_t PublicValueOf(const Alignment (&table)[N], std::uint8_t code) {
    for (const Alignment& entry : table) {
        if (entry.code == code) return entry.public_value;
    }
    return 0;
}

// Builds an operation with a number argument and leaves the text argument default. It serves the
// alignment and wrap setters.
TXLSFormatChange MakeChange(XLSFormatOp op, std::int64_t number) {
    TXLSFormatChange change;
    change.op = op;
    change.number = number;
    return change;
}

// The Across argument of Merge: true, or a value that compares above 0.
bool IsAcross(const TXLSVariant& value) {
    if (value.IsBoolean()) return value.Boolean();
    if (value.IsNumber() || value.IsDate()) return value.AsDouble() > 0;
    // A text counts only when all of it parses as a number above 0: "2" is true, while "1.5x" or "
    // 1" is false because the parse stops early or fails.
    if (value.IsText()) {
        const std::string text = value.TextUtf8();
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        return error == std::errc() && end == text.data() + text.size() && number > 0;
    }
    return false;
}

// The buffers writing rows of values needs, kept per thread and reused, so
// that writing a row allocates nothing after the first few. Nothing that
// writing a row calls writes values, so one set per thread is enough.
struct RowBuffers {
    // Used by SetValue for the row's element pointers. WriteRow uses the other three buffers, so
    // the two never overwrite each other.
    std::vector<const TXLSVariant*> values;
    std::vector<TXLSCellRef> cells;
    // texts and hashes run in parallel: hashes[i] belongs to texts[i].
    std::vector<std::u16string_view> texts;  // the stored texts of the row
    std::vector<std::uint32_t> hashes;       // and their hashes
};

// One set per thread, so concurrent writers on different threads never share buffers.
RowBuffers& ThreadRowBuffers() {
    thread_local RowBuffers buffers;
    return buffers;
}

// Holds the sheet's heap, string table and format tables for one write operation. wrap_ is a fixed
// "wrap text on" change that is applied to any cell whose stored text contains a line feed.
class CellWriter {
public:
    explicit CellWriter(TXLSWorksheet& sheet)
        : sheet_(sheet),
          heap_(sheet.CellHeapForValues()),
          strings_(sheet.Workbook().Strings()),
          xfs_(sheet.Workbook().XFs()),
          cache_(sheet.Workbook().FormatCache()) {
        wrap_.op = XLSFormatOp::WrapText;
        wrap_.number = 1;
    }

    // Writes a scalar to one cell; other values leave the cell as it is.
    void Write(std::int32_t row, std::int32_t column, const TXLSVariant& value) {
        // Returning before GetOrCreateCell means an array element never creates its cell.
        if (!IsScalar(value)) return;
        WriteTo(heap_.GetOrCreateCell(row, column), value);
    }

    // Writes scalars to the cells of one row, all created at once; the
    // row's texts are looked up in the string table together.
    void WriteRow(std::int32_t row, std::int32_t first_column, const TXLSVariant* const* values,
                  std::int32_t count) {
        RowBuffers& buffers = ThreadRowBuffers();
        std::vector<TXLSCellRef>& cells = buffers.cells;
        std::vector<std::u16string_view>& texts = buffers.texts;
        std::vector<std::uint32_t>& hashes = buffers.hashes;
        cells.resize(static_cast<std::size_t>(count));
        // All the row's cells are created in one call, covering first_column ..
        // first_column+count-1. The caller passes only scalars and a count of at least 1.
        heap_.GetOrCreateRowCells(row, first_column, first_column + count - 1, cells.data());
        texts.clear();
        for (std::int32_t j = 0; j < count; ++j) {
            if (IsStoredText(*values[j])) texts.push_back(StoredText(values[j]->Text()));
        }
        hashes.resize(texts.size());
        // Fills hashes for every collected text in one batch, so the string table's look-ups can
        // overlap.
        strings_.PrefetchTexts(texts, hashes.data());
        std::size_t text = 0;
        for (std::int32_t j = 0; j < count; ++j) {
            const TXLSCellRef cell = cells[static_cast<std::size_t>(j)];
            // The second pass meets the stored texts in the same order the first pass collected
            // them, so the counter text picks the matching text and hash.
            if (!IsStoredText(*values[j])) {
                WriteTo(cell, *values[j]);
            } else {
                if (Writable(cell)) PutText(cell, texts[text], hashes[text]);
                // Advanced even when the cell is not writable, or later texts would pair with the
                // wrong hash.
                ++text;
            }
        }
    }

    // Writes a scalar to a stored cell (none: nothing happens).
    void WriteTo(TXLSCellRef cell, const TXLSVariant& value) {
        if (!Writable(cell)) return;
        switch (value.Type()) {
            case XLSVariantType::Empty:
            case XLSVariantType::Null:
                // The value is dropped but the cell stays, so its format is kept.
                heap_.ReleaseValue(cell);
                break;
            case XLSVariantType::Date:
                heap_.ReleaseValue(cell);
                // The date's serial is shifted for the day numbering before it is stored.
                cell->SetDate(DateToSerial(value.Date().serial));
                break;
            case XLSVariantType::Boolean:
                heap_.ReleaseValue(cell);
                cell->SetBoolean(value.Boolean());
                break;
            case XLSVariantType::Text:
                // An empty text clears the cell like Empty does.
                if (IsStoredText(value)) {
                    const std::u16string_view text = StoredText(value.Text());
                    PutText(cell, text, TextHash(text));
                } else {
                    heap_.ReleaseValue(cell);
                }
                break;
            default:  // the integer types and double
                heap_.ReleaseValue(cell);
                cell->SetNumber(value.AsDouble());
                break;
        }
    }

private:
    // Only the anchor of a merged area holds its value.
    bool Writable(TXLSCellRef cell) const { return cell && (!cell->IsMerged() || heap_.IsMergeAnchor(cell)); }
    // An empty text clears the cell; any other is stored.
    static bool IsStoredText(const TXLSVariant& value) {
        // True only for the u16string alternative with at least one character, which lets
        // StoredText read front() without a check.
        const auto* text = std::get_if<std::u16string>(&value.Raw());
        return text != nullptr && !text->empty();
    }
    // What is stored of a written text: all of it but a leading "'". (A text
    // starting with "=" would be a formula; with no formula engine it is kept
    // whole, as a text that did not compile.)
    static std::u16string_view StoredText(std::u16string_view text) {
        // "'012" is stored as "012". A lone "'" is stored as an empty text.
        if (text.front() == u'\'') text.remove_prefix(1);
        return text;
    }
    // `hash` is the TextHash of `text`.
    void PutText(TXLSCellRef cell, std::u16string_view text, std::uint32_t hash) {
        heap_.SetText(cell, text, hash);
        // The check uses the cell's string number after SetText, so it looks at the text as the
        // table stores it.
        if (strings_.HasLineFeed(cell->StringNumber())) SetWrap(cell);
    }
    void SetWrap(TXLSCellRef cell) {
        // A format index above 0 is the cell's own. Otherwise the change is derived from the
        // format in effect at the position, and own tells Derive which case it has.
        const bool own = cell->FormatIndex() > 0;
        const std::int32_t source =
            own ? cell->FormatIndex() : sheet_.PositionFormat(cell.Row(), cell.Column());
        cell->SetFormatIndex(cache_.Derive(xfs_, wrap_, source, own));
    }

    TXLSWorksheet& sheet_;
    TXLSCellHeap& heap_;
    const TXLSStringTable& strings_;
    TXLSStyleXFs& xfs_;
    TXLSFormatCache& cache_;
    TXLSFormatChange wrap_;
};

// The element offset for position `offset` along a dimension of `length`
// elements: a single element repeats; beyond the end there is none (-1).
std::int32_t ElementOffset(std::int32_t length, std::int32_t offset) {
    // Example: with length 3, offsets 0..2 map to themselves and offset 4 gives -1. With length 1,
    // every offset gives 0, so the single element fills the dimension.
    if (length == 1) return 0;
    return offset < length ? offset : -1;
}

}  // namespace

// Corners are ordered here, so (5, 2, 1, 0) gives rows 1..5 and columns 0..2. Every other method
// relies on first <= last.
TXLSRange::TXLSRange(IXLSWorksheet sheet, std::int32_t first_row, std::int32_t first_column,
                     std::int32_t last_row, std::int32_t last_column)
    : sheet_(std::move(sheet)),
      first_row_(std::min(first_row, last_row)),
      first_column_(std::min(first_column, last_column)),
      last_row_(std::max(first_row, last_row)),
      last_column_(std::max(first_column, last_column)) {}

// Arithmetic is 64-bit so huge arguments cannot wrap. The result may lie outside the range, only
// not outside the sheet. Example: with first_row_ 10, Item(0, 1) is row 9.
TXLSRange TXLSRange::Item(std::int64_t row, std::int64_t column) const {
    const std::int64_t absolute_row = first_row_ + row - 1;
    const std::int64_t absolute_column = first_column_ + column - 1;
    if (absolute_row < 0 || absolute_row > kMaxRowIndex || absolute_column < 0 ||
        absolute_column > kMaxColumnIndex) {
        throw XLSError("Invalid row/column index");
    }
    const auto r = static_cast<std::int32_t>(absolute_row);
    const auto c = static_cast<std::int32_t>(absolute_column);
    return TXLSRange(sheet_, r, c, r, c);
}

TXLSRange TXLSRowsRange::Item(std::int64_t index) const {
    // Goes through the base Item so an index off the sheet raises the same error. The row then
    // spans the range's own columns.
    const std::int32_t row = TXLSRange::Item(index, 1).FirstRow();
    return TXLSRange(SheetHandle(), row, FirstColumn(), row, LastColumn());
}

TXLSRange TXLSColsRange::Item(std::int64_t index) const {
    // Same as the rows view, with the column taken from the base Item and the range's rows kept.
    const std::int32_t column = TXLSRange::Item(1, index).FirstColumn();
    return TXLSRange(SheetHandle(), FirstRow(), column, LastRow(), column);
}

// --- Values

void TXLSRange::SetValue(const TXLSVariant& value) const {
    CellWriter writer(*sheet_);
    const TXLSVariantArray* array = value.Array();
    if (array == nullptr) {
        // A scalar (or nested-free non-array) goes to every cell of the range, one by one.
        for (std::int32_t row = first_row_; row <= last_row_; ++row) {
            for (std::int32_t column = first_column_; column <= last_column_; ++column) {
                writer.Write(row, column, value);
            }
        }
        return;
    }
    const TXLSVariant no_value(std::u16string{kNoValueText});
    // A one-dimensional array is one row, written to every row of the range.
    const bool two_dimensions = array->Dimensions() == 2;
    // A two-dimensional array has Length(1) rows and Length(2) columns. A one-dimensional array is
    // taken as one row, which ElementOffset then repeats down the range.
    const std::int32_t row_length = two_dimensions ? array->Length(1) : 1;
    const std::int32_t column_length = two_dimensions ? array->Length(2) : array->Length(1);
    const std::vector<TXLSVariant>& items = array->Items();  // row after row
    // Reused across calls, so only a wider range than before allocates.
    std::vector<const TXLSVariant*>& row_values = ThreadRowBuffers().values;
    row_values.resize(static_cast<std::size_t>(ColumnCount()));
    for (std::int32_t i = 0; i < RowCount(); ++i) {
        const std::int32_t r = ElementOffset(row_length, i);
        bool all_scalar = true;
        for (std::int32_t j = 0; j < ColumnCount(); ++j) {
            // Once the row is past the array's end, every cell in it gets the no-value text.
            // Example: a 2×3 array over a 4×4 range leaves rows 3 and 4 and column 4 showing #N/D.
            const std::int32_t c = r < 0 ? -1 : ElementOffset(column_length, j);
            // Items are stored row after row, so element (r, c) sits at r * column_length + c.
            const TXLSVariant* element =
                c < 0 ? &no_value
                      : &items[static_cast<std::size_t>(r) * static_cast<std::size_t>(column_length) +
                               static_cast<std::size_t>(c)];
            row_values[static_cast<std::size_t>(j)] = element;
            all_scalar = all_scalar && IsScalar(*element);
        }
        // A nested array leaves its cell untouched (not even created), so
        // such a row goes cell by cell.
        if (all_scalar) {
            // The element pointers in row_values stay valid for the call: they point into items or
            // at no_value, both of which outlive it.
            writer.WriteRow(first_row_ + i, first_column_, row_values.data(), ColumnCount());
        } else {
            for (std::int32_t j = 0; j < ColumnCount(); ++j) {
                writer.Write(first_row_ + i, first_column_ + j, *row_values[static_cast<std::size_t>(j)]);
            }
        }
    }
}

namespace {

TXLSVariant ReadCell(TXLSWorksheet& sheet, std::int32_t row, std::int32_t column) {
    // A position without a cell and a blank cell both read as Empty.
    const TXLSCellRef cell = sheet.CellHeap().GetCell(row, column);
    if (!cell) return {};
    switch (cell->Kind()) {
        case XLSCellKind::Blank:
            return {};
        case XLSCellKind::Text:
            // Copies the string table's text, so the variant does not depend on the table
            // afterwards.
            return TXLSVariant(std::u16string(sheet.Workbook().Strings().StringAt(cell->StringNumber())));
        case XLSCellKind::Date:
            return TXLSVariant(XLSDate{SerialToDate(cell->Value())});
        case XLSCellKind::Boolean:
            // Any stored value other than 0 reads as true.
            return TXLSVariant(cell->Value() != 0);
        case XLSCellKind::Number:
            // A plain number is shown as a date when the format in effect at its position is a
            // date format. A Date cell needs no such check.
            if (sheet.Workbook().XFs().IsDateFormat(sheet.PositionFormat(row, column))) {
                return TXLSVariant(XLSDate{SerialToDate(cell->Value())});
            }
            return TXLSVariant(cell->Value());
        case XLSCellKind::Formula:
            // A formula cell reads as its stored number.
            return TXLSVariant(cell->Value());
    }
    return {};
}

}  // namespace

TXLSVariant TXLSRange::Value() const {
    // A one-cell range gives a scalar rather than an array.
    if (Count() == 1) return ReadCell(*sheet_, first_row_, first_column_);
    // Exactly 2^24 cells is still allowed, for example 1048576 rows by 16 columns. One more column
    // raises the error.
    if (Count() > kMaxReadCells) throw XLSError("Range too large to read as an array");
    // Both dimensions are 1-based, so cell (i, j) of the range is element (i+1, j+1).
    TXLSVariantArray values(1, RowCount(), 1, ColumnCount());
    for (std::int32_t i = 0; i < RowCount(); ++i) {
        for (std::int32_t j = 0; j < ColumnCount(); ++j) {
            values.Set(i + 1, j + 1, ReadCell(*sheet_, first_row_ + i, first_column_ + j));
        }
    }
    return TXLSVariant(std::move(values));
}

void TXLSRange::ClearContents() const {
    TXLSCellHeap& heap = sheet_->CellHeap();
    // Visits stored cells only, so clearing creates no cells.
    ForEachStoredCell(*sheet_, Area(), [&](TXLSCellRef cell) { heap.ReleaseValue(cell); });
}

// --- Merge

namespace {

// Widens `area` until no merged area crosses its border.
TXLSCellArea GrowOverMergedAreas(TXLSWorksheet& sheet, TXLSCellArea area) {
    // Only cells on the area's four edges are checked, because a merged area crossing the border
    // must own at least one of them. A merged cell's link names its anchor, and the anchor's link
    // gives the merged area's size. Sizes below 1 count as 1.
    TXLSCellHeap& heap = sheet.CellHeap();
    bool grown = true;
    while (grown) {
        grown = false;
        const TXLSCellArea edges[] = {
            {area.first_row, area.first_column, area.first_row, area.last_column},
            {area.last_row, area.first_column, area.last_row, area.last_column},
            {area.first_row, area.first_column, area.last_row, area.first_column},
            {area.first_row, area.last_column, area.last_row, area.last_column},
        };
        for (const TXLSCellArea& edge : edges) {
            ForEachStoredCell(sheet, edge, [&](TXLSCellRef cell) {
                if (!cell->IsMerged()) return;
                const TXLSMergeLink link = heap.MergeLink(cell);
                const TXLSMergeLink anchor =
                    heap.MergeLink(heap.GetCell(link.anchor_row, link.anchor_column));
                // The anchor's own link holds no anchor row, so it gives no area and the cell is
                // skipped.
                if (anchor.anchor_row < 0) return;
                const TXLSCellArea merged{anchor.anchor_row, anchor.anchor_column,
                                          anchor.anchor_row + std::max(anchor.rows, 1) - 1,
                                          anchor.anchor_column + std::max(anchor.columns, 1) - 1};
                const TXLSCellArea widened{std::min(area.first_row, merged.first_row),
                                           std::min(area.first_column, merged.first_column),
                                           std::max(area.last_row, merged.last_row),
                                           std::max(area.last_column, merged.last_column)};
                if (widened != area) {
                    area = widened;
                    grown = true;
                }
            });
            // After any growth the edges are taken again from the grown area. The loop ends
            // because the area only grows and the sheet is bounded.
            if (grown) break;
        }
    }
    return area;
}

}  // namespace

void TXLSRange::Merge() const { Merge(TXLSVariant(false)); }

void TXLSRange::Merge(const TXLSVariant& across_value) const {
    // With across, each row's first cell anchors a 1-row by columns area. Otherwise one anchor at
    // the top-left covers rows by columns.
    const bool across = IsAcross(across_value);
    const TXLSCellArea area = GrowOverMergedAreas(*sheet_, Area());
    const std::int32_t rows = area.last_row - area.first_row + 1;
    const std::int32_t columns = area.last_column - area.first_column + 1;
    TXLSCellHeap& heap = sheet_->CellHeap();

    for (std::int32_t row = area.first_row; row <= area.last_row; ++row) {
        const std::int32_t anchor_row = across ? row : area.first_row;
        for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
            const TXLSCellRef cell = heap.GetOrCreateCell(row, column);
            // A position where the heap gives no cell is left out of the merge.
            if (!cell) continue;
            // Links of earlier areas inside this one go; every cell is linked anew.
            heap.ClearMerge(cell);
            if (row == anchor_row && column == area.first_column) {
                heap.SetMergeArea(cell, across ? 1 : rows, columns);
            } else {
                // Values of non-anchor cells are dropped, so only the anchor keeps one.
                heap.ReleaseValue(cell);
                heap.SetMerged(cell, anchor_row, area.first_column);
            }
        }
    }
}

// --- Related ranges

TXLSRange TXLSRange::EntireRow() const {
    // Spans columns 0 to kMaxColumnIndex, which IsWholeRows accepts as whole rows.
    return TXLSRange(sheet_, first_row_, 0, last_row_, kMaxColumnIndex);
}

TXLSRange TXLSRange::EntireColumn() const {
    return TXLSRange(sheet_, 0, first_column_, kMaxRowIndex, last_column_);
}

// Each view holds its own copy of the handle and corners.
TXLSRowsRange TXLSRange::Rows() const { return TXLSRowsRange(*this); }
TXLSColsRange TXLSRange::Columns() const { return TXLSColsRange(*this); }
TXLSFont TXLSRange::Font() const { return TXLSFont(*this); }
TXLSInterior TXLSRange::Interior() const { return TXLSInterior(*this); }
TXLSBorders TXLSRange::Borders() const { return TXLSBorders(*this); }

// --- Formats

bool TXLSRange::IsWholeRows() const {
    // Either column limit counts, so a range built against the smaller file limit is still treated
    // as whole rows.
    return first_column_ == 0 && (last_column_ == kLastFileColumn || last_column_ == kMaxColumnIndex);
}

bool TXLSRange::IsWholeColumns() const {
    return first_row_ == 0 && (last_row_ == kLastFileRow || last_row_ == kMaxRowIndex);
}

void TXLSRange::ApplyFormatChange(const TXLSFormatChange& change) const {
    // Whole columns are tested first, so a range covering the whole sheet follows the column rule.
    if (IsWholeColumns()) {
        ApplyToWholeColumns(*sheet_, Area(), change);
    } else if (IsWholeRows()) {
        ApplyToWholeRows(*sheet_, Area(), change);
    } else {
        ApplyToCells(*sheet_, Area(), change, true);
    }
}

// The format in effect at the top-left position, whether or not a cell is stored there.
std::int32_t TXLSRange::TopLeftFormat() const { return sheet_->PositionFormat(first_row_, first_column_); }

void TXLSRange::SetNumberFormat(std::u16string_view format) const {
    TXLSFormatChange change;
    change.op = XLSFormatOp::NumberFormat;
    change.text = std::u16string(format);
    ApplyFormatChange(change);
}

void TXLSRange::SetNumberFormat(std::string_view utf8_format) const {
    SetNumberFormat(Utf8ToUtf16(utf8_format));
}

// Looks up the number format text of the top-left format index.
std::u16string TXLSRange::NumberFormat() const {
    return sheet_->Workbook().XFs().NumFormatText(TopLeftFormat());
}

void TXLSRange::SetHorizontalAlignment(std::int32_t value) const {
    // Maps the interface constant to the stored code. Unknown values change nothing.
    if (const Alignment* entry = ByPublicValue(kHorizontal, value)) {
        ApplyFormatChange(MakeChange(XLSFormatOp::Horizontal, entry->code));
    }
}

std::int32_t TXLSRange::HorizontalAlignment() const {
    // The stored code is mapped back to its interface constant, or to 0 when no entry has it.
    return PublicValueOf(kHorizontal, sheet_->Workbook().XFs().Alignment(TopLeftFormat()).horizontal);
}

void TXLSRange::SetVerticalAlignment(std::int32_t value) const {
    if (const Alignment* entry = ByPublicValue(kVertical, value)) {
        ApplyFormatChange(MakeChange(XLSFormatOp::Vertical, entry->code));
    }
}

std::int32_t TXLSRange::VerticalAlignment() const {
    return PublicValueOf(kVertical, sheet_->Workbook().XFs().Alignment(TopLeftFormat()).vertical);
}

// The bool becomes the change's number, 1 for on and 0 for off.
void TXLSRange::SetWrapText(bool value) const { ApplyFormatChange(MakeChange(XLSFormatOp::WrapText, value)); }

// Reads the wrap flag of the top-left format, even when the range's other cells differ.
bool TXLSRange::WrapText() const { return sheet_->Workbook().XFs().Alignment(TopLeftFormat()).wrapText; }

// --- Row and column settings

void TXLSRange::SetColumnWidth(double characters) const {
    // Clamped once, then set column by column, so every column of the range gets the same width.
    const double width = std::clamp(characters, 0.0, 255.0);
    TXLSColumnInfoList& columns = sheet_->ColumnInfo();
    for (std::int32_t column = first_column_; column <= last_column_; ++column)
        columns.SetWidth(column, width);
}

double TXLSRange::ColumnWidth() const { return sheet_->ColumnInfo().Width(first_column_); }

// Heights are passed on unclamped, one row at a time.
void TXLSRange::SetRowHeight(double points) const {
    TXLSRowInfoList& rows = sheet_->RowInfo();
    for (std::int32_t row = first_row_; row <= last_row_; ++row) rows.SetHeight(row, points);
}

double TXLSRange::RowHeight() const { return sheet_->RowInfo().Height(first_row_); }

void TXLSRange::SetOutlineLevel(std::int32_t level) const {
    // Level 0 is outside 1..8, so this setter never lowers a row's level below 1.
    if (level < 1 || level > 8) return;
    TXLSRowInfoList& rows = sheet_->RowInfo();
    for (std::int32_t row = first_row_; row <= last_row_; ++row) rows.SetOutlineLevel(row, level);
}

// Reads the first row only, whatever the other rows hold.
std::int32_t TXLSRange::OutlineLevel() const { return sheet_->RowInfo().OutlineLevel(first_row_); }

}  // namespace xls
