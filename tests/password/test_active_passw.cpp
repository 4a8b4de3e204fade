/*
 * Drives ActivePassw only through a module loaded at run time, which finds the entry by name in
 * the process, so each check also proves the program exports it. Each test registers with
 * WhenModal what to do with a dialog before making the call that shows it modally, then checks the
 * returned 0 or 1 and the kept prompt via CurrentPasswordPrompt. The tests cover comparison in
 * normal mode, capture mode selected by flag 1, reuse and freeing of one prompt per owner, MDI
 * children named frmPassword, and refusal off the UI thread.
 */
#include <dlfcn.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <future>
#include <thread>

#include "modal_driver.h"
#include "offscreen_test_main.h"
#include "password/active_passw.h"
#include "password/password_form.h"
#include "password/password_prompt.h"

using namespace velora;
using velora::testing::WhenModal;

namespace {

using CallActivePasswFunction = int (*)(QWidget*, const char*, const char*, unsigned char);

// Types the text into lblPassword and presses Return, which submits the entry.
void Enter(TfrmPassword* form, const QString& text) {
    QTest::keyClicks(form->lblPassword, text);
    QTest::keyClick(form->lblPassword, Qt::Key_Return);
}

}  // namespace

// Everything goes through a module loaded at run time that looks ActivePassw
// up in the process by name, as the program's modules do.
class TestActivePassw : public QObject {
    Q_OBJECT

private:
    void* module_ = nullptr;
    CallActivePasswFunction call_ = nullptr;

    int Call(QWidget* owner, const char* password, const char* caption, unsigned char flag) {
        return call_(owner, password, caption, flag);
    }

private slots:
    void initTestCase() {
        // RTLD_NOW resolves the module's symbols at load, and RTLD_LOCAL keeps them out of the
        // global scope, so the module still has to find ActivePassw in the process itself.
        module_ = dlopen(VELORA_CALLER_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module_, dlerror());
        call_ = reinterpret_cast<CallActivePasswFunction>(dlsym(module_, "CallActivePassw"));
        QVERIFY(call_);
    }

    void cleanupTestCase() {
        if (module_) dlclose(module_);
    }

    void programExportsTheEntry() {
        void* entry = dlsym(RTLD_DEFAULT, "ActivePassw");
        QVERIFY(entry);
        // The address found by name must equal the one this test links to, so the module reaches
        // the same function.
        QCOMPARE(entry, reinterpret_cast<void*>(&ActivePassw));
    }

