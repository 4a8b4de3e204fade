#pragma once

#include <string>
#include <string_view>

namespace velora {

// The substitution table: kScrambleFrom[i] turns into kScrambleTo[i]. Digits
// map to digits, upper-case letters to upper-case letters and lower-case
// letters to lower-case letters; the table is made of swapped pairs, so it is
// its own inverse and one routine both scrambles and unscrambles.
inline constexpr std::string_view kScrambleFrom =
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kScrambleTo =
    "5869702413"
    "QHMWOZUBKXIRCYESALPVGTDJNF"
    "tnxkrwozpudysbgivemajqfclh";

// Replaces every character found in the table, keeps every other one; the
// result has the length of the text.
std::string Unscramble(std::string_view text);

}  // namespace velora
