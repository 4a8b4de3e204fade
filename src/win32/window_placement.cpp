/*
 * Centres a window over another window's frame or over the work area.
 */
#include "win32/window_placement.h"

#include <algorithm>

namespace velora::win32 {

void CentreWindow(HWND window, HWND over) {
    RECT area;
    // The work area is also used when `over` is not a window, since GetWindowRect then fails.
    if (!over || !GetWindowRect(over, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame;
    GetWindowRect(window, &frame);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, area.left + std::max(0L, (area.right - area.left - width) / 2),
                 area.top + std::max(0L, (area.bottom - area.top - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace velora::win32
