#pragma once

#include <windows.h>

#include <string>

#include "common/tone_output.h"
#include "common/user_value_store.h"

namespace velora::win32 {

// The information message (caption "Information", information icon, OK)
// with its tone: the per-user flag in the registry decides, the tone plays
// on the beep service in the tone player's worker thread while the message
// shows (common/info_tone.h). Returns when the operator has closed it. A
// flag that is not text throws UserValueError before anything is shown.
void ShowInfo(HWND owner, const std::string& text);
// The same with another store and tone output (tests).
void ShowInfo(HWND owner, const std::string& text, UserValueStore& store,
              const ToneOutputFactory& make_tone_output);

}  // namespace velora::win32
