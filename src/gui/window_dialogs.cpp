/*
 * Implements the two message sinks. TStandardDialogs hands each message to the shared box
 * functions. TConsoleDialogs writes it as one stderr line with a kind prefix and ignores the
 * parent widget.
 */
#include "gui/window_dialogs.h"

#include <cstdio>

#include "gui/error_box.h"
#include "messages/plain_message.h"
#include "messages/show_info.h"

namespace velora::gui {

void TStandardDialogs::ShowError(QWidget* parent, const QString& message) { ShowErrorBox(parent, message); }

void TStandardDialogs::ShowMessage(QWidget* parent, const QString& message) {
    velora::ShowPlainMessage(parent, message);
}

void TStandardDialogs::ShowInformation(QWidget* parent, const QString& message) {
    velora::ShowInfo(parent, message);
}

namespace {

void PrintLine(const char* kind, const QString& message) {
    std::fprintf(stderr, "%s: %s\n", kind, message.toUtf8().constData());
    // Flushed so the line is out at once, even if the run ends right after.
    std::fflush(stderr);
}

}  // namespace

void TConsoleDialogs::ShowError(QWidget*, const QString& message) {
    // Unlike the other two kinds, the error line carries the text ErrorBoxText builds from the
    // message, not the raw message.
    PrintLine("error", ErrorBoxText(message));
}

void TConsoleDialogs::ShowMessage(QWidget*, const QString& message) { PrintLine("message", message); }

void TConsoleDialogs::ShowInformation(QWidget*, const QString& message) { PrintLine("info", message); }

}  // namespace velora::gui
