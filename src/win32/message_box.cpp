/*
 * Puts up the two message boxes under the application title: a plain one with only OK, and a
 * stop-icon error box whose text comes from ui::ErrorBoxText.
 */
#include "win32/message_box.h"

#include "ui/application_title.h"
#include "ui/error_box_text.h"
#include "win32/wide_text.h"

namespace velora::win32 {

void ShowPlainMessage(HWND owner, const std::string& message) {
    MessageBoxW(owner, Wide(message).c_str(), Wide(ui::kApplicationTitle).c_str(), MB_OK);
}

void ShowErrorBox(HWND owner, const std::string& message) {
    MessageBoxW(owner, Wide(ui::ErrorBoxText(message)).c_str(), Wide(ui::kApplicationTitle).c_str(),
                MB_OK | MB_ICONSTOP);
}

}  // namespace velora::win32
