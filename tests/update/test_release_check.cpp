// The release check against a loopback server: what it logs, what it leaves
// in the program's folder, and when it hands over to the replacement script
// (recorded here, not run; test_self_replacement runs it).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "support/update_test_support.h"
#include "update/release_check.h"
#include "update/update_error.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;
using Lines = std::vector<std::string>;

// The download path each fake server is asked for.
const std::string kPath = "/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe";

std::string Stamped(const std::string& message) { return "[10:20:30] " + message; }

// Each test gets a program folder with a 1234-byte program, a publisher key pair, a fixed clock,
// and a window and starter that record what they are given.
class ReleaseCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder_);
        // The running program: 1234 bytes.
        WriteBytes(program_, std::string(1234, 'p'),
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        key_ = MakeKey(scratch_.path(), "publisher");
    }

    // Builds a fresh check from the current program_, so a test that changes program_ gets the new
    // path on its next call. The end callback only counts how often the check asks the program to
    // end.
    std::unique_ptr<TReleaseCheck> MakeCheck(HttpLimits limits = {}) {
        ReleaseCheckSetup setup{.program_path = program_,
                                .old_instance_pid = 4711,
                                .publisher_key = PublisherPublicKey::FromPemFile(key_.public_pem),
                                .publisher_label = "VELORA",
                                .http = limits};
        return std::make_unique<TReleaseCheck>(std::move(setup), window_, clock_, starter_,
                                               [this] { ++ended_; });
    }

    // Everything in the program's folder, by name.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // Sorted so that comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The log from the first line that `first` matches on.
    Lines LinesFrom(const std::string& first) const {
        // If no line matches, the result is empty.
        const auto at = std::find(window_.lines.begin(), window_.lines.end(), first);
        return Lines(at, window_.lines.end());
    }

    TempFolder scratch_;
    fs::path folder_ = scratch_.path() / "app";
    fs::path program_ = folder_ / "velora-exporter";
    fs::path new_file_ = folder_ / "velora-exporter.new";
    TestKey key_;
    FixedClock clock_;
    RecordingWindow window_;
    RecordingStarter starter_;
    int ended_ = 0;
};

TEST_F(ReleaseCheckTest, NewFileNameIsTheProgramWithTheExtensionNew) {
    // The program has no extension, so .new is appended; for Tool.exe the .exe is replaced.
    EXPECT_EQ(MakeCheck()->NewFileName(), new_file_);
    program_ = folder_ / "Tool.exe";
    EXPECT_EQ(MakeCheck()->NewFileName(), folder_ / "Tool.new");
}

TEST_F(ReleaseCheckTest, BuildOfTheProgramsSizeCountsAsInstalled) {
    LoopbackHttpServer server(
        [](const HttpRequest& request) { return ServeBody(request, std::string(1234, 'n')); });
    const std::string url = server.Url(kPath);
    auto check = MakeCheck();

    // The HEAD announces 1234 bytes, equal to the program's size, so no GET follows and the check
    // exits.
    EXPECT_EQ(check->Check(url), CheckOutcome::kAutoExit);
    // 1234 / 1024 is 1.205, shown as 1.21 KB.
    EXPECT_EQ(window_.lines,
              (Lines{Stamped(" => HEAD " + url), Stamped(" => New Size  : 1234 bytes, 1.21 KB"),
                     Stamped(" => Old Size  : 1234 bytes, 1.21 KB"),
                     Stamped(" => Ukuran file sama, sudah pernah didownload"), "Auto Exit"}));
    EXPECT_EQ(server.Requests(), Lines{"HEAD " + kPath});
    // The HEAD carries a fixed browser User-Agent header.
    EXPECT_NE(server.Heads()[0].find(
                  "\r\nUser-Agent: Mozilla/5.0 (Windows NT 5.1; rv:31.0) Gecko/20100101 Firefox/31.0\r\n"),
              std::string::npos);
    // The window is disabled during the check and enabled again at its end.
    EXPECT_EQ(window_.enabled_states, (std::vector<bool>{false, true}));
    EXPECT_EQ(check->OldSize(), 1234);
    EXPECT_EQ(check->NewSize(), 1234);
    EXPECT_EQ(FolderContents(), Lines{"velora-exporter"});
}

