// The release window's presenter without any window: its two timers, the
// error box, and closing, around the release check (whose steps and log
// lines the self-update tests cover).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/update_test_support.h"
#include "ui/release_window_presenter.h"
#include "ui_fakes.h"

namespace velora::ui {
namespace {

namespace fs = std::filesystem;
using testing::ManualTimer;
using testsupport::TempFolder;
using update::testing::FixedClock;
using update::testing::RecordingStarter;

// Only Close and ShowError reach the shared log. Log lines collect separately, and progress,
// enabling and script text are ignored.
class RecordingReleaseView final : public ReleaseWindowView {
public:
    explicit RecordingReleaseView(std::vector<std::string>& log) : log_(log) {}
    void AppendLogLine(const std::string& line) override { lines.push_back(line); }
    void SetProgress(int) override {}
    void SetCheckEnabled(bool) override {}
    void SetScriptText(const std::string&) override {}
    std::string Url() const override { return url; }
    void Close() override { log_.push_back("Close"); }
    void ShowError(const std::string& message) override { log_.push_back("error: " + message); }

    std::string url;
    std::vector<std::string> lines;

private:
    std::vector<std::string>& log_;
};

class ReleaseWindowPresenterTest : public ::testing::Test {
protected:
    // Each test gets a 1234-byte program and a publisher key in its own scratch folder. scratch_
    // and program_ are initialised before this body runs.
    ReleaseWindowPresenterTest() {
        update::testing::WriteBytes(program_, std::string(1234, 'p'), fs::perms::owner_all);
        key_ = update::testing::MakeKey(scratch_.path(), "publisher");
    }

    // The program path varies per case. All other settings are fixed, and ending the program only
    // logs "end program".
    std::unique_ptr<ReleaseWindowPresenter> Make(const fs::path& program) {
        ReleaseWindowSetup setup{
            .check = update::ReleaseCheckSetup{.program_path = program,
                                               .old_instance_pid = 4711,
                                               .publisher_key =
                                                   update::PublisherPublicKey::FromPemFile(key_.public_pem),
                                               .publisher_label = "VELORA",
                                               .http = {}},
            .clock = std::make_shared<FixedClock>(),
            .starter = std::make_shared<RecordingStarter>(),
            .end_program = [this] { log_.push_back("end program"); }};
        // Takes the view and both timers by reference, so they must outlive the presenter.
        return std::make_unique<ReleaseWindowPresenter>(view_, timerCek_, timerTutup_, std::move(setup));
    }

    TempFolder scratch_;
    fs::path program_ = scratch_.path() / "velora-exporter";
    update::testing::TestKey key_;
    std::vector<std::string> log_;
    RecordingReleaseView view_{log_};
    ManualTimer timerCek_{"timerCek", log_};
    ManualTimer timerTutup_{"timerTutup", log_};
};

TEST_F(ReleaseWindowPresenterTest, ChecksOneTimerAfterShowingAndClosesOneTimerAfterNothingToInstall) {
    struct Case {
        const char* name;
        bool program_exists;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Port 1 refuses: the check logs the failure and the window closes
        // itself when timerTutup fires.
        {"nothing to install",
         true,
         {"timerCek start", "timerCek stop", "timerTutup start", "timerTutup stop", "Close"}},
        // The running program's size cannot be read: the error box, and the
        // window stays open.
        {"an error", false, {"timerCek start", "timerCek stop", "error: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        view_.lines.clear();
        // Port 1 refuses the connection, so the check finds nothing to install without any server
        // running.
        view_.url = "http://127.0.0.1:1/velora-exporter";
        auto presenter = Make(c.program_exists ? program_ : scratch_.path() / "missing");
        presenter->FormShow();
        ASSERT_TRUE(timerCek_.Active());
        presenter->timerCekTimer();
        // timerTutup fires only in the case that armed it.
        if (timerTutup_.Active()) presenter->timerTutupTimer();
        ASSERT_EQ(log_.size(), c.expected.size());
        for (std::size_t i = 0; i < log_.size(); ++i)
            EXPECT_EQ(log_[i].rfind(c.expected[i], 0), 0u) << log_[i];
        if (!c.program_exists) EXPECT_NE(log_.back().find("File exe lama gagal getsize"), std::string::npos);
        if (c.program_exists) EXPECT_FALSE(view_.lines.empty());
    }
}

TEST_F(ReleaseWindowPresenterTest, TutupClosesAndStopsFollowingTheDownload) {
    auto presenter = Make(program_);
    // Tutup closes at once and marks the close request, without either timer firing.
    presenter->btnTutupClick();
    EXPECT_TRUE(presenter->Check().CloseRequested());
    EXPECT_EQ(log_, std::vector<std::string>{"Close"});
}

}  // namespace
}  // namespace velora::ui
