#pragma once

#include <windows.h>

namespace velora::win32 {

// The system's message font and a bold copy, scaled to the system DPI,
// released with the object.
class UiFonts {
public:
    UiFonts();
    ~UiFonts();
    UiFonts(const UiFonts&) = delete;
    UiFonts& operator=(const UiFonts&) = delete;

    HFONT Normal() const { return normal_; }
    HFONT Bold() const { return bold_; }

private:
    HFONT normal_ = nullptr;
    HFONT bold_ = nullptr;
};

// Gives every child of parent the font.
void SetFontOfChildren(HWND parent, HFONT font);

}  // namespace velora::win32
