/*
 * Builds and runs the borderless password prompt. It is a popup window holding a titled gradient
 * panel with a prompt label, an owner-drawn padlock, a masked entry and OK/Batal buttons, laid out
 * at 96 DPI and scaled. ui::PasswordPresenter decides what happens; this class shows text, reads
 * the entry and reports clicks and closes. RunModal shows the window, calls FormShow and then
 * spins RunModalLoop until closed_ turns true. CloseWith or WM_NCDESTROY sets closed_.
 */
#include "win32/password_window.h"

#include <commctrl.h>

#include "win32/dpi_scale.h"
#include "win32/message_box.h"
#include "win32/modal_loop.h"
#include "win32/padlock_picture.h"
#include "win32/titled_gradient_panel.h"
#include "win32/wide_text.h"
#include "win32/window_placement.h"
#include "win32/window_text.h"

namespace velora::win32 {
namespace {

// Layout at 96 DPI, in the panel's coordinates (the panel fills the window
// inside the two bevels).
constexpr int kBevels = 4;
// These RECTs hold left, top, right and bottom, not sizes; for example, the entry is 255 by 21 at
// 96 DPI.
constexpr RECT kImage{8, 28, 40, 60};
constexpr RECT kPromptLabel{48, 26, 303, 42};
constexpr RECT kEntry{48, 44, 303, 65};
constexpr RECT kOK{151, 92, 226, 117};
constexpr RECT kBatal{232, 92, 307, 117};

RECT Scaled(const DpiScale& scale, RECT area) {
    return RECT{scale(area.left), scale(area.top), scale(area.right), scale(area.bottom)};
}

// The id travels in the HMENU slot, which is how GetDlgItem and WM_COMMAND identify the child.
HWND Control(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style, int id, RECT area,
             DWORD extended_style = 0) {
    return CreateWindowExW(extended_style, window_class, text, WS_CHILD | WS_VISIBLE | style, area.left,
                           area.top, area.right - area.left, area.bottom - area.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

}  // namespace

TfrmPassword::TfrmPassword(HWND owner, bool capture_mode) : owner_(owner), presenter_(*this, capture_mode) {
    WindowProcedure<TfrmPassword>::Register();
    const DpiScale scale;
    // No caption bar, system menu, sizing frame or boxes; a thin border.
    const DWORD style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    // WS_EX_CONTROLPARENT lets dialog navigation with Tab reach the panel's children.
    const DWORD extended_style = WS_EX_CONTROLPARENT;
    RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
    // Grows the rectangle by the border, so that the client area comes out exactly at the scaled
    // kClientWidth by kClientHeight.
    AdjustWindowRectEx(&frame, style, FALSE, extended_style);
    window_ = CreateWindowExW(extended_style, kClassName, L"frmPassword", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                              GetModuleHandleW(nullptr), this);
    // Without a window, no controls are built and AskPassword returns false.
    if (window_) BuildControls();
}

TfrmPassword::~TfrmPassword() {
    if (window_) DestroyWindow(window_);
}

void TfrmPassword::BuildControls() {
    const DpiScale scale;
    RECT client;
    GetClientRect(window_, &client);
    // Leaves room on every side for the two sunken edges that Paint draws.
    InflateRect(&client, -scale(kBevels), -scale(kBevels));
    panel_ = TitledGradientPanel::Create(window_, kIdPanel, Wide(kPanelTitle), fonts_.Bold(), client);
    prompt_ = Control(panel_, L"STATIC", Wide(ui::PasswordPresenter::kFirstPrompt).c_str(),
                      SS_LEFT | SS_NOPREFIX, kIdPrompt, Scaled(scale, kPromptLabel));
    Control(panel_, L"STATIC", L"", SS_OWNERDRAW, kIdImage, Scaled(scale, kImage));
    entry_ = Control(panel_, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, kIdEntry,
                     Scaled(scale, kEntry), WS_EX_CLIENTEDGE);
    // Forces an asterisk instead of whatever mask character ES_PASSWORD would pick.
    SendMessageW(entry_, EM_SETPASSWORDCHAR, L'*', 0);
    Control(panel_, L"BUTTON", L"&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kIdOK, Scaled(scale, kOK));
    Control(panel_, L"BUTTON", L"&Batal", BS_PUSHBUTTON | WS_TABSTOP, kIdBatal, Scaled(scale, kBatal));
    // Every child gets the normal font first; the prompt is then set bold afterwards, so the order
    // of these two calls matters.
    SetFontOfChildren(window_, fonts_.Normal());
    SendMessageW(prompt_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Bold()), FALSE);
    AddEntryHint();
}

void TfrmPassword::AddEntryHint() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The tooltip is owned by the window; TTF_SUBCLASS lets it watch the entry's mouse messages
    // itself.
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    // Without a tooltip, the prompt still works, just without the hint.
    if (!tips) return;
    std::wstring hint = Wide(kEntryHint);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = panel_;
    tool.uId = reinterpret_cast<UINT_PTR>(entry_);
    tool.lpszText = hint.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool TfrmPassword::AskPassword(const std::string& password, const std::string& caption) {
    if (!window_) return false;
    return presenter_.AskPassword(password, caption);
}

LRESULT TfrmPassword::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wparam), HIWORD(wparam));
            return 0;
        case DM_GETDEFID:
            // Tells IsDialogMessage that Enter presses OK.
            return MAKELRESULT(kIdOK, DC_HASDEFID);
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            // Other owner-drawn items fall through to DefWindowProc.
            if (item->CtlID != kIdImage) break;
            DrawPadlock(item->hDC, item->rcItem);
            return TRUE;
        }
        case WM_CLOSE:
            // A close request, such as Alt+F4, counts as a cancel.
            if (!closed_) CloseWith(ui::PromptResult::kCancel);
            return 0;
        case WM_NCDESTROY:
            closed_ = true;  // a modal loop running now ends
            return WindowProcedure<TfrmPassword>::Detach(*this, message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void TfrmPassword::OnCommand(int id, int code) {
    // The panel reports its own close box through WM_COMMAND with kPanelClosed.
    if (id == kIdPanel && code == TitledGradientPanel::kPanelClosed) {
        CloseWith(ui::PromptResult::kCancel);  // pnlUtamaAfterClose
        return;
    }
    // Once closed, clicks that are still queued are ignored.
    if (code != BN_CLICKED || closed_) return;
    if (id == kIdOK) presenter_.btnOKClick();
    if (id == kIdBatal) CloseWith(ui::PromptResult::kCancel);
}

void TfrmPassword::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    const DpiScale scale;
    RECT outer = client;
    InflateRect(&outer, -scale(1), -scale(1));
    DrawEdge(dc, &outer, BDR_SUNKENOUTER, BF_RECT);
    RECT inner = outer;
    // The inner edge sits one scaled pixel plus one further in, so the two one-pixel edges do not
    // touch; at 96 DPI they lie 1 and 3 pixels in, inside the panel's 4-pixel inset.
    InflateRect(&inner, -scale(1) - 1, -scale(1) - 1);
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(window_, &paint);
}

