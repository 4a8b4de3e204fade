// The main window's presenter without any window: the order of FormShow,
// the settings, the connect/disconnect button table, the messages of
// Preview and "Export to .csv", closing, and what may happen while an
// export runs, over a small demo database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/date_time.h"
#include "db/errors.h"
#include "demo/demo_generator.h"
#include "support/dates.h"
#include "support/file_bytes.h"
#include "support/fixed_export_clock.h"
#include "support/loopback_listener.h"
#include "ui/main_window_presenter.h"
#include "ui_fakes.h"

namespace velora::ui {
namespace {

namespace fs = std::filesystem;
using testing::ManualTimer;
using testing::RecordingBoxes;
using testsupport::Day;
using testsupport::ReadFile;

// The window as the presenter sees it: boxes and request set by the test,
// everything the presenter does logged by name.
class RecordingView final : public MainWindowView {
public:
    // The log is held by reference and shared with the fixture's ManualTimer, so the view's
    // actions and the timer's starts and stops interleave in one ordered vector. That vector must
    // outlive the view.
    explicit RecordingView(std::vector<std::string>& log) : log_(log) {}

    // Returns whatever the test last put in boxes. A settings load reaches the view only through
    // SetBoxTexts, which both replaces boxes and logs.
    Settings BoxTexts() const override { return boxes; }
    void SetBoxTexts(const Settings& settings) override {
        boxes = settings;
        log_.push_back("SetBoxTexts");
    }
    TExportRequest ExportRequest() const override { return request; }
    // Only the last states are kept. Tests read them through Buttons() after each action.
    void SetButtons(const TButtonStates& states) override { buttons = states; }
    // Only max reaches the hook. The cancel test tells the export's phases apart by it, treating a
    // max of 10 as the workbook being built.
    void ShowProgress(std::int64_t, std::int64_t max) override {
        if (during_progress) during_progress(max);
    }
    void SelectFirstPage() override { log_.push_back("SelectFirstPage"); }
    void SetExporting(bool exporting) override {
        log_.push_back(exporting ? "export begins" : "export ends");
    }
    // std::exchange empties during_export before calling it. Later paints in the same export, or a
    // nested call made by the hook itself, therefore find nothing to run.
    void KeepPainting() override {
        // Once per export: whatever the test lets happen while it paints.
        if (during_export) std::exchange(during_export, nullptr)();
    }
    // Unlike during_export, this hook is not cleared. It runs on every wait turn of a connect, and
    // the cancel test counts those turns.
    void KeepResponsive() override {
        if (while_waiting) while_waiting();
    }
    void CloseLater() override { log_.push_back("CloseLater"); }
    void OpenReleaseCheck() override { log_.push_back("OpenReleaseCheck"); }
    void RevealFile(const std::string& path) override { revealed.push_back(path); }
    // Clipboard contents are ignored.
    void CopyToClipboard(const std::string&) override {}

