// Another module of the program, as the modules that use the password prompt
// are: it finds ActivePassw in the program file by name and calls it.
#include <windows.h>

namespace {

using ActivePasswFunction = bool(WINAPI*)(HWND, const char*, const char*, unsigned char);

}  // namespace

// -1: the program exports no ActivePassw; otherwise its answer (0 or 1).
extern "C" __declspec(dllexport) int CallActivePassw(HWND owner, const char* password, const char* caption,
                                                     unsigned char capture_flag) {
    auto entry = reinterpret_cast<ActivePasswFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "ActivePassw")));
    if (!entry) return -1;
    return entry(owner, password, caption, capture_flag) ? 1 : 0;
}
