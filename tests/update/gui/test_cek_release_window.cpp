// The release window on Qt's offscreen platform: its controls, its two
// timers, its log, the error box and the hand-over that ends the program.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

#include "gui/cek_release_window.h"
#include "loopback_http_server.h"
#include "update/batch_script.h"
#include "update/release_settings.h"

#include "support/update_test_support.h"

namespace {

using namespace velora::update::testing;
using velora::gui::TfrmCekRelease;
using velora::gui::TReleaseWindowOptions;
using velora::update::PublisherPublicKey;
using velora::update::ReleaseCheckSetup;

// The download path shared by the tests' URLs.
const std::string kPath = "/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe";

// Log lines carry this time stamp because the tests give the window a FixedClock. "Auto Exit" is
// logged without one.
QString Stamped(const std::string& message) { return QString::fromStdString("[10:20:30] " + message); }

QStringList LogLines(const TfrmCekRelease& window) {
    const QString text = window.lblLog->toPlainText();
    // Splitting an empty QString yields one empty string, so empty text is mapped to an empty
    // list.
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

}  // namespace

class TestCekReleaseWindow : public QObject {
    Q_OBJECT

private:
    // A scratch folder with a 1234-byte program and a publisher key.
    struct Sandbox {
        TempFolder scratch;
        fs::path program = scratch.path() / "velora-exporter";
        TestKey key;
        std::shared_ptr<RecordingStarter> starter = std::make_shared<RecordingStarter>();
        // Counts calls to end_program.
        int ended = 0;
        // Collects error-box messages through show_error instead of showing a real box.
        QStringList errors;

        Sandbox() {
            WriteBytes(program, std::string(1234, 'p'), fs::perms::owner_all);
            key = MakeKey(scratch.path(), "publisher");
        }

