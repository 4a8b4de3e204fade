#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/file_sink.h"
#include "workbook/format_records.h"
#include "workbook/sheet_writer.h"
#include "workbook/xls_blob.h"
#include "workbook/xls_stream.h"

namespace xls {

class TXLSWorkbook;

// The outcome of a save.
enum class SaveResult {
    kOk,
    kFailed,        // empty name, no sheet, or a failed write
    kNotCreatable,  // the compound file could not be created
};
// The number the object model's callers know a result by: 1, -1 or -2.
int SaveResultCode(SaveResult result);

// Saves the workbook as a BIFF8 workbook stream inside a new compound file
// (an existing file of that name is replaced). `file_name` is UTF-8.
SaveResult SaveBiff8(TXLSWorkbook& workbook, const std::string& file_name);
// The same into a caller's empty sink (kNotCreatable is then never the result).
SaveResult SaveBiff8(TXLSWorkbook& workbook, XLSFileSink& sink);

// Assembles the whole BIFF8 workbook stream in memory - globals, then every
// sheet - with every absolute offset known before the first byte is written,
// and then writes it front to back. One object serves one save.
class TXLSWorkbookStreamWriter {
public:
    explicit TXLSWorkbookStreamWriter(TXLSWorkbook& workbook);
    ~TXLSWorkbookStreamWriter();
    TXLSWorkbookStreamWriter(const TXLSWorkbookStreamWriter&) = delete;
    TXLSWorkbookStreamWriter& operator=(const TXLSWorkbookStreamWriter&) = delete;

    // Builds the globals and all sheets. False when the workbook has no
    // sheet and none can be added.
    bool Build();
    // Writes what Build assembled, then pads the stream with zeros to a
    // multiple of 512 bytes (also after a failed write). False at the first
    // short write. Frees the assembled records.
    bool Write(XLSOutputStream& stream);

    // Sheets of at least this many stored cells have their cell records made
    // twice, counted in Build and streamed in Write, instead of held whole;
    // smaller ones are cheaper held. Set before Build.
    static constexpr std::int64_t kDefaultStreamedSheetCells = 1'000'000;
    void SetStreamedSheetCells(std::int64_t cells) { streamed_sheet_cells_ = cells; }

    // After Build: the stream offsets of each sheet's BOF and the total size.
    const std::vector<std::uint32_t>& SheetOffsets() const { return sheet_offsets_; }
    std::uint64_t StreamSize() const;

private:
    void AddGlobalRecord(TXLSBlobList& list, TXLSBlob&& record);
    void WriteGlobalsHead();
    void WriteGlobalsTail();
    void BuildSheets();
    void WriteBoundSheets();
    TXLSSheetContext SheetContext();
    bool WriteSheetTo(std::size_t index, XLSOutputStream& stream);

    TXLSWorkbook& workbook_;
    TXLSFormatRecords formats_;
    TXLSBlobList head_;
    TXLSBlobList tail_;
    std::uint64_t running_offset_ = 0;
    std::int32_t selected_sheets_ = 0;
    std::vector<std::unique_ptr<TXLSSheetLists>> sheets_;
    std::vector<std::uint32_t> sheet_offsets_;
    std::int64_t streamed_sheet_cells_ = kDefaultStreamedSheetCells;
};

}  // namespace xls
