/*
 * Shows an information box and hands RunInfoMessage the per-user flag store, the tone output
 * factory and the call that shows the box. Test replacements for the store and the tone output
 * live in one static record that ScopedInfoToneServices swaps in and back. Where a field is unset,
 * ShowInfo falls back to the per-user settings store and the system tone output.
 */
#include "messages/show_info.h"

#include <utility>

#include "common/info_tone.h"
#include "common/system_tone_output.h"
#include "messages/message_presenter.h"
#include "messages/qt_user_value_store.h"

namespace velora {
namespace {

struct InfoToneServices {
    UserValueStore* store = nullptr;
    ToneOutputFactory makeToneOutput;
};

InfoToneServices& Overrides() {
    static InfoToneServices services;
    return services;
}

}  // namespace

void ShowInfo(QWidget* parent, const QString& text) {
    QtUserValueStore userSettings;
    // userSettings is a local that outlives RunInfoMessage, so store may refer to it for the whole
    // call.
    UserValueStore& store = Overrides().store ? *Overrides().store : userSettings;
    const ToneOutputFactory makeToneOutput =
        Overrides().makeToneOutput ? Overrides().makeToneOutput : ToneOutputFactory(MakeSystemToneOutput);
    RunInfoMessage(store, makeToneOutput, [&] {
        CurrentMessagePresenter().Show(parent, QMessageBox::Information, QStringLiteral("Information"), text);
    });
}

void ShowInfo(const QString& text) { ShowInfo(nullptr, text); }

ScopedInfoToneServices::ScopedInfoToneServices(UserValueStore* store, ToneOutputFactory makeToneOutput)
    : previousStore_(Overrides().store), previousFactory_(Overrides().makeToneOutput) {
    Overrides().store = store;
    Overrides().makeToneOutput = std::move(makeToneOutput);
}

// Restores what the constructor saw, which gives the right state only when scopes end in reverse
// order.
ScopedInfoToneServices::~ScopedInfoToneServices() {
    Overrides().store = previousStore_;
    Overrides().makeToneOutput = std::move(previousFactory_);
}

}  // namespace velora
