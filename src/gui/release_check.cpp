#include "gui/release_check.h"

#ifdef VELORA_HAVE_RELEASE_WINDOW
#include "gui/cek_release_window.h"
#endif

namespace velora::gui {

void OpenReleaseCheck(QWidget* owner) {
#ifdef VELORA_HAVE_RELEASE_WINDOW
    RunReleaseCheckWindow(owner);
#else
    // Built without the self-update: there is no release window to open.
    (void)owner;
#endif
}

}  // namespace velora::gui
