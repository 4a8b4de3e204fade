/*
 * Builds the main export window and connects it to ui::MainWindowPresenter. The window creates the
 * controls and forwards clicks, focus loss, timer ticks and close requests to the presenter. The
 * presenter answers through the MainWindowView and MessageBoxes overrides here: box texts, button
 * states, progress and dialogs. The presenter exists before the controls because the grid reads
 * its preview query. Long database work runs on this thread, and KeepPainting and KeepResponsive
 * pump paint or input messages within fixed time limits. Dialogs, the release check and file
 * reveal use the injected services when set, otherwise Win32 defaults.
 */
#include "win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "app/settings.h"
#include "common/developer_marker.h"
#include "db/date_time.h"
#include "win32/cek_release_window.h"
#include "win32/dpi_scale.h"
#include "win32/message_box.h"
#include "win32/shell_services.h"
#include "win32/show_info.h"
#include "win32/wide_text.h"
#include "win32/window_placement.h"
#include "win32/window_text.h"

namespace velora::win32 {
namespace {

// Layout at 96 DPI.
constexpr int kClientWidth = 920;
constexpr int kClientHeight = 560;
constexpr int kTopStripHeight = 41;
constexpr int kInputPanelHeight = 284;
// Input rows lie 26 pixels apart, and each box is 21 tall, at 96 DPI.
constexpr int kRowPitch = 26;
constexpr int kBoxHeight = 21;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 25;
constexpr int kConnectionWidth = 340;
// The two frames of boxes, on the page under the tab.
constexpr int kBoxesLeft = 12;
// kBoxesTop is 41 + 4 + 24 + 8 = 77, which is 8 below the page top of 69 used in BuildControls.
// kBoxesHeight is 284 - 38 = 246.
constexpr int kBoxesTop = kTopStripHeight + 4 + 24 + 8;
constexpr int kBoxesHeight = kInputPanelHeight - 8 - 14 - 16;
// The export frame starts 8 pixels right of the connection frame: 12 + 340 + 8 = 360.
// BuildExportBoxes gives it a width of 920 - 12 - 360 = 548.
constexpr int kExportLeft = kBoxesLeft + kConnectionWidth + 8;
constexpr UINT kReleaseCheckDelayMs = 500;
constexpr UINT_PTR kTimerCekRelease = 1;
// KeepPainting pumps at most once every 40 ms, and KeepResponsive spends at most 20 ms per call.
constexpr DWORD kRepaintIntervalMs = 40;
constexpr DWORD kRespondWithinMs = 20;
// Greyed boxes take the colour of an inactive window caption.
constexpr COLORREF kInactiveCaption = RGB(191, 205, 219);

using Id = TfrmExport_KORDAN_VELORA::Id;

// A child control at x, y (96 DPI) of the given size.
HWND Control(HWND parent, const wchar_t* window_class, const std::wstring& text, DWORD style, int id, int x,
             int y, int width, int height, DWORD extended_style = 0) {
    // Takes 96-DPI position and size and scales them. Every control made here is visible, and the
    // id travels in the HMENU argument.
    const DpiScale scale;
    return CreateWindowExW(extended_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                           scale(x), scale(y), scale(width), scale(height), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

HWND Box(HWND parent, int id, int x, int y, int width, DWORD style = 0) {
    return Control(parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | style, id, x, y, width, kBoxHeight,
                   WS_EX_CLIENTEDGE);
}

HWND Button(HWND parent, int id, const wchar_t* caption, int x, int y) {
    return Control(parent, L"BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, id, x, y, kButtonWidth,
                   kButtonHeight);
}

HWND DateEntry(HWND parent, int id, int x, int y) {
    // Pickers are 104 wide and one pixel taller than the edit boxes.
    HWND entry = Control(parent, DATETIMEPICK_CLASSW, L"", WS_TABSTOP | DTS_SHORTDATEFORMAT, id, x, y, 104,
                         kBoxHeight + 1);
    // Starts on today, as every date-time picker does.
    SendMessageW(entry, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"dd/MM/yyyy"));
    return entry;
}

// When the picker holds no valid date, today's local date is used. Only year, month and day are
// set; the time fields keep CivilDateTime's defaults.
vdb::DateTime DateOf(HWND entry) {
    SYSTEMTIME day{};
    if (SendMessageW(entry, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&day)) != GDT_VALID)
        GetLocalTime(&day);
    vdb::CivilDateTime civil;
    civil.year = day.wYear;
    civil.month = day.wMonth;
    civil.day = day.wDay;
    return vdb::EncodeDateTime(civil);
}

// Negatives become 0 and values above INT_MAX become INT_MAX, for the progress bar's int range.
int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

}  // namespace

TfrmExport_KORDAN_VELORA::TfrmExport_KORDAN_VELORA(TMainWindowServices services)
    : services_(std::move(services)) {
    WindowProcedure<TfrmExport_KORDAN_VELORA>::Register(LoadIconW(nullptr, IDI_APPLICATION));
    INITCOMMONCONTROLSEX controls{
        sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // A single brush is kept for the greyed boxes. It is returned from WM_CTLCOLORSTATIC and
    // deleted in the destructor.
    greyed_brush_ = CreateSolidBrush(kInactiveCaption);
    const DpiScale scale;
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD extended_style = WS_EX_CONTROLPARENT;
    RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, extended_style);
    window_ = CreateWindowExW(extended_style, kClassName, Wide(kCaption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
    // When creation fails, nothing else is built; wWinMain sees the null Handle() and exits with
    // 1.
    if (!window_) return;
    // The timer must exist before the presenter, which keeps a reference to it.
    timerCekRelease = std::make_unique<WindowTimer>(window_, kTimerCekRelease, kReleaseCheckDelayMs);
    ui::MainWindowSetup setup;
    setup.settings_file = services_.settings_file;
    setup.protector = services_.protector;
    setup.clock = services_.clock;
    setup.release_address_configured = services_.release_address_configured;
    setup.developer_marker_exists = services_.developer_marker_exists;
    ui::MainWindowView& view = *this;
    ui::MessageBoxes& boxes = *this;
    presenter_ = std::make_unique<ui::MainWindowPresenter>(view, boxes, *timerCekRelease, std::move(setup));
    // Controls are built after the presenter because the grid is made over
    // presenter_->Run().PreviewQuery(). SetInitialStates then needs both.
    BuildControls();
    SetInitialStates();
}

TfrmExport_KORDAN_VELORA::~TfrmExport_KORDAN_VELORA() {
    // The grid reads the preview query: it goes before the presenter (and
    // with it the connection and the queries).
    gridExport.reset();
    presenter_.reset();
    // The brush is deleted only after the window and its controls are gone, since the greyed boxes
    // paint with it.
    timerCekRelease.reset();
    if (window_) DestroyWindow(window_);
    if (greyed_brush_) DeleteObject(greyed_brush_);
}

// ---------------------------------------------------------------- controls

void TfrmExport_KORDAN_VELORA::BuildControls() {
    BuildTopStrip();
    BuildConnectionBoxes();
    BuildExportBoxes();
    const int page_top = kTopStripHeight + 4 + 24;
    // The page top is 41 + 4 + 24 = 69. The bar sits at 69 + 284 - 22 = 331, is 14 high and spans
    // 896 pixels.
    Control(window_, PROGRESS_CLASSW, L"", 0, kLblProgress, 12, page_top + kInputPanelHeight - 22,
            kClientWidth - 24, 14);
    const DpiScale scale;
    // The grid spans from the page bottom at 353 down to 552. The rectangle is scaled here because
    // DatasetListView uses the pixels as given.
    const RECT grid{scale(8), scale(page_top + kInputPanelHeight), scale(kClientWidth - 8),
                    scale(kClientHeight - 8)};
    gridExport =
        std::make_unique<DatasetListView>(window_, kGridExport, &presenter_->Run().PreviewQuery(), grid);
    HWND output =
        Control(window_, L"EDIT", L"lbloutput", ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL,
                kLblOutput, 8, page_top + kInputPanelHeight, 200, 60, WS_EX_CLIENTEDGE);
    // The output edit takes the grid's corner but is hidden right after creation.
    ShowWindow(output, SW_HIDE);

    // The page control lies under the page's controls (and last in the tab
    // order, after the grid).
    HWND tabs = Control(window_, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | WS_TABSTOP, kPageControl1, 4,
                        kTopStripHeight + 4, kClientWidth - 8, kClientHeight - kTopStripHeight - 8);
    TCITEMW page{};
    page.mask = TCIF_TEXT;
    wchar_t title[] = L"Export";
    page.pszText = title;
    TabCtrl_InsertItem(tabs, 0, &page);
    // HWND_BOTTOM puts the tab control under every other child, so they draw over it.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetFontOfChildren(window_, fonts_.Normal());
    // The bold font is set after SetFontOfChildren, which would otherwise overwrite it.
    SendMessageW(Item(kLabel14), WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Bold()), FALSE);
}

// Made after the controls, so that they lie under them (children are
// stacked in the order they are made) and clip them out when they paint.
void TfrmExport_KORDAN_VELORA::BuildFrames() {
    Control(window_, L"STATIC", L"", SS_ETCHEDFRAME | WS_CLIPSIBLINGS, kPanel1, 0, 0, kClientWidth,
            kTopStripHeight);
    Control(window_, L"STATIC", L"", SS_ETCHEDFRAME | WS_CLIPSIBLINGS, 0, kBoxesLeft, kBoxesTop,
            kConnectionWidth, kBoxesHeight);
    Control(window_, L"STATIC", L"", SS_ETCHEDFRAME | WS_CLIPSIBLINGS, 0, kExportLeft, kBoxesTop,
            kClientWidth - 12 - kExportLeft, kBoxesHeight);
}

void TfrmExport_KORDAN_VELORA::BuildTopStrip() {
    Control(window_, L"STATIC", L"KORDAN menggunakan database ORACLE10", SS_LEFT | SS_NOPREFIX, kLabel14, 10,
            13, 400, 16);
    // Right-aligned in the top strip: 920 - 8 - 96 = 816.
    Button(window_, kBtnCekRelease, L"Cek Release", kClientWidth - 8 - kButtonWidth, 8);
}

void TfrmExport_KORDAN_VELORA::BuildConnectionBoxes() {
    const int left = kBoxesLeft;
    const int top = kBoxesTop;
    const int bottom = top + kBoxesHeight;
    const int label_x = left + 10;
    const int field_x = left + 110;
    const int field_width = kConnectionWidth - 120;
    const std::pair<const wchar_t*, int> rows[] = {
        {L"Server", kLblServer}, {L"User", kLblUser},           {L"Password", kLblPassw},
        {L"Port", kLblPort},     {L"Database / Alias", kLblDb}, {L".DLL", kLblDll},
    };
    // The rows start at y 85 and step by 26, so .DLL sits at 215 and the Direct Native box at 241.
    // Each caption takes a fresh id from next_caption_id_; those ids are never looked up.
    int y = top + 8;
    for (const auto& [caption, id] : rows) {
        Control(window_, L"STATIC", caption, SS_LEFT | SS_NOPREFIX, next_caption_id_++, label_x, y + 3, 96,
                16);
        Box(window_, id, field_x, y, field_width, id == kLblPassw ? ES_PASSWORD : 0);
        y += kRowPitch;
    }
    // The mask character is set to '*' explicitly.
    SendMessageW(Item(kLblPassw), EM_SETPASSWORDCHAR, L'*', 0);
    Control(window_, L"BUTTON", L"Direct Native", WS_TABSTOP | BS_AUTOCHECKBOX, kLblDirect, field_x, y,
            field_width, 18);
    // The buttons sit 8 above the frame's bottom: 77 + 246 - 8 - 25 = 290.
    const int buttons_y = bottom - 8 - kButtonHeight;
    Button(window_, kBtnConnect, L"Connect", field_x, buttons_y);
    Button(window_, kBtnDisconnect, L"Disconnect", field_x + kButtonWidth + 6, buttons_y);
}

void TfrmExport_KORDAN_VELORA::BuildExportBoxes() {
    const int left = kExportLeft;
    const int width = kClientWidth - 12 - left;
    const int top = kBoxesTop;
    const int bottom = top + kBoxesHeight;
    const int label_x = left + 10;
    // Fields start at 360 + 130 = 490 and are 548 - 140 = 408 wide.
    const int field_x = left + 130;
    const int field_width = width - 140;
    int y = top + 8;
    auto caption = [&](const wchar_t* text) {
        Control(window_, L"STATIC", text, SS_LEFT | SS_NOPREFIX, next_caption_id_++, label_x, y + 3, 118, 16);
    };
    caption(L"Tanggal");
    DateEntry(window_, kLblTgl1, field_x, y);
    // The first picker ends at field_x + 104; the 28-wide "to" label fills the gap before the
    // second picker at field_x + 132.
    Control(window_, L"STATIC", L"to", SS_CENTER | SS_NOPREFIX, next_caption_id_++, field_x + 104, y + 3, 28,
            16);
    DateEntry(window_, kLblTgl2, field_x + 132, y);
    y += kRowPitch;
    caption(L"Nomor Faktur/ret %");
    Box(window_, kLblNoInv, field_x, y, field_width);
    y += kRowPitch;
    caption(L"Kode Salesman");
    Box(window_, kLblSls, field_x, y, field_width);
    y += kRowPitch;
    caption(L"Direktori");
    Box(window_, kLblDirektori, field_x, y, field_width);
    y += kRowPitch;
    caption(L"Separate");
    Box(window_, kLblSeparate, field_x, y, 48);
    y += kRowPitch;
    Control(window_, L"BUTTON", L"Master Barang yang transaksi saja", WS_TABSTOP | BS_AUTOCHECKBOX,
            kLblMasterBarang, field_x, y, field_width, 18);
    const int buttons_y = bottom - 8 - kButtonHeight;
    Button(window_, kBtnPreview, L"Preview", field_x, buttons_y);
    Button(window_, kBtnExport, L"Export to .csv", field_x + kButtonWidth + 6, buttons_y);
}

void TfrmExport_KORDAN_VELORA::SetInitialStates() {
    const Settings defaults = DefaultSettings();
    SetText(Item(kLblServer), defaults.server);
    SetText(Item(kLblUser), defaults.user);
    // The password box always starts empty; the defaults are not used for it.
    SetText(Item(kLblPassw), "");
    SetText(Item(kLblDirektori), defaults.direktori);
    SetText(Item(kLblSeparate), defaults.separate);
    // These boxes are disabled, and WM_CTLCOLORSTATIC in OnMessage paints them with the greyed
    // brush.
    for (const int id : {kLblPort, kLblDb, kLblDll}) EnableWindow(Item(id), FALSE);
    SendMessageW(Item(kLblDirect), BM_SETCHECK, BST_CHECKED, 0);
    // Direct Native is checked and cannot be changed by the operator.
    EnableWindow(Item(kLblDirect), FALSE);
    SendMessageW(Item(kLblMasterBarang), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(Item(kLblProgress), PBM_SETRANGE32, 0, 100);
    SendMessageW(Item(kLblProgress), PBM_SETPOS, 0, 0);
    // SetButtons also syncs the grid with the preview query.
    SetButtons(presenter_->Run().Buttons());
}

// ------------------------------------------------------------- the window

void TfrmExport_KORDAN_VELORA::Show(int show_command) {
    if (!window_) return;
    CentreWindow(window_);
    ShowWindow(window_, show_command);
    UpdateWindow(window_);
    // Show may be called again; focus and FormShow happen only on the first call.
    if (shown_) return;
    shown_ = true;
    SetFocus(Item(kLblServer));
    presenter_->FormShow();
}

// Ends when GetMessageW returns 0 for WM_QUIT, or -1 on error, and returns the last message's
// wParam. IsWindow guards the dialog routing once the window is destroyed.
int TfrmExport_KORDAN_VELORA::RunMessageLoop(HWND window) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT TfrmExport_KORDAN_VELORA::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wparam), HIWORD(wparam));
            return 0;
        case WM_NOTIFY:
            // A notification the grid does not claim falls through to DefWindowProcW.
            if (gridExport && gridExport->OnNotify(reinterpret_cast<NMHDR*>(lparam))) return 0;
            break;
        case WM_TIMER:
            if (wparam == kTimerCekRelease && presenter_) presenter_->timerCekReleaseTimer();
            return 0;
        case WM_CTLCOLORSTATIC: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
            // Only the three disabled boxes are greyed; other statics fall through to the default
            // colours.
            if (id != kLblPort && id != kLblDb && id != kLblDll) break;
            SetBkColor(reinterpret_cast<HDC>(wparam), kInactiveCaption);
            return reinterpret_cast<LRESULT>(greyed_brush_);
        }
        case DM_GETDEFID:
            return 0;  // no default button: Enter runs nothing
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            // Destroying the main window ends RunMessageLoop through WM_QUIT.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            return WindowProcedure<TfrmExport_KORDAN_VELORA>::Detach(*this, message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void TfrmExport_KORDAN_VELORA::OnClose() {
    // The presenter may refuse, and then the window stays open.
    if (!presenter_->FormCloseQuery()) return;
    // The window object lives on; its window goes now.
    gridExport.reset();
    DestroyWindow(window_);
}

