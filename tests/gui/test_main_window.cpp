// The main window on the offscreen platform against a small demo database:
// button states, settings, preview grid, export, closing, the developer
// marker, and the error box text.
#include <sqlite3.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/developer_marker.h"
#include "common/secret_protector.h"
#include "db/date_time.h"
#include "demo/demo_generator.h"
#include "gui/dataset_grid_model.h"
#include "gui/error_box.h"
#include "gui/main_window.h"
#include "gui/window_dialogs.h"
#include "support/file_bytes.h"
#include "support/fixed_export_clock.h"
#include "support/loopback_listener.h"

using velora::gui::TfrmExport_KORDAN_VELORA;

namespace {

// Every message the window would have shown, in order, as "kind: text".
class RecordingDialogs : public velora::gui::TWindowDialogs {
public:
    // Each override records the message with a prefix naming the dialog kind, so tests can tell an
    // error box from a plain message or an information box without any dialog opening.
    void ShowError(QWidget*, const QString& message) override {
        shown << QStringLiteral("error: ") + message;
    }
    void ShowMessage(QWidget*, const QString& message) override {
        shown << QStringLiteral("message: ") + message;
    }
    void ShowInformation(QWidget*, const QString& message) override {
        shown << QStringLiteral("info: ") + message;
    }
    // All messages in the order they came. Tests compare the whole list, so one unexpected extra
    // message fails them. init replaces the object before each test.
    QStringList shown;
};

// Counts the enabled-state changes of the widgets it watches.
class EnabledChanges : public QObject {
public:
    int count = 0;
    // Counts and then defers to the base filter, so the watched widgets still receive every event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Connect, Disconnect, Preview, Export as "1101".
QString Buttons(TfrmExport_KORDAN_VELORA& window) {
    // The digits follow the order of the names below, with '1' for enabled.
    QString states;
    for (const char* name : {"btnConnect", "btnDisconnect", "btnPreview", "btnExport"})
        states += window.findChild<QPushButton*>(QLatin1String(name))->isEnabled() ? u'1' : u'0';
    return states;
}

// Splits text into lines and drops a trailing carriage return from each, so files written with
// CRLF compare like LF ones. A final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Qt Test runs initTestCase once, init before each test slot, and every other private slot as one
// test. errorBoxText_data feeds its rows to errorBoxText.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Temporary folder for the whole run. It holds the demo database, the settings file, the key
    // folder, the marker and the export output.
    QTemporaryDir folder_;
    std::filesystem::path demo_;
    // Kept for the whole run, so every window consults the marker path inside folder_. A test
    // creates that file, and init deletes it.
    std::unique_ptr<velora::ScopedDeveloperMarkerPath> marker_;
    std::shared_ptr<RecordingDialogs> dialogs_;
    // The owner widget of each release check the window started, in order.
    QList<QWidget*> release_owners_;
    // The paths the window asked to reveal after an export.
    QStringList revealed_;

    std::filesystem::path Path(const char* name) const {
        return std::filesystem::path(folder_.path().toStdString()) / name;
    }
    // Both files lie inside folder_, so init can delete them between tests.
    std::filesystem::path SettingsPath() const { return Path("velora-exporter.ini"); }
    std::filesystem::path MarkerPath() const { return Path("developer.marker"); }

    // Builds a window whose dialogs, release check and file reveal are recorded here. Its settings
    // and password key stay inside folder_, and its export clock is fixed so the export file names
    // repeat from run to run. An empty settings argument means SettingsPath().
    std::unique_ptr<TfrmExport_KORDAN_VELORA> MakeWindow(const std::filesystem::path& settings = {}) {
        velora::gui::TMainWindowServices services;
        services.dialogs = dialogs_;
        services.open_release_check = [this](QWidget* owner) { release_owners_ << owner; };
        services.reveal_file = [this](const QString& path) { revealed_ << path; };
        services.settings_file = settings.empty() ? SettingsPath() : settings;
        services.protector.key_folder = Path("key");
        services.protector.machine_id = "test-machine";
        services.clock = testsupport::FixedExportClock();
        services.release_address_configured = [] { return true; };
        return std::make_unique<TfrmExport_KORDAN_VELORA>(std::move(services));
    }

