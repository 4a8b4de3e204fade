#include "gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "common/developer_marker.h"

namespace velora::gui {

void CopyToClipboardIfMarked(const std::string& text) {
    try {
        if (!DeveloperMarkerExists()) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard != nullptr) clipboard->setText(QString::fromStdString(text));
    } catch (...) {
        // A developer convenience: it never stands in the operator's way.
    }
}

}  // namespace velora::gui
