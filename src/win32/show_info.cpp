/*
 * Shows the information message box with its tone: the second overload builds a registry-backed
 * value store and a beep tone output factory, then hands both to the first, which wraps the
 * MessageBoxW call in RunInfoMessage.
 */
#include "win32/show_info.h"

#include <memory>

#include "common/beep_tone_output.h"
#include "common/info_tone.h"
#include "common/registry_user_value_store.h"
#include "win32/wide_text.h"

namespace velora::win32 {

void ShowInfo(HWND owner, const std::string& text, UserValueStore& store,
              const ToneOutputFactory& make_tone_output) {
    RunInfoMessage(store, make_tone_output, [&] {
        MessageBoxW(owner, Wide(text).c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
    });
}

void ShowInfo(HWND owner, const std::string& text) {
    RegistryUserValueStore store;
    ShowInfo(owner, text, store, [] { return std::make_unique<BeepToneOutput>(); });
}

}  // namespace velora::win32
