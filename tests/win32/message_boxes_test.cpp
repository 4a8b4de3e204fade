// The Win32 message boxes as the operator sees them: the error box (the
// application title, a stop icon, the full-stop rule), and ShowInfo's
// "Information" box with its 800 Hz tone played while it shows, as the
// per-user flag decides.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "common/info_tone.h"
#include "common/memory_user_value_store.h"
#include "support/recording_tone_output.h"
#include "win32/message_box.h"
#include "win32/show_info.h"
#include "window_driver.h"

namespace velora::win32 {
namespace {

// The icon of a message box (the system dialog's icon control).
constexpr int kMessageBoxIcon = 1088;

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    bool icon = false;
};

// Runs `show` on this thread while another reads and closes the box.
SeenBox WatchBox(const std::function<void()>& show, const std::function<void()>& while_open = {}) {
    SeenBox seen;
    std::thread operator_thread([&] {
        HWND box = testing::WaitForWindow(L"#32770");
        if (!box) return;
        seen.caption = testing::TextOf(box);
        seen.text = testing::MessageBoxText(box);
        HWND icon = GetDlgItem(box, kMessageBoxIcon);
        seen.icon = icon && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
        if (while_open) while_open();
        testing::CloseMessageBox(box);
    });
    show();
    operator_thread.join();
    return seen;
}

TEST(MessageBoxes, ErrorBoxHasTheTitleAStopIconAndTheFullStop) {
    const SeenBox seen = WatchBox([] { ShowErrorBox(nullptr, "Koneksi gagal"); });
    EXPECT_EQ(seen.caption, L"Velora Exporter - Tolvi To Velora");
    EXPECT_EQ(seen.text, L"Koneksi gagal.");
    EXPECT_TRUE(seen.icon);
}

TEST(MessageBoxes, PlainMessageHasTheTitleAndNoIcon) {
    const SeenBox seen = WatchBox([] { ShowPlainMessage(nullptr, "Password tidak sama"); });
    EXPECT_EQ(seen.caption, L"Velora Exporter - Tolvi To Velora");
    EXPECT_EQ(seen.text, L"Password tidak sama");
    EXPECT_FALSE(seen.icon);
}

TEST(MessageBoxes, ShowInfoPlaysItsToneWhileTheInformationShows) {
    MemoryUserValueStore store;
    auto recording = std::make_shared<velora::testing::ToneRecording>();
    auto tones = [recording] { return std::make_unique<velora::testing::RecordingToneOutput>(recording); };
    // A flag never set is set to "Y" by the first message.
    WatchBox([&] { ShowInfo(nullptr, "Tidak ada data", store, tones); });
    EXPECT_TRUE(recording->Tones().empty()) << "the first message sets the flag and stays silent";

    bool tone_started_while_open = false;
    const SeenBox seen = WatchBox([&] { ShowInfo(nullptr, "Finish", store, tones); },
                                  [&] { tone_started_while_open = recording->WaitForStarted(1); });
    EXPECT_EQ(seen.caption, L"Information");
    EXPECT_EQ(seen.text, L"Finish");
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(tone_started_while_open);
    ASSERT_EQ(recording->Tones().size(), 1u);
    EXPECT_EQ(recording->Tones()[0].frequency, kInfoToneFrequency);
    EXPECT_EQ(recording->Tones()[0].durationMs, kInfoToneDurationMs);
    EXPECT_TRUE(recording->Tones()[0].completed) << "ShowInfo returns once the tone has ended";
}

}  // namespace
}  // namespace velora::win32
