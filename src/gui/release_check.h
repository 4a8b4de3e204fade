#pragma once

class QWidget;

namespace velora::gui {

// Opens the release-check window owned by `owner`, modally, and destroys it
// when it closes (also when it ends with an error, which then propagates).
// The main window's timer and its "Cek Release" button come here.
void OpenReleaseCheck(QWidget* owner);

}  // namespace velora::gui