TEST_F(ReleaseCheckTest, HeadAnswerOtherThan200IsLoggedWithItsReasonAndNotFollowed) {
    struct Case {
        std::string answer;
        std::string line;
    };
    // Each status is logged as code and reason. The 302's Location is not followed, so that server
    // also receives only the HEAD.
    const std::vector<Case> cases = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", " => 404 - Not Found"},
        {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n",
         " => 302 - Found"},
        {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", " => 503 - Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh window and server per case keep one case's lines and requests out of the next.
        window_ = RecordingWindow{};
        LoopbackHttpServer server([&c](const HttpRequest&) { return c.answer; });
        const std::string url = server.Url(kPath);
        EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kAutoExit);
        EXPECT_EQ(window_.lines, (Lines{Stamped(" => HEAD " + url), Stamped(c.line), "Auto Exit"}));
        EXPECT_EQ(server.Requests(), Lines{"HEAD " + kPath});
    }
}

TEST_F(ReleaseCheckTest, UnreachableServerIsAFailedHead) {
    // The port was bound and released again, so nothing listens on it and the connection fails.
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + kPath;
    EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kAutoExit);
    EXPECT_EQ(window_.lines,
              (Lines{Stamped(" => HEAD " + url), Stamped(" => HTTPMethod HEAD failed"), "Auto Exit"}));
}

// An empty box (no release address configured, or cleared by the operator)
// asks nothing and touches nothing, not even a leftover download.
TEST_F(ReleaseCheckTest, EmptyAddressIsLoggedAsNotConfigured) {
    WriteBytes(new_file_, "left over");
    // A blank address counts as empty too.
    for (const std::string url : {"", "  "}) {
        window_.lines.clear();
        EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kAutoExit);
        ASSERT_EQ(window_.lines.size(), 2u);
        // rfind at position 0 tests that the line starts with this text; what follows is not
        // pinned.
        EXPECT_EQ(window_.lines[0].rfind(Stamped("no release address is configured"), 0), 0u)
            << window_.lines[0];
        EXPECT_EQ(window_.lines[1], "Auto Exit");
    }
    EXPECT_TRUE(fs::exists(new_file_));
}

TEST_F(ReleaseCheckTest, AddressOfAnotherSchemeIsAFailedHead) {
    // A file address is not fetched; it fails the same way as an unreachable server.
    const std::string url = "file://" + program_.string();
    EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kAutoExit);
    EXPECT_EQ(window_.lines,
              (Lines{Stamped(" => HEAD " + url), Stamped(" => HTTPMethod HEAD failed"), "Auto Exit"}));
}

TEST_F(ReleaseCheckTest, UnsignedBuildWithoutLengthIsDownloadedThenDeleted) {
    // Without announce_length the HEAD carries no Content-Length, so the size is unknown and no
    // size comparison is logged. The GET follows at once, and the body ends when the connection
    // closes.
    LoopbackHttpServer server(
        [](const HttpRequest& request) { return ServeBody(request, std::string(700, 'u'), false); });
    const std::string url = server.Url(kPath);
    auto check = MakeCheck();

    // The 700 'u' bytes carry no signature block, so the file is deleted, nothing is started and
    // the window stays open.
    EXPECT_EQ(check->Check(url), CheckOutcome::kStayOpen);
    // Below 1024 bytes, both size forms are shown in bytes.
    EXPECT_EQ(
        window_.lines,
        (Lines{
            Stamped(" => HEAD " + url), Stamped(" => GET " + url), Stamped(" => Size : 700 bytes, 700 bytes"),
            Stamped(" => " + new_file_.string() + " success download"), "Cek Release Done....",
            Stamped(" => " + new_file_.string() + " signature check failed (no signature), file deleted")}));
    EXPECT_EQ(server.Requests(), (Lines{"HEAD " + kPath, "GET " + kPath}));
    // Without a known size the bar stays where the check put it.
    EXPECT_EQ(window_.progress, std::vector<int>{0});
    EXPECT_EQ(FolderContents(), Lines{"velora-exporter"});
    EXPECT_TRUE(starter_.started.empty());
    EXPECT_EQ(ended_, 0);
}