    // Starts from DefaultSettings, so a presenter that loads nothing still sees the default texts.
    Settings boxes = DefaultSettings();
    TExportRequest request;
    TButtonStates buttons;
    std::vector<std::string> revealed;
    // Runs at most once per export, from inside the presenter's painting, while the export is
    // still in progress.
    std::function<void()> during_export;
    // Runs on every progress report. Throwing from it stands in for a database call that ends with
    // vdb::Cancelled.
    std::function<void(std::int64_t max)> during_progress;
    // Called while a connect waits on the server. Tests clear it at the end of each case because
    // it captures that case's locals by reference.
    std::function<void()> while_waiting;

private:
    std::vector<std::string>& log_;
};

// Spells the states as four digits in the order Connect, Disconnect, Preview, Export. For example,
// connected with a preview gives "0111": Connect off, the other three on.
std::string Buttons(const TButtonStates& b) {
    std::string s;
    for (bool on : {b.connect, b.disconnect, b.preview, b.export_file}) s += on ? '1' : '0';
    return s;
}

class MainWindowPresenterTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder name carries the process id, so runs that happen
    // at the same time do not share a folder. Every test reads the one demo database written here.
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("velora-ui-main-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        demo::DemoOptions options;
        options.out = (folder_ / "kordan-demo.db").string();
        options.lines = 600;
        options.products = 30;
        demo::WriteDemoDatabase(options);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // Tests also call SetUp again inside their case loops, which gives each case a fresh
    // presenter, an empty output folder and no settings file. gtest calls no TearDown between
    // those cases.
    void SetUp() override {
        boxes_.shown.clear();
        view_.boxes = DefaultSettings();
        view_.revealed.clear();
        // Stopping the timer logs "timerCekRelease stop". The log is cleared after this call so
        // that entry does not leak into a test's expected log.
        timer_.Stop();
        log_.clear();
        // Without the settings file, each new presenter starts from the defaults rather than from
        // what an earlier test saved.
        fs::remove(SettingsPath());
        fs::remove_all(folder_ / "out");
        // The demo data has rows in March 2017 and none in March 2020. The tests preview the
        // latter to get an empty result.
        view_.request.filter.start_date = Day(2017, 3, 1);
        view_.request.filter.end_date = Day(2017, 3, 31);
        view_.request.folder = (folder_ / "out").string();
        Make();
    }

    // The old presenter is destroyed before the new one is built against the same view, boxes and
    // timer. An empty path means the suite's settings file.
    void Make(fs::path settings = {}) {
        presenter_.reset();
        MainWindowSetup setup;
        setup.settings_file = settings.empty() ? SettingsPath() : settings;
        setup.protector.key_folder = folder_ / "key";
        setup.protector.machine_id = "test-machine";
        // With a fixed clock, the export test can spell out the workbook's file name in full.
        setup.clock = testsupport::FixedExportClock();
        // These lambdas read marker_ and release_address_ each time the presenter asks, not when
        // Make runs, so a test can change them after Make.
        setup.developer_marker_exists = [this] { return marker_; };
        setup.release_address_configured = [this] { return release_address_; };
        // The view, boxes and timer are passed by reference, so the fixture must keep them alive
        // at least as long as presenter_.
        presenter_ = std::make_unique<MainWindowPresenter>(view_, boxes_, timer_, std::move(setup));
    }

    static fs::path SettingsPath() { return folder_ / "velora-exporter.ini"; }
    // Uses the "sqlite:" form of the server box, pointing at the database written by
    // SetUpTestSuite.
    static std::string DemoServer() { return "sqlite:" + (folder_ / "kordan-demo.db").string(); }

    // Connected to the demo database with March 2017 previewed.
    void Previewed() {
        // A failed ASSERT in this helper returns only from the helper. A caller that goes on after
        // it sees the failure but keeps running.
        view_.boxes.server = DemoServer();
        presenter_->btnConnectClick();
        presenter_->btnPreviewClick();
        ASSERT_EQ(Buttons(view_.buttons), "0111");
        ASSERT_TRUE(boxes_.shown.empty());
        // Clearing the log makes a test's expected log start at its own export.
        log_.clear();
    }

    // This member is static so that SetUpTestSuite and each test instance share the one scratch
    // folder.
    static inline fs::path folder_;
    std::vector<std::string> log_;
    // log_ is declared above view_ and timer_, so it is constructed before they bind to it.
    RecordingView view_{log_};
    RecordingBoxes boxes_;
    ManualTimer timer_{"timerCekRelease", log_};
    bool marker_ = false;
    bool release_address_ = true;
    // Declared last, so it is destroyed first, before the view, boxes and timer it refers to.
    std::unique_ptr<MainWindowPresenter> presenter_;
};

TEST_F(MainWindowPresenterTest, FormShowSelectsThePageLoadsTheSettingsThenArmsTheReleaseCheckWhenOneCanRun) {
    struct Case {
        bool marker;
        bool release_address;
        std::vector<std::string> expected;
    };
    // The release-check timer starts on FormShow only when there is no developer marker and a
    // release address is configured. Otherwise FormShow only selects the page and loads the
    // settings.
    for (const Case& c : {Case{false, true, {"SelectFirstPage", "SetBoxTexts", "timerCekRelease start"}},
                          Case{true, true, {"SelectFirstPage", "SetBoxTexts"}},
                          Case{false, false, {"SelectFirstPage", "SetBoxTexts"}}}) {
        SCOPED_TRACE(std::string(c.marker ? "marker" : "no marker") +
                     (c.release_address ? ", release address" : ", no release address"));
        // Written before Make and FormShow, so that FormShow loads a user name and an empty folder
        // value.
        std::ofstream(SettingsPath()) << "[general]\nlbluser=SALES01\nlbldirektori=\n";
        marker_ = c.marker;
        release_address_ = c.release_address;
        log_.clear();
        view_.boxes = DefaultSettings();
        Make();
        presenter_->FormShow();
        EXPECT_EQ(log_, c.expected);
        EXPECT_EQ(presenter_->IniFileName(), "velora-exporter.ini");
        EXPECT_FALSE(presenter_->Closing());
        EXPECT_EQ(view_.boxes.user, "SALES01");
        EXPECT_EQ(view_.boxes.direktori, DefaultSettings().direktori);  // empty value: default kept
        // The button arms the check again, with or without the marker.
        presenter_->btnCekReleaseClick();
        EXPECT_TRUE(timer_.Active());
        presenter_->timerCekReleaseTimer();
        EXPECT_FALSE(timer_.Active());
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "OpenReleaseCheck"), 1);
    }
}

