// The main window on Win32, driven through its controls from a second
// thread as an operator would, against the Oracle-protocol test server on
// loopback (see with-oracle-test-server): captions, disabled boxes and tab
// order, then connect, preview into the virtual list, export. With
// VELORA_WINDOW_PICTURE set, the window after the preview is saved there as
// a bitmap (scripts/screenshot-window-windows).
// The engine's headers (through the window's) before <windows.h>: see
// main_window.h.
#include "win32/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <commctrl.h>

#include "window_driver.h"

namespace velora::win32 {
namespace {

namespace fs = std::filesystem;
using testing::Click;
using testing::SetTextOf;
using testing::TextOf;
using Id = TfrmExport_KORDAN_VELORA::Id;

// Widens each byte of the variable to one wchar_t with no code-page conversion, so only ASCII
// values pass through unchanged. An unset variable gives an empty string, which the preview test
// takes to mean there is no test server.
std::wstring Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + std::strlen(value)) : std::wstring();
}

// Checks the condition, then sleeps 50 ms, until it holds (true) or more than `seconds` have
// passed (false). The operator thread treats false as the cue to stop acting, which lets the
// window close and the later expectations fail.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Reads one cell into a zeroed 512-character buffer, so a longer text is cut to fit and a cell the
// list does not fill comes back empty.
std::wstring ItemText(HWND list, int item, int column) {
    wchar_t text[512] = {};
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&request));
    return text;
}

// The time fields stay zero; GDT_VALID marks the date as set rather than cleared.
void SetDate(HWND picker, WORD year, WORD month, WORD day) {
    SYSTEMTIME date{};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
}

// The window as it is on the screen (frame included), as a 24-bit
// bottom-up BMP file.
void SaveWindowPicture(HWND window, const std::string& path) {
    // Forces every child control to repaint now, then waits half a second so the screen copy shows
    // drawn controls rather than stale pixels.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RECT frame;
    GetWindowRect(window, &frame);
    // Outer frame size: a window spanning left 100 to right 900 is 800 pixels wide.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Copies from the screen DC rather than the window's, so the frame and anything lying over the
    // window are captured too.
    HDC window_dc = GetDC(nullptr);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HBITMAP bitmap = CreateCompatibleBitmap(window_dc, width, height);
    HGDIOBJ old = SelectObject(memory_dc, bitmap);
    BitBlt(memory_dc, 0, 0, width, height, window_dc, frame.left, frame.top, SRCCOPY);
    // The bitmap is selected back out of the memory DC before GetDIBits, which needs it not
    // selected into any DC.
    SelectObject(memory_dc, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height asks GetDIBits for bottom-up rows, the order a BMP file stores them in.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Each 24-bit row is padded to a multiple of 4 bytes: 801 pixels need 2403 bytes, rounded up
    // to 2404.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * height);
    GetDIBits(memory_dc, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory_dc);
    ReleaseDC(nullptr, window_dc);
    BITMAPFILEHEADER file{};
    // The bytes 'B','M' read as a little-endian 16-bit value, the BMP signature.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, since a 24-bit image has no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

// Each test gets its own folder under the temporary folder, named after the process id, and
// services that record what the window would show, so every check runs after the message loop has
// ended.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : folder_(fs::temp_directory_path() /
                  ("velora main window " + std::to_string(GetCurrentProcessId()))) {
        // Clears anything an earlier run with the same process id left behind.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~MainWindowTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Builds the callbacks the window uses in place of real message boxes and Explorer. Every box
    // becomes a line "kind: message" in shown_, guarded by mutex_ because the window writes from
    // its thread while the operator thread polls Shown. Settings go to the test folder, and there
    // is never a release address or a developer marker.
    TMainWindowServices Services() {
        TMainWindowServices services;
        auto record = [this](const char* kind) {
            return [this, kind](HWND, const std::string& message) {
                std::lock_guard lock(mutex_);
                shown_.push_back(std::string(kind) + ": " + message);
            };
        };
        services.show_error = record("error");
        services.show_message = record("message");
        services.show_information = record("info");
        services.open_release_check = [this](HWND) { ++release_checks_; };
        services.reveal_file = [this](const std::string& path) {
            std::lock_guard lock(mutex_);
            revealed_ = path;
        };
        services.settings_file = folder_ / "velora-exporter.ini";
        services.release_address_configured = [] { return false; };
        services.developer_marker_exists = [] { return false; };
        return services;
    }

    // Matches a whole line only, such as "info: Finish".
    bool Shown(const std::string& line) {
        std::lock_guard lock(mutex_);
        for (const std::string& shown : shown_)
            if (shown == line) return true;
        return false;
    }
    std::string AllShown() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const std::string& shown : shown_) all += shown + "\n";
        return all;
    }

    // Runs the window's message loop while `act` plays the operator.
    void Run(const std::function<void(HWND)>& act) {
        // The window is created on the test thread, which then runs its message loop, while the
        // operator thread only sends and posts messages; the window's handlers therefore run on
        // the thread that owns it.
        TfrmExport_KORDAN_VELORA window(Services());
        ASSERT_NE(window.Handle(), nullptr);
        HWND handle = window.Handle();
        window.Show();
        std::thread operator_thread([&] {
            act(handle);
            // Posted even when `act` stopped early, so the loop always gets WM_CLOSE and join can
            // return rather than hang.
            PostMessageW(handle, WM_CLOSE, 0, 0);
        });
        // The test relies on this returning once the posted WM_CLOSE has closed the window.
        TfrmExport_KORDAN_VELORA::RunMessageLoop(handle);
        operator_thread.join();
    }

    fs::path folder_;
    std::mutex mutex_;
    std::vector<std::string> shown_;
    std::string revealed_;
    int release_checks_ = 0;
};

