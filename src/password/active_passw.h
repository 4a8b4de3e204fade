#pragma once

// The password prompt's entry for other modules loaded into the program. The
// program file exports ActivePassw by that name with C linkage, so a module
// finds it with dlsym(RTLD_DEFAULT, "ActivePassw") (GetProcAddress on the
// program's module on Windows).
//
//   owner:        the calling module's window (a QWidget*) that owns a newly
//                 created prompt; null leaves the prompt without owner. A
//                 later call with the same owner reuses that prompt (with
//                 the later call's mode); a prompt without owner is freed
//                 when a call with another owner replaces it, or when the
//                 application's event loop ends.
//   password:     the expected password, UTF-8, NUL-terminated; null = "".
//   caption:      the prompt label's text, UTF-8; null or "" keeps the label.
//   captureFlag:  1 for capture mode (any entry is accepted and kept in the
//                 window), anything else for normal mode.
// Returns true when the prompt was confirmed and, in normal mode, the entry
// matched. Must be called on the user-interface thread of a running
// QApplication; otherwise it returns false without showing anything.

#ifdef __cplusplus
class QWidget;
extern "C" {
#else
#include <stdbool.h>
typedef struct QWidget QWidget;
#endif

#if defined(_WIN32)
#define VELORA_ACTIVE_PASSW_API __declspec(dllexport)
#else
#define VELORA_ACTIVE_PASSW_API __attribute__((visibility("default")))
#endif

VELORA_ACTIVE_PASSW_API bool ActivePassw(QWidget* owner, const char* password, const char* caption,
                                         unsigned char captureFlag);

// The type of ActivePassw, for callers that look it up at run time.
typedef bool (*ActivePasswFunction)(QWidget* owner, const char* password, const char* caption,
                                    unsigned char captureFlag);

#ifdef __cplusplus
}  // extern "C"
#endif
