#pragma once

#include <windows.h>

#include <string_view>

namespace velora::win32 {

// True when owner is an MDI frame (or its MDI client window) with a child
// window whose window class name equals name once a to z are upper-cased;
// that child is shown and brought to the front. Children are searched from
// the bottom of their stacking order to the top.
bool FindChildForm(HWND owner, std::wstring_view name);

}  // namespace velora::win32
