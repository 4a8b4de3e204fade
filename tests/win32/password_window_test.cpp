// The password prompt on Win32, reached as other modules reach it: a DLL
// loaded into this program finds ActivePassw in the program file by name
// and calls it, while a second thread plays the operator on the prompt.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "win32/password_window.h"
#include "win32/titled_gradient_panel.h"
#include "window_driver.h"

namespace velora::win32 {
namespace {

using testing::Click;
using testing::FindControl;
using testing::PressKey;
using testing::SetTextOf;
using testing::TextOf;
using testing::WaitForWindow;

using CallActivePasswFunction = int (*)(HWND, const char*, const char*, unsigned char);

// What the operator saw on the prompt.
struct Seen {
    // The prompt the operator thread found, or null if none appeared; it is kept after the call so
    // a test can check later whether the window still exists.
    HWND prompt = nullptr;
    std::wstring prompt_label;
    std::wstring message;
    // Starts true and is only set when an owner was given, so with a null owner it stays true.
    bool owner_enabled = true;
};

class ActivePasswTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The caller DLL is loaded once for the whole suite and its function pointer kept in
        // static members for every test.
        caller_ = LoadLibraryA(ACTIVE_PASSW_CALLER);
        ASSERT_NE(caller_, nullptr) << "cannot load " << ACTIVE_PASSW_CALLER;
        call_ = reinterpret_cast<CallActivePasswFunction>(
            reinterpret_cast<void*>(GetProcAddress(caller_, "CallActivePassw")));
        ASSERT_NE(call_, nullptr);
    }

    // Calls ActivePassw through the DLL while `operator_` acts on the
    // prompt from another thread.
    int Ask(HWND owner, const char* password, const char* caption, unsigned char capture_flag,
            const std::function<void(HWND prompt)>& act) {
        // The operator thread waits for a window of the prompt's class, records its label and
        // whether the owner is disabled, then hands the prompt to `act`.
        std::thread operator_thread([&] {
            seen_.prompt = WaitForWindow(TfrmPassword::kClassName);
            if (!seen_.prompt) return;
            seen_.prompt_label = TextOf(FindControl(seen_.prompt, TfrmPassword::kIdPrompt));
            if (owner) seen_.owner_enabled = IsWindowEnabled(owner) != FALSE;
            act(seen_.prompt);
        });
        // ActivePassw runs on this thread and returns when the prompt closes: 1 accepted, 0
        // refused or cancelled, -1 when the program exports no ActivePassw.
        const int answer = call_(owner, password, caption, capture_flag);
        // Joining after the answer means everything the operator recorded in seen_ is complete
        // before the test reads it.
        operator_thread.join();
        return answer;
    }

    static HWND Entry(HWND prompt) { return FindControl(prompt, TfrmPassword::kIdEntry); }

    static inline HMODULE caller_ = nullptr;
    static inline CallActivePasswFunction call_ = nullptr;
    Seen seen_;
};