TEST_F(MainWindowPresenterTest, SaveItAndFormCloseQueryWriteAllEightBoxes) {
    // The password must not appear in the saved file as it was typed, while the separator is saved
    // as is.
    view_.boxes.separate = ";";
    view_.boxes.password = "rahasia";
    presenter_->SaveIt();
    const std::string saved = ReadFile(SettingsPath());
    EXPECT_NE(saved.find("lblseparate=;"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("rahasia"), std::string::npos) << saved;

    view_.boxes.user = "LAIN";
    // Closing saves again and allows the close: the changed user name reaches the file and no
    // message is shown.
    EXPECT_TRUE(presenter_->FormCloseQuery());
    EXPECT_TRUE(presenter_->Closing());
    EXPECT_NE(ReadFile(SettingsPath()).find("lbluser=LAIN"), std::string::npos);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainWindowPresenterTest, AFailedSaveIsReportedAndTheWindowStillCloses) {
    // A plain file takes the place of the ini file's parent folder, so writing blocked.ini must
    // fail.
    std::ofstream(folder_ / "not-a-folder") << "";
    Make(folder_ / "not-a-folder" / "blocked.ini");
    presenter_->FormShow();
    EXPECT_TRUE(presenter_->FormCloseQuery());
    EXPECT_TRUE(presenter_->Closing());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // The one message is an error that names the file, and FormCloseQuery still returns true.
    EXPECT_EQ(boxes_.shown[0].rfind("error: ", 0), 0u) << boxes_.shown[0];
    EXPECT_NE(boxes_.shown[0].find("blocked.ini"), std::string::npos) << boxes_.shown[0];
}

TEST_F(MainWindowPresenterTest, ButtonsFollowTheConnectionAndTheQueries) {
    // Connect, Disconnect, Preview, Export as "1101"; a message as it was shown.
    struct Step {
        const char* action;
        const char* buttons;
        const char* message_starts;  // "" when nothing is shown
    };
    const Step steps[] = {
        {"disconnect", "1100", ""},                // nothing open: nothing changes
        {"connect nowhere", "1100", "message: "},  // nothing was open to close
        {"connect demo", "0110", ""},
        {"preview", "0111", ""},
        {"preview empty", "0111", "info: Tidak ada data"},  // the empty result stays open
        {"disconnect", "1000", ""},
        {"connect demo", "0110", ""},
        {"connect nowhere", "1000", "message: "},  // the first connect closed
    };
    // The steps run in order against one presenter, so each step starts from the connection and
    // query state the previous step left behind.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        boxes_.shown.clear();
        const std::string action = step.action;
        if (action == "disconnect") {
            presenter_->btnDisconnectClick();
        } else if (action == "connect nowhere") {
            view_.boxes.server = "sqlite:" + (folder_ / "missing" / "none.db").string();
            presenter_->btnConnectClick();
        } else if (action == "connect demo") {
            view_.boxes.server = DemoServer();
            presenter_->btnConnectClick();
        } else if (action == "preview" || action == "preview empty") {
            // The 2020 range previews an empty result. The table expects the info message, and the
            // buttons stay as after a preview with rows.
            const int year = action == "preview" ? 2017 : 2020;
            view_.request.filter.start_date = Day(year, 3, 1);
            view_.request.filter.end_date = Day(year, 3, 31);
            presenter_->btnPreviewClick();
        }
        EXPECT_EQ(Buttons(view_.buttons), step.buttons);
        const std::string wanted = step.message_starts;
        if (wanted.empty()) {
            // gtest evaluates the streamed shown[0] only when the check fails, that is only when
            // shown is non-empty, so the index stays in range.
            EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0];
        } else {
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].rfind(wanted, 0), 0u) << boxes_.shown[0];
        }
    }
}