    void normalModeComparesWithThePassedPassword() {
        QWidget owner;
        WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
            QCOMPARE(shown->parentWidget(), &owner);
            QVERIFY(!shown->CaptureMode());
            QCOMPARE(shown->lblTextPassword->text(), QStringLiteral("Password gudang :"));
            Enter(shown, QStringLiteral("GUDANG-01"));
        });
        // "GUDANG-01" is accepted against "Gudang-01", so the comparison ignores case.
        QCOMPARE(Call(&owner, "Gudang-01", "Password gudang :", 0), 1);

        // Refused, then cancelled: false reaches the module.
        WhenModal<TfrmPassword>([](TfrmPassword* shown) {
            // The message box handler registers the next prompt's handler before dismissing the
            // box, because dismissing it brings the prompt back modally; Escape there cancels.
            WhenModal<QMessageBox>([](QMessageBox* box) {
                QCOMPARE(box->text(), QStringLiteral("Password tidak sama"));
                WhenModal<TfrmPassword>(
                    [](TfrmPassword* again) { QTest::keyClick(again->lblPassword, Qt::Key_Escape); });
                QTest::keyClick(box, Qt::Key_Return);
            });
            Enter(shown, QStringLiteral("Gudang-02"));
        });
        QCOMPARE(Call(&owner, "Gudang-01", "", 0), 0);
    }

    void captureModeAcceptsAnyEntryAndKeepsItInTheWindow() {
        QWidget owner;
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QStringLiteral("Baru 2024")); });
        QCOMPARE(Call(&owner, nullptr, nullptr, 1), 1);
        TfrmPassword* prompt = CurrentPasswordPrompt();
        QVERIFY(prompt);
        QVERIFY(prompt->CaptureMode());
        QCOMPARE(prompt->EnteredPassword(), QStringLiteral("Baru 2024"));
        // After closing, the prompt is hidden rather than destroyed, so its entry can still be
        // read.
        QVERIFY(prompt->isHidden());
    }

    void onlyTheByteOneMeansCaptureMode() {
        QWidget owner;
        WhenModal<TfrmPassword>([](TfrmPassword* shown) {
            QVERIFY(!shown->CaptureMode());
            QTest::keyClick(shown->lblPassword, Qt::Key_Escape);
        });
        // Flag 2 leaves normal mode, so Escape cancels and the call returns 0.
        QCOMPARE(Call(&owner, "x", nullptr, 2), 0);
    }

    // One hidden prompt per owner, however often it is asked: the later
    // call takes its own mode and, with an empty caption, the label the
    // first close left.
    void eachCallWithoutAnMdiChildReusesThePromptOfItsOwner() {
        QWidget owner;
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
        QCOMPARE(Call(&owner, nullptr, nullptr, 1), 1);
        QPointer<TfrmPassword> first = CurrentPasswordPrompt();
        for (int call = 0; call < 4; ++call) {
            WhenModal<TfrmPassword>([](TfrmPassword* shown) {
                QVERIFY(!shown->CaptureMode());
                QCOMPARE(shown->lblTextPassword->text(), TfrmPassword::kLaterPrompt);
                Enter(shown, QStringLiteral("a"));
            });
            QCOMPARE(Call(&owner, "A", "", 0), 1);
        }
        QCOMPARE(CurrentPasswordPrompt(), first.data());
        // Only one prompt ever exists under this owner across all five calls.
        QCOMPARE(owner.findChildren<TfrmPassword*>().size(), 1);

        // Another owner gets a prompt of its own; the first owner keeps its.
        QWidget other;
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
        QCOMPARE(Call(&other, nullptr, nullptr, 1), 1);
        QVERIFY(CurrentPasswordPrompt() != first);
        QCOMPARE(CurrentPasswordPrompt()->parentWidget(), &other);
        // The first owner's prompt survives the other owner's call.
        QVERIFY(first);
    }

    // Prompts without owner: five calls leave one, and it is freed once a
    // call with an owner replaces it.
    void promptsWithoutOwnerAreFreed() {
        for (int call = 0; call < 5; ++call) {
            WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
            QCOMPARE(Call(nullptr, nullptr, nullptr, 1), 1);
        }
        QPointer<TfrmPassword> ownerless = CurrentPasswordPrompt();
        QVERIFY(ownerless && ownerless->parentWidget() == nullptr);
        int alive = 0;
        // Counts top-level prompts: five ownerless calls must leave just one alive.
        for (QWidget* top : QApplication::topLevelWidgets())
            alive += qobject_cast<TfrmPassword*>(top) ? 1 : 0;
        QCOMPARE(alive, 1);

        QWidget owner;
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
        QCOMPARE(Call(&owner, nullptr, nullptr, 1), 1);
        // QTRY_VERIFY keeps processing events until the pointer clears, so a deletion that runs
        // through the event loop still counts.
        QTRY_VERIFY(!ownerless);
    }

    void promptGoesWithItsOwner() {
        auto owner = std::make_unique<QWidget>();
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
        QCOMPARE(Call(owner.get(), nullptr, nullptr, 1), 1);
        QVERIFY(CurrentPasswordPrompt());
        owner.reset();
        // Destroying the owner takes its prompt with it, and the current prompt becomes null.
        QVERIFY(!CurrentPasswordPrompt());
    }

    // An MDI frame with a child named frmPassword: the current prompt is run
    // again as it is, its mode unchanged, and the child comes to the front.
    void mdiChildNamedFrmPasswordReusesTheCurrentPrompt() {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QString()); });
        QCOMPARE(Call(&frame, nullptr, nullptr, 1), 1);
        TfrmPassword* capturing = CurrentPasswordPrompt();

        auto* child = new QLabel(QStringLiteral("anak"));
        // The name differs in case from frmPassword, showing that the lookup ignores case.
        child->setObjectName(QStringLiteral("FRMpassword"));
        QMdiSubWindow* sub = area->addSubWindow(child);
        // A second shown subwindow becomes active, so the check below can see sub brought back to
        // the front.
        area->addSubWindow(new QLabel(QStringLiteral("lain")))->show();
        QVERIFY(area->activeSubWindow() != sub);
        sub->hide();

        WhenModal<TfrmPassword>([](TfrmPassword* shown) { Enter(shown, QStringLiteral("apa saja")); });
        QCOMPARE(Call(&frame, "Kunci", nullptr, 0), 1);  // still capture mode
        QCOMPARE(CurrentPasswordPrompt(), capturing);
        QCOMPARE(capturing->EnteredPassword(), QStringLiteral("apa saja"));
        QCOMPARE(area->activeSubWindow(), sub);
        QVERIFY(sub->isVisibleTo(area));
    }

    // FindChildForm finds only MDI subwindows: a named plain child, a null parent or an empty area
    // give nothing, and the name match ignores case but not spelling.
    void findChildFormNeedsAnMdiFrame() {
        QWidget plain;
        auto* named = new QWidget(&plain);
        named->setObjectName(QStringLiteral("frmPassword"));
        QVERIFY(!FindChildForm(&plain, QStringLiteral("frmPassword")));
        QVERIFY(!FindChildForm(nullptr, QStringLiteral("frmPassword")));
        QMdiArea area;
        QVERIFY(!FindChildForm(&area, QStringLiteral("frmPassword")));
        auto* child = new QWidget;
        child->setObjectName(QStringLiteral("frmPassword"));
        area.addSubWindow(child);
        QVERIFY(FindChildForm(&area, QStringLiteral("FRMPASSWORD")));
        QVERIFY(!FindChildForm(&area, QStringLiteral("frmPasswort")));
    }

    void refusesToRunOffTheUserInterfaceThread() {
        QWidget owner;
        // Runs the call on another thread; it must return 0 without showing a dialog, which is why
        // no WhenModal handler is registered.
        auto answer = std::async(std::launch::async, [&] { return Call(&owner, "x", "y", 1); });
        QCOMPARE(answer.get(), 0);
    }
};

// Supplies main, running the test class with an offscreen platform.
VELORA_OFFSCREEN_TEST_MAIN(TestActivePassw)
#include "test_active_passw.moc"
