#include "gui/release_check.h"

#include <utility>

#ifdef VELORA_HAVE_RELEASE_WINDOW
#include "gui/cek_release_window.h"
#include "gui/error_box.h"
#endif

namespace velora::gui {

void OpenReleaseCheck(QWidget* owner) {
#ifdef VELORA_HAVE_RELEASE_WINDOW
    // The program's own error box (its title, the presenter tests replace).
    TReleaseWindowOptions options;
    options.show_error = ShowErrorBox;
    RunReleaseCheckWindow(owner, std::move(options));
#else
    // Built without the self-update: there is no release window to open.
    (void)owner;
#endif
}

}  // namespace velora::gui