    // Finds a child by object name. A missing child aborts the run with qFatal, so a renamed
    // control fails plainly instead of leading to a null dereference.
    template <typename T>
    static T* Control(QWidget& window, const char* name) {
        T* control = window.findChild<T*>(QLatin1String(name));
        if (control == nullptr) qFatal("no control %s", name);
        return control;
    }

    // Shown, on the demo database, with the period March 2017.
    std::unique_ptr<TfrmExport_KORDAN_VELORA> ConnectedWindow() {
        auto window = MakeWindow();
        window->show();
        Control<QLineEdit>(*window, "lblserver")->setText(QString::fromStdString("sqlite:" + demo_.string()));
        Control<QDateEdit>(*window, "lbltgl1")->setDate(QDate(2017, 3, 1));
        Control<QDateEdit>(*window, "lbltgl2")->setDate(QDate(2017, 3, 31));
        // out/sub does not exist yet, because init removes out, so a successful export has to
        // create both folders.
        Control<QLineEdit>(*window, "lbldirektori")
            ->setText(QString::fromStdString(Path("out/sub").string()));
        // The click connects before it returns, so callers get a window that is already connected,
        // with buttons at "0110".
        QTest::mouseClick(Control<QPushButton>(*window, "btnConnect"), Qt::LeftButton);
        return window;
    }

private Q_SLOTS:
    // Runs once and writes the demo database that every test only reads.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        demo_ = Path("kordan-demo.db");
        demo::DemoOptions options;
        options.out = demo_.string();
        options.lines = 3000;  // about 125 invoice lines a month over 2017 and 2018
        options.products = 60;
        demo::WriteDemoDatabase(options);
        // The machine's own marker must not decide the tests.
        marker_ = std::make_unique<velora::ScopedDeveloperMarkerPath>(MarkerPath());
    }

    // Runs before each test. It gives fresh dialogs, so shown holds only this test's messages, and
    // it deletes the settings, marker and output left by earlier tests.
    void init() {
        dialogs_ = std::make_shared<RecordingDialogs>();
        release_owners_.clear();
        revealed_.clear();
        std::filesystem::remove(SettingsPath());
        std::filesystem::remove(MarkerPath());
        std::filesystem::remove_all(Path("out"));
    }