std::string TfrmPassword::EntryText() const { return TextOf(entry_); }

void TfrmPassword::ClearEntry() { SetWindowTextW(entry_, L""); }

void TfrmPassword::SetPromptText(const std::string& text) {
    SetText(prompt_, text);
    // The label is drawn over the gradient: the old text goes with it.
    RECT label;
    // Maps the label's screen rectangle into panel coordinates and repaints the panel and its
    // children there, so the gradient is redrawn under the new text.
    GetWindowRect(prompt_, &label);
    MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&label), 2);
    RedrawWindow(panel_, &label, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TfrmPassword::FocusEntry() {
    // Focus is only moved while the entry can take input.
    if (IsWindowEnabled(entry_) && IsWindowVisible(entry_)) SetFocus(entry_);
}

void TfrmPassword::ShowPlainMessage(const std::string& message) { win32::ShowPlainMessage(window_, message); }

void TfrmPassword::RunModal() {
    CentreWindow(window_);
    ShowWindow(panel_, SW_SHOW);  // shown again after a close through the panel
    // Reset before the loop, because a previous run ended with closed_ true.
    closed_ = false;
    running_ = true;
    // FormShow runs once the window is on screen.
    ShowWindow(window_, SW_SHOW);
    presenter_.FormShow();
    // Returns false when WM_QUIT arrived before the prompt was closed.
    const bool ended = RunModalLoop(window_, owner_, closed_);
    running_ = false;
    // On quit, CloseWith never ran, so the presenter is told directly that the prompt was
    // cancelled.
    if (!ended && window_) presenter_.FormClose(ui::PromptResult::kCancel);
}

void TfrmPassword::CloseWith(ui::PromptResult result) {
    // Stops a second FormClose, for example Batal after the panel was closed, or WM_CLOSE arriving
    // afterwards.
    if (closed_) return;
    presenter_.FormClose(result);
    closed_ = true;
}

}  // namespace velora::win32
