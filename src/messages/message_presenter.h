#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace velora {

// Shows a message box with one OK button and returns when it is closed. The
// program uses the modal box; tests put a presenter of their own in its place
// (ScopedMessagePresenter) so that nothing waits for an operator.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                      const QString& text) = 0;
};

// The modal QMessageBox.
class MessageBoxPresenter final : public MessagePresenter {
public:
    void Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) override;
};

// The presenter that the message routines use now.
MessagePresenter& CurrentMessagePresenter();

// Puts a presenter in place for as long as the object lives. Nest only in
// last-in first-out order; user-interface thread only.
class ScopedMessagePresenter {
public:
    explicit ScopedMessagePresenter(MessagePresenter& presenter);
    ~ScopedMessagePresenter();
    ScopedMessagePresenter(const ScopedMessagePresenter&) = delete;
    ScopedMessagePresenter& operator=(const ScopedMessagePresenter&) = delete;

private:
    MessagePresenter* previous_;
};

}  // namespace velora
