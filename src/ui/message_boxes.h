#pragma once

#include <string>

namespace velora::ui {

// The three kinds of message a window shows, each returning once the
// operator has closed it. Texts are UTF-8.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The standard error box (an operation that cannot go on).
    virtual void ShowError(const std::string& message) = 0;
    // A plain message with the application title (a connect error).
    virtual void ShowMessage(const std::string& message) = 0;
    // The information message with its tone ("Tidak ada data", "Finish").
    virtual void ShowInformation(const std::string& message) = 0;
};

}  // namespace velora::ui
