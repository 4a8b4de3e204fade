#pragma once

#include <windows.h>

namespace velora::win32 {

// A padlock drawn into area (32 x 32 at 96 DPI), so that the password
// window needs no image file.
void DrawPadlock(HDC dc, RECT area);

}  // namespace velora::win32
