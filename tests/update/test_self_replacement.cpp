// The Linux replacement script: its text for hostile names, and real runs in
// a scratch folder with a dummy program and a dummy old instance (a sleep
// started here), ending the old instance only by its own process id.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "loopback_http_server.h"
#include "support/update_test_support.h"
#include "update/command_starter.h"
#include "update/release_check.h"
#include "update/shell_script.h"
#include "update/update_error.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;
using namespace std::chrono_literals;

// A `sleep 30` child standing in for the old instance; killed and reaped at
// the end if the script has not ended it.
class Sleeper {
public:
    Sleeper() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Sleeper() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t Pid() const { return pid_; }

    // The signal that ended it within `limit`, 0 while it still runs.
    int EndingSignal(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Every file below `folder` whose name starts with "pwned".
std::vector<std::string> PwnedFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("pwned", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

TEST(ShellQuote, KeepsEveryCharacterLiteral) {
    EXPECT_EQ(ShellQuote(""), "''");
    EXPECT_EQ(ShellQuote("/opt/a b"), "'/opt/a b'");
    EXPECT_EQ(ShellQuote("it's"), R"('it'\''s')");
    EXPECT_EQ(ShellQuote("$(touch x)`y`;\n\"z\""), "'$(touch x)`y`;\n\"z\"'");
}

TEST(SelfReplaceShellScript, QuotesEveryPath) {
    const fs::path folder = "/opt/it's $(touch x)";
    const std::string text =
        SelfReplaceShellScript(ShellReplacement{.program = folder / "velora-exporter",
                                                .new_build = folder / "velora-exporter.new",
                                                .script = folder / "SelfDelete.sh",
                                                .old_pid = 4711,
                                                .old_start_time = "98765"},
                               "VELORA");
    EXPECT_EQ(text, R"SH(#!/bin/sh
echo 'AUTO UPDATE - VELORA - Wait for auto install in 2 seconds'
sleep 2
if stat=$(cat /proc/4711/stat 2>/dev/null); then
  set -f
  set -- ${stat##*) }
  shift 19
  if [ "$1" = '98765' ]; then kill -KILL 4711 2>/dev/null; fi
fi
mv -f -- '/opt/it'\''s $(touch x)/velora-exporter.new' '/opt/it'\''s $(touch x)/velora-exporter'
cd -- '/opt/it'\''s $(touch x)' && '/opt/it'\''s $(touch x)/velora-exporter' </dev/null >/dev/null 2>&1 &
rm -f -- '/opt/it'\''s $(touch x)/SelfDelete.sh'
)SH");
}

class SelfReplacementRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::create_directory(folder_));
        WriteBytes(program_, "#!/bin/sh\necho old build\n", fs::perms::owner_all);
    }

    TempFolder scratch_;
    // Every kind of shell syntax in the folder's name: none of it may run.
    fs::path folder_ = scratch_.path() / "app $(touch pwned1) `touch pwned2` ; touch pwned3 'q' \"d\" &\nx";
    fs::path program_ = folder_ / "velora-exporter";
    fs::path new_file_ = folder_ / "velora-exporter.new";
    fs::path script_ = folder_ / "SelfDelete.sh";
    fs::path started_ = folder_ / "velora-exporter.started";
    // The new build notes its working directory when it starts; the
    // signature block after "exit" is never read by the shell.
    std::string new_content_ = "#!/bin/sh\npwd > \"$0.started\"\nexit 0\n";
};

TEST_F(SelfReplacementRun, SignedBuildReplacesTheProgramAndStarts) {
    const TestKey key = MakeKey(scratch_.path(), "publisher");
    const std::string build = SignedBuild(new_content_, key, scratch_.path());
    LoopbackHttpServer server([&build](const HttpRequest& request) { return ServeBody(request, build); });
    Sleeper old_instance;
    FixedClock clock;
    RecordingWindow window;
    DetachedCommandStarter starter;
    int ended = 0;
    TReleaseCheck check(ReleaseCheckSetup{.program_path = program_,
                                          .old_instance_pid = old_instance.Pid(),
                                          .publisher_key = PublisherPublicKey::FromPemFile(key.public_pem),
                                          .publisher_label = "VELORA",
                                          .http = {}},
                        window, clock, starter, [&ended] { ++ended; });

    ASSERT_EQ(
        check.Check(server.Url("/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe")),
        CheckOutcome::kInstalling);
    EXPECT_EQ(ended, 1);
    // The script waits about two seconds before it ends the old instance.
    EXPECT_TRUE(fs::exists(script_));
    EXPECT_EQ(old_instance.EndingSignal(10s), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(started_) && !fs::exists(script_); }, 10s));

    EXPECT_EQ(ReadFile(program_), build);
    EXPECT_FALSE(fs::exists(new_file_));
    EXPECT_EQ(ReadFile(started_), folder_.string() + "\n");
    EXPECT_EQ(fs::status(program_).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(PwnedFiles(scratch_.path()).empty());
}

TEST_F(SelfReplacementRun, ProcessIdOfAnotherProcessIsLeftAlone) {
    // The start time does not match: the id now names some other process.
    Sleeper other;
    WriteBytes(new_file_, new_content_, fs::perms::owner_all);
    const std::string text = SelfReplaceShellScript(ShellReplacement{.program = program_,
                                                                     .new_build = new_file_,
                                                                     .script = script_,
                                                                     .old_pid = other.Pid(),
                                                                     .old_start_time = "1"},
                                                    "VELORA");
    WriteBytes(script_, text);

    EXPECT_EQ(RunShell("cd " + ShellQuoted(folder_.string()) + " && /bin/sh " +
                       ShellQuoted(script_.string()) + " >/dev/null"),
              0);
    EXPECT_EQ(other.EndingSignal(0ms), 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(started_); }, 10s));
    EXPECT_EQ(ReadFile(program_), new_content_);
    EXPECT_FALSE(fs::exists(script_));
    EXPECT_TRUE(PwnedFiles(scratch_.path()).empty());
}

TEST(ProcessStartTime, IsTheStartTimeOfThatProcess) {
    // Two processes started one after the other: the later one's start time
    // is not earlier; a process that does not exist has none.
    Sleeper first;
    std::this_thread::sleep_for(30ms);
    Sleeper second;
    const std::string a = ProcessStartTime(first.Pid());
    const std::string b = ProcessStartTime(second.Pid());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_LE(std::stoll(a), std::stoll(b));
    EXPECT_EQ(ProcessStartTime(first.Pid()), a);
    EXPECT_EQ(ProcessStartTime(-1), "");
}

TEST(DetachedCommandStarter, ReportsACommandThatCannotStart) {
    DetachedCommandStarter starter;
    EXPECT_THROW(starter.Start({"/nonexistent/velora-test-program"}, "/"), ReleaseError);
    EXPECT_THROW(starter.Start({"/bin/sh", "-c", "true"}, "/nonexistent-folder"), ReleaseError);
}

}  // namespace
}  // namespace velora::update
