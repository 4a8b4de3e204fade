#pragma once

#include <windows.h>

#include <string>

namespace velora::win32 {

// A panel with a title bar over a left-to-right colour gradient and rounded
// corners, parent of the controls laid on it (their notifications go on to
// the panel's parent, and static texts are drawn over the gradient). The
// "x" in its title bar hides the panel and tells the parent with
// WM_COMMAND(id, kPanelClosed).
class TitledGradientPanel {
public:
    static constexpr WORD kPanelClosed = 0x7001;
    static constexpr int kTitleHeight = 20;  // at 96 DPI

    // Creates the panel window as child `id` of parent; it lives as long as
    // its parent window.
    static HWND Create(HWND parent, int id, const std::wstring& title, HFONT title_font, RECT bounds);
    // The close box's rectangle in the panel's client coordinates.
    static RECT CloseBox(HWND panel);
};

}  // namespace velora::win32
