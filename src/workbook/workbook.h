#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "workbook/chunk_memory.h"
#include "workbook/color_manager.h"
#include "workbook/regional_formats.h"
#include "workbook/string_table.h"
#include "workbook/style_xf.h"
#include "workbook/system_colors.h"
#include "workbook/worksheets.h"

namespace xls {

class TXLSWorkbook;
class TXLSFormatCache;

// The handle callers hold: the workbook and everything it owns (sheets,
// cells, tables) live until the last handle goes. Sheet and range handles
// share the same ownership, so they never dangle.
using IXLSWorkBook = std::shared_ptr<TXLSWorkbook>;

// Save formats of SaveAs.
inline constexpr int kSaveFormatBiff8 = 2;

// An in-memory workbook: an ordered set of worksheets and the tables their
// cells share (colours, cell formats, texts). Created empty by
// CreateWorkbook(); the caller adds sheets.
class TXLSWorkbook : public std::enable_shared_from_this<TXLSWorkbook> {
    struct ConstructionKey {};

public:
    // Without `system` / `regional` the platform's colours and date formats are used.
    static IXLSWorkBook Create(std::shared_ptr<const SystemColors> system = nullptr,
                               std::shared_ptr<const RegionalFormats> regional = nullptr);

    TXLSWorkbook(ConstructionKey, std::shared_ptr<const SystemColors> system,
                 std::shared_ptr<const RegionalFormats> regional);
    ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    // The worksheet collection, as a handle sharing the workbook's life.
    IXLSWorkSheets Worksheets();
    // The active worksheet; null while the workbook has none.
    IXLSWorksheet ActiveSheet();

    // Saves in the default format (BIFF8). 1 on success; -1 when the trimmed
    // name is empty or writing failed; -2 when the file cannot be created.
    int SaveAs(const std::string& file_name);
    // Format 2 is BIFF8, the only format built; any other gives -1.
    int SaveAs(const std::string& file_name, int format);

    // --- What the file writers read.
    std::int32_t CodePage() const { return code_page_; }
    const std::u16string& BaseSheetName() const { return base_sheet_name_; }
    int DefaultSaveFormat() const { return default_save_format_; }
    // The name of the last save whose file was created; empty before.
    const std::string& LastFileName() const { return last_file_name_; }
    // True while no save has the file open.
    bool Idle() const { return idle_; }
    // Dates counted from 1904 instead of 1900 (off by default).
    bool Date1904() const { return date_1904_; }
    void SetDate1904(bool value) { date_1904_ = value; }
    // 0-based index of the first sheet tab shown.
    std::int32_t FirstTab() const { return first_tab_; }
    void SetFirstTab(std::int32_t value) { first_tab_ = value; }
    // 1: A1 references.
    std::int32_t ReferenceStyle() const { return 1; }

    TXLSColorManager& Colors() { return *colors_; }
    const TXLSColorManager& Colors() const { return *colors_; }
    TXLSStyleXFs& XFs() { return *xfs_; }
    const TXLSStyleXFs& XFs() const { return *xfs_; }
    TXLSStringTable& Strings() { return *strings_; }
    const TXLSStringTable& Strings() const { return *strings_; }
    // The collection without a handle, for code that already holds the workbook.
    TXLSWorksheets& Sheets() { return *sheets_; }
    const TXLSWorksheets& Sheets() const { return *sheets_; }

    // Where the sheets added from now on take the large chunks of their cell
    // memory (the C++ heap until set); `chunks` must outlive the workbook.
    void SetLargeChunks(TXLSChunkMemory& chunks) { large_chunks_ = &chunks; }
    TXLSChunkMemory& LargeChunks() const { return *large_chunks_; }

    // Reuse of recent format changes across range operations (ranges only).
    TXLSFormatCache& FormatCache() { return *format_cache_; }

private:
    std::int32_t code_page_ = 1252;
    std::u16string base_sheet_name_ = u"Sheet";
    int default_save_format_ = kSaveFormatBiff8;
    std::string last_file_name_;
    bool idle_ = true;
    bool date_1904_ = false;
    std::int32_t first_tab_ = 0;
    TXLSChunkMemory* large_chunks_ = &HeapChunkMemory();

    // Declared in dependency order: the sheets go first, the tables they
    // point into after them, the colour service last.
    std::unique_ptr<TXLSColorManager> colors_;
    std::unique_ptr<TXLSStyleXFs> xfs_;
    std::unique_ptr<TXLSStringTable> strings_;
    std::unique_ptr<TXLSFormatCache> format_cache_;
    std::unique_ptr<TXLSWorksheets> sheets_;
};

// A new empty workbook.
IXLSWorkBook CreateWorkbook(std::shared_ptr<const SystemColors> system = nullptr,
                            std::shared_ptr<const RegionalFormats> regional = nullptr);

}  // namespace xls