TEST_F(ReleaseCheckTest, BuildFailingItsSignatureCheckIsDeletedWithOneLine) {
    const std::string content = "#!/bin/sh\necho new build\nexit 0\n";
    // The content is 32 bytes, so offset 12 lies in the content, content.size()+5 in the signature
    // and content.size()+64 in the length field.
    const std::string signed_build = SignedBuild(content, key_, scratch_.path());
    std::string tampered = signed_build;
    tampered[12] ^= 0x20;
    std::string bad_signature = signed_build;
    bad_signature[content.size() + 5] ^= 0x01;
    std::string wrong_length = signed_build;
    wrong_length[content.size() + 64] ^= 0x01;
    const TestKey other = MakeKey(scratch_.path(), "other");

    struct Case {
        std::string name;
        std::string build;
        std::string reason;
    };
    // For the cut-short case, 20 bytes plus the 16-byte marker make 36 bytes, fewer than an
    // 88-byte block. That file counts as unsigned even though it ends with the marker.
    const std::vector<Case> cases = {
        {"content changed", tampered, "signature does not match"},
        {"signature changed", bad_signature, "signature does not match"},
        {"another key", SignedBuild(content, other, scratch_.path()), "signature does not match"},
        {"length field wrong", wrong_length, "damaged signature block"},
        {"block cut short", signed_build.substr(0, 20) + "VELORA-SIGNATURE", "no signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = RecordingWindow{};
        LoopbackHttpServer server([&c](const HttpRequest& request) { return ServeBody(request, c.build); });
        // Each failure keeps the window open and ends with one line, after Cek Release Done....,
        // that names the reason.
        EXPECT_EQ(MakeCheck()->Check(server.Url(kPath)), CheckOutcome::kStayOpen);
        EXPECT_EQ(
            LinesFrom("Cek Release Done...."),
            (Lines{"Cek Release Done....", Stamped(" => " + new_file_.string() + " signature check failed (" +
                                                   c.reason + "), file deleted")}));
        EXPECT_EQ(FolderContents(), Lines{"velora-exporter"});
        // No script text is written for a refused build.
        EXPECT_TRUE(window_.script_text.empty());
    }
    EXPECT_TRUE(starter_.started.empty());
    EXPECT_EQ(ended_, 0);
}

TEST_F(ReleaseCheckTest, SignedBuildIsHandedToTheReplacementScript) {
    // 17 bytes of script plus the 88-byte block give the 105 bytes logged below. Because 105
    // differs from 1234, the build is downloaded.
    const std::string build = SignedBuild("#!/bin/sh\nexit 0\n", key_, scratch_.path());
    LoopbackHttpServer server([&build](const HttpRequest& request) { return ServeBody(request, build); });
    const std::string url = server.Url(kPath);

    EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kInstalling);
    EXPECT_EQ(window_.lines,
              (Lines{Stamped(" => HEAD " + url), Stamped(" => New Size  : 105 bytes, 105 bytes"),
                     Stamped(" => Old Size  : 1234 bytes, 1.21 KB"),
                     Stamped(" => New release update found....... downloading...."),
                     Stamped(" => GET " + url), Stamped(" => Size : 105 bytes, 105 bytes"),
                     Stamped(" => " + new_file_.string() + " success download"), "Cek Release Done...."}));
    const fs::path script = folder_ / "SelfDelete.sh";
    ASSERT_EQ(starter_.started.size(), 1u);
    // The script runs under /bin/sh with the program's folder as working directory, and the check
    // then asks the program to end exactly once.
    EXPECT_EQ(starter_.started[0], (Lines{"/bin/sh", script.string()}));
    EXPECT_EQ(starter_.directories[0], folder_);
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(ReadFile(new_file_), build);
    // The build runs with the program's permissions.
    EXPECT_EQ(fs::status(new_file_).permissions(), fs::status(program_).permissions());
    EXPECT_EQ(ReadFile(script), window_.script_text);
    // The script moves the new file over the program with mv -f.
    EXPECT_NE(window_.script_text.find("mv -f -- '" + new_file_.string() + "' '" + program_.string() + "'\n"),
              std::string::npos);
}

