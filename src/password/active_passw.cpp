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

namespace velora {
namespace {

QPointer<TfrmPassword>& CurrentPrompt() {
    static QPointer<TfrmPassword> prompt;
    return prompt;
}

QMdiArea* MdiAreaOf(QWidget* owner) {
    if (auto* area = qobject_cast<QMdiArea*>(owner)) return area;
    if (auto* frame = qobject_cast<QMainWindow*>(owner))
        return qobject_cast<QMdiArea*>(frame->centralWidget());
    return nullptr;
}

QString ComponentName(const QMdiSubWindow* child) {
    return child->widget() ? child->widget()->objectName() : child->objectName();
}

bool OnUserInterfaceThread() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString TextArgument(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

bool RunPrompt(QWidget* owner, const QString& password, const QString& caption, bool captureMode) {
    if (!FindChildForm(owner, TfrmPassword::kFormName) || !CurrentPrompt()) {
        CurrentPrompt() = new TfrmPassword(owner, captureMode);
    }
    return CurrentPrompt()->AskPassword(password, caption);
}

}  // namespace

bool FindChildForm(QWidget* owner, const QString& name) {
    QMdiArea* area = MdiAreaOf(owner);
    if (!area) return false;
    const QString wanted = UpperCaseAsciiLetters(name);
    const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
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
        return velora::RunPrompt(owner, velora::TextArgument(password), velora::TextArgument(caption),
                                 captureFlag == 1);
    } catch (...) {
        return false;
    }
}
