#pragma once

#include <QString>

class QWidget;

namespace velora {

// A plain message: the application's title as caption, no icon, one OK
// button; returns when it is closed.
void ShowPlainMessage(QWidget* parent, const QString& text);

}  // namespace velora
