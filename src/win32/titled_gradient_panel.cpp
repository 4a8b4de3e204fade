/*
 * Paints a rounded panel with a gradient title strip and body, draws its title and a close glyph,
 * and passes its children's notifications on to its own parent. Create hands a heap PanelData
 * (title and font) through CreateWindowExW; the procedure keeps it in the window's user data from
 * WM_NCCREATE and deletes it on WM_NCDESTROY. Painting and click handling both use CloseBox, so
 * the drawn glyph and the hit area match.
 */
#include "win32/titled_gradient_panel.h"

#include <memory>

#include "win32/dpi_scale.h"

namespace velora::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VeloraTitledGradientPanel";
constexpr COLORREF kGradientLeft = RGB(0xF4, 0xF7, 0xFC);
constexpr COLORREF kGradientRight = RGB(0xC9, 0xD8, 0xF0);
constexpr COLORREF kTitleLeft = RGB(0xDD, 0xE7, 0xF7);
constexpr COLORREF kTitleRight = RGB(0x9D, 0xB9, 0xE6);
constexpr COLORREF kOutline = RGB(0x7F, 0x9D, 0xB9);
constexpr COLORREF kNavy = RGB(0x00, 0x00, 0x80);

struct PanelData {
    std::wstring title;
    HFONT title_font;
};

PanelData* DataOf(HWND panel) {
    return reinterpret_cast<PanelData*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
}

// Blends one channel linearly: x = 0 gives left and x = width - 1 gives right exactly, and a width
// of 1 divides by 1, not 0. Example: 0xF4 to 0xC9 over 100 columns at x = 50 gives 0xF4 + (-43 *
// 50) / 99 = 0xF4 - 21 = 0xDF.
int Mix(int left, int right, int x, int width) {
    return left + (right - left) * x / (width > 1 ? width - 1 : 1);
}

// One column of colour at a time: gdi32 alone, no msimg32.
void FillGradient(HDC dc, RECT area, COLORREF left, COLORREF right) {
    const int width = area.right - area.left;
    for (int x = 0; x < width; ++x) {
        const COLORREF colour = RGB(Mix(GetRValue(left), GetRValue(right), x, width),
                                    Mix(GetGValue(left), GetGValue(right), x, width),
                                    Mix(GetBValue(left), GetBValue(right), x, width));
        HBRUSH brush = CreateSolidBrush(colour);
        RECT column{area.left + x, area.top, area.left + x + 1, area.bottom};
        FillRect(dc, &column, brush);
        DeleteObject(brush);
    }
}

void Paint(HWND panel) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(panel, &paint);
    RECT client;
    GetClientRect(panel, &client);
    const DpiScale scale;
    const int radius = scale(8);
    // CreateRoundRectRgn leaves out the right and bottom edges, hence the +1 to cover the whole
    // client area.
    HRGN rounded =
        CreateRoundRectRgn(client.left, client.top, client.right + 1, client.bottom + 1, radius, radius);
    // Clipping to the rounded region keeps the square gradient fills out of the corners.
    SelectClipRgn(dc, rounded);
    RECT title = client;
    title.bottom = client.top + scale(TitledGradientPanel::kTitleHeight);
    RECT body = client;
    body.top = title.bottom;
    FillGradient(dc, title, kTitleLeft, kTitleRight);
    FillGradient(dc, body, kGradientLeft, kGradientRight);
    SelectClipRgn(dc, nullptr);
    HBRUSH outline = CreateSolidBrush(kOutline);
    FrameRgn(dc, rounded, outline, 1, 1);
    DeleteObject(outline);
    DeleteObject(rounded);

    const PanelData* data = DataOf(panel);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kNavy);
    HGDIOBJ old_font = SelectObject(dc, data->title_font);
    RECT text = title;
    text.left += scale(4);
    DrawTextW(dc, data->title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    RECT close = TitledGradientPanel::CloseBox(panel);
    DrawTextW(dc, L"\u00D7", -1, &close, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, old_font);
    EndPaint(panel, &paint);
}

void ClosePanel(HWND panel) {
    ShowWindow(panel, SW_HIDE);
    // Sent, not posted, so the parent handles it at once, with the panel already hidden; it has a
    // control notification's shape: id and code in wparam, handle in lparam.
    SendMessageW(GetParent(panel), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(panel), TitledGradientPanel::kPanelClosed),
                 reinterpret_cast<LPARAM>(panel));
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_NCDESTROY:
            delete DataOf(panel);
            SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers everything
        case WM_PAINT:
            Paint(panel);
            return 0;
        case WM_LBUTTONUP: {
            // Coordinates arrive as signed 16-bit values; the cast through short keeps positions
            // left of or above the panel negative.
            const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            const RECT close = TitledGradientPanel::CloseBox(panel);
            if (PtInRect(&close, at)) ClosePanel(panel);
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            // Labels show the gradient behind them.
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetBkMode(dc, TRANSPARENT);
            // The null brush leaves the control's background unpainted, and the transparent mode
            // keeps the text cells from being filled too.
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
            // Controls on the panel notify the panel, their parent; passing these on lets the
            // window under the panel handle them as if the controls were its own.
            return SendMessageW(GetParent(panel), message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(panel, message, wparam, lparam);
}

void RegisterPanelClass() {
    // The function-local static registers the class once per process; it needs no background brush
    // because WM_ERASEBKGND is answered without erasing.
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = PanelProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.lpszClassName = kClassName;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
}

}  // namespace

HWND TitledGradientPanel::Create(HWND parent, int id, const std::wstring& title, HFONT title_font,
                                 RECT bounds) {
    RegisterPanelClass();
    auto data = std::make_unique<PanelData>(PanelData{title, title_font});
    HWND panel = CreateWindowExW(
        WS_EX_CONTROLPARENT, kClassName, title.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left,
        bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), data.get());
    // If creation fails, the unique_ptr frees the data on return.
    if (panel) data.release();  // the window owns it now (freed on WM_NCDESTROY)
    return panel;
}

RECT TitledGradientPanel::CloseBox(HWND panel) {
    RECT client;
    GetClientRect(panel, &client);
    const DpiScale scale;
    // At 96 DPI: size = 20 - 4 = 16, so the box spans right - 20 to right - 4 across and 2 to 18
    // down, inside the title strip.
    const int size = scale(kTitleHeight) - scale(4);
    RECT box{client.right - size - scale(4), client.top + scale(2), client.right - scale(4),
             client.top + scale(2) + size};
    return box;
}

}  // namespace velora::win32
