#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "modal_driver.h"
#include "offscreen_test_main.h"
#include "password/password_compare.h"
#include "password/password_form.h"
#include "password/titled_gradient_panel.h"

using namespace velora;
using velora::testing::WhenModal;

namespace {

// Types text into the open prompt and presses Enter.
void Enter(TfrmPassword* form, const QString& text) {
    QTest::keyClicks(form->lblPassword, text);
    QTest::keyClick(form->lblPassword, Qt::Key_Return);
}

// Answers the "Password tidak sama" box, then checks that the prompt is
// still open with an empty, focused entry and runs next on it.
void AfterMismatch(std::function<void(TfrmPassword*)> next, int* mismatches) {
    WhenModal<QMessageBox>([next, mismatches](QMessageBox* box) {
        ++*mismatches;
        QCOMPARE(box->text(), TfrmPassword::kMismatchMessage);
        QCOMPARE(box->windowTitle(), QStringLiteral("Velora Test"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        WhenModal<TfrmPassword>([next](TfrmPassword* form) {
            QVERIFY(form->isVisible());
            QVERIFY(form->lblPassword->text().isEmpty());
            QCOMPARE(form->focusWidget(), form->lblPassword);
            next(form);
        });
        QTest::keyClick(box, Qt::Key_Return);
    });
}

}  // namespace

class TestPasswordForm : public QObject {
    Q_OBJECT

private slots:
    void looksAsDescribed() {
        QWidget owner;
        TfrmPassword form(&owner, false);
        QCOMPARE(form.objectName(), QStringLiteral("frmPassword"));
        QCOMPARE(form.parentWidget(), &owner);
        QCOMPARE(form.size(), QSize(321, 131));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.pnlUtama->title(), QStringLiteral(" Proses ini diproteksi."));
        QCOMPARE(form.lblTextPassword->text(), QStringLiteral("Mohon password anda :"));
        QVERIFY(form.lblTextPassword->font().bold());
        QVERIFY(!form.Image1->pixmap().isNull());
        QCOMPARE(form.lblPassword->toolTip(),
                 QStringLiteral("Mohon masukkan password. HURUF BESAR & KECIL SAMA"));
        QCOMPARE(form.lblPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(form.btnOK->text(), QStringLiteral("&OK"));
        QVERIFY(form.btnOK->isDefault());
        QCOMPARE(form.btnBatal->text(), QStringLiteral("&Batal"));
        for (const char* name :
             {"pnlUtama", "lblTextPassword", "Image1", "lblPassword", "btnOK", "btnBatal"}) {
            QVERIFY2(form.findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
        form.lblPassword->setText(QStringLiteral("abc"));
        QCOMPARE(form.lblPassword->displayText(), QStringLiteral("***"));
    }

    void caseFoldingTouchesOnlyAToZ_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("matches");
        QTest::newRow("letter case of a-z") << "Rahasia9"
                                            << "rAHASIA9" << true;
        QTest::newRow("other character differs") << "Rahasia9"
                                                 << "Rahasia8" << false;
        QTest::newRow("accented letter case counts")
            << QStringLiteral("caf\u00e9") << QStringLiteral("CAF\u00c9") << false;
        QTest::newRow("accented letter kept")
            << QStringLiteral("caf\u00e9") << QStringLiteral("CAF\u00e9") << true;
        QTest::newRow("dotless i is no i") << "kunci" << QStringLiteral("kunc\u0131") << false;
        QTest::newRow("both empty") << ""
                                    << "" << true;
        QTest::newRow("empty expected, text entered") << ""
                                                      << "x" << false;
        QTest::newRow("trailing space counts") << "abc"
                                               << "abc " << false;
    }
    void caseFoldingTouchesOnlyAToZ() {
        QFETCH(QString, expected);
        QFETCH(QString, entered);
        QFETCH(bool, matches);
        QCOMPARE(PasswordsMatch(entered, expected), matches);
    }

    void normalModeAcceptsAMatchingEntry_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("entered");
        QTest::newRow("letter case") << "Rahasia9"
                                     << "rAHASIA9";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalModeAcceptsAMatchingEntry() {
        QFETCH(QString, expected);
        QFETCH(QString, entered);
        QWidget owner;
        TfrmPassword form(&owner, false);
        WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
            QCOMPARE(shown, &form);
            QCOMPARE(form.ExpectedPassword(), expected);
            Enter(shown, entered);
        });
        QVERIFY(form.AskPassword(expected, QString()));
        QVERIFY(form.Accepted());
        QVERIFY(form.isHidden());
        QVERIFY(form.ExpectedPassword().isEmpty());  // forgotten at close
        QVERIFY(form.EnteredPassword().isEmpty());   // kept in capture mode only
    }

    void wrongEntryKeepsThePromptOpenAndEnterTriesAgain() {
        QWidget owner;
        TfrmPassword form(&owner, false);
        int mismatches = 0;
        WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
            AfterMismatch(
                [&](TfrmPassword* again) {
                    AfterMismatch([](TfrmPassword* third) { Enter(third, QStringLiteral("KUNCI")); },
                                  &mismatches);
                    Enter(again, QStringLiteral("kunci "));
                },
                &mismatches);
            Enter(shown, QStringLiteral("salah"));
        });
        QVERIFY(form.AskPassword(QStringLiteral("Kunci"), QString()));
        QCOMPARE(mismatches, 2);
    }

    void emptyExpectedPasswordRefusesAnyText() {
        QWidget owner;
        TfrmPassword form(&owner, false);
        int mismatches = 0;
        WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
            AfterMismatch([](TfrmPassword* again) { QTest::mouseClick(again->btnBatal, Qt::LeftButton); },
                          &mismatches);
            Enter(shown, QStringLiteral("x"));
        });
        QVERIFY(!form.AskPassword(QString(), QString()));
        QCOMPARE(mismatches, 1);
        QVERIFY(!form.Accepted());
    }

    void captureModeAcceptsAnyEntryAndKeepsIt_data() {
        QTest::addColumn<QString>("entered");
        QTest::newRow("text") << QStringLiteral("Apa Saja 123");
        QTest::newRow("empty") << QString();
    }
    void captureModeAcceptsAnyEntryAndKeepsIt() {
        QFETCH(QString, entered);
        QWidget owner;
        TfrmPassword form(&owner, true);
        form.lblPassword->setText(QStringLiteral("left over"));
        WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
            QVERIFY(shown->lblPassword->text().isEmpty());  // emptied when shown
            Enter(shown, entered);
        });
        QVERIFY(form.AskPassword(QStringLiteral("ignored"), QString()));
        QCOMPARE(form.EnteredPassword(), entered);
        QVERIFY(form.CaptureMode());
    }

    void cancelEscAndPanelCloseReturnFalse_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Batal") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("panel close") << 2;
        QTest::newRow("window close") << 3;
    }
    void cancelEscAndPanelCloseReturnFalse() {
        QFETCH(int, way);
        for (const bool capture : {false, true}) {
            QWidget owner;
            TfrmPassword form(&owner, capture);
            WhenModal<TfrmPassword>([&](TfrmPassword* shown) {
                QTest::keyClicks(shown->lblPassword, QStringLiteral("Kunci"));
                switch (way) {
                    case 0:
                        QTest::mouseClick(shown->btnBatal, Qt::LeftButton);
                        break;
                    case 1:
                        QTest::keyClick(shown->lblPassword, Qt::Key_Escape);
                        break;
                    case 2:
                        QTest::mouseClick(shown->pnlUtama->closeButton(), Qt::LeftButton);
                        break;
                    default:
                        shown->close();
                        break;
                }
            });
            QVERIFY(!form.AskPassword(QStringLiteral("Kunci"), QString()));
            QVERIFY(!form.Accepted());
            QVERIFY(form.isHidden());
            QVERIFY(form.lblPassword->text().isEmpty());
        }
    }

    void promptLabelTextsBeforeAndAfterTheFirstClose() {
        QWidget owner;
        TfrmPassword form(&owner, true);
        QStringList shownLabels;
        auto answer = [&](TfrmPassword* shown) {
            shownLabels << shown->lblTextPassword->text();
            Enter(shown, QString());
        };
        WhenModal<TfrmPassword>(answer);
        form.AskPassword(QString(), QString());
        QCOMPARE(form.lblTextPassword->text(), QStringLiteral("Your Password please : "));
        WhenModal<TfrmPassword>(answer);
        form.AskPassword(QString(), QStringLiteral("Password supervisor :"));
        WhenModal<TfrmPassword>(answer);
        form.AskPassword(QString(), QString());
        QCOMPARE(shownLabels, (QStringList{QStringLiteral("Mohon password anda :"),
                                           QStringLiteral("Password supervisor :"),
                                           QStringLiteral("Your Password please : ")}));
    }

    void windowIsHiddenNotDestroyedAndReopensWithThePanel() {
        QWidget owner;
        QPointer<TfrmPassword> form = new TfrmPassword(&owner, false);
        WhenModal<TfrmPassword>(
            [](TfrmPassword* shown) { QTest::mouseClick(shown->pnlUtama->closeButton(), Qt::LeftButton); });
        QVERIFY(!form->AskPassword(QStringLiteral("a"), QString()));
        QVERIFY(form);
        WhenModal<TfrmPassword>([](TfrmPassword* shown) {
            QVERIFY(shown->pnlUtama->isVisible());
            Enter(shown, QStringLiteral("A"));
        });
        QVERIFY(form->AskPassword(QStringLiteral("a"), QString()));
    }
};

VELORA_OFFSCREEN_TEST_MAIN(TestPasswordForm)
#include "test_password_form.moc"
