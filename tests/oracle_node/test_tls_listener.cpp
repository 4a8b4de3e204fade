// The test server's TLS listener, with a throwaway certificate made here:
// our driver (server text tcps:) and Oracle's own thin client read the same
// over it, and our driver refuses it when it cannot trust the certificate.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/driver.h"
#include "db/errors.h"
#include "demo_server_suite.h"

namespace {

using oracle_node::Json;
using oracle_node::TestServer;

// Adds a throwaway certificate, made once per suite, to the demo server setup, and connects with
// our driver over tcps.
class TlsListener : public oracle_node::DemoServerSuite<200> {
protected:
    // Runs openssl once for the suite: a one-day self-signed P-256 certificate for localhost,
    // matching the host OurQuery connects to; its output is discarded and only the exit status
    // counts.
    static void SetUpTestSuite() {
        DemoServerSuite::SetUpTestSuite();
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
            Key() + "' -out '" + Certificate() + "' >/dev/null 2>&1";
        // Failure is kept rather than asserted here, so each test reports it through its own
        // ASSERT.
        certificate_made_ = std::system(command.c_str()) == 0;
    }
    static std::string Certificate() { return (*dir_ / "listener-cert.pem").string(); }
    static std::string Key() { return (*dir_ / "listener-key.pem").string(); }
    // The server is started with --tls and a single "cert:key" argument.
    static std::vector<std::string> TlsOptions() { return Options({"--tls", Certificate() + ":" + Key()}); }

    static std::unique_ptr<vdb::RowSet> OurQuery(const TestServer& server, const std::string& sql) {
        vdb::ConnectParams params;
        params.server = "tcps:localhost:" + std::to_string(server.port()) + ":KORDAN";
        params.user = "scott";
        params.password = "tiger";
        return vdb::ConnectDriver(params)->Execute(sql);
    }

    // Inline static so the class can define it without a separate out-of-class definition.
    static inline bool certificate_made_ = false;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // setenv is called with overwrite set; the destructor unsets the variable rather than
    // restoring any earlier value.
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    // Stored as a raw pointer, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
};

TEST_F(TlsListener, DriverAndNodeReadTheSameOverTls) {
    ASSERT_TRUE(certificate_made_) << "openssl could not make a certificate";
    TestServer server(TlsOptions());
    ASSERT_GT(server.port(), 0);
    const std::string sql = oracle_node::ExportStatements()[2];  // the master of all products

    // Set before connecting, so the driver trusts the self-signed certificate.
    const ScopedEnv ca("VELORA_ORACLE_CA_FILE", Certificate());
    const auto ours = OurQuery(server, sql);
    ASSERT_GT(ours->row_count(), 0);
    EXPECT_EQ(OurQuery(server, "SELECT 42 AS answer FROM DUAL")->row_count(), 1);

    const std::string missing = oracle_node::NodeMissing();
    // Skips only after our driver's checks have run, so those still count without Node.js.
    if (!missing.empty()) GTEST_SKIP() << missing;
    // NODE_EXTRA_CA_CERTS is the Node.js variable for extra trusted certificates.
    const ScopedEnv node_ca("NODE_EXTRA_CA_CERTS", Certificate());
    const Json out =
        oracle_node::RunNodeQuery("tcps://localhost:" + std::to_string(server.port()) + "/KORDAN", "scott",
                                  "tiger", {sql, "SELECT 42 AS answer FROM DUAL"});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    EXPECT_EQ(static_cast<std::int64_t>(out["results"][0]["rows"].size()), ours->row_count());
    EXPECT_EQ(out["results"][0]["metaData"].size(), ours->column_count());
    EXPECT_EQ(out["results"][1]["rows"][0][0].text, "42");
    EXPECT_TRUE(server.Running());
}

TEST_F(TlsListener, DriverRefusesACertificateItCannotTrust) {
    ASSERT_TRUE(certificate_made_) << "openssl could not make a certificate";
    TestServer server(TlsOptions());
    ASSERT_GT(server.port(), 0);
    ::unsetenv("VELORA_ORACLE_CA_FILE");
    try {
        OurQuery(server, "SELECT 42 AS answer FROM DUAL");
        ADD_FAILURE() << "connected";
    } catch (const vdb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("is not signed by a trusted authority"), std::string::npos)
            << e.what();
    }
    // A refused handshake must not bring the server down.
    EXPECT_TRUE(server.Running());
}

}  // namespace