        // The URL goes to the window and the setup together. The starter is shared, so the test
        // can read what was started.
        TReleaseWindowOptions Options(const std::string& url) {
            TReleaseWindowOptions options;
            options.setup =
                ReleaseCheckSetup{.program_path = program,
                                  .old_instance_pid = 4711,
                                  .publisher_key = PublisherPublicKey::FromPemFile(key.public_pem),
                                  .publisher_label = "VELORA",
                                  .http = {}};
            options.url = QString::fromStdString(url);
            options.clock = std::make_shared<FixedClock>();
            options.starter = starter;
            options.end_program = [this] { ++ended; };
            options.show_error = [this](QWidget*, const QString& message) { errors << message; };
            return options;
        }
    };

private slots:
    void startsWithTheControlsAndTimersStopped() {
        Sandbox sandbox;
        TfrmCekRelease window(nullptr, sandbox.Options("http://127.0.0.1:1" + kPath));
        QCOMPARE(window.objectName(), QStringLiteral("frmCekRelease"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Cek Release Update"));
        QCOMPARE(window.size(), QSize(796, 320));
        // The window has neither a close button nor a system menu, so it can close only through
        // its own controls or timers.
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowSystemMenuHint));

        QCOMPARE(window.Label1->text(), QStringLiteral("Url"));
        QCOMPARE(window.lblurl->text(), QString::fromStdString("http://127.0.0.1:1" + kPath));
        QCOMPARE(window.btnCekRelease->text(), QStringLiteral("Cek Release"));
        QVERIFY(window.btnCekRelease->isEnabled());
        QCOMPARE(window.btnTutup->text(), QStringLiteral("Tutup"));
        QCOMPARE(window.progressbar->minimum(), 0);
        QCOMPARE(window.progressbar->maximum(), 100);
        QCOMPARE(window.progressbar->value(), 0);
        QVERIFY(window.lblLog->toPlainText().isEmpty());
        QVERIFY(window.lblfile->isHidden());
        QCOMPARE(window.lblfile->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(window.lblfile->toPlainText(),
                 QString::fromStdString(velora::update::SelfDeleteBatchTemplate("VELORA")));
        QVERIFY(!window.timerCek->isActive());
        // timerCek waits one second after showing and timerTutup two seconds after "Auto Exit",
        // both idle until then.
        QCOMPARE(window.timerCek->interval(), 1000);
        QVERIFY(!window.timerTutup->isActive());
        QCOMPARE(window.timerTutup->interval(), 2000);
        for (const char* name : {"Label1", "lblurl", "btnCekRelease", "progressbar", "btnTutup", "lblLog",
                                 "lblfile", "timerCek", "timerTutup"}) {
            // Each control and timer must also be reachable by its object name.
            QVERIFY2(window.findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
        }
    }

    void startsWithTheDeploymentsAddress() {
        Sandbox sandbox;
        TReleaseWindowOptions options = sandbox.Options("");
        options.url.clear();
        TfrmCekRelease window(nullptr, std::move(options));
        QCOMPARE(window.lblurl->text(), QString::fromStdString(velora::update::DefaultReleaseUrl()));
        // Empty while the deployment names no server (the test build names none).
        if (velora::update::ReleaseAddressConfigured())
            QVERIFY(window.lblurl->text().endsWith(QString::fromStdString(kPath)));
        else
            QVERIFY(window.lblurl->text().isEmpty());
    }

    void checksASecondAfterShowingAndClosesTwoSecondsAfterAutoExit() {
        Sandbox sandbox;
        LoopbackHttpServer server(
            [](const HttpRequest& request) { return ServeBody(request, std::string(1234, 'n')); });
        const std::string url = server.Url(kPath);
        TfrmCekRelease window(nullptr, sandbox.Options(url));

        window.show();
        QVERIFY(window.timerCek->isActive());
        QVERIFY(LogLines(window).isEmpty());
        // QTRY runs the event loop until the lines match or 5 seconds pass, giving timerCek time
        // to fire. 1234 bytes / 1024 = 1.205, shown as 1.21 KB.
        QTRY_COMPARE_WITH_TIMEOUT(
            LogLines(window),
            (QStringList{Stamped(" => HEAD " + url), Stamped(" => New Size  : 1234 bytes, 1.21 KB"),
                         Stamped(" => Old Size  : 1234 bytes, 1.21 KB"),
                         Stamped(" => Ukuran file sama, sudah pernah didownload"),
                         QStringLiteral("Auto Exit")}),
            5000);
        QVERIFY(!window.timerCek->isActive());
        QVERIFY(window.timerTutup->isActive());
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
        // A close by timerTutup does not mark a close request the way Tutup does.
        QVERIFY(!window.Check().CloseRequested());
        // A single HEAD request, with no download, when the sizes match.
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    void modalWindowReturnsByItselfAfterACheckWithNothingToInstall() {
        Sandbox sandbox;
        LoopbackHttpServer server([](const HttpRequest&) { return ServeStatus("404 Not Found"); });
        QElapsedTimer elapsed;
        elapsed.start();
        // Shows the window modally and returns only after the window has closed itself.
        velora::gui::RunReleaseCheckWindow(nullptr, sandbox.Options(server.Url(kPath)));
        // One second to the check, two from "Auto Exit" to the close (coarse
        // timers may fire a little early).
        QVERIFY(elapsed.elapsed() >= 2800);
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    void cekReleaseButtonRunsTheCheck() {
        Sandbox sandbox;
        LoopbackHttpServer server([](const HttpRequest&) { return ServeStatus("404 Not Found"); });
        TfrmCekRelease window(nullptr, sandbox.Options("http://127.0.0.1:1/unused"));
        const std::string url = server.Url(kPath);
        // The check reads its URL from this box when it runs, so editing the box redirects the
        // check to the server.
        window.lblurl->setText(QString::fromStdString(url));

        QTest::mouseClick(window.btnCekRelease, Qt::LeftButton);
        // The click runs the check before returning, so the log is compared without waiting.
        QCOMPARE(LogLines(window), (QStringList{Stamped(" => HEAD " + url), Stamped(" => 404 - Not Found"),
                                                QStringLiteral("Auto Exit")}));
        QVERIFY(window.timerTutup->isActive());
        QVERIFY(window.btnCekRelease->isEnabled());
    }

    void tutupClosesAndMarksTheCloseRequest() {
        Sandbox sandbox;
        TfrmCekRelease window(nullptr, sandbox.Options("http://127.0.0.1:1/unused"));
        window.show();
        QTest::mouseClick(window.btnTutup, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(window.Check().CloseRequested());
    }

    void escapeDoesNotClose() {
        Sandbox sandbox;
        TfrmCekRelease window(nullptr, sandbox.Options("http://127.0.0.1:1/unused"));
        window.show();
        // Escape leaves the window open, like the missing close button.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
    }

    void sizeErrorGoesToTheErrorBoxAndTheWindowStays() {
        Sandbox sandbox;
        // Removing the old program makes reading its size fail.
        fs::remove(sandbox.program);
        TfrmCekRelease window(nullptr, sandbox.Options("http://127.0.0.1:1/unused"));
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(
            sandbox.errors,
            QStringList{QString::fromStdString("File exe lama gagal getsize => " + sandbox.program.string())},
            5000);
        // A size error goes only to the error box: nothing is logged, no close is armed, and the
        // window stays open.
        QVERIFY(LogLines(window).isEmpty());
        QVERIFY(!window.timerTutup->isActive());
        QVERIFY(window.btnCekRelease->isEnabled());
        QVERIFY(window.isVisible());
    }

    void signedBuildStartsTheScriptAndEndsTheProgram() {
        Sandbox sandbox;
        // A build made of a small shell script, signed with the sandbox's key.
        const std::string build = SignedBuild("#!/bin/sh\nexit 0\n", sandbox.key, sandbox.scratch.path());
        LoopbackHttpServer server([&build](const HttpRequest& request) { return ServeBody(request, build); });
        TfrmCekRelease window(nullptr, sandbox.Options(server.Url(kPath)));

        QTest::mouseClick(window.btnCekRelease, Qt::LeftButton);
        QCOMPARE(LogLines(window).back(), QStringLiteral("Cek Release Done...."));
        // The bar followed the download to its end.
        QCOMPARE(window.progressbar->value(), 100);
        // Ending the program is handed to end_program exactly once, and the starter starts one
        // thing.
        QCOMPARE(sandbox.ended, 1);
        QCOMPARE(sandbox.starter->started.size(), std::size_t{1});
        const fs::path script = sandbox.scratch.path() / "SelfDelete.sh";
        // The hidden script box ends up holding the script written to SelfDelete.sh.
        QCOMPARE(window.lblfile->toPlainText(), QString::fromStdString(ReadFile(script)));
        // No close timer is armed, since the program ends instead.
        QVERIFY(!window.timerTutup->isActive());
    }
};

int main(int argc, char** argv) {
    // Runs on the offscreen platform unless the environment already names another. The
    // QApplication must exist before any widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestCekReleaseWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cek_release_window.moc"
