// The Windows HTTP client (WinHTTP) against a loopback server run by the
// test: answers, headers and progress; redirects not followed; the size
// limit and the stall time-out; a signed build downloaded and checked, and
// tampered and foreign-key builds refused. Windows build only (run under
// Wine here).

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/crypto.h"
#include "support/signed_build.h"
#include "support/temp_folder.h"
#include "support/winsock_loopback_server.h"
#include "update/build_signature.h"
#include "update/http_client.h"

namespace velora::update {
namespace {

using testing::LoopbackServer;
using testing::Reply;
using testsupport::kReleasePrivateKeyHex;
using testsupport::kStrangerPrivateKeyHex;
using testsupport::SignedWithKey;

TEST(WinHttpClient, ReadsAnswersAndReportsProgress) {
    // 100000 bytes, so the body arrives through the sink in several pieces.
    const std::string body(100000, 'b');
    LoopbackServer server([&](const std::string& request) {
        // The trailing space in "GET /build " keeps a path such as "/buildx" from matching.
        if (request.rfind("GET /build ", 0) == 0) return Reply("200 OK", body);
        if (request.rfind("HEAD /build ", 0) == 0) return Reply("200 OK", "");
        return Reply("404 Not Found", "missing");
    });
    HttpClient client;
    int connects = 0;
    std::int64_t reported = 0;
    // Counts connect events and adds up the decimal byte counts that come with read events.
    client.SetSocketStatusHandler([&](SocketReason reason, const std::string& value) {
        if (reason == SocketReason::kConnect) ++connects;
        if (reason == SocketReason::kRead) reported += std::stoll(value);
    });
    std::string received;
    const HttpAnswer get =
        client.Send("GET", server.Url("/build"), [&](std::string_view bytes) { received += bytes; });
    EXPECT_EQ(get.error, "");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.reason, "OK");
    EXPECT_EQ(get.body_size, 100000);
    EXPECT_EQ(received, body);
    // Headers come back as "Name: value" lines.
    EXPECT_NE(std::find(get.headers.begin(), get.headers.end(), "Content-Length: 100000"), get.headers.end());
    EXPECT_EQ(connects, 1);
    // The read counts include the headers as well as the body, so their sum is more than 100000.
    EXPECT_GT(reported, 100000);  // the body and the headers

    const HttpAnswer head = client.Send("HEAD", server.Url("/build"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body_size, 0);
    // A 404 is an answer, not a failure: its status is set and its error stays empty.
    const HttpAnswer missing = client.Send("GET", server.Url("/other"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error, "");
}

TEST(WinHttpClient, ReportsRedirectsWithoutFollowingThem) {
    LoopbackServer server([](const std::string&) {
        return std::string(
            "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    HttpClient client;
    const HttpAnswer answer = client.Send("GET", server.Url("/build"));
    EXPECT_EQ(answer.status, 302);
    // Exactly one request reached the server, so the Location header was not followed.
    EXPECT_EQ(server.Requests(), 1);
}

TEST(WinHttpClient, RefusesTooLargeStalledAndUnreachableAnswers) {
    LoopbackServer server([](const std::string& request) {
        if (request.rfind("GET /declared ", 0) == 0) return Reply("200 OK", std::string(5000, 'x'));
        if (request.rfind("GET /undeclared ", 0) == 0) return Reply("200 OK", std::string(5000, 'x'), false);
        // Any other path, here /stall, waits 3 seconds, longer than the 1-second stall time-out
        // set below.
        std::this_thread::sleep_for(std::chrono::seconds(3));  // /stall
        return Reply("200 OK", "late");
    });
    HttpLimits limits;
    limits.max_body_bytes = 1000;
    limits.stall_timeout_seconds = 1;
    limits.connect_timeout_seconds = 2;
    HttpClient client(limits);
    struct Case {
        std::string url;
        std::string error_part;
    };
    const Case cases[] = {
        {server.Url("/declared"), "larger than 1000 bytes"},
        {server.Url("/undeclared"), "larger than 1000 bytes"},
        {server.Url("/stall"), "timed out"},
        {"http://127.0.0.1:1/build", "WinHTTP error"},
        {"ftp://127.0.0.1/build", "not an http or https URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpAnswer answer = client.Send("GET", c.url);
        EXPECT_NE(answer.error.find(c.error_part), std::string::npos)
            << answer.error << " status " << answer.status << " body " << answer.body_size;
    }
}

TEST(WinHttpClient, ErrorOfTheBodySinkEndsTheTransfer) {
    LoopbackServer server([](const std::string&) { return Reply("200 OK", std::string(5000, 'x')); });
    HttpClient client;
    // An exception thrown by the body sink comes out of Send() itself instead of being turned into
    // answer.error.
    EXPECT_THROW(client.Send("GET", server.Url("/build"),
                             [](std::string_view) { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
}

TEST(WinHttpClient, DownloadedBuildsAreCheckedAgainstTheReleaseKey) {
    // "MZ\x90\0" followed by 30000 bytes. The tampered copy flips the lowest bit of byte 200
    // inside the signed file.
    const std::string content = std::string("MZ\x90\0", 4) + std::string(30000, 'c');
    const std::string good = SignedWithKey(content, kReleasePrivateKeyHex);
    std::string tampered = good;
    tampered[200] ^= 1;
    const std::string foreign = SignedWithKey(content, kStrangerPrivateKeyHex);
    LoopbackServer server([&](const std::string& request) {
        if (request.rfind("GET /good ", 0) == 0) return Reply("200 OK", good);
        if (request.rfind("GET /tampered ", 0) == 0) return Reply("200 OK", tampered);
        // Any other path, here /foreign, gets the build signed with the stranger's key.
        return Reply("200 OK", foreign);
    });
    const std::array<unsigned char, 32> raw = testsupport::ReleasePublicKeyBytes();
    const PublisherPublicKey key = PublisherPublicKey::FromRaw(raw);
    const testsupport::TempFolder scratch;  // the tests run side by side
    const std::filesystem::path file = scratch / "velora-winhttp-download.exe";

    struct Case {
        std::string path;
        SignatureCheck expected;
    };
    for (const Case& c : {Case{"/good", SignatureCheck::kValid}, Case{"/tampered", SignatureCheck::kInvalid},
                          Case{"/foreign", SignatureCheck::kInvalid}}) {
        SCOPED_TRACE(c.path);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            HttpClient client;
            const HttpAnswer answer = client.Send("GET", server.Url(c.path), [&](std::string_view bytes) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            });
            ASSERT_EQ(answer.error, "");
        }
        // Only the build signed by the release key is valid. A flipped bit and a foreign key both
        // give kInvalid.
        EXPECT_EQ(VerifyBuildSignature(file, key), c.expected);
        std::filesystem::remove(file);
    }
}

}  // namespace
}  // namespace velora::update
