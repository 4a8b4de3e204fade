/*
 * Looks through an MDI window's children for a class name, comparing after upper-casing ASCII
 * letters, and activates the first match.
 */
#include "win32/find_child_form.h"

#include <string>

#include "ui/password_compare.h"
#include "win32/wide_text.h"

namespace velora::win32 {
namespace {

bool IsMdiClient(HWND window) {
    wchar_t name[32] = {};
    // A class name longer than the buffer is truncated, which still tells MDICLIENT apart.
    GetClassNameW(window, name, 32);
    return lstrcmpiW(name, L"MDICLIENT") == 0;
}

HWND MdiClientOf(HWND owner) {
    if (owner == nullptr || !IsWindow(owner)) return nullptr;
    if (IsMdiClient(owner)) return owner;
    // For a frame, its MDICLIENT child is searched instead; without one, the search fails.
    return FindWindowExW(owner, nullptr, L"MDICLIENT", nullptr);
}

std::string UpperClassName(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return ui::UpperCaseAsciiLetters(Utf8(std::wstring_view(name, static_cast<std::size_t>(length))));
}

}  // namespace

bool FindChildForm(HWND owner, std::wstring_view name) {
    HWND client = MdiClientOf(owner);
    if (!client) return false;
    const std::string wanted = ui::UpperCaseAsciiLetters(Utf8(name));
    HWND first = GetWindow(client, GW_CHILD);
    // GW_HWNDLAST on the first child gives the bottom sibling, and GW_HWNDPREV walks upward from
    // there.
    for (HWND child = first ? GetWindow(first, GW_HWNDLAST) : nullptr; child;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (UpperClassName(child) != wanted) continue;
        ShowWindow(child, SW_SHOW);
        // Activation is requested from the MDI client, not the child.
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        BringWindowToTop(child);
        return true;
    }
    return false;
}

}  // namespace velora::win32