// Values are gathered on the operator thread into locals and compared only after Run returns, so
// the assertions run on the test thread.
TEST_F(MainWindowTest, CaptionsDisabledBoxesAndTabOrderAreTheQtWindows) {
    std::wstring caption, direct, master, to_label;
    std::vector<int> tab_order;
    bool port_enabled = true, direct_enabled = true;
    Run([&](HWND window) {
        auto item = [window](int id) { return GetDlgItem(window, id); };
        caption = TextOf(window);
        direct = TextOf(item(Id::kLblDirect));
        master = TextOf(item(Id::kLblMasterBarang));
        port_enabled = IsWindowEnabled(item(Id::kLblPort));
        direct_enabled = IsWindowEnabled(item(Id::kLblDirect));
        HWND first = item(Id::kBtnCekRelease);
        for (HWND control = first; control;) {
            tab_order.push_back(GetDlgCtrlID(control));
            // The tab order is circular, so the walk stops on returning to the release-check
            // button; a null next control also ends it.
            control = GetNextDlgTabItem(window, control, FALSE);
            if (control == first) break;
        }
    });
    EXPECT_EQ(caption, L"Export KORDAN VELORA - RELEASE 21.04.2017");
    EXPECT_EQ(direct, L"Direct Native");
    EXPECT_EQ(master, L"Master Barang yang transaksi saja");
    EXPECT_FALSE(port_enabled);
    EXPECT_FALSE(direct_enabled);
    // All 15 controls in exact order; a missing, extra or moved control fails the comparison.
    const std::vector<int> expected = {
        Id::kBtnCekRelease, Id::kLblServer,   Id::kLblUser,         Id::kLblPassw,   Id::kBtnConnect,
        Id::kBtnDisconnect, Id::kLblTgl1,     Id::kLblTgl2,         Id::kLblNoInv,   Id::kLblSls,
        Id::kLblDirektori,  Id::kLblSeparate, Id::kLblMasterBarang, Id::kGridExport, Id::kPageControl1};
    EXPECT_EQ(tab_order, expected);
}

TEST_F(MainWindowTest, ConnectsPreviewsIntoTheVirtualListAndExports) {
    const std::wstring server = Env("VELORA_TEST_ORACLE_SERVER");
    if (server.empty()) GTEST_SKIP() << "no test server (run through with-oracle-test-server)";
    int rows = 0, columns = 0;
    std::wstring first_cell, last_cell;
    const char* picture = std::getenv("VELORA_WINDOW_PICTURE");
    Run([&](HWND window) {
        auto item = [window](int id) { return GetDlgItem(window, id); };
        SetTextOf(item(Id::kLblServer), server);
        SetTextOf(item(Id::kLblUser), Env("VELORA_TEST_ORACLE_USER"));
        SetTextOf(item(Id::kLblPassw), Env("VELORA_TEST_ORACLE_PASSWORD"));
        SetTextOf(item(Id::kLblDirektori), folder_.wstring());
        Click(item(Id::kBtnConnect));
        // Preview becoming enabled is the signal that the connection is done; if it is not enabled
        // within 60 seconds, `act` returns, the window closes and rows stays 0, so EXPECT_GT
        // fails.
        if (!WaitUntil([&] { return IsWindowEnabled(item(Id::kBtnPreview)) != FALSE; })) return;
        // The preview covers 1 to 31 March 2017.
        SetDate(item(Id::kLblTgl1), 2017, 3, 1);
        SetDate(item(Id::kLblTgl2), 2017, 3, 31);
        Click(item(Id::kBtnPreview));
        // Export becoming enabled is the signal that the preview has filled the list.
        if (!WaitUntil([&] { return IsWindowEnabled(item(Id::kBtnExport)) != FALSE; })) return;
        HWND list = item(Id::kGridExport);
        rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        // The column count comes from the list's header control, because the list view has no
        // message that returns it.
        columns = static_cast<int>(SendMessageW(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0));
        first_cell = ItemText(list, 0, 0);
        last_cell = ItemText(list, rows - 1, 0);
        if (picture) SaveWindowPicture(window, picture);
        Click(item(Id::kBtnExport));
        // The wait's result is not checked here; the check after Run prints every shown line if
        // "info: Finish" never appeared.
        WaitUntil([&] { return Shown("info: Finish"); });
    });
    EXPECT_GT(rows, 0);
    EXPECT_GT(columns, 1);
    EXPECT_FALSE(first_cell.empty());
    EXPECT_FALSE(last_cell.empty());
    EXPECT_TRUE(Shown("info: Finish")) << AllShown();
    // The sales file has the header and one line per previewed row; the
    // workbook is the file shown in Explorer.
    int sales_files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        // Only names that begin with the sales prefix are counted, and exactly one such file is
        // expected.
        if (name.rfind("KORDAN-PENJUALAN-", 0) != 0) continue;
        ++sales_files;
        std::ifstream in(entry.path(), std::ios::binary);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        // One header line plus one line per row: 120 previewed rows give 121 lines; getline also
        // counts a last line that has no newline.
        EXPECT_EQ(lines, rows + 1);
    }
    EXPECT_EQ(sales_files, 1);
    // The revealed path must be the master workbook and must exist; u8path reads it as UTF-8.
    EXPECT_NE(revealed_.find("KORDAN-MASTER-"), std::string::npos) << revealed_;
    EXPECT_TRUE(fs::exists(fs::u8path(revealed_)));
}

}  // namespace
}  // namespace velora::win32
