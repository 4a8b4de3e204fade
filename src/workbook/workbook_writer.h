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

// Writes the whole BIFF8 workbook stream: the globals, assembled in memory
// by Build, then each sheet in turn. A sheet's offset is only known when it
// is reached, so the globals' BOUNDSHEET records are patched as each sheet
// starts (XLSOutputStream::Patch). One object serves one save.
class TXLSWorkbookStreamWriter {
public:
    explicit TXLSWorkbookStreamWriter(TXLSWorkbook& workbook);
    ~TXLSWorkbookStreamWriter();
    TXLSWorkbookStreamWriter(const TXLSWorkbookStreamWriter&) = delete;
    TXLSWorkbookStreamWriter& operator=(const TXLSWorkbookStreamWriter&) = delete;

    // Builds the globals. False when the workbook has no sheet and none can
    // be added.
    bool Build();
    // Writes the globals Build assembled and every sheet, then pads the
    // stream with zeros to a multiple of 512 bytes (also after a failed
    // write). False at the first short write or failed patch.
    bool Write(XLSOutputStream& stream);

    // Sheets of at least this many stored cells are written in one pass with
    // their cell records never held whole (TXLSSheetWriter::WriteStreamed);
    // smaller ones are assembled in memory first, which costs them no patch.
    // Both give the same bytes. Set before Write.
    static constexpr std::int64_t kDefaultStreamedSheetCells = 1'000'000;
    void SetStreamedSheetCells(std::int64_t cells) { streamed_sheet_cells_ = cells; }
    // Sheets of at least this many stored cells have their cell records
    // encoded on two threads (same bytes). Set before Write.
    void SetParallelSheetCells(std::int64_t cells) { parallel_sheet_cells_ = cells; }

    // After Write: the stream offsets of each sheet's BOF and the size of the
    // stream before its padding.
    const std::vector<std::uint32_t>& SheetOffsets() const { return sheet_offsets_; }
    std::uint64_t StreamSize() const { return stream_size_; }

private:
    void AddGlobalRecord(TXLSBlobList& list, TXLSBlob&& record);
    void WriteGlobalsHead();
    void WriteGlobalsTail();
    void WriteBoundSheets();
    TXLSSheetContext SheetContext();
    bool WriteSheet(std::int32_t position, XLSOutputStream& stream);

    TXLSWorkbook& workbook_;
    TXLSFormatRecords formats_;
    TXLSBlobList head_;
    TXLSBlobList tail_;
    std::uint64_t running_offset_ = 0;
    std::int32_t selected_sheets_ = 0;
    std::vector<std::uint32_t> sheet_offsets_;
    // Where each BOUNDSHEET's offset field lies in the stream.
    std::vector<std::uint64_t> bound_sheet_at_;
    std::uint64_t stream_size_ = 0;
    std::int64_t streamed_sheet_cells_ = kDefaultStreamedSheetCells;
    std::int64_t parallel_sheet_cells_ = TXLSSheetWriter::kDefaultParallelCells;
};

}  // namespace xls
