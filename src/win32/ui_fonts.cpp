/*
 * Builds normal and bold fonts from the system message font, and applies a font to every window
 * under a parent.
 */
#include "win32/ui_fonts.h"

namespace velora::win32 {
namespace {

LOGFONTW MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the system metrics cannot be read, the stock GUI font's description is used instead.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return metrics.lfMessageFont;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    return font;
}

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
    // FALSE asks for no redraw; returning TRUE keeps the enumeration going, and EnumChildWindows
    // also reaches grandchildren.
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

}  // namespace

UiFonts::UiFonts() {
    LOGFONTW font = MessageFont();
    normal_ = CreateFontIndirectW(&font);
    font.lfWeight = FW_BOLD;
    bold_ = CreateFontIndirectW(&font);
}

UiFonts::~UiFonts() {
    if (normal_) DeleteObject(normal_);
    if (bold_) DeleteObject(bold_);
}

void SetFontOfChildren(HWND parent, HFONT font) {
    EnumChildWindows(parent, SetFontOfChild, reinterpret_cast<LPARAM>(font));
}

}  // namespace velora::win32
