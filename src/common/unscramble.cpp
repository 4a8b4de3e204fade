/*
 * Builds at compile time a 256-entry byte lookup from the substitution table and maps each
 * character of the text through it.
 */
#include "common/unscramble.h"

#include <array>

namespace velora {
namespace {

constexpr std::array<char, 256> BuildLookup() {
    std::array<char, 256> lookup{};
    // Starts as the identity, so characters outside the table pass through unchanged.
    for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<char>(i);
    for (std::size_t i = 0; i < kScrambleFrom.size(); ++i)
        lookup[static_cast<unsigned char>(kScrambleFrom[i])] = kScrambleTo[i];
    return lookup;
}

constexpr std::array<char, 256> kLookup = BuildLookup();

constexpr bool IsOwnInverse() {
    if (kScrambleFrom.size() != kScrambleTo.size()) return false;
    for (std::size_t c = 0; c < kLookup.size(); ++c) {
        const auto once = static_cast<unsigned char>(kLookup[c]);
        if (static_cast<unsigned char>(kLookup[once]) != c) return false;
    }
    return true;
}
// The build fails unless applying the lookup twice gives every byte back, which also needs both
// table strings to have equal length.
static_assert(IsOwnInverse(), "the substitution table must be its own inverse");

}  // namespace

std::string Unscramble(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = kLookup[static_cast<unsigned char>(c)];
    return out;
}

}  // namespace velora
