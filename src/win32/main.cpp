// velora-exporter.exe: the operator's window on Windows. It also exports
// ActivePassw (linked from velora_win32_active_passw) for other modules.
// The engine's headers (through the window's) before <windows.h>: see
// main_window.h.
#include "win32/main_window.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
    // Layouts scale with the system's DPI setting (the manifest says so too).
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    velora::win32::TfrmExport_KORDAN_VELORA window;
    if (!window.Handle()) return 1;
    window.Show(show_command);
    return velora::win32::TfrmExport_KORDAN_VELORA::RunMessageLoop(window.Handle());
}
