/*
 * Sets up the export component for the product master workbook and runs its save.
 * ApplyMasterExportSettings gives the defaults, and SaveMasterWorkbook calls PrepareMasterExport
 * for each run and hooks WriteTitleBlock onto every new worksheet. It streams the workbook through
 * a TReplacingFile that is committed only after a successful save. The clock passed in supplies
 * both the printed text in the title block and the file name.
 */
#include "app/master_run.h"

#include "app/export_error.h"
#include "app/export_text_forms.h"
#include "app/replacing_file.h"
#include "app/sql_date.h"
#include "app/system_chunk_memory.h"

namespace velora {
namespace {

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kSilver = 0x00C0C0C0;
constexpr TColor kHeaderFill = 0x00808040;
constexpr TColor kDarkRed = 0x00000080;

// A font height in pixels at 96 dots per inch as a size in points.
int PointsOfPixels(int pixels) { return (pixels * 72 + 48) / 96; }

TFontDescription ArialFont(int pixels, TColor color, bool bold) {
    TFontDescription font;
    font.name = "Arial";
    // Adding 48, half of 96, rounds to the nearest point: 11 pixels give (792 + 48) / 96 = 8
    // points, and 16 pixels give 1200 / 96 = 12.
    font.size = PointsOfPixels(pixels);
    font.color = color;
    font.style.bold = bold;
    return font;
}

void StyleTitleLine(const xls::IXLSRange& range, float size, TColor color, bool bold) {
    // Bold is only ever switched on, and a kColorNone colour is skipped, so in those cases the
    // range keeps its own setting.
    if (bold) range.Font().SetBold(true);
    if (color != kColorNone) range.Font().SetColor(color);
    range.Font().SetName(std::string_view("Arial"));
    range.Font().SetSize(size);
}

}  // namespace

void ApplyMasterExportSettings(TDataset2Excel& exporter) {
    exporter.SetWorksheetName("Sheet1");
    exporter.SetHeaderFont(ArialFont(11, kWhite, false));
    exporter.SetDetailFont(ArialFont(11, kBlack, false));
    exporter.SetGroupFont(ArialFont(16, kColorNone, true));
    exporter.SetHeaderColor(kHeaderFill);
    exporter.SetDetailColor(kSilver);
    exporter.SetGroupColor(kColorNone);
    exporter.SetStartRow(0);
    exporter.SetStartCol(0);
    exporter.SetHeaderBorderStyle(TBorderStyle::BorderStyleSingleThin);
    exporter.SetDetailBorderStyle(TBorderStyle::BorderStyleNone);
    exporter.SetGroupBorderStyle(TBorderStyle::BorderStyleNone);
    exporter.SetHeaderBorderColor(kBlack);
    exporter.SetDetailBorderColor(kColorNone);
    exporter.SetGroupBorderColor(kColorNone);
    exporter.SetRowsPerSheet(65535);
    exporter.SetSetColumnsWidth(true);
    exporter.SetExportHeader(true);
    exporter.SetHeaderSource(THeaderSource::hsDisplayLabel);
    exporter.SetVisibleFieldsOnly(true);
    exporter.SetGroupFields({});
    exporter.SetDisableFormat({});
    // The product master is the big workbook of a run.
    exporter.SetLargeChunks(SystemChunks());
}

void PrepareMasterExport(TDataset2Excel& exporter, vdb::Dataset& master) {
    // Starts from the current detail font so its colour and styles survive; only the size and name
    // change.
    TFontDescription detail = exporter.DetailFont();
    detail.size = 8;
    detail.name = "Arial";
    exporter.SetDetailFont(detail);
    exporter.SetExportHeader(true);
    exporter.SetStartRow(6);
    exporter.SetStartCol(1);
    exporter.SetVisibleFieldsOnly(true);
    exporter.SetDataset(&master);
    exporter.SetWorksheetName("Sheet1");
}

void WriteTitleBlock(const xls::IXLSWorksheet& sheet, std::string_view printed) {
    sheet->Range("A1").EntireRow().SetRowHeight(56.25);

    const xls::IXLSRange title = sheet->Range("B1", "J1");
    // Only the title line is merged; the later lines are styled across B to L without merging.
    title.Merge(false);
    StyleTitleLine(title, 20, kBlack, true);
    title.Item(1, 1).SetValue("Velora Distribution Sistem");

    const xls::IXLSRange heading = sheet->Range("B2", "L2");
    StyleTitleLine(heading, 10, kColorNone, true);
    heading.Item(1, 1).SetValue("KORDAN to VELORA EXPORT");

    const xls::IXLSRange printed_line = sheet->Range("B3", "L3");
    StyleTitleLine(printed_line, 8, kDarkRed, false);
    printed_line.Item(1, 1).SetValue("Tanggal Print " + std::string(printed));

    const xls::IXLSRange choice = sheet->Range("B4", "L4");
    StyleTitleLine(choice, 8, kDarkRed, false);
    choice.Item(1, 1).SetValue("Pilihan Data : ");
}

std::string PrintedText(const TExportClock& clock) {
    const vdb::CivilDateTime now = clock.now();
    return FormatShortDate(vdb::EncodeDateTime(now)) + " " + clock.long_time(now);
}

std::string MasterWorkbookName(const TExportClock& clock) {
    const std::string date = FormatFileDate(clock.now());
    const std::string time = FileTimeText(clock, clock.now());
    return "KORDAN-MASTER-" + date + "-" + time + ".xls";
}

std::string SaveMasterWorkbook(TDataset2Excel& exporter, vdb::Dataset& master, const std::string& folder,
                               const TExportClock& clock, const TProgressEvent& progress) {
    PrepareMasterExport(exporter, master);
    // The handler captures a copy of the clock, so each new sheet's title block reads the time at
    // which that sheet is created.
    exporter.OnWorksheetCreate = [clock](TDataset2Excel&, const xls::IXLSWorksheet& sheet) {
        WriteTitleBlock(sheet, PrintedText(clock));
    };
    const std::string path = folder + MasterWorkbookName(clock);
    // Steps are reported only when a progress handler is set, always against a maximum of 10.
    const auto step = [&progress](std::int64_t position) {
        if (progress) progress(position, 10);
    };
    for (int position = 0; position <= 5; ++position) step(position);

    // The file is opened before the save, so a folder that cannot take it fails with its own error
    // before any workbook bytes are produced.
    TReplacingFile file(path);
    int result = 0;
    try {
        result = exporter.SaveToSink(file);
    } catch (...) {
        // The workbook is released on both the failing and the normal path before any result is
        // judged.
        exporter.SetWorkbook(nullptr);
        throw;
    }
    exporter.SetWorkbook(nullptr);
    // Each failing result leaves the method by an exception before Commit, so the target is
    // untouched and steps 6 to 10 are never reported.
    if (result == -100) throw EExportError("Operation aborted");
    if (result != 1) file.ThrowSinkError();
    file.Commit();
    for (int position = 6; position <= 10; ++position) step(position);
    return path;
}

}  // namespace velora
