#pragma once

#include <memory>

#include "common/tone_output.h"

namespace velora {

// The machine's tone output: ALSA's default device when the program was built
// with ALSA, a silent wait otherwise.
std::unique_ptr<ToneOutput> MakeSystemToneOutput();

// True when MakeSystemToneOutput gives the ALSA output.
bool SystemToneOutputUsesAlsa();

}  // namespace velora
