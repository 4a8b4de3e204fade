#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/tone_output.h"
#include "common/user_value_store.h"

namespace velora {

// Where the tone flag lives under the per-user root.
inline constexpr std::string_view kToneFlagKeyPath = "SOFTWARE\\Dornel\\Quillan";
inline constexpr std::uint16_t kInfoToneFrequency = 800;
inline constexpr std::uint32_t kInfoToneDurationMs = 100;

// The information message's steps around showMessage: read the tone flag; on
// "Y" (exactly) start an 800 Hz, 100 ms tone that plays while the message
// shows; on an empty flag set it to "Y" and stay silent; any other value
// leaves the flag alone and stays silent. Returns once showMessage has
// returned and the tone (if any) has ended. A flag that is not text throws
// UserValueError before anything is shown.
void RunInfoMessage(UserValueStore& store, const ToneOutputFactory& makeToneOutput,
                    const std::function<void()>& showMessage);

}  // namespace velora
