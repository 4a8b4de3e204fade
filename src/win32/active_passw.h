#pragma once

// The password prompt's entry for other modules loaded into the program. The
// program file exports ActivePassw by that undecorated name, so a module
// finds it with GetProcAddress(GetModuleHandle(NULL), "ActivePassw").
//
// Calling convention: __stdcall (WINAPI) on 32-bit Windows, the platform's
// only convention on 64-bit Windows. The caller pops nothing on 32-bit.
//   owner:        HWND of the calling module's window that owns a newly
//                 created prompt (the prompt is destroyed with it); NULL
//                 leaves the prompt without owner (it lives until the
//                 program ends or a call with another owner replaces it). A
//                 later call with the same owner reuses that prompt, taking
//                 the later call's mode. When owner is an MDI frame with an
//                 MDI child of window class "frmPassword" (a to z compared
//                 without letter case), the current prompt runs as it is.
//   password:     the expected password, UTF-8, NUL-terminated; NULL = "".
//   caption:      the prompt label's text, UTF-8; NULL or "" keeps the label.
//   captureFlag:  1 for capture mode (any entry is accepted and kept in the
//                 window), anything else for normal mode.
// Returns (one byte) true when the prompt was confirmed and, in normal mode,
// the entry matched. Call it on a thread that runs a message loop (the
// prompt runs its own modal loop on the calling thread); nothing is thrown
// across it.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

__declspec(dllexport) bool WINAPI
    ActivePassw(HWND owner, const char* password, const char* caption, unsigned char captureFlag);

// The type of ActivePassw, for callers that look it up at run time.
typedef bool(WINAPI* ActivePasswFunction)(HWND owner, const char* password, const char* caption,
                                          unsigned char captureFlag);

#ifdef __cplusplus
}  // extern "C"
#endif
