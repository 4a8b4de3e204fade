#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/dataset2excel.h"
#include "app/export_clock.h"
#include "app/export_sql.h"
#include "app/sales_file.h"
#include "db/connection.h"
#include "db/query.h"

namespace velora {

// What the window's boxes hold when "Export to .csv" is pressed.
struct TExportRequest {
    TExportFilter filter;            // period and filters, as for the preview
    std::string folder;              // lbldirektori
    std::string separator = "|";     // lblseparate, as it stands (may be empty)
    bool sold_products_only = true;  // lblmasterbarang: "Master Barang yang transaksi saja"
    // The window keeps the preview open for its grid. A caller without a
    // grid (the headless exporter) closes it once the sales file is
    // written, so that its rows are freed before the workbook is built.
    bool keep_preview_open = true;
};

// The four buttons that follow the connection and the queries.
struct TButtonStates {
    bool connect = true;
    bool disconnect = true;
    bool preview = false;
    bool export_file = false;

    bool operator==(const TButtonStates&) const = default;
};

// The files one export wrote.
struct TExportResult {
    std::string sales_file;
    std::int64_t records = 0;
    std::string master_workbook;
};

// How the run reports to whoever drives it (the window or the headless
// exporter). Every event may be left empty.
struct TExportRunEvents {
    // Information messages as they stand: "Tidak ada data", "Finish".
    std::function<void(const std::string& message)> info;
    // The progress bar: the sales file moves it one step per record; the
    // product master from 0 to 10.
    TProgressEvent progress;
    // The button states changed.
    std::function<void(const TButtonStates& buttons)> buttons;
    // A file is complete on disk (the sales file, then the workbook).
    std::function<void(const std::string& path)> file_written;
    // Platform service: show the workbook in the file manager.
    std::function<void(const std::string& path)> reveal_file;
    // Platform service: put the preview's completed SQL on the clipboard.
    // Called only when the developer marker exists.
    std::function<void(const std::string& sql)> copy_to_clipboard;
    // Whether the developer marker exists; empty: the machine's marker.
    std::function<bool()> developer_marker_exists;
};

// The export's main job without any window: the connection to the KORDAN
// database, the preview query (`tblexport`, which a grid may show), and the
// export of the previewed lines as the sales file followed by the product
// master workbook (`tblmaster` and the export component `Dataset2Excel1`).
//
// Failures are exceptions whose message is what the operator sees:
// vdb::Error from the database (connect, preview, master query), EExportError
// from the export's checks and files, EConvertError for a bad date.
class TExportRun {
public:
    explicit TExportRun(TExportRunEvents events = {}, TExportClock clock = TExportClock::System());
    // Closing: the connection closes without any button event.
    ~TExportRun();
    TExportRun(const TExportRun&) = delete;
    TExportRun& operator=(const TExportRun&) = delete;

    // "Connect": closes the connection, then opens it with these texts as
    // they stand. On failure the error propagates and the run stays
    // disconnected.
    void Connect(const std::string& server, const std::string& user, const std::string& password);
    // "Disconnect": closes the connection (and both queries); nothing when
    // not connected.
    void Disconnect();
    bool Connected() const { return connection_.Connected(); }

    // "Preview": rebuilds the sales query from its template and the filter,
    // opens it and returns its record count; an empty result reports "Tidak
    // ada data" through `info` and stays open. Needs a connection. A period
    // outside the years the queries can express is refused first
    // (EExportError).
    std::int64_t Preview(const TExportFilter& filter);

    // "Export to .csv": the sales file from the open preview, then the
    // product master workbook; reports "Finish". When the workbook fails the
    // sales file stays on disk and the error propagates. Refuses, before
    // writing, a period outside the queries' years and a separator with a
    // line break or NUL (EExportError). Temporary files that ended runs of
    // this machine left in the folder are removed first.
    TExportResult Export(const TExportRequest& request);

    // The preview query, for a grid, and the product master query.
    vdb::Query& PreviewQuery() { return tblexport_; }
    vdb::Query& MasterQuery() { return tblmaster_; }
    // The workbook export component, for callers that change its settings.
    TDataset2Excel& MasterExporter() { return exporter_; }
    const TButtonStates& Buttons() const { return buttons_; }
    vdb::Connection& Connection() { return connection_; }

    // The window is closing: later connection events leave the buttons alone.
    void SetClosing() { closing_ = true; }

private:
    void SetButtons(const TButtonStates& buttons);
    void SetExportButton(bool enabled);
    void WireEvents();
    std::string WriteSalesFilePart(const TExportRequest& request, const std::string& folder,
                                   std::int64_t* records);
    std::string WriteMasterPart(const TExportRequest& request, const std::string& folder);

    TExportRunEvents events_;
    TExportClock clock_;
    TButtonStates buttons_;
    bool closing_ = false;
    vdb::Connection connection_;
    vdb::Query tblexport_;
    vdb::Query tblmaster_;
    TDataset2Excel exporter_;
};

}  // namespace velora
