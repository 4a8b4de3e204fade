// The release-check window on Win32 against a loopback HTTP server: it
// checks by itself a second after it opens, logs each step, closes itself
// after a check that found nothing new, closes at once on "Tutup", and hands
// a verified build to the replacement script, which Wine's cmd runs.
// Winsock before <windows.h> (the loopback server below needs it).
#include <winsock2.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/crypto.h"
#include "support/file_bytes.h"
#include "support/fixed_log_clock.h"
#include "support/signed_build.h"
#include "support/winsock_loopback_server.h"
#include "win32/cek_release_window.h"
#include "window_driver.h"

namespace velora::win32 {
namespace {

namespace fs = std::filesystem;
using testing::Click;
using testing::FindControl;
using testing::TextOf;
using testing::WaitForWindow;
using testsupport::kReleasePrivateKeyHex;
using testsupport::ReadFile;
using testsupport::SignedWithKey;
using update::testing::FixedClock;
using update::testing::LoopbackServer;

// The log's text without waiting on a window that is busy with a request.
std::wstring LogOf(HWND window) {
    // The buffer holds 8192 wide characters, so a longer log comes back cut to its first 8191. If
    // the window does not answer within 2000 ms, or is hung, the buffer stays zeroed and the
    // result is an empty string.
    wchar_t text[8192] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(FindControl(window, TfrmCekRelease::kIdLog), WM_GETTEXT, 8192,
                        reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &ignored);
    return text;
}

// Polls the log until it holds `part` or the window is gone; the log as
// last read.
std::wstring WaitForLogLine(HWND window, const std::wstring& part) {
    // Keeps the last non-empty read, so a read that timed out while the window was busy does not
    // erase text already seen.
    std::wstring log;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends at the 30-second deadline or once the window is destroyed, whichever comes first, even
    // if `part` never appeared.
    while (std::chrono::steady_clock::now() < deadline && IsWindow(window)) {
        const std::wstring now = LogOf(window);
        if (!now.empty()) log = now;
        if (log.find(part) != std::wstring::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return log;
}

// Each test gets a program folder holding an old "Velora.exe". Options() points the release check
// at that folder, and Run() opens the window on the test thread while an operator thread acts on
// it.
class ReleaseWindowTest : public ::testing::Test {
protected:
    // A folder of its own per test: the previous test's script may still
    // hold its folder for a moment.
    ReleaseWindowTest()
        : folder_(fs::temp_directory_path() /
                  ("velora rilis 100% & ^ xxxxxx " +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
        std::error_code ignored;
        // Errors are ignored so that a folder that is not there yet is not a failure.
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_);
        // "MZ old build" is 12 bytes. The first test's server answers with the same 12 bytes, the
        // case the window logs as "Ukuran file sama, sudah pernah didownload".
        std::ofstream(folder_ / "Velora.exe", std::ios::binary) << "MZ old build";
    }
    ~ReleaseWindowTest() override {
        // Errors are ignored because the script may still hold the folder for a moment.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    TReleaseWindowOptions Options(const std::string& url) {
        const std::array<unsigned char, 32> raw = testsupport::ReleasePublicKeyBytes();
        TReleaseWindowOptions options;
        options.setup = update::ReleaseCheckSetup{.program_path = folder_ / "Velora.exe",
                                                  .old_instance_pid = 0,
                                                  .publisher_key = update::PublisherPublicKey::FromRaw(raw),
                                                  .publisher_label = "VELORA",
                                                  .http = update::HttpLimits{}};
        options.url = url;
        // With the fixed clock every log line carries the same time stamp, which the tests expect
        // as "[10:20:30]".
        options.clock = std::make_shared<FixedClock>();
        // Records that the program was asked to end and posts WM_QUIT to the calling thread. Run()
        // drains any WM_QUIT left behind afterwards.
        options.end_program = [this] {
            program_ended_ = true;
            PostQuitMessage(0);
        };
        return options;
    }

    // Runs the window while `act` plays the operator from another thread;
    // how long the window was open.
    std::chrono::milliseconds Run(TReleaseWindowOptions options, const std::function<void(HWND)>& act) {
        // If no visible window of the class appears within 20 seconds, `act` is never called and
        // the thread just ends.
        std::thread operator_thread([&] {
            HWND window = WaitForWindow(TfrmCekRelease::kClassName);
            if (window) act(window);
        });
        const auto start = std::chrono::steady_clock::now();
        // Blocks this thread until the window closes, so `open` is the time the window was open.
        RunReleaseCheckWindow(nullptr, std::move(options));
        const auto open = std::chrono::steady_clock::now() - start;
        operator_thread.join();
        MSG quit;
        // Removes any WM_QUIT still queued on this thread, so that it cannot end a later message
        // loop on the same thread at once.
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(open);
    }

    fs::path folder_;
    std::atomic<bool> program_ended_{false};
};

TEST_F(ReleaseWindowTest, ChecksBySelfAndClosesTwoSecondsAfterFindingNothingNew) {
    // Every request, HEAD or GET, gets the same 12 bytes that the program file holds.
    LoopbackServer server(
        [](const std::string&) { return update::testing::Reply("200 OK", "MZ old build"); });
    const std::string url = server.Url("/release/Velora.exe");
    std::wstring caption, address, log;
    const auto open = Run(Options(url), [&](HWND window) {
        caption = TextOf(window);
        address = TextOf(FindControl(window, TfrmCekRelease::kIdUrl));
        log = WaitForLogLine(window, L"sudah pernah didownload");
    });
    EXPECT_EQ(caption, L"Cek Release Update");
    EXPECT_EQ(address, std::wstring(url.begin(), url.end()));
    EXPECT_NE(log.find(L"[10:20:30]  => HEAD " + std::wstring(url.begin(), url.end())), std::wstring::npos)
        << log;
    EXPECT_NE(log.find(L"[10:20:30]  => Ukuran file sama, sudah pernah didownload"), std::wstring::npos)
        << log;
    // One second before the automatic check starts, then two seconds after it before the window
    // closes itself: 3000 ms at least.
    EXPECT_GE(open.count(), 3000) << "one second to the check, two after it";
    // A check that finds nothing new closes only the window and never ends the program.
    EXPECT_FALSE(program_ended_);
}

TEST_F(ReleaseWindowTest, TutupClosesAtOnceWithoutACheck) {
    LoopbackServer server([](const std::string&) { return update::testing::Reply("200 OK", "MZ"); });
    const auto open = Run(Options(server.Url("/release/Velora.exe")),
                          [](HWND window) { Click(FindControl(window, TfrmCekRelease::kIdTutup)); });
    // Closed within a second, that is, before the check that starts one second after opening, so
    // the server saw no request at all.
    EXPECT_LT(open.count(), 1000);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(ReleaseWindowTest, VerifiedBuildReplacesTheProgramThroughTheScriptRunByCmd) {
    // The new build is the marker program signed with the release key. Once started, it writes its
    // own path into "started.txt".
    const std::string build = SignedWithKey(ReadFile(STARTED_MARKER), kReleasePrivateKeyHex);
    LoopbackServer server([&](const std::string& request) {
        // The HEAD answer is headers only, with Content-Length set to the build's size and no
        // body. Every other request gets the whole build.
        if (request.rfind("HEAD ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(build.size()) +
                   "\r\n\r\n";
        return update::testing::Reply("200 OK", build);
    });
    // The window ends with the program as soon as the script runs.
    Run(Options(server.Url("/release/Velora.exe")),
        [](HWND window) { WaitForLogLine(window, L"success download"); });
    EXPECT_TRUE(program_ended_) << "the program ends for the script";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The script and then the new build run after the window is gone, so "started.txt" is polled
    // for up to 30 seconds.
    while (!fs::exists(folder_ / "started.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(folder_ / "started.txt")) << "the new build did not start";
    // The build that started is the program file, now the new build.
    const std::string started = ReadFile(folder_ / "started.txt");
    // The marker writes its path as wide characters with no terminator. Matching "Velora.exe"
    // shows that the replaced program file ran, not "Velora.new".
    EXPECT_EQ(
        std::wstring(reinterpret_cast<const wchar_t*>(started.data()), started.size() / sizeof(wchar_t)),
        (folder_ / "Velora.exe").wstring());
    EXPECT_EQ(ReadFile(folder_ / "Velora.exe"), build);
    // The downloaded "Velora.new" must be gone once the replacement is done.
    EXPECT_FALSE(fs::exists(folder_ / "Velora.new"));
}

TEST_F(ReleaseWindowTest, FolderWithAnExclamationMarkIsNotSelfReplaced) {
    // A subfolder whose name holds "!", for which the release check refuses to write a replacement
    // script.
    const fs::path folder = folder_ / "Hai!";
    fs::create_directories(folder);
    std::ofstream(folder / "Velora.exe", std::ios::binary) << "MZ old build";
    const std::string build = SignedWithKey(ReadFile(STARTED_MARKER), kReleasePrivateKeyHex);
    LoopbackServer server([&](const std::string& request) {
        if (request.rfind("HEAD ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(build.size()) +
                   "\r\n\r\n";
        return update::testing::Reply("200 OK", build);
    });
    TReleaseWindowOptions options = Options(server.Url("/release/Velora.exe"));
    options.setup->program_path = folder / "Velora.exe";
    std::wstring log;
    Run(std::move(options), [&](HWND window) {
        // After the refusal the window stays open, so the operator closes it with "Tutup".
        log = WaitForLogLine(window, L"self replace refused");
        Click(FindControl(window, TfrmCekRelease::kIdTutup));
    });
    EXPECT_NE(log.find(L"self replace refused"), std::wstring::npos) << log;
    EXPECT_FALSE(program_ended_);
    // No script was written and the old program file is untouched.
    EXPECT_FALSE(fs::exists(folder / "SelfDelete.bat"));
    EXPECT_EQ(ReadFile(folder / "Velora.exe"), "MZ old build");
}

}  // namespace
}  // namespace velora::win32