void TfrmExport_KORDAN_VELORA::OnCommand(int id, int code) {
    if (!presenter_) return;
    const std::array<int, 8> saved = SavedBoxes();
    // Focus loss is handled before the BN_CLICKED filter because it arrives with EN_KILLFOCUS as
    // its code.
    if (code == EN_KILLFOCUS && std::find(saved.begin(), saved.end(), id) != saved.end()) {
        presenter_->SaveIt();  // leaving any of the eight saved boxes saves all of them
        return;
    }
    // IsDialogMessageW turns the Esc key into WM_COMMAND with IDCANCEL.
    if (id == IDCANCEL) {
        // Esc cancels a database call that waits.
        if (presenter_->Busy()) presenter_->CancelClick();
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
        case kBtnCekRelease:
            presenter_->btnCekReleaseClick();
            break;
        case kBtnConnect:
            presenter_->btnConnectClick();
            break;
        case kBtnDisconnect:
            presenter_->btnDisconnectClick();
            break;
        case kBtnPreview:
            presenter_->btnPreviewClick();
            break;
        case kBtnExport:
            presenter_->btnExportClick();
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------- the view

std::array<int, 8> TfrmExport_KORDAN_VELORA::SavedBoxes() const {
    // These are the same eight boxes that BoxTexts reads and SetBoxTexts fills.
    return {kLblServer, kLblUser, kLblPassw, kLblDirektori, kLblSeparate, kLblPort, kLblDb, kLblDll};
}

Settings TfrmExport_KORDAN_VELORA::BoxTexts() const {
    Settings settings;
    settings.server = TextOf(Item(kLblServer));
    settings.user = TextOf(Item(kLblUser));
    settings.password = TextOf(Item(kLblPassw));
    settings.direktori = TextOf(Item(kLblDirektori));
    settings.separate = TextOf(Item(kLblSeparate));
    settings.port = TextOf(Item(kLblPort));
    settings.db = TextOf(Item(kLblDb));
    settings.dll = TextOf(Item(kLblDll));
    return settings;
}

void TfrmExport_KORDAN_VELORA::SetBoxTexts(const Settings& settings) {
    SetText(Item(kLblServer), settings.server);
    SetText(Item(kLblUser), settings.user);
    SetText(Item(kLblPassw), settings.password);
    SetText(Item(kLblDirektori), settings.direktori);
    SetText(Item(kLblSeparate), settings.separate);
    SetText(Item(kLblPort), settings.port);
    SetText(Item(kLblDb), settings.db);
    SetText(Item(kLblDll), settings.dll);
}

TExportRequest TfrmExport_KORDAN_VELORA::ExportRequest() const {
    TExportRequest request;
    request.filter.start_date = DateOf(Item(kLblTgl1));
    request.filter.end_date = DateOf(Item(kLblTgl2));
    request.filter.invoice = TextOf(Item(kLblNoInv));
    request.filter.salesman = TextOf(Item(kLblSls));
    request.folder = TextOf(Item(kLblDirektori));
    request.separator = TextOf(Item(kLblSeparate));
    // Only BST_CHECKED counts as ticked.
    request.sold_products_only = SendMessageW(Item(kLblMasterBarang), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return request;
}

void TfrmExport_KORDAN_VELORA::SetButtons(const TButtonStates& buttons) {
    EnableWindow(Item(kBtnConnect), buttons.connect);
    EnableWindow(Item(kBtnDisconnect), buttons.disconnect);
    EnableWindow(Item(kBtnPreview), buttons.preview);
    EnableWindow(Item(kBtnExport), buttons.export_file);
    // A query opened or closed: the grid follows the preview query.
    if (gridExport) gridExport->Sync();
}

void TfrmExport_KORDAN_VELORA::ShowProgress(std::int64_t position, std::int64_t max) {
    // A max of 0 still gives the range 0 to 1. A position beyond max is held at max, and values
    // above INT_MAX are cut to INT_MAX.
    const int top = std::max(1, ClampToInt(max));
    SendMessageW(Item(kLblProgress), PBM_SETRANGE32, 0, top);
    SendMessageW(Item(kLblProgress), PBM_SETPOS, std::min(ClampToInt(position), top), 0);
}

void TfrmExport_KORDAN_VELORA::SelectFirstPage() { TabCtrl_SetCurSel(Item(kPageControl1), 0); }

void TfrmExport_KORDAN_VELORA::SetExporting(bool exporting) {
    if (gridExport) gridExport->SetFrozen(exporting);
    // Resetting last_paint_ to 0 makes the first KeepPainting call during an export paint at once.
    if (exporting) last_paint_ = 0;
}

void TfrmExport_KORDAN_VELORA::KeepPainting() {
    const DWORD now = GetTickCount();
    // Unsigned subtraction still gives the elapsed time when GetTickCount wraps around.
    if (last_paint_ != 0 && now - last_paint_ < kRepaintIntervalMs) return;
    last_paint_ = now;
    // Paint only: no clicks or keys while the export runs.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
}

void TfrmExport_KORDAN_VELORA::KeepResponsive() {
    // Input too: Esc reaches the window; the presenter ignores any other
    // click while its step runs.
    const DWORD start = GetTickCount();
    MSG message;
    // Stops after 20 ms or once the queue is empty, whichever comes first.
    while (GetTickCount() - start < kRespondWithinMs && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again so RunMessageLoop still receives it and ends.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Posted rather than handled at once, so OnClose runs after the presenter's current step has
// returned.
void TfrmExport_KORDAN_VELORA::CloseLater() { PostMessageW(window_, WM_CLOSE, 0, 0); }

void TfrmExport_KORDAN_VELORA::OpenReleaseCheck() {
    // Without the service, the release-check window runs modally over this window and returns when
    // it closes.
    if (services_.open_release_check)
        services_.open_release_check(window_);
    else
        RunReleaseCheckWindow(window_);
}

void TfrmExport_KORDAN_VELORA::RevealFile(const std::string& path) {
    if (services_.reveal_file)
        services_.reveal_file(path);
    else
        RevealInExplorer(path);
}

void TfrmExport_KORDAN_VELORA::CopyToClipboard(const std::string& text) {
    try {
        // The developer marker is looked up through the injected service when one is set.
        const bool marked =
            services_.developer_marker_exists ? services_.developer_marker_exists() : DeveloperMarkerExists();
        if (marked) CopyTextToClipboard(window_, text);
    } catch (...) {
        // A developer convenience: it never stands in the operator's way.
    }
}

void TfrmExport_KORDAN_VELORA::ShowError(const std::string& message) {
    // ShowError, ShowMessage and ShowInformation each use their injected callback when set,
    // otherwise the default Win32 box.
    if (services_.show_error)
        services_.show_error(window_, message);
    else
        ShowErrorBox(window_, message);
}

void TfrmExport_KORDAN_VELORA::ShowMessage(const std::string& message) {
    if (services_.show_message)
        services_.show_message(window_, message);
    else
        ShowPlainMessage(window_, message);
}

void TfrmExport_KORDAN_VELORA::ShowInformation(const std::string& message) {
    if (services_.show_information)
        services_.show_information(window_, message);
    else
        ShowInfo(window_, message);
}

}  // namespace velora::win32
