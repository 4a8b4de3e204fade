#pragma once

#include <string>

#include "update/release_check.h"

namespace velora::ui {

// What the release window's presenter needs from the window of a toolkit:
// the log, the progress bar, the "Cek Release" button and the script box
// (update::ReleaseWindowPort), the address box, closing and the error box.
class ReleaseWindowView : public update::ReleaseWindowPort {
public:
    // The address box (lblurl).
    virtual std::string Url() const = 0;
    // Closes (and so ends) the modal window.
    virtual void Close() = 0;
    // The standard error box over the window.
    virtual void ShowError(const std::string& message) = 0;
};

}  // namespace velora::ui
