#pragma once

#include <string>

namespace velora::gui {

// Puts `text` on the clipboard as plain text when the developer marker file
// exists. Every failure (marker check or clipboard) is swallowed.
void CopyToClipboardIfMarked(const std::string& text);

}  // namespace velora::gui
