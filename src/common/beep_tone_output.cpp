/*
 * Forwards each tone's frequency and duration unchanged to the platform beep call.
 */
#include "common/beep_tone_output.h"

#include "platform/beep.h"

namespace velora {

void BeepToneOutput::Play(std::uint16_t frequency, std::uint32_t durationMs) {
    platform::Beep(frequency, durationMs);
}

}  // namespace velora
