/*
 * Builds the release-check window as a Win32 modal window whose controls are a passive view.
 * ui::ReleaseWindowPresenter drives it through the ReleaseWindowView overrides, while button
 * clicks and the ticks of the two WindowTimers are routed back to the presenter's handlers. The
 * constructor creates the window, then the controls, the timers and finally the presenter, which
 * takes references to both timers. RunModal shows the window and runs RunModalLoop until closed_
 * turns true, either through Close() from the presenter or through WM_NCDESTROY. SetProgress pumps
 * pending messages so the window repaints and "Tutup" stays clickable while a download holds the
 * thread.
 */
#include "win32/cek_release_window.h"

#include <commctrl.h>

#include <utility>

#include "update/batch_script.h"
#include "update/release_settings.h"
#include "win32/dpi_scale.h"
#include "win32/message_box.h"
#include "win32/modal_loop.h"
#include "win32/wide_text.h"
#include "win32/window_placement.h"
#include "win32/window_text.h"

namespace velora::win32 {
namespace {

// Client size in 96-DPI pixels; the constructor scales it.
constexpr int kClientWidth = 796;
constexpr int kClientHeight = 320;
constexpr UINT kCheckDelayMs = 1000;
constexpr UINT kCloseDelayMs = 2000;
// Timer identifiers, matched in OnTimer against the WM_TIMER wparam.
constexpr UINT_PTR kTimerCek = 1;
constexpr UINT_PTR kTimerTutup = 2;

// area is a 96-DPI rectangle given as left, top, right, bottom. Width and height are derived
// before scaling, so {8, 12, 36, 28} becomes a 28 by 16 control at 96 DPI. The id travels in the
// HMENU argument, as Win32 does for child windows, so GetDlgItem finds the control later.
HWND Control(HWND parent, const DpiScale& scale, const wchar_t* window_class, const std::wstring& text,
             DWORD style, int id, RECT area, DWORD extended_style = 0) {
    return CreateWindowExW(extended_style, window_class, text.c_str(), WS_CHILD | style, scale(area.left),
                           scale(area.top), scale(area.right - area.left), scale(area.bottom - area.top),
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// An edit control shows a line break only as CR LF.
std::wstring EditText(const std::string& text) {
    std::wstring lines;
    for (const wchar_t c : Wide(text)) {
        // A bare LF gains a CR, while an existing CR LF is kept. For example, "a\nb\r\nc" becomes
        // "a\r\nb\r\nc": the second LF already follows a CR.
        if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) lines += L'\r';
        lines += c;
    }
    return lines;
}

// The check runs on this thread: its progress takes the window's messages
// (paint, "Tutup") as the download goes on.
void PumpMessages(HWND window) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again and pumping stops, so the outer loop still receives the quit and
        // ends.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // IsDialogMessageW gives Tab navigation between the controls.
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Fills the empty options with defaults: the setup for the running program, and PostQuitMessage(0)
// as end_program. clock and starter are moved on as they are. The options are moved from, so they
// are spent after this call.
ui::ReleaseWindowSetup SetupFrom(TReleaseWindowOptions& options) {
    return ui::ReleaseWindowSetup{
        options.setup ? std::move(*options.setup) : update::ReleaseCheckSetup::ForRunningProgram(),
        std::move(options.clock), std::move(options.starter),
        options.end_program ? std::move(options.end_program) : [] { PostQuitMessage(0); }};
}

}  // namespace

TfrmCekRelease::TfrmCekRelease(HWND owner, TReleaseWindowOptions options) : owner_(owner) {
    WindowProcedure<TfrmCekRelease>::Register();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const DpiScale scale;
    // A caption bar without system menu: no buttons in it.
    const DWORD style = WS_CAPTION | WS_POPUP | WS_CLIPCHILDREN;
    const DWORD extended_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // AdjustWindowRectEx grows the scaled client rectangle by the caption and frame, so the client
    // area itself is 796 by 320 at 96 DPI.
    RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, extended_style);
    window_ = CreateWindowExW(extended_style, kClassName, Wide(kCaption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner,
                              nullptr, GetModuleHandleW(nullptr), this);
    // When creation fails, no controls, timers or presenter are made. RunModal then returns at
    // once because window_ is null.
    if (!window_) return;
    BuildControls(options.url.empty() ? update::DefaultReleaseUrl() : options.url);
    // The timers need window_ and must exist before the presenter, which holds references to both.
    timerCek = std::make_unique<WindowTimer>(window_, kTimerCek, kCheckDelayMs);
    timerTutup = std::make_unique<WindowTimer>(window_, kTimerTutup, kCloseDelayMs);
    ui::ReleaseWindowView& view = *this;
    presenter_ =
        std::make_unique<ui::ReleaseWindowPresenter>(view, *timerCek, *timerTutup, SetupFrom(options));
}

// The timers are released while window_ still exists, and then the window is destroyed. The
// remaining members are destroyed after the body.
TfrmCekRelease::~TfrmCekRelease() {
    timerCek.reset();
    timerTutup.reset();
    if (window_) DestroyWindow(window_);
}

void TfrmCekRelease::BuildControls(const std::string& url) {
    const DpiScale scale;
    const DWORD shown = WS_VISIBLE;
    Control(window_, scale, L"STATIC", L"Url", shown | SS_LEFT, kIdLabel1, {8, 12, 36, 28});
    Control(window_, scale, L"EDIT", Wide(url), shown | WS_TABSTOP | ES_AUTOHSCROLL, kIdUrl, {40, 8, 680, 30},
            WS_EX_CLIENTEDGE);
    Control(window_, scale, L"BUTTON", L"Cek Release", shown | WS_TABSTOP | BS_PUSHBUTTON, kIdCekRelease,
            {688, 7, 788, 31});
    HWND progress = Control(window_, scale, PROGRESS_CLASSW, L"", shown, kIdProgress, {8, 40, 680, 60});
    // Range 0 to 100, so SetProgress takes a percentage directly.
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    Control(window_, scale, L"BUTTON", L"Tutup", shown | WS_TABSTOP | BS_PUSHBUTTON, kIdTutup,
            {688, 38, 788, 62});
    Control(window_, scale, L"EDIT", L"",
            shown | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kIdLog,
            {8, 68, 788, 312}, WS_EX_CLIENTEDGE);
    // Created without WS_VISIBLE, so the script box stays hidden. It starts with the self-deleting
    // batch template, and SetScriptText replaces that text.
    Control(window_, scale, L"EDIT", EditText(update::SelfDeleteBatchTemplate(update::kPublisherLabel)),
            WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY, kIdFile, {8, 220, 788, 312},
            WS_EX_CLIENTEDGE);
    // The font is applied after every child exists, since only existing children receive it.
    SetFontOfChildren(window_, fonts_.Normal());
}

void TfrmCekRelease::RunModal() {
    if (!window_) return;
    CentreWindow(window_, owner_);
    // closed_ starts true, so OnCommand and OnTimer ignore messages before the window runs. It is
    // cleared here just before the window is shown.
    closed_ = false;
    ShowWindow(window_, SW_SHOW);
    // The presenter's FormShow runs with the window already visible.
    presenter_->FormShow();
    RunModalLoop(window_, owner_, closed_);
}

LRESULT TfrmCekRelease::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wparam), HIWORD(wparam));
            return 0;
        case WM_TIMER:
            OnTimer(wparam);
            return 0;
        case DM_GETDEFID:
            return 0;  // Enter runs nothing; only a click does
        // Swallowing WM_CLOSE keeps Alt+F4 from ending the window; the modal loop ends only when
        // closed_ is set.
        case WM_CLOSE:
            return 0;  // only "Tutup" closes the window
        case WM_NCDESTROY:
            // Covers destruction by other means, such as the owner going away. The modal loop then
            // ends, and later messages no longer reach the presenter.
            closed_ = true;
            return WindowProcedure<TfrmCekRelease>::Detach(*this, message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void TfrmCekRelease::OnCommand(int id, int code) {
    // A click still queued after Close() or destruction is dropped here instead of reaching the
    // presenter.
    if (code != BN_CLICKED || closed_) return;
    if (id == kIdCekRelease) presenter_->btnCekReleaseClick();
    if (id == kIdTutup) presenter_->btnTutupClick();
}

void TfrmCekRelease::OnTimer(UINT_PTR id) {
    if (closed_) return;
    if (id == kTimerCek) presenter_->timerCekTimer();
    if (id == kTimerTutup) presenter_->timerTutupTimer();
}

void TfrmCekRelease::AppendLogLine(const std::string& line) {
    HWND log = Item(kIdLog);
    // The caret is moved to the end, and EM_REPLACESEL inserts the line there. The CR LF separator
    // is added only when the log already has text, so the first line has no blank line before it.
    const int end = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, end, end);
    const std::wstring text = (end > 0 ? L"\r\n" : L"") + EditText(line);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // Shown before the next request blocks.
    UpdateWindow(window_);
}

