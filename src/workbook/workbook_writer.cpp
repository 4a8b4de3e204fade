#include "workbook/workbook_writer.h"

#include <algorithm>
#include <filesystem>

#include "workbook/biff_records.h"
#include "workbook/compound_file.h"
#include "workbook/little_endian.h"
#include "workbook/sheet_records.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"

namespace xls {

namespace {

constexpr std::uint16_t kCodePageUtf16 = 1200;
constexpr std::size_t kStreamAlignment = 512;

// An OfficeArt record header: version in the low 4 bits, instance above.
std::uint8_t* PutOfficeArtHeader(std::uint8_t* out, std::uint16_t version, std::uint16_t instance,
                                 std::uint16_t type, std::uint32_t length) {
    const std::uint16_t ver_inst = static_cast<std::uint16_t>((version & 0x0F) | (instance << 4));
    return le::Put32(le::Put16(le::Put16(out, ver_inst), type), length);
}

// The path of a UTF-8 name: wide on Windows, the same bytes elsewhere. An
// empty path (which no file can be created at) when the name is not UTF-8.
std::filesystem::path PathFromUtf8(const std::string& name) {
    try {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    } catch (const std::exception&) {
        return {};
    }
}

TXLSSheetSource SourceOf(TXLSWorksheet& sheet) {
    return TXLSSheetSource{sheet.CellHeap(),
                           sheet.RowInfo(),
                           sheet.ColumnInfo(),
                           sheet.Settings(),
                           sheet.Outline().SummaryRowsBelow(),
                           sheet.Outline().SummaryColumnsRight()};
}

}  // namespace

TXLSWorkbookStreamWriter::TXLSWorkbookStreamWriter(TXLSWorkbook& workbook)
    : workbook_(workbook), formats_(workbook.XFs()) {}

TXLSWorkbookStreamWriter::~TXLSWorkbookStreamWriter() = default;

void TXLSWorkbookStreamWriter::AddGlobalRecord(TXLSBlobList& list, TXLSBlob&& record) {
    const std::uint64_t before = list.TotalSize();
    list.AppendSplit(std::move(record));
    running_offset_ += list.TotalSize() - before;
}

bool TXLSWorkbookStreamWriter::Build() {
    head_ = TXLSBlobList();
    tail_ = TXLSBlobList();
    running_offset_ = 0;
    sheet_offsets_.clear();
    bound_sheet_at_.clear();
    stream_size_ = 0;
    workbook_.Strings().SetMaxRecordBody(kMaxRecordBody);

    TXLSWorksheets& sheets = workbook_.Sheets();
    if (sheets.Count() == 0) sheets.Add();
    if (sheets.Count() == 0) return false;

    selected_sheets_ = 0;
    for (std::int32_t position = 1; position <= sheets.Count(); ++position) {
        // The cells of pending formats hold format references, counted below.
        sheets.At(position).MaterializePendingFormats();
        if (sheets.At(position).Selected()) ++selected_sheets_;
    }
    formats_.PrepareForSave(kBiff8Version);
    workbook_.Strings().PrepareForSave();
    // No formula, name or filter refers to other sheets, so there are no
    // external sheet references to number.

    WriteGlobalsHead();
    WriteGlobalsTail();
    WriteBoundSheets();
    return true;
}

void TXLSWorkbookStreamWriter::WriteGlobalsHead() {
    TXLSBlobList& list = head_;
    AddGlobalRecord(list, MakeBOFRecord(kBOFWorkbookGlobals));
    AddGlobalRecord(list, WordRecord(kRecordCodePage, kCodePageUtf16));
    AddGlobalRecord(list, WordRecord(kRecordDSF, 0));

    const TXLSWorksheets& sheets = workbook_.Sheets();
    TXLSBlob window = TXLSBlob::Record(kRecordWindow1, 18);
    window.AddWord(0);       // x
    window.AddWord(0);       // y
    window.AddWord(0x25BC);  // width
    window.AddWord(0x1572);  // height
    window.AddWord(0x0038);  // scroll bars and sheet tabs shown
    window.AddWord(static_cast<std::uint16_t>(std::max(sheets.ActiveIndex() - 1, 0)));
    window.AddWord(static_cast<std::uint16_t>(workbook_.FirstTab()));
    window.AddWord(static_cast<std::uint16_t>(selected_sheets_));
    window.AddWord(600);  // tab bar ratio
    AddGlobalRecord(list, std::move(window));

    AddGlobalRecord(list, WordRecord(kRecordBackup, 0));
    AddGlobalRecord(list, WordRecord(kRecordDateMode, workbook_.Date1904() ? 1 : 0));
    AddGlobalRecord(list, WordRecord(kRecordPrecision, 1));
    AddGlobalRecord(list, WordRecord(kRecordRefMode, static_cast<std::uint16_t>(workbook_.ReferenceStyle())));
    AddGlobalRecord(list, WordRecord(kRecordFnGroupCount, 14));
    AddGlobalRecord(list, WordRecord(kRecordBookBool, 0));

    for (std::int32_t i = 0; i < formats_.FontRecordCount(); ++i)
        AddGlobalRecord(list, formats_.FontRecord(i));
    for (TXLSBlob& record : formats_.FormatRecords()) AddGlobalRecord(list, std::move(record));
    for (std::int32_t i = 0; i < formats_.XFRecordCount(); ++i) AddGlobalRecord(list, formats_.XFRecord(i));
    for (std::int32_t i = 0; i < formats_.StyleRecordCount(); ++i)
        AddGlobalRecord(list, formats_.StyleRecord(i));
    AddGlobalRecord(list, workbook_.Colors().PaletteRecord());

    TXLSBlob country = TXLSBlob::Record(kRecordCountry, 4);
    country.AddWord(1);
    country.AddWord(1);
    AddGlobalRecord(list, std::move(country));

    TXLSBlob recalc = TXLSBlob::Record(kRecordRecalcId, 8);
    recalc.AddDWord(kRecordRecalcId);  // the record type repeated, then a reserved 0
    recalc.AddDWord(0x00FFFFFF);
    AddGlobalRecord(list, std::move(recalc));

    // The SST is announced at the stream position it will start at.
    workbook_.Strings().WriteSST(list, static_cast<std::uint32_t>(running_offset_));
}

void TXLSWorkbookStreamWriter::WriteGlobalsTail() {
    TXLSBlobList& list = tail_;
    TXLSBlob supbook = TXLSBlob::Record(kRecordSupBook, 4);
    supbook.AddWord(static_cast<std::uint16_t>(workbook_.Sheets().Count()));
    supbook.AddWord(0x0401);  // this workbook itself
    list.Append(std::move(supbook));

    AddGlobalRecord(list, WordRecord(kRecordExternSheet, 0));

    // The drawing group of a workbook without drawings: an empty property
    // table and the default split-menu colours.
    TXLSBlob drawing_group = TXLSBlob::Record(kRecordMsoDrawingGroup, 40);
    std::uint8_t* p = PutOfficeArtHeader(drawing_group.AddSpace(40), 0xF, 0, 0xF000, 32);
    p = PutOfficeArtHeader(p, 3, 0, 0xF00B, 0);
    p = PutOfficeArtHeader(p, 0, 4, 0xF11E, 16);
    p = le::Put32(p, 0x0800000D);
    p = le::Put32(p, 0x0800000C);
    p = le::Put32(p, 0x08000017);
    le::Put32(p, 0x100000F7);
    list.Append(std::move(drawing_group));

    AddGlobalRecord(list, TXLSBlob::Record(kRecordEOF, 0));
}

void TXLSWorkbookStreamWriter::WriteBoundSheets() {
    const TXLSWorksheets& sheets = workbook_.Sheets();
    for (std::int32_t position = 1; position <= sheets.Count(); ++position) {
        const TXLSWorksheet& sheet = sheets.At(position);
        // Sheet names are at most 31 characters (the collection refuses longer ones).
        const std::u16string_view name = std::u16string_view(sheet.Name()).substr(0, 255);
        TXLSBlob record = TXLSBlob::Record(kRecordBoundSheet, 8 + 2 * name.size());
        // The sheet's offset is filled in when the sheet is written; the
        // head list is the start of the stream.
        bound_sheet_at_.push_back(head_.TotalSize() + 4);
        record.AddDWord(0);
        record.AddByte(sheet.Visibility());
        record.AddByte(0);  // worksheet
        record.AddByte(static_cast<std::uint8_t>(name.size()));
        record.AddByte(1);  // UTF-16
        record.AddWide(name);
        AddGlobalRecord(head_, std::move(record));
    }
}

bool TXLSWorkbookStreamWriter::Write(XLSOutputStream& stream) {
    bool ok = head_.WriteTo(stream) && tail_.WriteTo(stream);
    head_ = TXLSBlobList();
    tail_ = TXLSBlobList();
    const std::int32_t count = workbook_.Sheets().Count();
    for (std::int32_t position = 1; ok && position <= count; ++position) ok = WriteSheet(position, stream);
    stream_size_ = stream.Position();
    if (stream_size_ % kStreamAlignment != 0) {
        const std::size_t padding = kStreamAlignment - stream_size_ % kStreamAlignment;
        const std::uint8_t zeros[kStreamAlignment] = {};
        stream.Write(zeros, padding);  // a short write here shows when the file is closed
    }
    return ok;
}

TXLSSheetContext TXLSWorkbookStreamWriter::SheetContext() {
    return TXLSSheetContext{formats_, workbook_.Strings(), workbook_.XFs(), workbook_.Date1904()};
}

bool TXLSWorkbookStreamWriter::WriteSheet(std::int32_t position, XLSOutputStream& stream) {
    const std::uint64_t offset = stream.Position();
    sheet_offsets_.push_back(static_cast<std::uint32_t>(offset));
    TXLSWorksheet& sheet = workbook_.Sheets().At(position);
    TXLSSheetSource source = SourceOf(sheet);
    const TXLSSheetContext context = SheetContext();
    TXLSSheetWriter writer(source, context);
    writer.SetParallelCells(parallel_sheet_cells_);
    bool ok = false;
    if (sheet.CellHeap().CellCount() >= streamed_sheet_cells_) {
        ok = writer.WriteStreamed(stream);
    } else {
        TXLSSheetLists lists;
        writer.BuildSheet(static_cast<std::uint32_t>(offset), lists);
        ok = xls::WriteSheet(lists, stream);
    }
    std::uint8_t bytes[4];
    le::Put32(bytes, static_cast<std::uint32_t>(offset));
    return ok && stream.Patch(bound_sheet_at_[static_cast<std::size_t>(position - 1)], bytes, sizeof bytes);
}

namespace {

// Writes the workbook stream into an open compound file and closes it.
SaveResult WriteCompoundFile(TXLSWorkbook& workbook, CompoundFileWriter& file) {
    TXLSWorkbookStreamWriter writer(workbook);
    const bool written = writer.Build() && writer.Write(file.CreateStream(u"Workbook"));
    // Closing writes the allocation tables and directory; a file that did
    // not close cleanly was not saved.
    const bool closed = file.Close();
    return written && closed ? SaveResult::kOk : SaveResult::kFailed;
}

}  // namespace

int SaveResultCode(SaveResult result) {
    switch (result) {
        case SaveResult::kOk:
            return 1;
        case SaveResult::kNotCreatable:
            return -2;
        case SaveResult::kFailed:
            break;
    }
    return -1;
}

SaveResult SaveBiff8(TXLSWorkbook& workbook, const std::string& file_name) {
    // A name of nothing but blanks and control characters trims to nothing.
    const bool blank = std::all_of(file_name.begin(), file_name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    if (blank) return SaveResult::kFailed;
    CompoundFileWriter file;
    if (!file.Create(PathFromUtf8(file_name))) return SaveResult::kNotCreatable;
    return WriteCompoundFile(workbook, file);
}

SaveResult SaveBiff8(TXLSWorkbook& workbook, XLSFileSink& sink) {
    CompoundFileWriter file;
    if (!file.Create(sink)) return SaveResult::kFailed;
    return WriteCompoundFile(workbook, file);
}

}  // namespace xls
