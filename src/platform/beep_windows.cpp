#include <windows.h>

#include "platform/beep.h"

namespace velora::platform {

void Beep(std::uint16_t frequency, std::uint32_t duration_ms) {
    // Beep takes 37 to 32767 Hz; below that (the player's pauses) it waits.
    if (frequency < 37 || !::Beep(frequency, duration_ms)) Sleep(duration_ms);
}

}  // namespace velora::platform