    // Checks the window before it is shown: title, size, labels and tab, button texts and states,
    // default box texts with their buddy labels, password echo, check boxes, dates, progress, the
    // hidden output box, the release timer and the empty read-only grid.
    void initialControls() {
        auto window = MakeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Export KORDAN VELORA - RELEASE 21.04.2017"));
        QCOMPARE(window->size(), QSize(928, 596));
        QCOMPARE(Control<QLabel>(*window, "Label14")->text(),
                 QStringLiteral("KORDAN menggunakan database ORACLE10"));
        QCOMPARE(Control<QWidget>(*window, "Panel3")->height(), 284);
        auto* pages = Control<QTabWidget>(*window, "PageControl1");
        QCOMPARE(pages->count(), 1);
        QCOMPARE(pages->tabText(0), QStringLiteral("Export"));
        QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));

        struct Button {
            const char* name;
            const char* text;
            bool enabled;
        };
        for (const Button& b :
             {Button{"btnCekRelease", "Cek Release", true}, Button{"btnConnect", "Connect", true},
              Button{"btnDisconnect", "Disconnect", true}, Button{"btnPreview", "Preview", false},
              Button{"btnExport", "Export to .csv", false}}) {
            auto* button = Control<QPushButton>(*window, b.name);
            QCOMPARE(button->text(), QString::fromLatin1(b.text));
            QCOMPARE(button->isEnabled(), b.enabled);
        }
        struct Box {
            const char* name;
            QString text;
            bool enabled;
            const char* label;
        };
        // The default server must end in port 1521 and service dbqtl, and the box must show that
        // whole default.
        const QString server = QString::fromStdString(velora::DefaultSettings().server);
        QVERIFY(server.endsWith(QStringLiteral(":1521:dbqtl")));
        for (const Box& b :
             {Box{"lblserver", server, true, "Server"},
              Box{"lbluser", QStringLiteral("USERQTL0"), true, "User"},
              Box{"lblport", QString(), false, "Port"}, Box{"lblpassw", QString(), true, "Password"},
              Box{"lbldb", QString(), false, "Database / Alias"}, Box{"lbldll", QString(), false, ".DLL"},
              Box{"lblseparate", QStringLiteral("|"), true, "Separate"},
              Box{"lblnoinv", QString(), true, "Nomor Faktur/ret %"},
              Box{"lblsls", QString(), true, "Kode Salesman"},
              Box{"lbldirektori", QString::fromStdString(velora::DefaultSettings().direktori), true,
                  "Direktori"}}) {
            auto* box = Control<QLineEdit>(*window, b.name);
            QCOMPARE(box->text(), b.text);
            QCOMPARE(box->isEnabled(), b.enabled);
            // A box counts as labelled only if some label has it as buddy and carries exactly the
            // expected text.
            bool labelled = false;
            for (QLabel* label : window->findChildren<QLabel*>())
                labelled = labelled || (label->buddy() == box && label->text() == QLatin1String(b.label));
            QVERIFY2(labelled, b.name);
        }
        auto* password = Control<QLineEdit>(*window, "lblpassw");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
                 int('*'));
        // Greyed boxes: a background of their own, not the normal one.
        QVERIFY(Control<QLineEdit>(*window, "lblport")->palette().color(QPalette::Disabled, QPalette::Base) !=
                Control<QLineEdit>(*window, "lbluser")->palette().color(QPalette::Active, QPalette::Base));

        auto* direct = Control<QCheckBox>(*window, "lbldirect");
        QCOMPARE(direct->text(), QStringLiteral("Direct Native"));
        QVERIFY(direct->isChecked() && !direct->isEnabled());
        auto* master = Control<QCheckBox>(*window, "lblmasterbarang");
        QCOMPARE(master->text(), QStringLiteral("Master Barang yang transaksi saja"));
        QVERIFY(master->isChecked() && master->isEnabled());
        for (const char* name : {"lbltgl1", "lbltgl2"}) {
            auto* date = Control<QDateEdit>(*window, name);
            QCOMPARE(date->date(), QDate::currentDate());
            QCOMPARE(date->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        }
        QCOMPARE(Control<QProgressBar>(*window, "lblprogress")->value(), 0);
        auto* output = Control<QPlainTextEdit>(*window, "lbloutput");
        // The output box starts with its own object name as its text, and it stays hidden once the
        // window is shown.
        QCOMPARE(output->toPlainText(), QStringLiteral("lbloutput"));
        QCOMPARE(output->lineWrapMode(), QPlainTextEdit::NoWrap);
        window->show();
        QVERIFY(!output->isVisible());
        auto* timer = Control<QTimer>(*window, "timerCekRelease");
        QCOMPARE(timer->interval(), 500);

        auto* grid = Control<QTableView>(*window, "gridExport");
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 24);
        QCOMPARE(grid->horizontalHeader()->height(), 24);
        QVERIFY(grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // The release timer starts only when the window is shown. It fires once after 500 ms with the
    // window as owner and is then inactive, and waiting 700 ms more proves it does not fire again.
    void showArmsTheReleaseCheckOnce() {
        auto window = MakeWindow();
        auto* timer = Control<QTimer>(*window, "timerCekRelease");
        QVERIFY(!timer->isActive());
        window->show();
        QCOMPARE(window->IniFileName(), QStringLiteral("velora-exporter.ini"));
        QVERIFY(!window->Closing());
        QVERIFY(timer->isActive());
        QTRY_COMPARE(release_owners_.size(), 1);
        QCOMPARE(release_owners_.first(), window.get());
        // One-shot: it does not fire again by itself.
        QVERIFY(!timer->isActive());
        QTest::qWait(700);
        QCOMPARE(release_owners_.size(), 1);
    }

    void markerStopsTheAutomaticCheckButNotTheButton() {
        // An empty file at MarkerPath() makes this a developer run, so showing the window arms no
        // release check.
        std::ofstream(MarkerPath()) << "";
        auto window = MakeWindow();
        window->show();
        auto* timer = Control<QTimer>(*window, "timerCekRelease");
        QVERIFY(!timer->isActive());
        QTest::qWait(700);
        QVERIFY(release_owners_.isEmpty());
        // The button only arms the timer. Right after the click no check has run, and it runs once
        // the timer fires.
        QTest::mouseClick(Control<QPushButton>(*window, "btnCekRelease"), Qt::LeftButton);
        QVERIFY(timer->isActive());
        QCOMPARE(release_owners_.size(), 0);
        QTRY_COMPARE(release_owners_.size(), 1);
        QVERIFY(!timer->isActive());
    }

    void releaseCheckErrorGoesToTheErrorBox() {
        // The check throws, and its text reaches ShowError as it stands. The one-shot timer is not
        // left armed.
        auto window =
            MakeWindowWithReleaseCheck([](QWidget*) { throw std::runtime_error("Host tidak ditemukan"); });
        window->show();
        QTRY_COMPARE(dialogs_->shown, QStringList{QStringLiteral("error: Host tidak ditemukan")});
        QVERIFY(!Control<QTimer>(*window, "timerCekRelease")->isActive());
    }

    // States as Connect, Disconnect, Preview, Export: "0110" once connected, "0111" after a
    // preview, and still "0111" after an export. A disconnect then returns them to "1000".
    void buttonsThroughConnectPreviewExportDisconnect() {
        auto window = ConnectedWindow();
        QCOMPARE(Buttons(*window), QStringLiteral("0110"));
        QVERIFY(window->Run().Connected());

        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));
        QCOMPARE(dialogs_->shown, QStringList());
        // March 2017 in the demo data gives more than 50 records, and the grid and the CSV are
        // checked against this count.
        const auto records = window->Run().PreviewQuery().RecordCount();
        QVERIFY(records > 50);

        // The grid shows the query's rows and columns, numbered from 1, the
        // first record marked.
        auto* grid = Control<QTableView>(*window, "gridExport");
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->rowCount(), static_cast<int>(records));
        QCOMPARE(model->columnCount(), 40);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DISTID"));
        QCOMPARE(model->headerData(39, Qt::Horizontal).toString(), QStringLiteral("TOPDAY"));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(model->headerData(static_cast<int>(records) - 1, Qt::Vertical).toString(),
                 QString::number(records));
        // Only the first row header carries a decoration, which is the current-record marker.
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
        QVERIFY(model->headerData(1, Qt::Vertical, Qt::DecorationRole).isNull());
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("J"));
        QVERIFY(model->index(0, 9).data().toString().startsWith(QStringLiteral("2017/03/")));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(grid->rowHeight(0), 24);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

        // The export lets the window run its events while it works.
        bool ran_during_export = false;
        // mouseClick returns only after the export, so this zero-delay timer can fire only if the
        // export lets the event loop run. It records whether the window reported exporting at that
        // moment.
        QTimer::singleShot(0, window.get(), [&] { ran_during_export = window->Exporting(); });
        auto* progress = Control<QProgressBar>(*window, "lblprogress");
        QSignalSpy moves(progress, &QProgressBar::valueChanged);
        QTest::mouseClick(Control<QPushButton>(*window, "btnExport"), Qt::LeftButton);
        QVERIFY(ran_during_export);
        QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("info: Finish")});
        // The bar changed value more than ten times, and it ends full at 10 of 10.
        QVERIFY(moves.size() > 10);
        QCOMPARE(progress->value(), 10);
        QCOMPARE(progress->maximum(), 10);

        const std::filesystem::path folder = Path("out/sub");
        // The sales name carries the chosen period, and both names end in the same time part,
        // which the fixed clock keeps the same on every run.
        const std::filesystem::path sales = folder / "KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv";
        const std::filesystem::path workbook = folder / "KORDAN-MASTER-2017-03-25-143005.xls";
        QVERIFY(std::filesystem::exists(sales));
        // One header line plus one line per previewed record.
        QCOMPARE(Lines(testsupport::ReadFile(sales)).size(), static_cast<std::size_t>(records) + 1);
        // Only the workbook is revealed, not the sales file.
        QCOMPARE(revealed_, QStringList{QString::fromStdString(workbook.string())});
        QVERIFY(std::filesystem::exists(workbook));
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));

        // A disconnect leaves only Connect enabled and empties the grid model of both rows and
        // columns.
        QTest::mouseClick(Control<QPushButton>(*window, "btnDisconnect"), Qt::LeftButton);
        QCOMPARE(Buttons(*window), QStringLiteral("1000"));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 0);
    }

    // Disconnect is enabled at start, but clicking it with no connection changes no button and
    // shows nothing.
    void disconnectAtStartChangesNothing() {
        auto window = MakeWindow();
        window->show();
        QTest::mouseClick(Control<QPushButton>(*window, "btnDisconnect"), Qt::LeftButton);
        QCOMPARE(Buttons(*window), QStringLiteral("1100"));
        QCOMPARE(dialogs_->shown, QStringList());
    }

    void failedConnectAfterASuccessfulOne() {
        auto window = ConnectedWindow();
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));
        // Connect is disabled while connected; the operator reaches it again
        // only through a disconnect, but the handler itself closes first.
        Control<QLineEdit>(*window, "lblserver")->setText(QStringLiteral("no server here"));
        // Called directly because the Connect button is disabled while connected. The failed
        // attempt leaves the window disconnected with an empty grid and only Connect enabled.
        window->btnConnectClick();
        QCOMPARE(Buttons(*window), QStringLiteral("1000"));
        QVERIFY(!window->Run().Connected());
        QCOMPARE(dialogs_->shown.size(), 1);
        // A plain message, not the error box.
        QVERIFY2(dialogs_->shown.first().startsWith(QStringLiteral("message: ")),
                 qPrintable(dialogs_->shown.first()));
        QCOMPARE(Control<QTableView>(*window, "gridExport")->model()->rowCount(), 0);
    }

    void escEndsAConnectThatWaits() {
        testsupport::LoopbackListener server;  // takes the connection, never answers
        auto window = MakeWindow();
        window->show();
        Control<QLineEdit>(*window, "lblserver")
            ->setText(QStringLiteral("127.0.0.1:%1:KORDAN").arg(server.Port()));
        // Set by a timer that can fire only while the connect click is still waiting, which needs
        // the event loop to run during the connect.
        bool painted_while_waiting = false;
        QTimer::singleShot(300, window.get(), [&] {
            painted_while_waiting = true;
            // Escape cancels the waiting connect, and the window must end as it started, with no
            // message.
            QTest::keyClick(window.get(), Qt::Key_Escape);
        });
        QTest::mouseClick(Control<QPushButton>(*window, "btnConnect"), Qt::LeftButton);
        QVERIFY(painted_while_waiting);
        QVERIFY(!window->Run().Connected());
        QCOMPARE(Buttons(*window), QStringLiteral("1100"));
        QCOMPARE(dialogs_->shown, QStringList());
    }

    void emptyPreviewStaysOpen() {
        auto window = ConnectedWindow();
        // January 2020 lies outside the demo data's 2017 and 2018, so the preview finds no rows.
        Control<QDateEdit>(*window, "lbltgl1")->setDate(QDate(2020, 1, 1));
        Control<QDateEdit>(*window, "lbltgl2")->setDate(QDate(2020, 1, 31));
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("info: Tidak ada data")});
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));
        // An empty result still leaves the query open and the grid with its 40 columns, so Export
        // stays enabled.
        QVERIFY(window->Run().PreviewQuery().Active());
        QAbstractItemModel* model = Control<QTableView>(*window, "gridExport")->model();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 40);

        // Exporting the empty result is an error, and no output folder is created.
        QTest::mouseClick(Control<QPushButton>(*window, "btnExport"), Qt::LeftButton);
        QCOMPARE(dialogs_->shown.last(), QStringLiteral("error: Tidak ada data"));
        QVERIFY(!std::filesystem::exists(Path("out/sub")));
    }

    void previewErrorGoesToTheErrorBox() {
        // A database without the KORDAN tables: the query is rejected.
        const std::filesystem::path empty = Path("empty.db");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(empty.c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        auto window = ConnectedWindow();
        Control<QLineEdit>(*window, "lblserver")->setText(QString::fromStdString("sqlite:" + empty.string()));
        // Reconnects by calling the handler directly, since Connect is disabled while connected.
        window->btnConnectClick();
        QCOMPARE(Buttons(*window), QStringLiteral("0110"));
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        // The rejected query gives exactly one error box and leaves the query inactive. Export is
        // disabled again, as "0110" shows.
        QCOMPARE(dialogs_->shown.size(), 1);
        QVERIFY2(dialogs_->shown.first().startsWith(QStringLiteral("error: ")),
                 qPrintable(dialogs_->shown.first()));
        QVERIFY(!window->Run().PreviewQuery().Active());
        QCOMPARE(Buttons(*window), QStringLiteral("0110"));
        QCOMPARE(Control<QTableView>(*window, "gridExport")->model()->rowCount(), 0);
    }

    void exportErrorsGoToTheErrorBox() {
        auto window = ConnectedWindow();
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        // An empty Direktori stops the export before it starts: it gives one error, reveals
        // nothing, and leaves the window not exporting.
        Control<QLineEdit>(*window, "lbldirektori")->clear();
        QTest::mouseClick(Control<QPushButton>(*window, "btnExport"), Qt::LeftButton);
        QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("error: Direktori tidak boleh kosong")});
        QVERIFY(revealed_.isEmpty());
        QVERIFY(!window->Exporting());
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));
    }

    void leavingABoxSavesAllEight() {
        auto window = MakeWindow();
        window->show();
        // Focus changes need an active window, so this waits until the offscreen window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* separate = Control<QLineEdit>(*window, "lblseparate");
        Control<QLineEdit>(*window, "lblpassw")->setText(QStringLiteral("rahasia"));
        separate->setFocus(Qt::MouseFocusReason);
        separate->selectAll();
        QTest::keyClicks(separate, QStringLiteral(";"));
        // Typing alone saves nothing. The file appears only once focus leaves the box.
        QVERIFY(!std::filesystem::exists(SettingsPath()));
        Control<QLineEdit>(*window, "lbluser")->setFocus(Qt::TabFocusReason);

        const std::string text = testsupport::ReadFile(SettingsPath());
        const std::vector<std::string> lines = Lines(text);
        // Nine lines: the [general] header and eight keys in a fixed order, with the three greyed
        // boxes last.
        QCOMPARE(lines.size(), std::size_t{9});
        QCOMPARE(lines[0], std::string("[general]"));
        QCOMPARE(lines[1], "lblserver=" + velora::DefaultSettings().server);
        QCOMPARE(lines[2], std::string("lbluser=USERQTL0"));
        // The password is written only in protected form with the velora-aead1: prefix, and its
        // plain text appears nowhere in the file.
        QVERIFY2(lines[3].starts_with("lblpassw=velora-aead1:"), lines[3].c_str());
        QCOMPARE(lines[4], "lbldirektori=" + velora::DefaultSettings().direktori);
        QCOMPARE(lines[5], std::string("lblseparate=;"));
        QCOMPARE(lines[6], std::string("lblport="));
        QCOMPARE(lines[7], std::string("lbldb="));
        QCOMPARE(lines[8], std::string("lbldll="));
        QVERIFY(text.find("rahasia") == std::string::npos);
        QCOMPARE(dialogs_->shown, QStringList());
    }

    void startReadsTheSettingsFile() {
        // CRLF lines and a plain, unprotected password, which the window reads as it stands.
        std::ofstream(SettingsPath()) << "[general]\r\nlblserver=db1:1521:kordan\r\nlbluser=SALES01\r\n"
                                         "lblpassw=plain-secret\r\nlbldirektori=\r\nlblseparate=;\r\n"
                                         "lblport=1522\r\nlbldb=KORDAN\r\nlbldll=oci.dll\r\n";
        auto window = MakeWindow();
        window->show();
        QCOMPARE(Control<QLineEdit>(*window, "lblserver")->text(), QStringLiteral("db1:1521:kordan"));
        QCOMPARE(Control<QLineEdit>(*window, "lbluser")->text(), QStringLiteral("SALES01"));
        QCOMPARE(Control<QLineEdit>(*window, "lblpassw")->text(), QStringLiteral("plain-secret"));
        // Empty in the file: the box keeps its default.
        QCOMPARE(Control<QLineEdit>(*window, "lbldirektori")->text(),
                 QString::fromStdString(velora::DefaultSettings().direktori));
        QCOMPARE(Control<QLineEdit>(*window, "lblseparate")->text(), QStringLiteral(";"));
        // The greyed boxes show the file's values and write them back.
        QCOMPARE(Control<QLineEdit>(*window, "lblport")->text(), QStringLiteral("1522"));
        QCOMPARE(Control<QLineEdit>(*window, "lbldb")->text(), QStringLiteral("KORDAN"));
        QCOMPARE(Control<QLineEdit>(*window, "lbldll")->text(), QStringLiteral("oci.dll"));
        // Closing writes the settings back. The plain password is now protected, and the greyed
        // values are kept.
        window->close();
        const std::vector<std::string> lines = Lines(testsupport::ReadFile(SettingsPath()));
        QCOMPARE(lines.size(), std::size_t{9});
        QVERIFY2(lines[3].starts_with("lblpassw=velora-aead1:"), lines[3].c_str());
        QCOMPARE(lines[6], std::string("lblport=1522"));
        QCOMPARE(lines[7], std::string("lbldb=KORDAN"));
        QCOMPARE(lines[8], std::string("lbldll=oci.dll"));
    }

    void aStoredPasswordThatCannotBeReadIsSaidAtStart() {
        // Protected for another user: another key folder.
        const std::string foreign =
            velora::SecretProtector({Path("other-key"), std::string("test-machine")}).Protect("rahasia");
        std::ofstream(SettingsPath()) << "[general]\r\nlbluser=SALES01\r\nlblpassw=" << foreign << "\r\n";
        auto window = MakeWindow();
        window->show();
        // The box is left empty, and a plain message, not the error box, names the settings file.
        QCOMPARE(Control<QLineEdit>(*window, "lblpassw")->text(), QString());
        QCOMPARE(dialogs_->shown,
                 QStringList{QStringLiteral("message: The password stored in ") +
                             QString::fromStdString(SettingsPath().string()) +
                             QStringLiteral(" cannot be read on this machine or by this user; it must be "
                                            "entered again")});
    }

    void failedSaveIsReportedAndTheWindowStillCloses() {
        // The settings file's folder is a plain file: reading finds no file,
        // writing fails (whoever runs the tests).
        std::ofstream(Path("not-a-folder")) << "";
        // The parent of this path is a file, so the save on close fails.
        auto window = MakeWindow(Path("not-a-folder") / "blocked.ini");
        window->show();
        // The failed save goes to the error box with the file name, but the close still succeeds.
        QVERIFY(window->close());
        QVERIFY(window->Closing());
        QCOMPARE(dialogs_->shown.size(), 1);
        QVERIFY2(dialogs_->shown.first().startsWith(QStringLiteral("error: ")),
                 qPrintable(dialogs_->shown.first()));
        QVERIFY2(dialogs_->shown.first().contains(QStringLiteral("blocked.ini")),
                 qPrintable(dialogs_->shown.first()));
    }

    void closingWhileConnected() {
        auto window = ConnectedWindow();
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        // Closing saves the settings and ends the connection without touching the buttons.
        QVERIFY(window->close());
        QVERIFY(window->Closing());
        QVERIFY(std::filesystem::exists(SettingsPath()));
        // The connection closes with the window; the buttons stay as they were
        // and nothing is shown.
        QCOMPARE(Buttons(*window), QStringLiteral("0111"));
        // The filter is installed after the close, so it catches only what destroying the window
        // does. That must change no button's enabled state and show nothing.
        EnabledChanges changes;
        for (QPushButton* button : window->findChildren<QPushButton*>()) button->installEventFilter(&changes);
        window.reset();
        QCOMPARE(changes.count, 0);
        QCOMPARE(dialogs_->shown, QStringList());
    }

    void closeDuringExportWaitsForTheExport() {
        auto window = ConnectedWindow();
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        // Starts true, so the check below proves both that the timer ran and that the close was
        // refused while the export worked.
        bool closed_during_export = true;
        QTimer::singleShot(0, window.get(), [&] { closed_during_export = window->close(); });
        QTest::mouseClick(Control<QPushButton>(*window, "btnExport"), Qt::LeftButton);
        QVERIFY(!closed_during_export);
        QCOMPARE(dialogs_->shown, QStringList{QStringLiteral("info: Finish")});
        // The refused close is carried out once the export finishes, without a second close call.
        QTRY_VERIFY(window->Closing());
        QVERIFY(!window->isVisible());
    }

    void markerPutsThePreviewSqlOnTheClipboard() {
        // Without the marker, the preview leaves the clipboard untouched. With the marker, the
        // preview SQL is copied there.
        QClipboard* clipboard = QGuiApplication::clipboard();
        {
            clipboard->setText(QStringLiteral("before"));
            auto window = ConnectedWindow();
            QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
            QCOMPARE(clipboard->text(), QStringLiteral("before"));
        }
        std::ofstream(MarkerPath()) << "";
        auto window = ConnectedWindow();
        // A quote in the salesman code must appear doubled in the SQL.
        Control<QLineEdit>(*window, "lblsls")->setText(QStringLiteral("A'B"));
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        const QString sql = clipboard->text();
        // Dates appear in d-Mon-yy form. With lblnoinv left empty, the invoice filter appears only
        // as a commented-out line.
        QVERIFY2(sql.contains(QStringLiteral("'1-Mar-17'")), qPrintable(sql));
        QVERIFY2(sql.contains(QStringLiteral("'31-Mar-17'")), qPrintable(sql));
        QVERIFY2(sql.contains(QStringLiteral("AND H.SLSNO='A''B'")), qPrintable(sql));
        QVERIFY2(sql.contains(QStringLiteral("-- AND H.INVNO LIKE INVXXX")), qPrintable(sql));
    }

    // Reading grid cells must not move the query's current record.
    void gridReadsLeaveTheRecordWhereItWas() {
        auto window = ConnectedWindow();
        QTest::mouseClick(Control<QPushButton>(*window, "btnPreview"), Qt::LeftButton);
        vdb::Query& query = window->Run().PreviewQuery();
        velora::gui::TDatasetGridModel& model = window->GridModel();
        const int last = model.rowCount() - 1;

        // Past the end, as the export leaves it.
        query.First();
        while (!query.Eof()) query.Next();
        // Reading the last row while the query stands past the end leaves it past the end, with
        // RecordIndex still on the last record.
        const QString last_invoice = model.index(last, 8).data().toString();
        QVERIFY(!last_invoice.isEmpty());
        QVERIFY(query.Eof());
        QCOMPARE(query.RecordIndex(), static_cast<std::int64_t>(last));

        // Reading a row 60 records back does not move the query off bookmark 5.
        query.GotoBookmark(vdb::Bookmark{5});
        QVERIFY(!model.index(last - 60, 8).data().toString().isEmpty());
        QCOMPARE(query.RecordIndex(), std::int64_t{5});
        QVERIFY(!query.Eof());

        // Frozen: rows already read still show, others are left alone.
        model.SetFrozen(true);
        QCOMPARE(model.index(last, 8).data().toString(), last_invoice);
        QVERIFY(model.index(last - 30, 8).data().isNull());
        QCOMPARE(query.RecordIndex(), std::int64_t{5});
        model.SetFrozen(false);
        // Unfreezing lets the grid read that row again.
        QVERIFY(!model.index(last - 30, 8).data().isNull());
    }

    // The rows show the rule: a full stop is added unless the text ends in '.', '!', ',', '-' or a
    // space. A letter, digit, slash, accented letter or character outside the basic plane gets
    // one, and empty text stays empty.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("word") << QStringLiteral("Tidak ada data") << QStringLiteral("Tidak ada data.");
        QTest::newRow("full stop") << QStringLiteral("Selesai.") << QStringLiteral("Selesai.");
        QTest::newRow("exclamation") << QStringLiteral("Gagal!") << QStringLiteral("Gagal!");
        QTest::newRow("comma") << QStringLiteral("a,") << QStringLiteral("a,");
        QTest::newRow("hyphen") << QStringLiteral("a-") << QStringLiteral("a-");
        QTest::newRow("slash") << QStringLiteral("C:/") << QStringLiteral("C:/.");
        QTest::newRow("digit") << QStringLiteral("ORA-12541") << QStringLiteral("ORA-12541.");
        QTest::newRow("space") << QStringLiteral("a ") << QStringLiteral("a ");
        QTest::newRow("accent") << QStringLiteral("Caf\u00e9") << QStringLiteral("Caf\u00e9.");
        QTest::newRow("outside the basic plane")
            << QStringLiteral("a\U0001F600") << QStringLiteral("a\U0001F600.");
        QTest::newRow("empty") << QString() << QString();
    }

    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(velora::gui::ErrorBoxText(message), shown);
    }

private:
    // Like MakeWindow, but with the given release check, with reveals discarded, and with no fixed
    // clock set.
    std::unique_ptr<TfrmExport_KORDAN_VELORA> MakeWindowWithReleaseCheck(
        std::function<void(QWidget*)> check) {
        velora::gui::TMainWindowServices services;
        services.dialogs = dialogs_;
        services.open_release_check = std::move(check);
        services.reveal_file = [](const QString&) {};
        services.settings_file = SettingsPath();
        services.protector.key_folder = Path("key");
        services.protector.machine_id = "test-machine";
        services.release_address_configured = [] { return true; };
        return std::make_unique<TfrmExport_KORDAN_VELORA>(std::move(services));
    }
};

// QApplication must exist before any widget. qExec runs the test slots in declaration order, with
// init before each.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
