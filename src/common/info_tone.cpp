/*
 * Shows the info message, first playing the info tone when the per-user flag reads Y. An empty
 * flag is set to Y without a tone, so the tone begins on the next run. Any other value leaves the
 * run silent.
 */
#include "common/info_tone.h"

#include <memory>
#include <string>

#include "common/bt_beeper.h"
#include "common/developer_marker.h"

namespace velora {

void RunInfoMessage(UserValueStore& store, const ToneOutputFactory& makeToneOutput,
                    const std::function<void()>& showMessage) {
    const std::string keyPath(kToneFlagKeyPath);
    const std::string name = ToneFlagValueName();
    const std::string flag = store.ReadUserValue(keyPath, name);

    // Created only when the tone plays, so silent runs start no worker thread.
    std::unique_ptr<TbtBeeper> beeper;
    if (flag == "Y") {
        beeper = std::make_unique<TbtBeeper>(makeToneOutput());
        beeper->PlayTone(kInfoToneFrequency, kInfoToneDurationMs);
    } else if (flag.empty()) {
        store.WriteUserValue(keyPath, name, "Y");
    }
    showMessage();
    // The beeper's destructor waits for the tone to end.
}

}  // namespace velora
