#include "platform/beep.h"

#include <chrono>
#include <thread>

namespace velora::platform {

void Beep(std::uint16_t /*frequency*/, std::uint32_t duration_ms) {
    // No beep service here: the tone's time passes in silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(duration_ms));
}

}  // namespace velora::platform
