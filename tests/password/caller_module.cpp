// A module of the kind that is loaded into the program and asks for a
// password: it knows ActivePassw only by name and finds it in the process.
#include <dlfcn.h>

#include "password/active_passw.h"

// -1 when no ActivePassw is visible in the process, else its answer (0 or 1).
extern "C" __attribute__((visibility("default"))) int CallActivePassw(QWidget* owner, const char* password,
                                                                      const char* caption,
                                                                      unsigned char captureFlag) {
    const auto entry = reinterpret_cast<ActivePasswFunction>(dlsym(RTLD_DEFAULT, "ActivePassw"));
    if (!entry) return -1;
    return entry(owner, password, caption, captureFlag) ? 1 : 0;
}
