// The release check of the Windows build downloads from a loopback server
// through WinHTTP and checks the build's signature before installing it:
// a build signed by the release key goes on to the installation, tampered
// and foreign-key builds are deleted and the window stays open.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "update/release_check.h"
#include "winsock_loopback_server.h"

namespace velora::update {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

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

class FixedClock final : public LogClock {
public:
    std::string LongTimeNow() const override { return "10:20:30"; }
};

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// RFC 8032's first test key is the release key here; the second a stranger's.
const std::string kReleasePrivateKey = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const std::string kReleasePublicKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string kStrangerPrivateKey = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";

std::string Signed(const std::string& content, const std::string& private_key_hex) {
    const auto signature = platform::Ed25519Sign(
        FromHex(private_key_hex), {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
    std::string build = content + std::string(signature.begin(), signature.end());
    for (int i = 0; i < 8; ++i)
        build += static_cast<char>((static_cast<std::uint64_t>(content.size()) >> (8 * i)) & 0xFF);
    return build + "VELORA-SIGNATURE";
}

std::string HeadReply(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

class ReleaseCheckDownloadTest : public ::testing::Test {
protected:
    ReleaseCheckDownloadTest()
        : folder_(fs::temp_directory_path() / "velora release check \xC3\xA9t\xC3\xA9") {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(folder_ / "velora-export.exe", std::ios::binary) << std::string("MZ old build");
    }
    ~ReleaseCheckDownloadTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    ReleaseCheckSetup Setup() const {
        std::array<unsigned char, 32> raw{};
        const auto bytes = FromHex(kReleasePublicKey);
        std::copy(bytes.begin(), bytes.end(), raw.begin());
        return ReleaseCheckSetup{.program_path = folder_ / "velora-export.exe",
                                 .old_instance_pid = 1234,
                                 .publisher_key = PublisherPublicKey::FromRaw(raw),
                                 .publisher_label = "VELORA",
                                 .http = HttpLimits{}};
    }

    fs::path folder_;
    FixedClock clock_;
};

TEST_F(ReleaseCheckDownloadTest, OnlyABuildSignedByTheReleaseKeyIsInstalled) {
    const std::string content = std::string("MZ\x90\0", 4) + std::string(20000, 'n');
    std::string tampered = Signed(content, kReleasePrivateKey);
    tampered[300] ^= 1;
    struct Case {
        std::string name;
        std::string build;
        bool installed;
    };
    const Case cases[] = {
        {"good", Signed(content, kReleasePrivateKey), true},
        {"tampered", tampered, false},
        {"foreign", Signed(content, kStrangerPrivateKey), false},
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
        } else {
            EXPECT_EQ(outcome, CheckOutcome::kStayOpen);
            EXPECT_TRUE(starter.started.empty());
            EXPECT_TRUE(window.Logged("signature check failed (signature does not match), file deleted"));
            EXPECT_FALSE(fs::exists(check.NewFileName()));
        }
        EXPECT_TRUE(window.Logged("success download"));
        // No partial download is left beside the program.
        for (const auto& entry : fs::directory_iterator(folder_))
            EXPECT_EQ(entry.path().filename().string().find(".download-"), std::string::npos);
        std::error_code ignored;
        fs::remove(check.NewFileName(), ignored);
    }
}

}  // namespace
}  // namespace velora::update
