#include "password/password_compare.h"

namespace velora {

QString UpperCaseAsciiLetters(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

bool PasswordsMatch(const QString& entered, const QString& expected) {
    return UpperCaseAsciiLetters(entered) == UpperCaseAsciiLetters(expected);
}

}  // namespace velora
