// The release check of the Windows build downloads from a loopback server
// through WinHTTP and checks the build's signature before installing it:
// a build signed by the release key goes on to the installation, tampered
// and foreign-key builds are deleted and the window stays open.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/file_system.h"
#include "support/fixed_log_clock.h"
#include "support/signed_build.h"
#include "support/temp_folder.h"
#include "support/winsock_loopback_server.h"
#include "update/download_file.h"
#include "update/release_check.h"
#include "update/update_error.h"

namespace velora::update {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::LoopbackServer;
using testsupport::kReleasePrivateKeyHex;
using testsupport::kStrangerPrivateKeyHex;
using testsupport::SignedWithKey;

class RecordingWindow final : public ReleaseWindowPort {
public:
    void AppendLogLine(const std::string& line) override { lines.push_back(line); }
    void SetProgress(int) override {}
    void SetCheckEnabled(bool) override {}
    void SetScriptText(const std::string&) override {}

    bool Logged(const std::string& part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

class RecordingStarter final : public CommandStarter {
public:
    void Start(const std::vector<std::string>& argv, const fs::path&) override { started.push_back(argv); }
    std::vector<std::vector<std::string>> started;
};

std::string HeadReply(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

class ReleaseCheckDownloadTest : public ::testing::Test {
protected:
    // Spaces in the folder, as in "Program Files"; the replacement script
    // refuses folders it cannot name (non-ASCII letters), so those are
    // covered by the download file's own test below. A scratch folder of its
    // own per test: the tests run side by side.
    ReleaseCheckDownloadTest() : folder_(scratch_ / "velora release check") {
        fs::create_directories(folder_);
        std::ofstream(folder_ / "velora-export.exe", std::ios::binary) << std::string("MZ old build");
    }

    ReleaseCheckSetup Setup() const {
        const std::array<unsigned char, 32> raw = testsupport::ReleasePublicKeyBytes();
        return ReleaseCheckSetup{.program_path = folder_ / "velora-export.exe",
                                 .old_instance_pid = 1234,
                                 .publisher_key = PublisherPublicKey::FromRaw(raw),
                                 .publisher_label = "VELORA",
                                 .http = HttpLimits{}};
    }

    testsupport::TempFolder scratch_;
    fs::path folder_;
    FixedClock clock_;
};

TEST_F(ReleaseCheckDownloadTest, OnlyABuildSignedByTheReleaseKeyIsInstalled) {
    const std::string content = std::string("MZ\x90\0", 4) + std::string(20000, 'n');
    std::string tampered = SignedWithKey(content, kReleasePrivateKeyHex);
    tampered[300] ^= 1;
    struct Case {
        std::string name;
        std::string build;
        bool installed;
    };
    const Case cases[] = {
        {"good", SignedWithKey(content, kReleasePrivateKeyHex), true},
        {"tampered", tampered, false},
        {"foreign", SignedWithKey(content, kStrangerPrivateKeyHex), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const std::string& request) {
            return request.rfind("HEAD ", 0) == 0 ? HeadReply(c.build.size())
                                                  : testing::Reply("200 OK", c.build);
        });
        RecordingWindow window;
        RecordingStarter starter;
        TReleaseCheck check(Setup(), window, clock_, starter, [] {});

        const CheckOutcome outcome = check.Check(server.Url("/release/velora-export.exe"));
        if (c.installed) {
            EXPECT_EQ(outcome, CheckOutcome::kInstalling);
            EXPECT_EQ(starter.started.size(), 1u);
            EXPECT_FALSE(window.Logged("signature check failed"));
            // The checked build is kept beside the program for the replacement.
            std::ifstream kept(check.NewFileName(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.build);
        } else {
            EXPECT_EQ(outcome, CheckOutcome::kStayOpen);
            EXPECT_TRUE(starter.started.empty());
            EXPECT_TRUE(window.Logged("signature check failed (signature does not match), file deleted"));
            EXPECT_FALSE(fs::exists(check.NewFileName()));
        }
        EXPECT_TRUE(window.Logged("success download"));
        // No partial download is left beside the program.
        for (const auto& entry : fs::directory_iterator(folder_))
            EXPECT_EQ(entry.path().filename().string().rfind(".part"), std::string::npos);
        std::error_code ignored;
        fs::remove(check.NewFileName(), ignored);
    }
}

// The download is written under a hidden name beside its target and only
// then renamed over it, in a folder of non-ASCII letters; an unfinished one
// leaves nothing behind.
TEST_F(ReleaseCheckDownloadTest, DownloadFileAppearsWholeOrNotAtAll) {
    const fs::path folder = folder_ / platform::PathFromUtf8("r\xC3\xA9lease \xE6\x97\xA5");
    fs::create_directories(folder);
    const fs::path target = folder / "velora-exporter.new";
    std::ofstream(target, std::ios::binary) << "older download";
    {
        DownloadFile download(target);
        download.Write("MZ new ");
        download.Write("build");
        EXPECT_TRUE(fs::exists(download.TemporaryPath()));
        std::ifstream still(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "older download");
        still.close();
        download.Commit();
    }
    std::ifstream saved(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "MZ new build");
    saved.close();

    fs::path abandoned;
    {
        DownloadFile download(folder / "other.new");
        download.Write("part");
        abandoned = download.TemporaryPath();
    }
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(folder / "other.new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_THROW(DownloadFile(folder_ / "missing folder" / "x.new"), ReleaseError);
}

}  // namespace
}  // namespace velora::update
