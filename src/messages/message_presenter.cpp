/*
 * Chooses who shows messages: the presenter set by the innermost live ScopedMessagePresenter, or
 * else a built-in QMessageBox presenter.
 */
#include "messages/message_presenter.h"

namespace velora {
namespace {

// A function-local static, so the pointer is ready on first use; null means no override is active.
MessagePresenter*& Override() {
    static MessagePresenter* presenter = nullptr;
    return presenter;
}

}  // namespace

void MessageBoxPresenter::Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                               const QString& text) {
    // exec() is modal and blocks until the box is closed.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

MessagePresenter& CurrentMessagePresenter() {
    static MessageBoxPresenter messageBox;
    if (Override()) return *Override();
    return messageBox;
}

// Keeps the previous override so nested scopes restore it; scopes must end in reverse order of
// creation.
ScopedMessagePresenter::ScopedMessagePresenter(MessagePresenter& presenter) : previous_(Override()) {
    Override() = &presenter;
}

ScopedMessagePresenter::~ScopedMessagePresenter() { Override() = previous_; }

}  // namespace velora