TEST_F(MainWindowPresenterTest, ExportShowsOneMessagePerOutcome) {
    struct Case {
        const char* name;
        int year;             // of the previewed March
        bool folder;          // a target folder is given
        std::string message;  // the only message shown
        bool revealed;        // the workbook is shown in the file manager
    };
    const Case cases[] = {
        {"written", 2017, true, "info: Finish", true},
        {"no folder", 2017, false, "error: Direktori tidak boleh kosong", false},
        {"empty preview", 2020, true, "error: Tidak ada data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh presenter, a fresh view request and an emptied output folder.
        SetUp();
        view_.request.filter.start_date = Day(c.year, 3, 1);
        view_.request.filter.end_date = Day(c.year, 3, 31);
        view_.boxes.server = DemoServer();
        presenter_->btnConnectClick();
        presenter_->btnPreviewClick();
        // Drops any messages from connect and preview, so the only message left to compare is the
        // export's.
        boxes_.shown.clear();
        // An empty folder must give the folder error before anything is written or revealed.
        if (!c.folder) view_.request.folder.clear();
        presenter_->btnExportClick();
        EXPECT_EQ(boxes_.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(view_.revealed.size(), c.revealed ? 1u : 0u);
        if (c.revealed)
            EXPECT_EQ(view_.revealed[0], (folder_ / "out" / "KORDAN-MASTER-2017-03-25-143005.xls").string());
        EXPECT_FALSE(presenter_->Exporting());
        EXPECT_FALSE(presenter_->Busy());
        // Whatever the outcome, the connection and the preview stay open, and Export stays
        // enabled.
        EXPECT_EQ(Buttons(view_.buttons), "0111");
        view_.revealed.clear();
    }
}

// What reaches the presenter while the export paints (the window runs its
// events then) waits for the export or is ignored, and the export ends
// whole.
TEST_F(MainWindowPresenterTest, WhatHappensWhileAnExportRunsWaitsForIt) {
    struct Case {
        const char* name;
        std::function<void(MainWindowPresenter&)> during;
        std::vector<std::string> expected_log;
    };
    const Case cases[] = {
        {"the release timer fires",
         [](MainWindowPresenter& p) { p.timerCekReleaseTimer(); },
         {"export begins", "timerCekRelease stop", "export ends", "timerCekRelease start"}},
        {"the window is asked to close",
         [](MainWindowPresenter& p) { EXPECT_FALSE(p.FormCloseQuery()); },
         {"export begins", "export ends", "CloseLater"}},
        {"Disconnect is clicked",
         [](MainWindowPresenter& p) { p.btnDisconnectClick(); },
         {"export begins", "export ends"}},
        {"Export is clicked again",
         [](MainWindowPresenter& p) { p.btnExportClick(); },
         {"export begins", "export ends"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Previewed();
        bool ran = false;
        // Captures ran and c by reference. KeepPainting calls this and drops it within
        // btnExportClick, so it never outlives the loop iteration.
        view_.during_export = [&] {
            ran = true;
            EXPECT_TRUE(presenter_->Exporting());
            c.during(*presenter_);
        };
        presenter_->btnExportClick();
        EXPECT_TRUE(ran);
        // The timer case shows the check being stopped during the export and restarted after
        // "export ends". The close case shows the close request turned into CloseLater after the
        // export.
        EXPECT_EQ(log_, c.expected_log);
        EXPECT_EQ(boxes_.shown, std::vector<std::string>{"info: Finish"});
        EXPECT_EQ(view_.revealed.size(), 1u);
        // Neither a Disconnect nor a close request during the export closes the connection.
        EXPECT_TRUE(presenter_->Run().Connected());
        EXPECT_FALSE(presenter_->Closing());
        view_.revealed.clear();
    }
    // The check put off by the export opens when its timer fires again.
    log_.clear();
    SetUp();
    Previewed();
    // The timer fires during the export, so the check it would open is put off until after the
    // export.
    view_.during_export = [&] { presenter_->timerCekReleaseTimer(); };
    presenter_->btnExportClick();
    ASSERT_TRUE(timer_.Active());
    presenter_->timerCekReleaseTimer();
    // Firing the timer again after the export opens the check.
    EXPECT_EQ(log_.back(), "OpenReleaseCheck");
}

// The window stays responsive while a connect waits on a server that says
// nothing: Esc ends the wait, the window is as before, and what else the
// operator did meanwhile waited or was ignored.
TEST_F(MainWindowPresenterTest, AConnectThatWaitsCanBeCancelled) {
    struct Case {
        const char* name;
        std::function<void(MainWindowPresenter&)> first_wait;  // then Esc at the next
        std::vector<std::string> expected_log;
    };
    const Case cases[] = {
        {"Esc", [](MainWindowPresenter&) {}, {}},
        {"close, then Esc", [](MainWindowPresenter& p) { EXPECT_FALSE(p.FormCloseQuery()); }, {"CloseLater"}},
        {"Preview and Connect clicked, then Esc",
         [](MainWindowPresenter& p) {
             p.btnPreviewClick();
             p.btnConnectClick();
         },
         {}},
        {"the release timer fires, then Esc",
         [](MainWindowPresenter& p) { p.timerCekReleaseTimer(); },
         {"timerCekRelease stop", "timerCekRelease start"}},
    };
    // One listener serves every case. It accepts the connection and never answers, so each connect
    // keeps waiting and calling KeepResponsive.
    testsupport::LoopbackListener server;  // takes the connection, never answers
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Points the server box at the listener's port instead of the demo database.
        view_.boxes.server = "127.0.0.1:" + std::to_string(server.Port()) + ":KORDAN";
        int waits = 0;
        view_.while_waiting = [&] {
            EXPECT_TRUE(presenter_->Busy());
            // The first wait turn runs the case's action. The second turn presses Esc, which must
            // end the connect.
            if (++waits == 1) c.first_wait(*presenter_);
            if (waits == 2) presenter_->CancelClick();
        };
        presenter_->btnConnectClick();
        // At least two turns are needed for the cancel to have been sent.
        EXPECT_GE(waits, 2);
        EXPECT_FALSE(presenter_->Busy());
        EXPECT_FALSE(presenter_->Run().Connected());
        // "1100" is the same state as before the connect. Nothing opened, and the queued Preview
        // and Connect left no trace.
        EXPECT_EQ(Buttons(view_.buttons), "1100");
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0];
        EXPECT_EQ(log_, c.expected_log);
        // The hook captures waits and c by reference, so it must not survive this iteration.
        view_.while_waiting = nullptr;
    }
}

// A cancel that reaches the export (the database call that waits ends with
// vdb::Cancelled) leaves no file of it, not even a complete sales file.
TEST_F(MainWindowPresenterTest, ACancelledExportLeavesNoFile) {
    struct Case {
        const char* name;
        bool in_workbook;  // else while the sales file is written
    };
    for (const Case& c :
         {Case{"while the sales file is written", false}, Case{"while the workbook is built", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        Previewed();
        view_.during_progress = [&](std::int64_t max) {
            // A max of 10 marks the workbook step. For in_workbook false, the first report with
            // any other max throws. For true, the report with max 10 throws.
            if ((max == 10) == c.in_workbook) throw vdb::Cancelled();
        };
        presenter_->btnExportClick();
        view_.during_progress = nullptr;
        // No message at all: a cancel is not reported as an error.
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0];
        EXPECT_TRUE(view_.revealed.empty());
        EXPECT_FALSE(presenter_->Exporting());
        // The cancel also closes the connection, so only Connect remains enabled ("1000").
        EXPECT_FALSE(presenter_->Run().Connected());
        EXPECT_EQ(Buttons(view_.buttons), "1000");
        const fs::path out = folder_ / "out";
        // The output folder may not exist at all. If it does, it must hold nothing, not even the
        // sales file written before the workbook.
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    }
}

}  // namespace
}  // namespace velora::ui