// Pumping here lets the window paint and lets "Tutup" be clicked while the check holds this
// thread.
void TfrmCekRelease::SetProgress(int percent) {
    SendMessageW(Item(kIdProgress), PBM_SETPOS, percent, 0);
    PumpMessages(window_);
}

void TfrmCekRelease::SetCheckEnabled(bool enabled) { EnableWindow(Item(kIdCekRelease), enabled); }

void TfrmCekRelease::SetScriptText(const std::string& text) {
    SetWindowTextW(Item(kIdFile), EditText(text).c_str());
}

std::string TfrmCekRelease::Url() const { return TextOf(Item(kIdUrl)); }

// Only stops the timers and sets closed_, which ends RunModalLoop. The window itself is destroyed
// by the destructor after RunModal returns.
void TfrmCekRelease::Close() {
    if (timerCek) timerCek->Stop();
    if (timerTutup) timerTutup->Stop();
    closed_ = true;
}

void TfrmCekRelease::ShowError(const std::string& message) { ShowErrorBox(window_, message); }

void RunReleaseCheckWindow(HWND owner, TReleaseWindowOptions options) {
    // The window lives on this call's stack, so it is destroyed as soon as RunModal returns.
    TfrmCekRelease window(owner, std::move(options));
    window.RunModal();
}

}  // namespace velora::win32
