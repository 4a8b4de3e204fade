/*
 * Qt-facing wrappers that pass both texts to the ui routines as UTF-8 std::strings and convert the
 * result back.
 */
#include "password/password_compare.h"

#include "ui/password_compare.h"

namespace velora {

QString UpperCaseAsciiLetters(const QString& text) {
    return QString::fromStdString(ui::UpperCaseAsciiLetters(text.toStdString()));
}

bool PasswordsMatch(const QString& entered, const QString& expected) {
    return ui::PasswordsMatch(entered.toStdString(), expected.toStdString());
}

}  // namespace velora
