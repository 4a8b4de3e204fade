#pragma once

#include <QString>

namespace velora {

// The text with the letters a to z turned into A to Z; every other character,
// accented letters included, stays as it is.
QString UpperCaseAsciiLetters(const QString& text);

// True when the two texts are equal once a to z are upper-cased.
bool PasswordsMatch(const QString& entered, const QString& expected);

}  // namespace velora
