/*
 * Reads the screen's vertical DPI when a DpiScale is made, falling back to 96, and scales 96-DPI
 * lengths with MulDiv: at 144 DPI, 10 becomes 15.
 */
#include "win32/dpi_scale.h"

#include <windows.h>

namespace velora::win32 {
namespace {

int SystemDotsPerInch() {
    HDC screen = GetDC(nullptr);
    const int dots = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dots > 0 ? dots : 96;
}

}  // namespace

DpiScale::DpiScale() : dots_per_inch_(SystemDotsPerInch()) {}

int DpiScale::operator()(int pixels_at_96) const { return MulDiv(pixels_at_96, dots_per_inch_, 96); }

}  // namespace velora::win32