TEST_F(ActivePasswTest, PromptIsTheBorderlessWindowOfThreeHundredTwentyOneByOneHundredThirtyOne) {
    RECT client{};
    LONG style = 0;
    wchar_t mask = 0;
    std::wstring panel_title;
    const int answer = Ask(nullptr, "x", nullptr, 0, [&](HWND prompt) {
        GetClientRect(prompt, &client);
        style = GetWindowLongW(prompt, GWL_STYLE);
        mask = static_cast<wchar_t>(SendMessageW(Entry(prompt), EM_GETPASSWORDCHAR, 0, 0));
        panel_title = TextOf(FindControl(prompt, TfrmPassword::kIdPanel));
        Click(FindControl(prompt, TfrmPassword::kIdBatal));
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(client.right, 321);
    EXPECT_EQ(client.bottom, 131);
    // WS_CAPTION is WS_BORDER together with WS_DLGFRAME, so getting only WS_BORDER back means a
    // thin border with no title bar.
    EXPECT_EQ(style & WS_CAPTION, WS_BORDER) << "a thin border and no caption bar";
    EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(mask, L'*');
    EXPECT_EQ(panel_title, L" Proses ini diproteksi.");
    EXPECT_EQ(seen_.prompt_label, L"Mohon password anda :");
}

TEST_F(ActivePasswTest, MatchingEntryConfirmedWithEnterIsAccepted) {
    // The password "RaHaSia" is accepted for the entry "rahasia", so the comparison ignores letter
    // case.
    const int answer = Ask(nullptr, "RaHaSia", nullptr, 0, [](HWND prompt) {
        SetTextOf(Entry(prompt), L"rahasia");
        PressKey(Entry(prompt), VK_RETURN);
    });
    EXPECT_EQ(answer, 1);
    // With no caption given, the label is expected to change after the prompt's first close, so
    // this result depends on an earlier test having closed the prompt first.
    EXPECT_EQ(seen_.prompt_label, L"Your Password please : ") << "the label after the first close";
}

TEST_F(ActivePasswTest, WrongEntryShowsTheMessageAndKeepsThePromptOpenUntilBatal) {
    std::wstring entry_after_message;
    const int answer = Ask(nullptr, "rahasia", "Password supervisor :", 0, [&](HWND prompt) {
        SetTextOf(Entry(prompt), L"salah");
        Click(FindControl(prompt, IDOK));
        // #32770 is the system dialog class used by message boxes.
        HWND box = WaitForWindow(L"#32770", prompt);
        if (!box) return;
        seen_.message = testing::MessageBoxText(box);
        testing::CloseMessageBox(box);
        // The entry is read only after the box has gone, so it shows the state once the message
        // has closed.
        testing::WaitUntilHidden(box);
        entry_after_message = TextOf(Entry(prompt));
        Click(FindControl(prompt, IDCANCEL));
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(seen_.prompt_label, L"Password supervisor :");
    EXPECT_EQ(seen_.message, L"Password tidak sama");
    EXPECT_EQ(entry_after_message, L"");
}

TEST_F(ActivePasswTest, ClosingThePanelCancels) {
    const int answer = Ask(nullptr, "rahasia", nullptr, 0, [](HWND prompt) {
        SetTextOf(Entry(prompt), L"rahasia");
        HWND panel = FindControl(prompt, TfrmPassword::kIdPanel);
        const RECT close = TitledGradientPanel::CloseBox(panel);
        // Posts a button release at the centre of the close box; for a close box spanning 300 to
        // 316 by 4 to 20 that is (308, 12). The entry holds the right password, yet the answer is
        // 0.
        PostMessageW(panel, WM_LBUTTONUP, 0,
                     MAKELPARAM((close.left + close.right) / 2, (close.top + close.bottom) / 2));
    });
    EXPECT_EQ(answer, 0);
}

TEST_F(ActivePasswTest, EscapeCancels) {
    const int answer = Ask(nullptr, "rahasia", nullptr, 0, [](HWND prompt) {
        SetTextOf(Entry(prompt), L"rahasia");
        PressKey(Entry(prompt), VK_ESCAPE);
    });
    EXPECT_EQ(answer, 0);
}

TEST_F(ActivePasswTest, CaptureModeAcceptsAnyEntryOverADisabledOwnerAndDiesWithIt) {
    // A visible top-level window created on this thread to own the prompt.
    HWND owner = CreateWindowExW(0, L"STATIC", L"modul lain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // With the capture flag set to 1, the entry "apa saja" is accepted although it differs from
    // the password, so this mode skips the comparison.
    const int answer = Ask(owner, "tidak dipakai", "Kode otorisasi :", 1, [](HWND prompt) {
        SetTextOf(Entry(prompt), L"apa saja");
        Click(FindControl(prompt, IDOK));
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(seen_.prompt_label, L"Kode otorisasi :");
    EXPECT_FALSE(seen_.owner_enabled) << "the owner is disabled while the prompt is modal";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetWindow(seen_.prompt, GW_OWNER), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(seen_.prompt)) << "the prompt goes with its owner";

    // A later call makes a new prompt and runs normally again.
    const int later = Ask(nullptr, "rahasia", nullptr, 0, [](HWND prompt) {
        // The upper-case entry matches the lower-case password. A new prompt appears even though
        // the previous one was destroyed along with its owner.
        SetTextOf(Entry(prompt), L"RAHASIA");
        Click(FindControl(prompt, IDOK));
    });
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace velora::win32
