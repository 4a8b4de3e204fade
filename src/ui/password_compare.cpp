/*
 * Compares passwords with only ASCII letter case ignored: each side is upper-cased byte by byte,
 * then the two are compared whole.
 */
#include "ui/password_compare.h"

namespace velora::ui {

std::string UpperCaseAsciiLetters(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return upper;
}

bool PasswordsMatch(std::string_view entered, std::string_view expected) {
    return UpperCaseAsciiLetters(entered) == UpperCaseAsciiLetters(expected);
}

}  // namespace velora::ui
