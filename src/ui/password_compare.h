#pragma once

#include <string>
#include <string_view>

namespace velora::ui {

// The text with the letters a to z turned into A to Z; every other
// character, accented letters included, stays as it is. UTF-8 in and out
// (no byte of a multi-byte character is an ASCII letter).
std::string UpperCaseAsciiLetters(std::string_view text);

// True when the two texts are equal once a to z are upper-cased.
bool PasswordsMatch(std::string_view entered, std::string_view expected);

}  // namespace velora::ui
