// The standard error box's full-stop rule.

#include <gtest/gtest.h>

#include "ui/error_box_text.h"

namespace velora::ui {
namespace {

// Each case pairs a message with the text the box shows. A full stop is added only when the last
// character sorts after '.', so "Tanda -" keeps its dash and "Jalur /" gets one. An empty message
// stays empty.
TEST(ErrorBoxText, AFullStopFollowsALastCharacterThatSortsAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Koneksi gagal", "Koneksi gagal."},
        {"Selesai.", "Selesai."},
        {"Nomor 7", "Nomor 7."},
        {"Tanda -", "Tanda -"},   // '-' sorts before '.'
        {"Jalur /", "Jalur /."},  // '/' after
        {"Caf\xC3\xA9", "Caf\xC3\xA9."},
        {"", ""},
    };
    // Streaming c.message names the failing case in the output.
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace velora::ui
