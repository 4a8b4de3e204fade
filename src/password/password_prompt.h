#pragma once

#include <QString>

class QWidget;

namespace velora {

class TfrmPassword;

// True when owner is an MDI frame (a QMdiArea, or a QMainWindow around one)
// with a child window whose name equals name once a to z are upper-cased;
// that child is brought to the front and shown. Children are searched from
// the newest to the oldest.
bool FindChildForm(QWidget* owner, const QString& name);

// The password window that ActivePassw created last, or null when there is
// none (or its owner has destroyed it).
TfrmPassword* CurrentPasswordPrompt();

}  // namespace velora
