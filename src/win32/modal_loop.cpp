#include "win32/modal_loop.h"

namespace velora::win32 {

bool RunModalLoop(HWND window, HWND owner, const bool& closed) {
    const bool disable_owner = owner != nullptr && IsWindowEnabled(owner);
    if (disable_owner) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    bool quitting = false;
    MSG message{};
    while (!closed) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            quitting = got == 0;
            if (quitting) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner is enabled before the window hides, so that it gets the
    // activation back rather than some other program.
    if (disable_owner) EnableWindow(owner, TRUE);
    ShowWindow(window, SW_HIDE);
    return !quitting;
}

}  // namespace velora::win32
