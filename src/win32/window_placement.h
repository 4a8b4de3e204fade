#pragma once

#include <windows.h>

namespace velora::win32 {

// Moves `window` (size kept) to the middle of `over`'s frame, or of the
// desktop's work area when `over` is null; a window larger than that area
// keeps its top left corner inside it, so its caption stays reachable.
void CentreWindow(HWND window, HWND over = nullptr);

}  // namespace velora::win32
