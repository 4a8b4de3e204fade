// The test server at the byte level, without node: the connect exchange
// against hand-written packets, hostile clients (each must lose only its own
// connection), and the server stopping by itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "oracle_node_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using oracle_node::TestServer;
namespace fs = std::filesystem;

// Upper-case hex, two digits per byte, so replies can be compared with written strings; {0x0B,
// 0xA0} gives "0BA0".
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t v : b) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// Big-endian 16-bit write. operator[] does not grow the vector, so it must already hold at least
// at+2 bytes.
void Put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// Writes the most significant byte first, so 2 MiB (0x00200000) becomes 00 20 00 00.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A CONNECT as a thin client writes it: version 319 (lowest 300), the SDU
// in both forms, no NA services, the descriptor at offset 74 - or, when
// longer than 230 bytes, in a DATA packet of its own.
std::vector<Bytes> Connect(const std::string& descriptor, unsigned sdu = 8192) {
    // Decides between the one-packet form and the form with a separate DATA packet.
    const bool overflow = descriptor.size() > 230;
    Bytes c(74, 0);
    // With the descriptor inline, the length covers the header plus the descriptor: a 100-byte
    // descriptor gives 174. Otherwise the length is just the 74 header bytes.
    Put16(c, 0, overflow ? 74 : 74 + static_cast<unsigned>(descriptor.size()));
    // Offset 4 holds the packet type; the tests read replies at the same offset.
    c[4] = 1;
    Put16(c, 8, 319);
    Put16(c, 10, 300);
    Put16(c, 12, 1);
    Put16(c, 14, sdu);
    Put16(c, 16, 0xFFFF);
    Put16(c, 18, 0x130E);
    Put16(c, 22, 1);
    // The descriptor's length goes at offset 24 and its offset, 74, at offset 26, even when the
    // descriptor is sent in the following DATA packet.
    Put16(c, 24, static_cast<unsigned>(descriptor.size()));
    Put16(c, 26, 74);
    c[32] = c[33] = 0x08;
    Put32(c, 58, sdu);
    Put32(c, 62, 2 * 1024 * 1024);
    if (!overflow) {
        c.insert(c.end(), descriptor.begin(), descriptor.end());
        return {c};
    }
    // This overflow DATA packet still uses the 2-byte length at offset 0, unlike Data(), which
    // writes 4 bytes.
    Bytes data(10, 0);
    Put16(data, 0, static_cast<unsigned>(10 + descriptor.size()));
    data[4] = 6;
    data.insert(data.end(), descriptor.begin(), descriptor.end());
    return {c, data};
}

// connect_data goes just before CID, so an empty string gives a descriptor with neither a service
// nor a SID.
std::string Descriptor(int port, const std::string& connect_data) {
    return "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" + std::to_string(port) +
           "))(CONNECT_DATA=" + connect_data + "(CID=(PROGRAM=test)(HOST=h)(USER=u))))";
}

// A DATA packet in the 4-byte length form used after the ACCEPT.
Bytes Data(const Bytes& payload) {
    Bytes p(10, 0);
    // The length counts the 10 header bytes plus the payload.
    Put32(p, 0, static_cast<std::uint32_t>(10 + payload.size()));
    p[4] = 6;
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// A blocking loopback TCP client with a 5-second receive timeout: a server that neither answers
// nor closes makes reads come back short instead of hanging.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        timeval t{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        // A failed connect is recorded rather than thrown; only some tests check connected().
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL makes a send on a socket the server has closed return an error instead of
    // raising SIGPIPE; the result is ignored.
    void Send(const Bytes& b) { ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
    void ShutdownWrite() { shutdown(fd_, SHUT_WR); }
    // A whole packet in the 2-byte length form; empty at end of stream.
    Bytes ReadSmallPacket() {
        Bytes p = ReadN(8);
        if (p.size() < 8) return {};
        // The length includes the 8-byte header: 0x002D (45) means 37 more bytes. A length of 8 or
        // less reads nothing more.
        const std::size_t length = std::size_t{p[0]} << 8 | p[1];
        const Bytes rest = ReadN(length > 8 ? length - 8 : 0);
        p.insert(p.end(), rest.begin(), rest.end());
        return p;
    }
    // A whole packet in the 4-byte length form used after the ACCEPT.
    Bytes ReadLargePacket() {
        Bytes p = ReadN(8);
        if (p.size() < 8) return {};
        // The same as ReadSmallPacket, but the 32-bit length fills header bytes 0 to 3.
        const std::size_t length =
            std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        const Bytes rest = ReadN(length > 8 ? length - 8 : 0);
        p.insert(p.end(), rest.begin(), rest.end());
        return p;
    }
    // True when the server closed the connection (end of stream, not a time-out).
    bool ClosedByServer() {
        char c;
        for (;;) {
            // Reads and discards any remaining bytes one at a time. A timeout gives a negative
            // result with an errno other than ECONNRESET, so it returns false.
            const ssize_t n = recv(fd_, &c, 1, 0);
            if (n == 0) return true;
            if (n < 0) return errno == ECONNRESET;
        }
    }

private:
    // Returns fewer than n bytes on end of stream, error or timeout; callers detect this from the
    // size.
    Bytes ReadN(std::size_t n) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }
    int fd_ = -1;
    bool connected_ = false;
};

