#pragma once

#include <cstdint>
#include <string>

#include "app/export_run.h"
#include "app/settings.h"

namespace velora::ui {

// What the main window's presenter needs from the window of a toolkit:
// its boxes, buttons and progress bar, and the services the window reaches.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The eight saved boxes.
    virtual Settings BoxTexts() const = 0;
    virtual void SetBoxTexts(const Settings& settings) = 0;
    // Period, filters, target folder, separator and the master check box.
    virtual TExportRequest ExportRequest() const = 0;

    virtual void SetButtons(const TButtonStates& buttons) = 0;
    virtual void ShowProgress(std::int64_t position, std::int64_t max) = 0;
    virtual void SelectFirstPage() = 0;

    // An export starts or ends: the grid must not move the preview's
    // records while the export walks them.
    virtual void SetExporting(bool exporting) = 0;
    // The export runs on the window's thread: repaint now and then, but take
    // no clicks or keys.
    virtual void KeepPainting() = 0;
    // A database call waits: repaint and take input, so that the operator
    // can cancel (CancelClick). Called often; the view keeps it cheap.
    virtual void KeepResponsive() = 0;
    // Closes the window once the current event is done (a close asked for
    // while the window was busy).
    virtual void CloseLater() = 0;

    // Opens the release-check window modally over this one; returns when it
    // has closed. An error it raises propagates.
    virtual void OpenReleaseCheck() = 0;
    // Shows the new workbook in the file manager.
    virtual void RevealFile(const std::string& path) = 0;
    // Puts the preview's SQL on the clipboard.
    virtual void CopyToClipboard(const std::string& text) = 0;
};

}  // namespace velora::ui
