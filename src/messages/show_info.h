#pragma once

#include <QString>

#include "common/tone_output.h"

class QWidget;

namespace velora {

class UserValueStore;

// Shows text as an information message (caption "Information", information
// icon, OK) and returns when the operator has closed it. The per-user tone
// flag decides about a tone: "Y" plays 800 Hz for 100 ms while the message
// shows; a flag never set is set to "Y" and this message stays silent; any
// other value means no tone. A flag that is not text throws UserValueError
// and nothing is shown.
void ShowInfo(QWidget* parent, const QString& text);
void ShowInfo(const QString& text);

// Replaces the tone flag's store and the tone output of ShowInfo for as long
// as the object lives (tests; the message box itself is replaced through
// ScopedMessagePresenter). A null store or an empty factory keeps the
// program's own. Nest only in last-in first-out order.
class ScopedInfoToneServices {
public:
    ScopedInfoToneServices(UserValueStore* store, ToneOutputFactory makeToneOutput);
    ~ScopedInfoToneServices();
    ScopedInfoToneServices(const ScopedInfoToneServices&) = delete;
    ScopedInfoToneServices& operator=(const ScopedInfoToneServices&) = delete;

private:
    UserValueStore* previousStore_;
    ToneOutputFactory previousFactory_;
};

}  // namespace velora