// One 50-line demo database serves the whole suite. Its directory is named after the process id,
// and the paths live on the heap from SetUpTestSuite until TearDownTestSuite.
class ServerBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() / ("ora-server-bytes-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        db_ = new fs::path(oracle_node::MakeDemoDatabase(*dir_, 50));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete db_;
    }
    static std::vector<std::string> Options(std::vector<std::string> extra = {}) {
        // Always passes the database and one 12c user; any extras are added after them.
        std::vector<std::string> options = {"--db", db_->string(), "--user", "scott:tiger:12c"};
        options.insert(options.end(), extra.begin(), extra.end());
        return options;
    }
    // Sends a standard CONNECT for KORDAN and returns the reply; callers require byte 4 to be 2,
    // the ACCEPT.
    static Bytes Accepted(RawClient& client, int port) {
        for (const Bytes& p : Connect(Descriptor(port, "(SERVICE_NAME=KORDAN)"))) client.Send(p);
        return client.ReadSmallPacket();
    }
    static inline fs::path* dir_ = nullptr;
    static inline fs::path* db_ = nullptr;
};

TEST_F(ServerBytes, AcceptsAConnectWithTheSduAskedForAndNoNetworkServices) {
    TestServer server(Options());
    ASSERT_GT(server.port(), 0);
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // Asks for a 4096-byte SDU; the reply must match byte for byte.
    for (const Bytes& p : Connect(Descriptor(server.port(), "(SERVICE_NAME=KORDAN)"), 4096)) client.Send(p);
    // Version 317, SDU 4096 (16- and 32-bit), TDU 2 MiB, NA disabled and no
    // NA services, no compression.
    EXPECT_EQ(Hex(client.ReadSmallPacket()),
              "002D000002000000013D00011000FFFF00010000002D0509"
              "0000000000000000"
              "0000100000200000"
              "0000000000");
}

TEST_F(ServerBytes, AsksForTheConnectAgainOrRedirectsWhenTold) {
    // With --resend-connect, the first CONNECT gets a bare 8-byte answer, and the same CONNECT
    // sent again must be accepted.
    TestServer resend(Options({"--resend-connect"}));
    {
        RawClient client(resend.port());
        const std::vector<Bytes> connect = Connect(Descriptor(resend.port(), "(SERVICE_NAME=KORDAN)"));
        for (const Bytes& p : connect) client.Send(p);
        EXPECT_EQ(Hex(client.ReadSmallPacket()), "000800000B000000");
        for (const Bytes& p : connect) client.Send(p);
        EXPECT_EQ(client.ReadSmallPacket().at(4), 2);
    }
    TestServer redirect(Options({"--redirect-connect"}));
    const std::string address =
        "(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" + std::to_string(redirect.port()) + "))";
    {
        RawClient client(redirect.port());
        for (const Bytes& p : Connect(Descriptor(redirect.port(), "(SERVICE_NAME=KORDAN)"))) client.Send(p);
        const Bytes reply = client.ReadSmallPacket();
        ASSERT_GE(reply.size(), 10u);
        EXPECT_EQ(reply[4], 5);  // REDIRECT
        // The REDIRECT gives the address length in bytes 8–9 and the address from byte 10 on;
        // afterwards the server closes the connection.
        EXPECT_EQ(std::size_t{reply[8]} << 8 | reply[9], address.size());
        EXPECT_EQ(std::string(reply.begin() + 10, reply.end()), address);
        EXPECT_TRUE(client.ClosedByServer());
    }
    {
        // A client that comes back with the redirected flag is accepted rather than redirected
        // again.
        RawClient client(redirect.port());
        std::vector<Bytes> connect = Connect(Descriptor(redirect.port(), "(SERVICE_NAME=KORDAN)"));
        connect[0][5] = 0x04;  // a redirected CONNECT
        for (const Bytes& p : connect) client.Send(p);
        EXPECT_EQ(client.ReadSmallPacket().at(4), 2);
    }
}

