/*
 * Shows a plain message through whichever presenter is current, so a test's presenter replaces the
 * modal box here too.
 */
#include "messages/plain_message.h"

#include <QGuiApplication>

#include "messages/message_presenter.h"

namespace velora {

void ShowPlainMessage(QWidget* parent, const QString& text) {
    CurrentMessagePresenter().Show(parent, QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                                   text);
}

}  // namespace velora