TEST_F(ReleaseCheckTest, ScriptThatCannotBeWrittenIsAnErrorAndStartsNothing) {
    // A folder in the script's place: the file cannot be created.
    fs::create_directory(folder_ / "SelfDelete.sh");
    WriteBytes(folder_ / "SelfDelete.sh" / "inside", "x");
    const std::string build = SignedBuild("#!/bin/sh\nexit 0\n", key_, scratch_.path());
    LoopbackHttpServer server([&build](const HttpRequest& request) { return ServeBody(request, build); });
    auto check = MakeCheck();
    try {
        check->Check(server.Url(kPath));
        ADD_FAILURE() << "no error";
    } catch (const ReleaseError& error) {
        EXPECT_STREQ(
            error.what(),
            ("Cannot create file \"" + (folder_ / "SelfDelete.sh").string() + "\". Is a directory").c_str());
    }
    // The error comes after the download: the last line is Cek Release Done...., the .new file
    // stays, and nothing is started.
    EXPECT_EQ(window_.lines.back(), "Cek Release Done....");
    EXPECT_TRUE(starter_.started.empty());
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(FolderContents(), (Lines{"SelfDelete.sh", "velora-exporter", "velora-exporter.new"}));
}

TEST_F(ReleaseCheckTest, ProgressCountsEveryByteReadAgainstTheAnnouncedSize) {
    // HEAD announces 2000 bytes; the GET answer is 60 bytes of headers and
    // 1000 of body: 1060 / 2000 is 53 %.
    bool announce = true;
    // announce switches the HEAD between announcing 2000 bytes and announcing none.
    LoopbackHttpServer server([&announce](const HttpRequest& request) {
        if (request.method == "HEAD") {
            return std::string(announce
                                   ? "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n"
                                   : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        }
        return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" +
               std::string(1000, 'b');
    });
    const std::string url = server.Url(kPath);
    auto check = MakeCheck();

    // The 1000 'b' bytes are unsigned, so the download ends with the window open.
    EXPECT_EQ(check->Check(url), CheckOutcome::kStayOpen);
    // 0 from the check; then after each header line 17, 39, 58 and 60 bytes.
    ASSERT_GE(window_.progress.size(), 6u);
    // Each value is bytes read over 2000, rounded to the nearest percent: 17 gives 0.85 and so 1,
    // 39 gives 1.95 and so 2, and 58 and 60 both give 3.
    EXPECT_EQ(std::vector<int>(window_.progress.begin(), window_.progress.begin() + 5),
              (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(window_.progress.back(), 53);
    // The bar never moves back.
    EXPECT_TRUE(std::is_sorted(window_.progress.begin(), window_.progress.end()));
    // Received counts header bytes too: 60 plus 1000.
    EXPECT_EQ(check->Received(), 1060);

    // The size stays known for the next check in the same window, although
    // that HEAD announces none.
    announce = false;
    window_ = RecordingWindow{};
    check->Check(url);
    EXPECT_EQ(check->NewSize(), 2000);
    // 2000 differs from 1234, so the second check downloads again.
    EXPECT_EQ(window_.lines[1], Stamped(" => New release update found....... downloading...."));

    // Once "Tutup" was pressed the bar no longer follows.
    check->RequestClose();
    window_ = RecordingWindow{};
    check->Check(url);
    EXPECT_EQ(window_.progress, std::vector<int>{0});
}

TEST_F(ReleaseCheckTest, GetAnswerOtherThan200EndsWithoutALineOfItsOwn) {
    // The HEAD announces 5000 bytes (5000 / 1024 is 4.88 KB), and the GET fails with 500.
    LoopbackHttpServer server([](const HttpRequest& request) {
        return request.method == "HEAD" ? ServeBody(request, std::string(5000, 'h'))
                                        : ServeStatus("500 Internal Server Error");
    });
    const std::string url = server.Url(kPath);
    EXPECT_EQ(MakeCheck()->Check(url), CheckOutcome::kAutoExit);
    // After the GET line the log goes straight to Auto Exit.
    EXPECT_EQ(window_.lines,
              (Lines{Stamped(" => HEAD " + url), Stamped(" => New Size  : 5000 bytes, 4.88 KB"),
                     Stamped(" => Old Size  : 1234 bytes, 1.21 KB"),
                     Stamped(" => New release update found....... downloading...."),
                     Stamped(" => GET " + url), "Auto Exit"}));
    EXPECT_EQ(FolderContents(), Lines{"velora-exporter"});
}

TEST_F(ReleaseCheckTest, BodyLargerThanTheBoundIsRefused) {
    // The bound applies whether or not the GET answer announces its length.
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce ? "announced" : "not announced");
        window_ = RecordingWindow{};
        LoopbackHttpServer server([announce](const HttpRequest& request) {
            // A HEAD without a length skips the size comparison and goes straight to the GET.
            return request.method == "HEAD" ? std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
                                            : ServeBody(request, std::string(700, 'l'), announce);
        });
        const std::string url = server.Url(kPath);
        HttpLimits limits;
        // 700 body bytes against a bound of 100.
        limits.max_body_bytes = 100;
        EXPECT_EQ(MakeCheck(limits)->Check(url), CheckOutcome::kAutoExit);
        EXPECT_EQ(window_.lines,
                  (Lines{Stamped(" => HEAD " + url), Stamped(" => GET " + url),
                         Stamped(" => ERROR, the answer is larger than 100 bytes; refused"), "Auto Exit"}));
        // No partial download stays in the folder.
        EXPECT_EQ(FolderContents(), Lines{"velora-exporter"});
    }
}

TEST_F(ReleaseCheckTest, LeftoverNewFileIsDeletedFirst) {
    // The leftover is removed before the HEAD; the 404 then ends the check after one request.
    WriteBytes(new_file_, "left from an earlier run");
    LoopbackHttpServer server([](const HttpRequest&) { return ServeStatus("404 Not Found"); });
    MakeCheck()->Check(server.Url(kPath));
    EXPECT_FALSE(fs::exists(new_file_));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ReleaseCheckTest, LeftoverNewThatCannotBeDeletedStopsTheCheck) {
    // A non-empty directory in the .new file's place cannot be deleted.
    fs::create_directory(new_file_);
    WriteBytes(new_file_ / "inside", "x");
    LoopbackHttpServer server([](const HttpRequest&) { return ServeStatus("404 Not Found"); });

    EXPECT_EQ(MakeCheck()->Check(server.Url(kPath)), CheckOutcome::kStayOpen);
    // The check stops at that one line, keeps the window open and sends nothing.
    EXPECT_EQ(window_.lines, Lines{Stamped("gagal, file update sudah ada gagal dihapus, hapus manual " +
                                           new_file_.string())});
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(fs::exists(new_file_ / "inside"));
}

TEST_F(ReleaseCheckTest, UnreadableOrEmptyProgramRaisesTheSizeError) {
    LoopbackHttpServer server([](const HttpRequest&) { return ServeStatus("404 Not Found"); });
    // A missing program and an empty one give the same error.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        window_ = RecordingWindow{};
        if (missing) {
            fs::remove(program_);
        } else {
            WriteBytes(program_, "");
        }
        auto check = MakeCheck();
        try {
            check->Check(server.Url(kPath));
            ADD_FAILURE() << "no error";
        } catch (const ReleaseError& error) {
            // The error is thrown before any line is logged or any request is sent.
            EXPECT_STREQ(error.what(), ("File exe lama gagal getsize => " + program_.string()).c_str());
        }
        EXPECT_TRUE(window_.lines.empty());
        // The window is enabled again even when the check ends with this error.
        EXPECT_EQ(window_.enabled_states, (std::vector<bool>{false, true}));
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace velora::update
