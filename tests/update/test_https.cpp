// The release check over https: certificates and host names are checked.
// The server is /usr/bin/python3 with a throwaway self-signed certificate,
// started here and stopped by its process id.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/update_test_support.h"
#include "update/release_check.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;
using Lines = std::vector<std::string>;

// With the trusted certificate, the expected answer for this path is 404 Not Found.
const std::string kPath = "/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe";

// tls_server.py on a free loopback port; it ends by itself after 30 s.
class TlsServer {
public:
    // Starts the script in a child whose standard output is a pipe, and reads the first line it
    // writes as the port. An empty line, as when exec fails and the child exits with 127, leaves
    // the port at 0.
    TlsServer(const fs::path& cert, const fs::path& key) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        const std::string script = std::string(VELORA_UPDATE_TEST_DIR) + "/tls_server.py";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/usr/bin/python3", "python3", script.c_str(), cert.c_str(), key.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    // SIGTERM followed by waitpid, so the server process is reaped before the test ends.
    ~TlsServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Builds log lines as the check writes them, behind the time stamp it takes from the fixture's
// clock.
std::string Stamped(const std::string& message) { return "[10:20:30] " + message; }

class HttpsCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder_);
        WriteBytes(program_, std::string(1234, 'p'), fs::perms::owner_all);
        key_ = MakeKey(scratch_.path(), "publisher");
        ASSERT_EQ(RunShell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                           " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                           ShellQuoted(tls_key_.string()) + " -out " + ShellQuoted(cert_.string()) +
                           " 2>/dev/null"),
                  0);
    }

    // An empty ca_file leaves the check with the system's trust alone, which does not cover this
    // certificate. The end callback does nothing here.
    Lines RunCheck(const std::string& url, const std::string& ca_file) {
        HttpLimits limits;
        limits.ca_file = ca_file;
        TReleaseCheck check(
            ReleaseCheckSetup{.program_path = program_,
                              .old_instance_pid = 4711,
                              .publisher_key = PublisherPublicKey::FromPemFile(key_.public_pem),
                              .publisher_label = "VELORA",
                              .http = limits},
            window_, clock_, starter_, [] {});
        // Clears what the window recorded before this call, so the result holds only the lines of
        // this Check.
        window_ = RecordingWindow{};
        check.Check(url);
        return window_.lines;
    }

    TempFolder scratch_;
    fs::path folder_ = scratch_.path() / "app";
    fs::path program_ = folder_ / "velora-exporter";
    fs::path cert_ = scratch_.path() / "server-cert.pem";
    fs::path tls_key_ = scratch_.path() / "server-key.pem";
    TestKey key_;
    FixedClock clock_;
    RecordingWindow window_;
    RecordingStarter starter_;
};

// A 404 line shows that the handshake and the HEAD got through. Each refusal appears as a failed
// HEAD without a status, and the check still ends with Auto Exit.
TEST_F(HttpsCheckTest, AnswerComesOnlyFromATrustedServerOfThatName) {
    TlsServer server(cert_, tls_key_);
    // A port of 0 means the script never reported one.
    ASSERT_NE(server.Port(), 0);
    const std::string by_address = "https://127.0.0.1:" + std::to_string(server.Port()) + kPath;
    const std::string by_name = "https://localhost:" + std::to_string(server.Port()) + kPath;

    // Trusted certificate, matching address: the server's answer.
    EXPECT_EQ(RunCheck(by_address, cert_.string()),
              (Lines{Stamped(" => HEAD " + by_address), Stamped(" => 404 - Not Found"), "Auto Exit"}));
    // A self-signed certificate the system does not trust.
    EXPECT_EQ(RunCheck(by_address, ""),
              (Lines{Stamped(" => HEAD " + by_address), Stamped(" => HTTPMethod HEAD failed"), "Auto Exit"}));
    // A trusted certificate for another name.
    EXPECT_EQ(RunCheck(by_name, cert_.string()),
              (Lines{Stamped(" => HEAD " + by_name), Stamped(" => HTTPMethod HEAD failed"), "Auto Exit"}));
}

}  // namespace
}  // namespace velora::update
