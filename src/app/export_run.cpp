/*
 * Drives one export session without a window. A connection is shared by the preview and master
 * queries, and the button states follow connection and query events. Preview rebuilds and opens
 * the sales query, and export writes the sales file from the open preview, then the product master
 * workbook. The exporter component is bound to the master query at construction and unbound at
 * destruction, before the connection closes.
 */
#include "app/export_run.h"

#include "app/export_checks.h"
#include "app/export_error.h"
#include "app/master_run.h"
#include "app/replacing_file.h"
#include "common/developer_marker.h"

namespace velora {

TExportRun::TExportRun(TExportRunEvents events, TExportClock clock)
    : events_(std::move(events)),
      clock_(std::move(clock)),
      tblexport_(&connection_),
      tblmaster_(&connection_) {
    // Settings are applied once here; the exporter keeps the master query pointer for every later
    // workbook.
    ApplyMasterExportSettings(exporter_);
    exporter_.SetDataset(&tblmaster_);
    WireEvents();
}

TExportRun::~TExportRun() {
    // Set first so that a disconnect event fired by Close below leaves the buttons alone.
    closing_ = true;
    exporter_.SetDataset(nullptr);
    connection_.Close();
}

void TExportRun::WireEvents() {
    connection_.SetAfterConnect([this](vdb::Connection&) {
        TButtonStates connected;
        // Connected: export stays off until a query opens and its AfterOpen event turns it on.
        connected.connect = false;
        connected.disconnect = true;
        connected.preview = true;
        connected.export_file = false;
        SetButtons(connected);
    });
    connection_.SetAfterDisconnect([this](vdb::Connection&) {
        if (closing_) return;
        TButtonStates disconnected;
        disconnected.connect = true;
        disconnected.disconnect = false;
        disconnected.preview = false;
        disconnected.export_file = false;
        SetButtons(disconnected);
    });
    for (vdb::Query* query : {&tblexport_, &tblmaster_}) {
        // Both queries drive the same export button, so whichever opened or closed last decides
        // its state.
        query->SetAfterOpen([this](vdb::Query&) { SetExportButton(true); });
        query->SetAfterClose([this](vdb::Query&) { SetExportButton(false); });
    }
}

void TExportRun::SetButtons(const TButtonStates& buttons) {
    if (closing_) return;
    buttons_ = buttons;
    if (events_.buttons) events_.buttons(buttons_);
}

void TExportRun::SetExportButton(bool enabled) {
    TButtonStates buttons = buttons_;
    buttons.export_file = enabled;
    SetButtons(buttons);
}

void TExportRun::Connect(const std::string& server, const std::string& user, const std::string& password) {
    // Closing first lets the new texts take effect on a connection that was already open.
    connection_.Close();
    connection_.SetUserName(user);
    connection_.SetPassword(password);
    connection_.SetServer(server);
    connection_.Open();
}

void TExportRun::Disconnect() { connection_.Close(); }

std::int64_t TExportRun::Preview(const TExportFilter& filter) {
    // The period is checked before the old result is closed, so a refused period leaves the
    // previous preview open.
    CheckPeriodYears(filter);
    tblexport_.Close();
    BuildSalesSql(filter, tblexport_.Sql());
    if (events_.copy_to_clipboard) {
        const bool marked =
            events_.developer_marker_exists ? events_.developer_marker_exists() : DeveloperMarkerExists();
        if (marked) events_.copy_to_clipboard(tblexport_.Sql().Text());
    }
    tblexport_.Open();
    const std::int64_t records = tblexport_.RecordCount();
    if (records < 1 && events_.info) events_.info("Tidak ada data");
    return records;
}

TExportResult TExportRun::Export(const TExportRequest& request) {
    // Export needs an open, non-empty preview; every check runs before the folder is prepared, so
    // a refused request touches no files.
    if (!tblexport_.Active()) throw EExportError("Tabel tidak aktif, klik preview dahulu");
    if (tblexport_.RecordCount() <= 0) throw EExportError("Tidak ada data");
    CheckPeriodYears(request.filter);
    CheckSeparator(request.separator);
    const std::string folder = PrepareTargetFolder(request.folder);
    RemoveAbandonedExportFiles(folder);

    TExportResult result;
    result.sales_file = WriteSalesFilePart(request, folder, &result.records);
    if (!request.keep_preview_open) tblexport_.Close();
    result.master_workbook = WriteMasterPart(request, folder);
    if (events_.reveal_file) events_.reveal_file(result.master_workbook);
    if (events_.info) events_.info("Finish");
    return result;
}

std::string TExportRun::WriteSalesFilePart(const TExportRequest& request, const std::string& folder,
                                           std::int64_t* records) {
    const std::string time = FileTimeText(clock_, clock_.now());
    const std::string path = folder + SalesFileName(request.filter.start_date, request.filter.end_date, time);
    *records = WriteSalesFile(tblexport_, path, request.separator, events_.progress);
    if (events_.file_written) events_.file_written(path);
    return path;
}

std::string TExportRun::WriteMasterPart(const TExportRequest& request, const std::string& folder) {
    tblmaster_.Close();
    BuildMasterSql(request.filter, request.sold_products_only, tblmaster_.Sql());
    tblmaster_.Open();
    const std::string path = SaveMasterWorkbook(exporter_, tblmaster_, folder, clock_, events_.progress);
    if (events_.file_written) events_.file_written(path);
    return path;
}

}  // namespace velora
