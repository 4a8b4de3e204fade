/*
 * Chooses the tone output at build time: ALSA when VELORA_HAVE_ALSA is defined, otherwise the
 * silent wait.
 */
#include "common/system_tone_output.h"

#include "common/silent_tone_output.h"
#ifdef VELORA_HAVE_ALSA
#include "common/alsa_tone_output.h"
#endif

namespace velora {

std::unique_ptr<ToneOutput> MakeSystemToneOutput() {
#ifdef VELORA_HAVE_ALSA
    return std::make_unique<AlsaToneOutput>();
#else
    return std::make_unique<SilentToneOutput>();
#endif
}

bool SystemToneOutputUsesAlsa() {
#ifdef VELORA_HAVE_ALSA
    return true;
#else
    return false;
#endif
}

}  // namespace velora
