#pragma once

#include <QString>

class QWidget;

namespace velora::gui {

// The error box's text: the message with a full stop appended when its last
// character sorts after "." ("Tidak ada data" gets one, "ends with ." and
// "ends with !" do not).
QString ErrorBoxText(const QString& message);

// The standard error box: the application title as caption, a stop icon, the
// message and an OK button. Returns when the operator has closed it.
void ShowErrorBox(QWidget* parent, const QString& message);

}  // namespace velora::gui
