#pragma once

// Helpers for a thread that drives the windows of the program's user
// interface thread as an operator would, through window messages: find a
// window, read and set texts, click buttons.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace velora::win32::testing {

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

struct WindowSearch {
    const std::wstring* window_class;
    HWND owner;
    HWND found;
};

// (Callbacks are named functions: a lambda has no __stdcall on 32-bit.)
inline BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto* wanted = reinterpret_cast<WindowSearch*>(data);
    if (!IsWindowVisible(window) || ClassOf(window) != *wanted->window_class) return TRUE;
    if (wanted->owner && GetWindow(window, GW_OWNER) != wanted->owner) return TRUE;
    wanted->found = window;
    return FALSE;
}

// A visible top-level window of this class (and owner, when given), waited
// for up to 20 seconds; null when none came.
inline HWND WaitForWindow(const std::wstring& window_class, HWND owner = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        WindowSearch search{&window_class, owner, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// Waits until window is hidden or gone; false after 20 seconds.
inline bool WaitUntilHidden(HWND window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

inline void SetTextOf(HWND window, const std::wstring& text) {
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Posted, not sent: a click may open a modal message box that this thread
// then has to close.
inline void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// A key pressed on a control, through the window's message loop (where
// dialog keys such as Enter and Esc are handled).
inline void PressKey(HWND control, UINT key) {
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

struct ControlSearch {
    int id;
    HWND found;
};

inline BOOL CALLBACK MatchControl(HWND child, LPARAM data) {
    auto* wanted = reinterpret_cast<ControlSearch*>(data);
    if (GetDlgCtrlID(child) != wanted->id) return TRUE;
    wanted->found = child;
    return FALSE;
}

// Any control below window with this identifier, however deep.
inline HWND FindControl(HWND window, int id) {
    ControlSearch search{id, nullptr};
    EnumChildWindows(window, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of a message box (the system's dialog class) and its closing
// with OK.
inline std::wstring MessageBoxText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }
inline void CloseMessageBox(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

}  // namespace velora::win32::testing
