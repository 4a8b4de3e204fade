/*
 * Exposes the password prompt to other modules through a C entry that lets no exception out. One
 * prompt window is remembered in a guarded pointer, which turns null when the window is destroyed.
 * Each call looks for a password child in the owner's MDI area and checks whether the remembered
 * prompt belongs to the same owner. From that it runs the prompt as it is, reuses it in the new
 * mode, or creates a fresh one, then runs it modally.
 */
#include "password/active_passw.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>

#include "password/password_compare.h"
#include "password/password_form.h"
#include "password/password_prompt.h"
#include "ui/prompt_choice.h"

namespace velora {
namespace {

QPointer<TfrmPassword>& CurrentPrompt() {
    static QPointer<TfrmPassword> prompt;
    return prompt;
}

// Accepts the MDI area itself or a main window whose central widget is one; anything else, null
// included, has no children to search.
QMdiArea* MdiAreaOf(QWidget* owner) {
    if (auto* area = qobject_cast<QMdiArea*>(owner)) return area;
    if (auto* frame = qobject_cast<QMainWindow*>(owner))
        return qobject_cast<QMdiArea*>(frame->centralWidget());
    return nullptr;
}

QString ComponentName(const QMdiSubWindow* child) {
    return child->widget() ? child->widget()->objectName() : child->objectName();
}

// A QCoreApplication without widgets does not count, since the prompt is a widget.
bool OnUserInterfaceThread() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString TextArgument(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

TfrmPassword* NewPrompt(QWidget* owner, bool captureMode) {
    auto* prompt = new TfrmPassword(owner, captureMode);
    // A prompt without owner has nobody to free it but the program's end.
    if (owner == nullptr)
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, prompt,
                         &QObject::deleteLater);
    return prompt;
}

bool RunPrompt(QWidget* owner, const QString& password, const QString& caption, bool captureMode) {
    TfrmPassword* current = CurrentPrompt().data();
    // Besides reporting the result, a match brings that child window to the front.
    const bool childFound = FindChildForm(owner, TfrmPassword::kFormName);
    const bool sameOwner = current != nullptr && current->parentWidget() == owner;
    switch (ui::ChoosePrompt(childFound, current != nullptr, sameOwner)) {
        case ui::PromptChoice::kRunCurrent:
            break;
        case ui::PromptChoice::kReuseCurrent:
            current->SetCaptureMode(captureMode);
            break;
        case ui::PromptChoice::kCreate:
            // The prompt it replaces is freed here when no owner will (later,
            // in case it is the one asking now).
            if (current != nullptr && current->parentWidget() == nullptr) current->deleteLater();
            CurrentPrompt() = NewPrompt(owner, captureMode);
            break;
    }
    // AskPassword blocks in the dialog's own event loop until the prompt closes.
    return CurrentPrompt()->AskPassword(password, caption);
}

}  // namespace

bool FindChildForm(QWidget* owner, const QString& name) {
    QMdiArea* area = MdiAreaOf(owner);
    if (!area) return false;
    const QString wanted = UpperCaseAsciiLetters(name);
    const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
    // Walking creation order backwards meets the newest child first; e.g. "frmpassword" and
    // "FRMPASSWORD" both match the wanted "FRMPASSWORD".
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (UpperCaseAsciiLetters(ComponentName(*child)) != wanted) continue;
        (*child)->show();
        (*child)->raise();
        area->setActiveSubWindow(*child);
        return true;
    }
    return false;
}

TfrmPassword* CurrentPasswordPrompt() { return CurrentPrompt().data(); }

}  // namespace velora

extern "C" bool ActivePassw(QWidget* owner, const char* password, const char* caption,
                            unsigned char captureFlag) {
    // Nothing may cross into the calling module but the flag.
    try {
        if (!velora::OnUserInterfaceThread()) return false;
        // Only exactly 1 selects capture mode; 0, 2 or 255 all mean normal mode.
        return velora::RunPrompt(owner, velora::TextArgument(password), velora::TextArgument(caption),
                                 captureFlag == 1);
    } catch (...) {
        return false;
    }
}
