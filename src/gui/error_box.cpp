#include "gui/error_box.h"

#include "gui/application_title.h"
#include "messages/message_presenter.h"

namespace velora::gui {

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty()) return message;
    // Compare whole characters: one outside the basic plane sorts after "."
    // as well.
    const QChar last = message.back();
    const char32_t code = last.isLowSurrogate() && message.size() > 1
                              ? QChar::surrogateToUcs4(message.at(message.size() - 2), last)
                              : last.unicode();
    return code > U'.' ? message + QLatin1Char('.') : message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    CurrentMessagePresenter().Show(parent, QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message));
}

}  // namespace velora::gui
