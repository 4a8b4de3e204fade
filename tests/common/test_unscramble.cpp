/*
 * Checks Unscramble, a byte-by-byte swap that trades each digit and ASCII letter for its partner
 * in a fixed table and leaves every other byte as it is. The table is read two ways: through
 * kPairs, the 31 pairs written out by hand, and through the parallel strings kScrambleFrom and
 * kScrambleTo, where position i maps one to the other. The tests check that the mapping undoes
 * itself, never moves a character out of its class, keeps the length, and gives back any byte
 * string when applied twice.
 */
#include "common/unscramble.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velora {
namespace {

// The table written out as its swapped pairs.
const std::vector<std::pair<char, char>> kPairs = {
    {'0', '5'}, {'1', '8'}, {'2', '6'}, {'3', '9'}, {'4', '7'}, {'A', 'Q'}, {'B', 'H'}, {'C', 'M'},
    {'D', 'W'}, {'E', 'O'}, {'F', 'Z'}, {'G', 'U'}, {'I', 'K'}, {'J', 'X'}, {'L', 'R'}, {'N', 'Y'},
    {'P', 'S'}, {'T', 'V'}, {'a', 't'}, {'b', 'n'}, {'c', 'x'}, {'d', 'k'}, {'e', 'r'}, {'f', 'w'},
    {'g', 'o'}, {'h', 'z'}, {'i', 'p'}, {'j', 'u'}, {'l', 'y'}, {'m', 's'}, {'q', 'v'},
};

// 31 pairs hold 62 distinct characters, which is 10 digits plus 26 upper-case and 26 lower-case
// letters, so a missing or repeated character changes the count.
TEST(Unscramble, TableIsTheseSwappedPairsCoveringEveryDigitAndLetter) {
    std::set<char> covered;
    for (const auto& [a, b] : kPairs) {
        EXPECT_EQ(Unscramble(std::string(1, a)), std::string(1, b)) << a;
        EXPECT_EQ(Unscramble(std::string(1, b)), std::string(1, a)) << b;
        covered.insert(a);
        covered.insert(b);
    }
    EXPECT_EQ(covered.size(), 62u);
    EXPECT_EQ(kScrambleFrom.size(), 62u);
    EXPECT_EQ(kScrambleTo.size(), 62u);
}

TEST(Unscramble, TableIsItsOwnInverseAndKeepsEachClass) {
    // 0 stands for digits, 1 for A to Z and 2 for the rest, which inside the table can only be
    // lower case.
    auto kind = [](char c) { return (c >= '0' && c <= '9') ? 0 : (c >= 'A' && c <= 'Z') ? 1 : 2; };
    std::set<char> targets;
    for (std::size_t i = 0; i < kScrambleFrom.size(); ++i) {
        const char from = kScrambleFrom[i];
        const char to = kScrambleTo[i];
        const auto back = kScrambleFrom.find(to);
        ASSERT_NE(back, std::string_view::npos) << from;
        EXPECT_EQ(kScrambleTo[back], from) << from;
        EXPECT_EQ(kind(from), kind(to)) << from;
        targets.insert(to);
    }
    EXPECT_EQ(targets.size(), kScrambleFrom.size());  // one to one
}

// Worked case: in "Velora 2017!" the pairs map V to T, e to r, l to y, o to g, r to e, a to t, 2
// to 6, 0 to 5, 1 to 8 and 7 to 4, while the space and "!" stay as they are.
TEST(Unscramble, HandWorkedTexts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Velora 2017!", "Tryget 6584!"},
        {"ToneOnInfo", "VgbrEbKbwg"},
        {"/etc/velora-exporter/developer.marker", "/rax/qryget-rcigeare/krqrygire.stedre"},
        {"", ""},
    };
    for (const auto& [plain, scrambled] : cases) {
        EXPECT_EQ(Unscramble(plain), scrambled) << plain;
        EXPECT_EQ(Unscramble(scrambled), plain) << scrambled;
    }
}

TEST(Unscramble, EverythingOutsideTheTableKeepsItsPlaceAndValue) {
    std::string others;
    // 256 - 62 = 194 bytes lie outside the table.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (kScrambleFrom.find(ch) == std::string_view::npos) others += ch;
    }
    ASSERT_EQ(others.size(), 256u - 62u);
    EXPECT_EQ(Unscramble(others), others);
    // UTF-8 letters outside A to Z, path separators and a NUL in the middle.
    const std::string mixed = std::string("C:\\x\0\xC3\xA9/", 8);
    EXPECT_EQ(Unscramble(mixed), std::string("M:\\c\0\xC3\xA9/", 8));
}

TEST(Unscramble, TwiceGivesBackEveryByteString) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string once = Unscramble(all);
    EXPECT_EQ(once.size(), all.size());
    EXPECT_NE(once, all);
    EXPECT_EQ(Unscramble(once), all);
}

}  // namespace
}  // namespace velora