TEST_F(ServerBytes, LongConnectDataInItsOwnPacketIsRead) {
    TestServer server(Options());
    RawClient client(server.port());
    // Two hundred spaces push the descriptor past 230 bytes, so Connect() sends it in its own DATA
    // packet.
    const std::string descriptor = Descriptor(server.port(), "(SERVICE_NAME=KORDAN)" + std::string(200, ' '));
    ASSERT_GT(descriptor.size(), 230u);
    for (const Bytes& p : Connect(descriptor)) client.Send(p);
    const Bytes reply = client.ReadSmallPacket();
    ASSERT_GE(reply.size(), 5u);
    EXPECT_EQ(reply[4], 2) << Hex(reply);  // ACCEPT
}

TEST_F(ServerBytes, RefusesUnknownServicesAndSidsWithTheListenerErrors) {
    // Service names match regardless of case ("salesdb" is accepted). An empty or absent service
    // gets 12514; an unknown SID gets 12505.
    TestServer server(Options({"--service", "SALESDB"}));
    struct Case {
        std::string connect_data;
        const char* error;  // empty: accepted
    } cases[] = {
        {"(SERVICE_NAME=SALESDB)", ""},
        {"(SERVICE_NAME=salesdb)", ""},
        {"(SID=SALESDB)", ""},
        {"(SERVICE_NAME=KORDAN)", "(ERR=12514)"},
        {"(SERVICE_NAME=)", "(ERR=12514)"},
        {"(SID=ORCL)", "(ERR=12505)"},
        {"", "(ERR=12514)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect_data);
        RawClient client(server.port());
        for (const Bytes& p : Connect(Descriptor(server.port(), c.connect_data))) client.Send(p);
        const Bytes reply = client.ReadSmallPacket();
        ASSERT_GE(reply.size(), 12u);
        if (std::string(c.error).empty()) {
            EXPECT_EQ(reply[4], 2);
            continue;
        }
        EXPECT_EQ(reply[4], 4);  // REFUSE
        // A REFUSE gives its text length in bytes 10–11 and the text from byte 12; the reply must
        // be exactly that long.
        const std::size_t length = std::size_t{reply[10]} << 8 | reply[11];
        ASSERT_EQ(reply.size(), 12 + length);
        EXPECT_NE(std::string(reply.begin() + 12, reply.end()).find(c.error), std::string::npos);
        EXPECT_TRUE(client.ClosedByServer());
    }
}

// The protocol answer announces the database character set and the field
// version; the data types answer carries the database time zone (UTC) when
// the client offered its own, and the client's types as offered.
TEST_F(ServerBytes, NegotiatesItsCharacterSetFieldVersionAndTimeZone) {
    struct Case {
        std::vector<std::string> options;
        const char* charset;  // little-endian id
        const char* field_version;
    } cases[] = {
        {{}, "6903", "0D"},
        {{"--charset", "WE8MSWIN1252", "--field-version", "24"}, "B200", "18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        TestServer server(Options(c.options));
        RawClient client(server.port());
        ASSERT_EQ(Accepted(client, server.port()).at(4), 2);
        client.Send(Data({0x01, 0x06, 0x00, 't', 'e', 's', 't', 0x00}));
        const Bytes protocol = client.ReadLargePacket();
        ASSERT_GT(protocol.size(), 10u);
        // Compares everything after the 10-byte DATA header. The banner is built from characters
        // so the expected string stays readable.
        const std::string body = Hex(Bytes(protocol.begin() + 10, protocol.end()));
        const std::string banner = Hex(Bytes{'x', '8', '6', '_', '6', '4', '/', 'L', 'i', 'n',
                                             'u', 'x', ' ', '2', '.', '4', '.', 'x', 'x', 0});
        // Only the character set and the field version differ between the two cases.
        EXPECT_EQ(body, "010600" + banner + c.charset + "00" + "0000" + "000B" + "00000000000000000007D0" +
                            "35" + "060000" + "00EA1800" + c.field_version + "0101000000000029900307030001" +
                            "00CF000004010000001000000C2000B8000804000500"
                            "3E0000000000000003" +
                            "07" + "02010000000005");
        // Data types: charset 873 twice, flags, empty caps but the time-zone
        // flag, the client's time zone, two types, the end.
        client.Send(Data({0x02, 0x69, 0x03, 0x69, 0x03, 0x03, 0x00, 0x02, 0x02, 0x01, 0x80, 0x00, 0x00,
                          0x00, 0x3C, 0x3C, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                          0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}));
        const Bytes types = client.ReadLargePacket();
        ASSERT_GT(types.size(), 10u);
        EXPECT_EQ(Hex(Bytes(types.begin() + 10, types.end())),
                  "02"
                  "800000003C3C8000000000"
                  "0001000100010000"
                  "0002000200"
                  "0A0000"
                  "0000");
    }
}

// Each case uses a new connection, completes the handshake if asked, then sends its bytes; the
// server must close that connection and keep running, and a final client must still be accepted.
TEST_F(ServerBytes, HostileClientsLoseOnlyTheirOwnConnection) {
    TestServer server(Options());
    struct Case {
        const char* name;
        bool handshake;  // ACCEPT first, then 4-byte lengths
        std::vector<Bytes> packets;
        // Without a half-close, a server still waiting for more input would only make
        // ClosedByServer time out and return false.
        bool half_close = false;  // the client stops sending midway
    } cases[] = {
        {"length below the header", false, {{0x00, 0x03, 0, 0, 1, 0, 0, 0}}},
        {"DATA before any CONNECT", false, {{0x00, 0x0B, 0, 0, 6, 0, 0, 0, 0, 0, 0x01}}},
        {"CONNECT too short to read", false, {{0x00, 0x0C, 0, 0, 1, 0, 0, 0, 0x01, 0x3F, 0, 0}}},
        {"old protocol version", false,
         [] {
             auto p = Connect("(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=KORDAN)))");
             // Lowers the version at offset 8 to 300.
             Put16(p[0], 8, 300);
             return p;
         }()},
        {"connect data promised, never sent", false,
         [] {
             auto p = Connect("(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=KORDAN)))");
             // Cuts the descriptor off and sets the length to 74, while offsets 24 and 26 still
             // announce the descriptor.
             Put16(p[0], 0, 74);
             p[0].resize(74);
             return p;
         }(),
         true},
        {"packet over 2 MiB", true, {{0x00, 0x40, 0x00, 0x00, 6, 0, 0, 0, 0, 0}}},
        {"unknown message type", true, {Data({0x7F})}},
        {"integer nine bytes wide", true, {Data({0x03, 0x76, 0x01, 0x01, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9})}},
        {"logon with a billion values",
         true,
         {Data({0x03, 0x76, 0x01, 0x01, 0x01, 0x05, 0x02, 0x01, 0x01, 0x01, 0x04, 0x3B, 0x9A, 0xCA, 0x00,
                0x00, 0x01})}},
        {"user name of 100000 bytes",
         true,
         {Data({0x03, 0x76, 0x01, 0x01, 0x03, 0x01, 0x86, 0xA0, 0x02, 0x01, 0x01})}},
        {"closing a billion cursors", true, {Data({0x11, 0x69, 0x01, 0x01, 0x04, 0x3B, 0x9A, 0xCA, 0x00})}},
        {"unsupported piggyback", true, {Data({0x11, 0x7B, 0x01, 0x00})}},
        {"driver name without its end", true, {Data([] {
             Bytes p = {0x01, 0x06, 0x00};
             p.insert(p.end(), 300, 'a');
             return p;
         }())}},
        {"execute cut short", true, {Data({0x03, 0x5E, 0x01, 0x02, 0x80})}, true},
        {"type list without its end", true, {Data([] {
             Bytes p = {0x02, 0x69, 0x03, 0x69, 0x03, 0x03, 0x00, 0x00};
             for (int i = 0; i < 5000; ++i)
                 p.insert(p.end(), {0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
             return p;
         }())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        if (c.handshake) {
            ASSERT_EQ(Accepted(client, server.port()).at(4), 2);
        }
        for (const Bytes& p : c.packets) client.Send(p);
        if (c.half_close) client.ShutdownWrite();
        EXPECT_TRUE(client.ClosedByServer());
        ASSERT_TRUE(server.Running());
    }
    // And it still serves.
    RawClient client(server.port());
    EXPECT_EQ(Accepted(client, server.port()).at(4), 2);
}

// Random requests after a proper connect, message types the server knows
// first (function codes it knows second) so that the bytes reach deep into
// its readers: every connection ends, the server never does.
TEST_F(ServerBytes, RandomRequestsNeverStopTheServer) {
    TestServer server(Options());
    // A fixed seed makes the 150 requests the same on every run.
    std::mt19937 random(20240601);
    // Type 3 is listed three times, so it is drawn in about half the requests.
    const std::uint8_t types[] = {1, 2, 3, 3, 3, 17};
    const std::uint8_t functions[] = {118, 115, 94, 5, 78, 4, 9, 14, 147, 105};
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        RawClient client(server.port());
        ASSERT_EQ(Accepted(client, server.port()).at(4), 2);
        // Each request is a type, a function code and one random byte, followed by 0 to 299 random
        // bytes.
        Bytes payload = {types[random() % 6], functions[random() % 10], static_cast<std::uint8_t>(random())};
        const std::size_t length = random() % 300;
        for (std::size_t k = 0; k < length; ++k) payload.push_back(static_cast<std::uint8_t>(random()));
        // Split at a random place: fields straddle packets.
        const std::size_t cut = random() % payload.size();
        client.Send(Data(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut))));
        client.Send(Data(Bytes(payload.begin() + static_cast<std::ptrdiff_t>(cut), payload.end())));
        // The half-close lets the server see end of stream, so it must close rather than wait.
        client.ShutdownWrite();
        EXPECT_TRUE(client.ClosedByServer());
        ASSERT_TRUE(server.Running());
    }
    RawClient client(server.port());
    EXPECT_EQ(Accepted(client, server.port()).at(4), 2);
}

TEST_F(ServerBytes, StopsWhenItsStandardInputEndsOrWhenIdle) {
    {
        TestServer server(Options());
        ASSERT_TRUE(server.Running());
        // A normal stop must give exit status 0.
        EXPECT_EQ(server.Stop(), 0);
    }
    TestServer idle(Options({"--idle-exit", "1"}));
    ASSERT_GT(idle.port(), 0);
    bool stopped = false;
    // Polls every 100 ms for up to 6 seconds for the server with --idle-exit 1 to stop by itself.
    for (int i = 0; i < 60 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopped = !idle.Running();
    }
    EXPECT_TRUE(stopped);
}

TEST_F(ServerBytes, RefusesBadOptionsBeforeListening) {
    struct Case {
        std::vector<std::string> options;
        int code;
    } cases[] = {
        {{"--user", "scott:tiger:12c"}, 2},
        {{"--db", db_->string()}, 2},
        {{"--db", db_->string(), "--user", "scott:tiger:10g"}, 2},
        {{"--db", db_->string(), "--user", "scott::12c"}, 2},
        {{"--db", db_->string(), "--user", "scott:env:ORA_SERVER_BYTES_UNSET:12c"}, 2},
        {{"--db", db_->string(), "--user", "scott:tiger:12c", "--charset", "UTF8"}, 2},
        {{"--db", db_->string(), "--user", "scott:tiger:12c", "--port", "70000"}, 2},
        {{"--db", db_->string(), "--user", "scott:tiger:12c", "--field-version", "30"}, 2},
        {{"--db", db_->string(), "--user", "scott:tiger:12c", "--listen", "0.0.0.0"}, 2},
        {{"--db", (*dir_ / "missing.db").string(), "--user", "scott:tiger:12c"}, 1},
    };
    // Each option set runs as a child process with a 20-second limit. Bad options must exit with
    // 2, a missing database file with 1, and the output must never contain "PORT".
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.options;
        argv.insert(argv.begin(), oracle_node::ServerProgram());
        int code = 0;
        const std::string out = oracle_node::RunChild(argv, "", std::chrono::seconds(20), &code, true);
        EXPECT_EQ(code, c.code) << argv.back();
        EXPECT_EQ(out.find("PORT"), std::string::npos);
    }
}

}  // namespace
