/*
 * Applies the shared full-stop rule to Qt strings and shows error boxes through the current
 * message presenter, captioned with the application title.
 */
#include "gui/error_box.h"

#include "gui/application_title.h"
#include "messages/message_presenter.h"
#include "ui/error_box_text.h"

namespace velora::gui {

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(ui::ErrorBoxText(message.toStdString()));
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    CurrentMessagePresenter().Show(parent, QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message));
}

}  // namespace velora::gui
