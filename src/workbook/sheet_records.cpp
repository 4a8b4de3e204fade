/*
 * Builds the fixed-layout BIFF8 records of a worksheet substream: BOF, INDEX, DIMENSIONS, page
 * setup, header and footer, and the window, pane and selection records. Each builder sizes a
 * TXLSBlob up front with Record(type, length) and then appends the fields in file order. The
 * appended bytes must match the declared length. Some builders return an empty blob when the
 * record would carry nothing: SCL at zoom 100, PANE without frozen panes, page breaks with an
 * empty list, and a selection that starts outside the file grid. FrozenSplit clamps the view's
 * freeze to the file grid, and Window2Record, PaneRecord and SelectionRecord all read its result,
 * so their pane numbers agree.
 */
#include "workbook/sheet_records.h"

#include <algorithm>
#include <string>

#include "workbook/biff_records.h"

namespace xls {

namespace {

// Keeps only the low 16 bits. Callers clamp values to the file grid beforehand where that matters.
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

std::uint8_t TXLSFrozenSplit::ActivePane() const {
    // Pane numbers: 0 when both rows and columns are frozen, 1 for columns only, 2 for rows only,
    // and 3 when nothing is frozen. For example, rows = 2 and columns = 0 gives 2.
    if (rows > 0 && columns > 0) return 0;
    if (columns > 0) return 1;
    return rows > 0 ? 2 : 3;
}

TXLSFrozenSplit FrozenSplit(const TXLSSheetView& view) {
    TXLSFrozenSplit split;
    if (!view.frozen_panes) return split;
    // A freeze beyond the file grid leaves that side at 0; it is dropped, not truncated.
    if (view.freeze_row > 0 && view.freeze_row <= kLastFileRow) split.rows = view.freeze_row;
    if (view.freeze_column > 0 && view.freeze_column <= kLastFileColumn) split.columns = view.freeze_column;
    return split;
}

TXLSBlob MakeBOFRecord(std::uint16_t substream_type) {
    // 16 bytes: four words and two dwords.
    TXLSBlob record = TXLSBlob::Record(kRecordBOF, 16);
    record.AddWord(0x0600);  // BIFF8
    record.AddWord(substream_type);
    record.AddWord(0x18AF);       // build
    record.AddWord(0x07CD);       // year
    record.AddDWord(0x000080C9);  // file history flags
    record.AddDWord(0x00000106);  // lowest version that can read the file
    return record;
}

TXLSBlob WordRecord(std::uint16_t type, std::uint16_t value) {
    TXLSBlob record = TXLSBlob::Record(type, 2);
    record.AddWord(value);
    return record;
}

TXLSBlob DoubleRecord(std::uint16_t type, double value) {
    TXLSBlob record = TXLSBlob::Record(type, 8);
    record.AddDouble(value);
    return record;
}

TXLSBlob IndexRecord(std::int32_t first_row, std::int32_t last_row, std::uint64_t cells_start,
                     const std::vector<std::uint64_t>& dbcell_positions) {
    // 16 fixed bytes plus 4 per DBCELL, so three blocks give 28 bytes. The row limit is one past
    // the last row, so a last_row of 95 writes 96.
    TXLSBlob record = TXLSBlob::Record(kRecordIndex, 16 + 4 * dbcell_positions.size());
    record.AddDWord(0);
    record.AddDWord(static_cast<std::uint32_t>(first_row));
    record.AddDWord(static_cast<std::uint32_t>(last_row + 1));
    record.AddDWord(0);
    for (const std::uint64_t position : dbcell_positions) {
        // Positions are relative to the cell data, so adding cells_start makes each one a stream
        // offset, which is cut to 32 bits.
        record.AddDWord(static_cast<std::uint32_t>(cells_start + position));
    }
    return record;
}

TXLSBlob DefaultRowHeightRecord(std::uint16_t height) {
    TXLSBlob record = TXLSBlob::Record(kRecordDefaultRowHeight, 4);
    record.AddWord(0);
    record.AddWord(height);
    return record;
}

TXLSBlob GutsRecord(std::int32_t row_level, std::int32_t column_level) {
    TXLSBlob record = TXLSBlob::Record(kRecordGuts, 8);
    // For example, row_level 2 writes 58 here and 3 in the third word; a level of 0 writes 0 in
    // both.
    record.AddWord(U16(row_level * 29));
    record.AddWord(U16(column_level * 29));
    record.AddWord(U16(row_level > 0 ? row_level + 1 : 0));
    record.AddWord(U16(column_level > 0 ? column_level + 1 : 0));
    return record;
}

TXLSBlob WsBoolRecord(bool summary_rows_below, bool summary_columns_right, bool fit_to_page) {
    std::uint16_t flags = 0x0401;
    if (summary_rows_below) flags |= 0x0040;
    if (summary_columns_right) flags |= 0x0080;
    if (fit_to_page) flags |= 0x0100;
    return WordRecord(kRecordWsBool, flags);
}

TXLSBlob PageBreaksRecord(std::uint16_t type, const std::vector<std::int32_t>& breaks, std::int32_t limit,
                          std::uint16_t span_end) {
    if (breaks.empty()) return TXLSBlob();
    std::size_t taken = 0;
    while (taken < breaks.size() && breaks[taken] <= limit) ++taken;
    TXLSBlob record = TXLSBlob::Record(type, 2 + 6 * taken);
    record.AddWord(static_cast<std::uint16_t>(taken));
    for (std::size_t i = 0; i < taken; ++i) {
        record.AddWord(U16(breaks[i]));
        record.AddWord(0);
        record.AddWord(span_end);
    }
    return record;
}

TXLSBlob SetupRecord(const TXLSPageSetup& page) {
    std::uint16_t flags = 0;
    if (page.over_then_down) flags |= 0x0001;
    if (page.portrait) flags |= 0x0002;
    if (page.black_and_white) flags |= 0x0008;
    if (page.draft) flags |= 0x0010;
    if (page.print_notes) flags |= 0x0020;
    // 34 bytes: eight words, two doubles and one final word.
    TXLSBlob record = TXLSBlob::Record(kRecordSetup, 34);
    record.AddWord(page.paper_size);
    record.AddWord(page.scale);
    record.AddWord(1);  // first page number
    record.AddWord(page.fit_width);
    record.AddWord(page.fit_height);
    record.AddWord(flags);
    record.AddWord(600);  // resolution
    record.AddWord(600);  // vertical resolution
    record.AddDouble(page.header_margin);
    record.AddDouble(page.footer_margin);
    record.AddWord(1);  // copies
    return record;
}

TXLSBlob DimensionsRecord(const TXLSWrittenCells& written) {
    TXLSBlob record = TXLSBlob::Record(kRecordDimensions, 14);
    // Row and column limits are one past the last written cell, so rows 3..7 write 3 and 8.
    if (written.any) {
        record.AddDWord(static_cast<std::uint32_t>(written.first_row));
        record.AddDWord(static_cast<std::uint32_t>(written.last_row + 1));
        record.AddWord(U16(written.first_column));
        record.AddWord(U16(written.last_column + 1));
    } else {
        record.AddDWord(0);
        record.AddDWord(0);
        record.AddWord(0);
        record.AddWord(256);
    }
    record.AddWord(0);
    return record;
}

TXLSBlob HeaderFooterRecord(std::uint16_t type, const TXLSHeaderFooter& parts) {
    std::u16string text;
    // Each non-empty part is prefixed with its section code. For example, left "A" and right "B"
    // give "&LA&RB", which is 6 characters and a 15-byte record.
    auto add = [&](char16_t code, const std::u16string& part) {
        if (part.empty()) return;
        text += u'&';
        text += code;
        text += part;
    };
    add(u'L', parts.left);
    add(u'C', parts.center);
    add(u'R', parts.right);
    // The text is capped at 0xFFFF characters, because the length field is one word; the record
    // size and the written text are both cut to the same length.
    const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
    TXLSBlob record = TXLSBlob::Record(type, 3 + 2 * length);
    record.AddWord(static_cast<std::uint16_t>(length));
    record.AddByte(1);  // UTF-16
    record.AddWide(std::u16string_view(text).substr(0, length));
    return record;
}

TXLSBlob Window2Record(const TXLSSheetView& view, const TXLSFrozenSplit& split,
                       const TXLSWindowOrigin& origin) {
    std::uint16_t flags = 0x00A4;
    if (view.show_gridlines) flags |= 0x0002;
    if (view.show_zero_values) flags |= 0x0010;
    if (view.right_to_left) flags |= 0x0040;
    if (view.selected) flags |= 0x0200;
    if (view.visibility == 0) flags |= 0x0400;
    if (view.page_layout_view) flags |= 0x0800;
    if (split.any()) flags |= 0x0108;  // frozen, and frozen without a split bar
    TXLSBlob record = TXLSBlob::Record(kRecordWindow2, 18);
    record.AddWord(flags);
    record.AddWord(U16(origin.top_row));
    record.AddWord(U16(origin.left_column));
    record.AddWord(64);  // gridline colour: the system window-text colour
    record.AddWord(0);
    record.AddWord(0);
    record.AddWord(0);
    record.AddDWord(0);
    return record;
}

TXLSBlob SclRecord(std::uint16_t zoom) {
    // The zoom is written as the fraction zoom / 100.
    if (zoom == 100) return TXLSBlob();
    TXLSBlob record = TXLSBlob::Record(kRecordScl, 4);
    record.AddWord(zoom);
    record.AddWord(100);
    return record;
}

TXLSBlob PaneRecord(const TXLSFrozenSplit& split, const TXLSWindowOrigin& origin) {
    if (!split.any()) return TXLSBlob();
    TXLSBlob record = TXLSBlob::Record(kRecordPane, 10);
    // The column split comes before the row split in this record.
    record.AddWord(U16(split.columns));
    record.AddWord(U16(split.rows));
    record.AddWord(U16(origin.top_row + split.rows));  // first row shown in the lower pane
    record.AddWord(U16(origin.left_column + split.columns));
    record.AddByte(split.ActivePane());
    record.AddByte(0);
    return record;
}

TXLSBlob SelectionRecord(const TXLSCellArea& area, const TXLSFrozenSplit& split) {
    // A selection that starts outside the file grid writes nothing. One that only ends outside is
    // clamped to the last file row and column, which keeps the columns within the single bytes
    // written for them.
    if (area.first_row > kLastFileRow || area.first_column > kLastFileColumn) return TXLSBlob();
    TXLSBlob record = TXLSBlob::Record(kRecordSelection, 15);
    record.AddByte(split.ActivePane());
    record.AddWord(U16(area.first_row));
    record.AddWord(U16(area.first_column));
    record.AddWord(0);  // the active cell's place in the list of ranges
    record.AddWord(1);  // one range
    record.AddWord(U16(area.first_row));
    record.AddWord(U16(std::min(area.last_row, kLastFileRow)));
    record.AddByte(static_cast<std::uint8_t>(area.first_column));
    record.AddByte(static_cast<std::uint8_t>(std::min(area.last_column, kLastFileColumn)));
    return record;
}

}  // namespace xls
