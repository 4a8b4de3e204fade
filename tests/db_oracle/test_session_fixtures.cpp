// The session against hand-written server conversations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <string>

#include "db/errors.h"
#include "db/oracle/describe.h"
#include "db/oracle/error_info.h"
#include "db/oracle/execute_messages.h"
#include "db/oracle/oracle_connection.h"
#include "db/oracle/ttc_writer.h"
#include "session_script.h"

namespace {

using namespace script;
using vdb::oracle::ConnectOptions;
using vdb::oracle::MemoryTransport;
using vdb::oracle::OracleColumn;
using vdb::oracle::OracleConnection;
using vdb::oracle::OracleValue;
using Kind = vdb::oracle::OracleValue::Kind;

// Shared connect options for every fixture. The port is set explicitly so that logon errors can
// name dbhost:1521.
ConnectOptions Options(std::uint32_t prefetch = 1000) {
    ConnectOptions o;
    o.host = "dbhost";
    o.port = 1521;
    o.service = "ORCL";
    o.user = "scott";
    o.password = "tiger";
    o.prefetch_rows = prefetch;
    return o;
}

// Keeps what the client sent after the connection (and its transport) is gone.
class Recorder : public vdb::oracle::Transport {
public:
    // Wraps a scripted transport and writes into a log shared with the Listener, so the bytes stay
    // readable after the connection has destroyed this transport.
    Recorder(std::unique_ptr<MemoryTransport> inner, std::shared_ptr<std::string> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}
    // Forwards first, then appends, so the log holds every byte the client sent, in order.
    void Send(const std::uint8_t* data, std::size_t n) override {
        inner_->Send(data, n);
        log_->append(reinterpret_cast<const char*>(data), n);
    }
    // Received bytes pass straight through and are not logged.
    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override { return inner_->Receive(buf, cap); }

private:
    // Owned here, so the scripted stream lives exactly as long as the connection's transport.
    std::unique_ptr<MemoryTransport> inner_;
    std::shared_ptr<std::string> log_;
};

// Hands out the given server streams one connection after the other.
struct Listener {
    // Scripted server streams not yet handed out, taken from the front in connect order.
    std::deque<std::unique_ptr<MemoryTransport>> pending;
    // One send log per connection made, indexed by connection order, and read through Sent(i).
    std::vector<std::shared_ptr<std::string>> used;
    // The host:port of each connection attempt, which shows where a redirect led.
    std::vector<std::string> addresses;

    // The transports are taken when the Listener is built, so every test finishes scripting its
    // servers first.
    explicit Listener(std::vector<const Server*> servers) {
        for (const Server* s : servers) pending.push_back(s->Transport());
    }
    // The returned factory captures this, so the Listener must outlive every connection attempt
    // made with it. Each call consumes the next pending stream, and running out throws vdb::Error.
    // The size of used therefore counts the connections actually opened.
    vdb::oracle::TransportFactory Factory() {
        return
            [this](const std::string& host, std::uint16_t port) -> std::unique_ptr<vdb::oracle::Transport> {
                if (pending.empty()) throw vdb::Error("no more connections");
                addresses.push_back(host + ":" + std::to_string(port));
                used.push_back(std::make_shared<std::string>());
                auto t = std::make_unique<Recorder>(std::move(pending.front()), used.back());
                pending.pop_front();
                return t;
            };
    }
    // at() throws for a connection that never happened instead of reading past the vector.
    std::string Sent(std::size_t i) const { return *used.at(i); }
};

// A new CounterRandom for each connection keeps the logon's random input, and so its sent bytes,
// the same on every run.
std::unique_ptr<OracleConnection> ConnectTo(Listener& listener, std::uint32_t prefetch = 1000) {
    CounterRandom random;
    return OracleConnection::Connect(Options(prefetch), listener.Factory(), &random);
}

// Builds a byte string from a list, keeping the zero bytes that a C string literal would cut off.
std::string Bin(std::initializer_list<std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Used to search the whole send log, since the tests check for messages without fixing their
// offsets.
bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Calls FetchRow until it returns false, reusing one row vector and copying it into the result
// after each call.
std::vector<std::vector<OracleValue>> FetchAll(OracleConnection& c) {
    std::vector<std::vector<OracleValue>> rows;
    std::vector<OracleValue> row;
    while (c.FetchRow(row)) rows.push_back(row);
    return rows;
}

// The orders fixture: ID NUMBER(9), NAME, CODE, CREATED and AMOUNT NUMBER(12,2). FirstOrderRow
// supplies their values.
const std::vector<Column> kOrderColumns = {
    {"ID", 2, 9, 0},          {"NAME", 1, 0, 0, 80, 1}, {"CODE", 96, 0, 0, 3, 1},
    {"CREATED", 12, 0, 0, 7}, {"AMOUNT", 2, 12, 2},
};

// The whole reply to SELECT 1 FROM dual on cursor 2: its describe, the
// row, the end of the fetch.
Ttc SelectOneReply() {
    // One column with precision 0 and scale -127, the unconstrained NUMBER shape.
    Ttc t = Describe({{"X", 2, 0, -127}});
    t.U8(7).Raw({0x02, 0xC1, 0x02});
    // NoMoreRows(2, 1) ends cursor 2 after one row, inside the execute reply.
    return t.Then(NoMoreRows(2, 1));
}

// 1, 'Ann', 'AB ', 2024-01-01 13:45:30, -12.5
Ttc FirstOrderRow() {
    Ttc t;
    t.U8(7)
        .Raw({0x02, 0xC1, 0x02})
        .Bwl("Ann")
        .Bwl("AB ")
        .Raw({0x07, 0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F});
    t.Raw({0x04, 0x3E, 0x59, 0x33, 0x66});
    return t;
}

// Runs the same logon and query at three server field versions. After Close, the send log must
// hold the data-type request, the password proof, the execute, the cursor close and the final
// packet, each in the form for the negotiated version.
TEST(OracleSession, LogonThenQueryAtEachNegotiatedFieldVersion) {
    // The client offers 13: a newer server is spoken to at 13, an older one
    // at its own version (no column id in the describe, a shorter execute).
    struct Case {
        std::uint8_t server;
        std::uint8_t spoken;
        bool is12c;
    };
    // 24 is capped to the client's 13. A server at 7 is spoken to at 7 and takes the 11g verifier
    // path, so the 11g known answers are expected.
    for (const Case c : {Case{24, 13, true}, Case{13, 13, true}, Case{7, 7, false}}) {
        SCOPED_TRACE(static_cast<int>(c.server));
        Server s;
        Logon(s, c.server, c.is12c);
        // The describe and the end of fetch are encoded at the spoken version, so a client reading
        // another layout would misparse them.
        Ttc reply = Describe(kOrderColumns, c.spoken);
        reply.Then(FirstOrderRow()).Then(NoMoreRows(1, 1, c.spoken));
        // The trailing Status answers the exchange that Close starts.
        s.Data(reply).Data(Status());
        Listener listener({&s});
        auto connection = ConnectTo(listener);
        EXPECT_EQ(connection->caps().field_version, c.spoken);
        const std::vector<OracleColumn> columns = connection->Execute("SELECT * FROM orders");
        ASSERT_EQ(columns.size(), 5u);
        EXPECT_EQ(columns[4].name, "AMOUNT");
        EXPECT_EQ(columns[4].precision, 12);
        EXPECT_EQ(columns[4].scale, 2);
        const auto rows = FetchAll(*connection);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][1].text, "Ann");
        // AMOUNT arrives as its text form in OracleValue.
        EXPECT_EQ(rows[0][4].text, "-12.5");
        connection->Close();

        const std::string sent = listener.Sent(0);
        // The data-type request carries the spoken version in the client's compile caps.
        EXPECT_TRUE(Contains(sent, Bin({0x35, 0x06, 0x00, 0x00, 0x00, 0xEA, 0x18, 0x00, c.spoken})));
        // Phase two proves the password with the known answers.
        EXPECT_TRUE(Contains(sent, c.is12c ? kClientSessionKey12c : kClientSessionKey11g));
        EXPECT_TRUE(Contains(sent, c.is12c ? kPassword12c : kPassword11g));
        EXPECT_EQ(Contains(sent, "AUTH_PBKDF2_SPEEDY_KEY"), c.is12c);
        // The plain password never appears in the sent bytes, only the proofs derived from it.
        EXPECT_FALSE(Contains(sent, "tiger"));
        // Execute with 1000 rows of prefetch; logoff; the closing EOF packet.
        EXPECT_TRUE(Contains(sent, Bin({0x03, 0x5E, 0x03, 0x02, 0x80, 0x61, 0x00, 0x01, 0x01, 0x14})));
        // Cursor 1 is closed in front of the logoff.
        EXPECT_TRUE(Contains(sent, Bin({0x11, 0x69, 0x04, 0x01, 0x01, 0x01, 0x01, 0x01, 0x03, 0x09, 0x05})));
        // ends_with shows nothing is sent after the closing packet.
        EXPECT_TRUE(sent.ends_with(Bin({0x00, 0x00, 0x00, 0x0A, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40})));
    }
}

// Serves one payload, then ends.
struct OnePayload : vdb::oracle::PayloadSource {
    // Holds the whole byte image of one reply.
    explicit OnePayload(Bytes b) : bytes(std::move(b)) {}
    // Returns the bytes once and throws on any later request, so a reader that runs past the
    // payload fails instead of waiting.
    std::span<const std::uint8_t> NextPayload() override {
        if (given) throw vdb::Error("end of payload");
        given = true;
        return bytes;
    }
    Bytes bytes;
    // Set by the first call.
    bool given = false;
};

// Reads a describe and an error record straight from bytes, with no connection, at each field
// version around the layout changes. AtEndOfPayload at the end shows every field was consumed, not
// just the ones checked.
TEST(OracleSession, DescribeAndErrorLayoutsFollowTheFieldVersion) {
    // Column ids from 8, domains from 17, annotations from 20, vector fields
    // from 24; the error record grows at 14. A missed field shifts the rest.
    for (const std::uint8_t fv : {6, 8, 13, 14, 17, 18, 20, 24}) {
        SCOPED_TRACE(static_cast<int>(fv));
        Ttc t = Describe({{"ID", 2, 9, 0}, {"NAME", 1, 0, 0, 80, 1}}, fv);
        t.Then(EndOfCall(4, 10, 942, "ORA-00942: table or view does not exist", fv));
        OnePayload source(t.bytes());
        vdb::oracle::TtcReader reader(source);
        // The caller reads the message type byte. ReadDescribeInfo starts after it, as
        // ReadErrorInfo does after the 4 below.
        ASSERT_EQ(reader.U8(), 16);
        const auto columns = vdb::oracle::ReadDescribeInfo(reader, fv);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1].name, "NAME");
        EXPECT_EQ(columns[1].max_size, 80u);
        EXPECT_EQ(columns[1].charset_form, 1);
        ASSERT_EQ(reader.U8(), 4);
        const vdb::oracle::ErrorInfo error = vdb::oracle::ReadErrorInfo(reader, fv);
        EXPECT_EQ(error.cursor_id, 4);
        EXPECT_EQ(error.number, 942u);
        EXPECT_EQ(error.row_count, 10u);
        EXPECT_EQ(error.message, "ORA-00942: table or view does not exist");
        EXPECT_TRUE(reader.AtEndOfPayload());
    }
}

// Compares the whole execute body byte for byte. The cases differ only in the run of zeros before
// the SQL: 15 at version 13, 13 at 8 and 8 at 7.
TEST(OracleSession, ExecuteRequestBytes) {
    // The request of a first execution with prefetch 2, as Oracle's thin
    // client sends it at field version 13; below 8 and 9 the SQL-id and
    // chunk-id fields are left out.
    const std::string sql = "SELECT id, name, created, ts, amount, code FROM t";
    const std::string head = Bin({0x02, 0x80, 0x61, 0x00, 0x01, 0x01, 0x31, 0x01, 0x01, 0x0D,
                                  0x00, 0x00, 0x00, 0x01, 0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}) +
                             std::string(11, '\0') + "\x01";
    const std::string tail = Bin({0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x02,
                                  0x80, 0x00, 0x00, 0x00, 0x00});
    struct Case {
        std::uint8_t field_version;
        std::size_t zeros;
    };
    for (const Case c : {Case{13, 15}, Case{8, 13}, Case{7, 8}}) {
        // A fresh writer per case, so each body starts empty.
        vdb::oracle::TtcWriter w;
        vdb::oracle::WriteExecuteBody(w, sql, 2, c.field_version);
        // Head, version-dependent zeros, SQL length byte, SQL text, then the fixed tail.
        const std::string expected = head + std::string(c.zeros, '\0') + "\x31" + sql + tail;
        EXPECT_EQ(std::string(w.bytes().begin(), w.bytes().end()), expected) << int(c.field_version);
    }
}

// One execute reply carries three rows plus messages the reader must step over. Repeated columns
// take the previous row's value instead of being read, whether the bit vector comes as its own
// message or inside a row header.
TEST(OracleSession, RepeatedColumnsNullsAndServerExtras) {
    Server s;
    Logon(s);
    Ttc reply = Describe(kOrderColumns);
    // A piggyback message between the describe and the first row, which must be skipped without
    // losing the row.
    reply.Raw({23, 1});  // server piggyback: query cache invalidation
    reply.Then(FirstOrderRow());
    // Row 2: CODE and CREATED repeat row 1; NAME is NULL.
    reply.U8(21).UB(3).U8(0x13);
    // Only ID, NAME and AMOUNT are sent; NAME's zero length is the NULL.
    reply.U8(7).Raw({0x02, 0xC1, 0x03}).U8(0).Raw({0x02, 0xBF, 0x0B});
    // A warning, then row 3 whose ID repeats row 2 (bit vector in a row header).
    reply.U8(15).UB(0).UB(0).UB(0);
    // A row header whose bit vector marks ID as repeated.
    reply.U8(6).U8(0).UB(0).UB(0).UB(0).UB(0).UB(1).Bwl(Bytes{0x1E}).UB(0);
    // Row 3 sends every column except ID.
    reply.U8(7).Bwl("Eve").Bwl("CD ").Raw({0x07, 0x77, 0x64, 0x0C, 0x1F, 0x18, 0x3C, 0x3C}).Raw({0x01, 0x80});
    reply.Then(NoMoreRows(1, 3));
    s.Data(reply);
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    connection->Execute("SELECT * FROM orders");
    const auto rows = FetchAll(*connection);
    ASSERT_EQ(rows.size(), 3u);
    // Read straight after the fetch, before Close adds more traffic.
    const std::uint64_t trips = connection->round_trips();

    EXPECT_EQ(rows[0][0].text, "1");
    EXPECT_DOUBLE_EQ(rows[0][0].real, 1.0);
    EXPECT_EQ(rows[0][2].text, "AB ");
    EXPECT_EQ(rows[0][3].kind, Kind::kDateTime);
    EXPECT_EQ(rows[0][3].date.year, 2024);
    EXPECT_EQ(rows[0][3].date.hour, 13);
    EXPECT_EQ(rows[0][3].date.second, 30);
    EXPECT_DOUBLE_EQ(rows[0][4].real, -12.5);

    EXPECT_EQ(rows[1][0].text, "2");
    EXPECT_EQ(rows[1][1].kind, Kind::kNull);
    EXPECT_EQ(rows[1][2].text, "AB ");
    EXPECT_EQ(rows[1][3].date.year, 2024);
    EXPECT_EQ(rows[1][4].kind, Kind::kNumber);
    EXPECT_DOUBLE_EQ(rows[1][4].real, 0.001);  // its text form is the decoder's business

    EXPECT_EQ(rows[2][0].text, "2");
    EXPECT_EQ(rows[2][1].text, "Eve");
    EXPECT_EQ(rows[2][3].date.year, 1900);
    EXPECT_EQ(rows[2][3].date.month, 12);
    EXPECT_EQ(rows[2][3].date.day, 31);
    EXPECT_EQ(rows[2][3].date.hour, 23);
    EXPECT_EQ(rows[2][3].date.minute, 59);
    EXPECT_EQ(rows[2][4].text, "0");
    // 1403 ended the query inside the execute: no FETCH was needed.
    EXPECT_FALSE(Contains(listener.Sent(0), Bin({0x03, 0x05})));
    EXPECT_EQ(trips, 5u);
}

// Server(3) cuts every packet to three TTC bytes, so each field, length and the chunked 300-byte
// text must be reassembled across packets. With prefetch 2 the first reply ends without 1403, and
// the client sends a FETCH. The second batch repeats ID from the first batch's last row, so the
// previous row must be kept across fetches.
TEST(OracleSession, BatchesSpanPacketsAndRepeatAcrossFetches) {
    // Every packet carries 3 TTC bytes: fields, lengths and a 300-byte text
    // in the chunked form are all cut.
    const std::string long_text(300, 'x');
    Server s(3);
    Logon(s);
    Ttc first = Describe({{"ID", 2, 9, 0}, {"NOTE", 1, 0, 0, 4000, 1}});
    first.U8(7).Raw({0x02, 0xC1, 0x02}).Bwl(long_text);
    first.U8(7).Raw({0x02, 0xC1, 0x03}).Bwl("b");
    first.Then(EndOfCall(5, 2));
    s.Data(first);
    Ttc second;
    second.U8(21).UB(1).U8(0x02);  // ID repeats the last row of the first batch
    second.U8(7).Bwl("c");
    second.Then(NoMoreRows(5, 3));
    s.Data(second);
    Listener listener({&s});
    // Prefetch 2 matches the two rows of the first reply.
    auto connection = ConnectTo(listener, 2);
    connection->Execute("SELECT id, note FROM notes");
    const auto rows = FetchAll(*connection);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].text, long_text);
    EXPECT_EQ(rows[1][1].text, "b");
    EXPECT_EQ(rows[2][0].text, "2");
    EXPECT_EQ(rows[2][1].text, "c");
    // FETCH of cursor 5, 2 rows.
    EXPECT_TRUE(Contains(listener.Sent(0), Bin({0x03, 0x05, 0x04, 0x01, 0x05, 0x01, 0x02})));
}

// In one pass the server sends two markers before the error. The client then sends the reset
// bytes, which must not appear in the other pass. Either way the next query must run on the same
// connection.
TEST(OracleSession, ServerErrorsLeaveTheSessionUsable) {
    const std::string ora942 = "ORA-00942: table or view does not exist";
    for (bool with_break : {false, true}) {
        SCOPED_TRACE(with_break);
        Server s;
        Logon(s);
        if (with_break) s.Marker(1).Marker(2);
        s.Data(EndOfCall(0, 0, 942, ora942));
        s.Data(SelectOneReply()).Data(Status());
        Listener listener({&s});
        auto connection = ConnectTo(listener);
        // The error carries the server's message text and its number.
        try {
            connection->Execute("SELECT * FROM missing");
            ADD_FAILURE() << "no error";
        } catch (const vdb::oracle::OracleServerError& e) {
            EXPECT_EQ(std::string(e.what()), ora942);
            EXPECT_EQ(e.code(), 942u);
        }
        connection->Execute("SELECT 1 FROM dual");
        EXPECT_EQ(FetchAll(*connection).size(), 1u);
        connection->Close();
        // Bytes expected in the send log only in the pass with markers.
        const std::string reset = Bin({0x00, 0x00, 0x00, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02});
        EXPECT_EQ(Contains(listener.Sent(0), reset), with_break);
        // The failed execute left no cursor to close; the second one's rides with the logoff.
        EXPECT_FALSE(Contains(listener.Sent(0), Bin({0x11, 0x69, 0x04})));
        EXPECT_TRUE(Contains(listener.Sent(0),
                             Bin({0x11, 0x69, 0x05, 0x01, 0x01, 0x01, 0x01, 0x02, 0x03, 0x09, 0x06})));
    }
}

// With prefetch 1 the client fetches again after the first row. Getting the second row and an open
// connection shows the first end-of-call record was read to exactly its end.
TEST(OracleSession, ShortErrorNumberWithoutAFullOneCarriesNoMessage) {
    // Oracle's thin client reads a message only for a non-zero full number;
    // reading one here would take the next reply's bytes for it.
    Server s;
    Logon(s);
    Ttc first = Describe({{"ID", 2, 9, 0}});
    first.U8(7).Raw({0x02, 0xC1, 0x02}).Then(EndOfCall(3, 1, 0, {}, 13, 0, 1403));
    s.Data(first);
    Ttc second;
    second.U8(7).Raw({0x02, 0xC1, 0x03}).Then(NoMoreRows(3, 2));
    s.Data(second);
    Listener listener({&s});
    auto connection = ConnectTo(listener, 1);
    connection->Execute("SELECT id FROM t");
    const auto rows = FetchAll(*connection);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].text, "2");
    EXPECT_TRUE(connection->open());
}

// Each case scripts a server that stops, refuses or answers wrongly at a different stage: ACCEPT,
// protocol and data-type negotiation, the password proof, the verifier type, and the close of the
// socket. The check is containment, so an extra prefix in the message does not fail it.
TEST(OracleSession, LogonFailures) {
    struct Case {
        const char* what;
        // Held by value, so the Listener reads the copy stored in the vector.
        Server server;
        std::string message;
    };
    std::vector<Case> cases;
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply()).Data(Auth1Reply(true));
        s.Data(EndOfCall(0, 0, 1017, "ORA-01017: invalid username/password; logon denied"));
        cases.push_back({"wrong password", s, "ORA-01017: invalid username/password; logon denied"});
    }
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply()).Data(Auth1Reply(true));
        s.Data(Auth2Reply(kServerResponse11g));  // decrypts to garbage with the 12c key
        cases.push_back({"server proof", s, "the server did not prove that it knows the password"});
    }
    const std::string advice =
        "ask the database administrator to accept unencrypted connections from this client";
    // Shared by the two cases whose socket ends before logon starts.
    const std::string closed_in_handshake =
        "Cannot connect to Oracle server dbhost:1521: the server ended the connection during the handshake "
        "(Oracle server closed the connection), as servers do that require Oracle native network "
        "encryption or checksums. If this one does, " +
        advice;
    {
        Server s;
        s.Accept(0x00, 0x00);
        cases.push_back({"network options left on", s,
                         "Cannot connect to Oracle server dbhost:1521: the server requires Oracle native "
                         "network encryption or checksums, which this program does not use: " +
                             advice});
    }
    {
        Server s;
        s.Refuse(12660);
        cases.push_back(
            {"refused for want of encryption", s,
             "ORA-12660: Cannot connect to database. The server at host dbhost port 1521 requires "
             "Oracle native network encryption or checksums, which this program does not use: " +
                 advice});
    }
    {
        // With nothing scripted, the client sees the socket end right after its CONNECT.
        Server s;  // closes right after the CONNECT
        cases.push_back({"closed after connect", s, closed_in_handshake});
    }
    {
        Server s;
        s.Accept().Data(ProtocolReply(13));
        cases.push_back({"closed during negotiation", s, closed_in_handshake});
    }
    {
        // 11.2 answers with version 314 and a 32-byte ACCEPT.
        Server s;
        s.Raw({0x00, 0x20, 0,    0,    kAccept, 0,    0,    0,    0x01, 0x3A, 0x08,
               0x01, 0x20, 0x00, 0xFF, 0xFF,    0x01, 0x00, 0x00, 0x00, 0x00, 0x20,
               0x41, 0x01, 0,    0,    0,       0,    0,    0,    0,    0});
        cases.push_back({"11.2 server", s,
                         "Cannot connect to Oracle server dbhost:1521: the server speaks Oracle network "
                         "protocol version 314, which is older than Oracle Database 12.1; this program needs "
                         "Oracle Database 12.1 or later"});
    }
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply());
        Ttc t;
        // The verifier type given after AUTH_VFR_DATA decides the message. This one is reported as
        // the 10G verifier; 0x1234 below is reported by its number.
        t.U8(8).UB(2).Pair("AUTH_SESSKEY", kSessionKey12c, 1).Pair("AUTH_VFR_DATA", kSalt12c, 0x939);
        t.Then(Status());
        s.Data(t);
        cases.push_back({"10g verifier", s,
                         "Cannot log on: the account has only the old 10G password verifier, which this "
                         "program cannot use (nor can Oracle's own thin clients). Ask the database "
                         "administrator to make sure SEC_CASE_SENSITIVE_LOGON is TRUE"});
    }
    {
        // The socket ends during logon, after the handshake, so the plain closed message is
        // expected without the advice.
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply()).Data(Auth1Reply(true));
        cases.push_back(
            {"closed during logon, not a handshake matter", s, "Oracle server closed the connection"});
    }
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply());
        Ttc t;
        t.U8(8).UB(2).Pair("AUTH_SESSKEY", kSessionKey12c, 1).Pair("AUTH_VFR_DATA", kSalt12c, 0x1234);
        t.Then(Status());
        s.Data(t);
        cases.push_back({"unknown verifier", s, "unsupported password verifier (type 0x1234)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Listener per case takes that case's server stream.
        Listener listener({&c.server});
        try {
            ConnectTo(listener);
            ADD_FAILURE() << "connected";
        } catch (const vdb::Error& e) {
            const std::string what = e.what();
            EXPECT_TRUE(Contains(what, c.message)) << what;
            // Only the handshake's own failures point at network encryption.
            EXPECT_EQ(Contains(what, advice), Contains(c.message, advice)) << what;
        }
    }
}

// A listener refusing the service with 12514 makes the client retry the same name as a SID on a
// second connection; other refusals are reported at once. When the SID attempt also fails with
// 12505, the service message from the first refusal is the one reported.
TEST(OracleSession, RefusedServiceIsRetriedAsSid) {
    const std::string service_msg =
        "ORA-12514: Cannot connect to database. Service ORCL is not registered with the listener at host "
        "dbhost "
        "port 1521.";
    struct Case {
        const char* what;
        int first;
        int second;  // 0: the SID attempt is accepted
        std::string message;
        std::size_t connects;
    };
    const Case cases[] = {
        {"SID accepted", 12514, 0, "", 2},
        {"neither", 12514, 12505, service_msg, 2},
        {"SID attempt refused otherwise", 12514, 12516,
         "ORA-12516: Cannot connect to database. The listener at host dbhost port 1521 refused the "
         "connection.",
         2},
        {"no retry for other errors", 12519, 0,
         "ORA-12519: Cannot connect to database. The listener at host dbhost port 1521 refused the "
         "connection.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server first, second;
        first.Refuse(c.first);
        if (c.second != 0) {
            second.Refuse(c.second);
        } else {
            Logon(second);
            second.Data(Status());
        }
        Listener listener({&first, &second});
        try {
            auto connection = ConnectTo(listener);
            // Reaching here is right only for the case with no expected message.
            EXPECT_TRUE(c.message.empty());
        } catch (const vdb::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Asserted, since Sent(1) below needs a second log.
        ASSERT_EQ(listener.used.size(), c.connects);
        // The first CONNECT names a service; the retry names a SID.
        EXPECT_TRUE(Contains(listener.Sent(0), "(CONNECT_DATA=(SERVICE_NAME=ORCL)(CID="));
        if (c.connects > 1) {
            EXPECT_TRUE(Contains(listener.Sent(1), "(CONNECT_DATA=(SID=ORCL)(CID="));
        }
    }
}

// The first server answers with a hand-built redirect packet: an 8-byte header carrying the total
// length, then the address behind its own two-byte length. The address is 47 bytes, so the body is
// 49 and the packet 57. The target then asks for a RESEND.
TEST(OracleSession, ResendAndRedirect) {
    Server redirector;
    const std::string address = "(ADDRESS=(PROTOCOL=TCP)(HOST=node2)(PORT=1600))";
    Bytes body = {static_cast<std::uint8_t>(address.size() >> 8), static_cast<std::uint8_t>(address.size())};
    body.insert(body.end(), address.begin(), address.end());
    const std::size_t n = body.size() + 8;
    // The total length is written high byte first, matching the length prefix of the body.
    redirector.Raw({static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0, 0, 5, 0, 0, 0});
    redirector.Raw(body);
    Server target;
    target.Resend();
    Logon(target);
    target.Data(Status());
    Listener listener({&redirector, &target});
    auto connection = ConnectTo(listener);
    connection->Close();
    ASSERT_EQ(listener.addresses.size(), 2u);
    EXPECT_EQ(listener.addresses[1], "node2:1600");
    // The redirected CONNECT is marked as such and sent twice (RESEND).
    const std::string sent = listener.Sent(1);
    // Offset 5 of the second connection's first packet carries the redirect mark.
    EXPECT_EQ(static_cast<std::uint8_t>(sent[5]), 0x04);
    const std::string descriptor = "(CONNECT_DATA=(SERVICE_NAME=ORCL)";
    const std::size_t once = sent.find(descriptor);
    ASSERT_NE(once, std::string::npos);
    // A second hit, searched from past the first, shows the CONNECT was sent twice.
    EXPECT_NE(sent.find(descriptor, once + 1), std::string::npos);
}

// One row holds a value of each type, read in column order. A decoder that takes the wrong number
// of bytes shifts every later column, which AFTER at the end would catch.
TEST(OracleSession, ValueFormsOfEachType) {
    Server s;
    Logon(s);
    Ttc reply = Describe({{"R", 23, 0, 0, 4},
                          {"BD", 101, 0, 0, 8},
                          {"BD2", 101, 0, 0, 8},
                          {"BF", 100, 0, 0, 4},
                          {"NV", 1, 0, 0, 40, 2},
                          {"L", 8, 0, 0, 0, 1},
                          {"TS", 180, 0, 6, 11},
                          {"TZ", 181, 0, 6, 13},
                          {"RID", 11, 0, 0, 10},
                          {"NOTHING", 1, 0, 0, 0, 1},
                          {"AFTER", 2, 0, -127}});
    reply.U8(7);
    reply.Raw({0x04, 0xDE, 0xAD, 0xBE, 0xEF});                          // RAW
    reply.Raw({0x08, 0xBF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // 1.5
    reply.Raw({0x08, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // -2.0
    reply.Raw({0x04, 0xBE, 0x80, 0x00, 0x00});                          // 0.25f
    reply.Raw({0x06, 0x00, 0x5A, 0x00, 0x6F, 0x00, 0xEB});              // "Zoë" in UTF-16
    reply.Bwl("long text").U8(0).U8(0);                                 // LONG + indicator, return code
    reply.Raw({0x0B, 0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0x07, 0x5B, 0xCA, 0x00});  // .123456
    reply.Raw(
        {0x0D, 0x78, 0x7C, 0x06, 0x1E, 0x17, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x16, 0x3C});  // +02:00
    reply.Raw({0x0D, 0x03, 0x01, 0x1F, 0x87, 0x01, 0x04, 0x00, 0x02, 0x08, 0xCB, 0x00});        // ROWID
    // NOTHING (max size 0) carries no bytes at all.
    reply.Raw({0x02, 0xC1, 0x02});  // AFTER = 1
    reply.Then(NoMoreRows(1, 1));
    s.Data(reply);
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    connection->Execute("SELECT * FROM everything");
    const auto rows = FetchAll(*connection);
    ASSERT_EQ(rows.size(), 1u);
    const auto& v = rows[0];
    EXPECT_EQ(v[0].text, "DEADBEEF");
    EXPECT_EQ(v[1].kind, Kind::kDouble);
    // Exact comparison, since 1.5, -2.0 and 0.25 are all exact in binary.
    EXPECT_EQ(v[1].real, 1.5);
    EXPECT_EQ(v[2].real, -2.0);
    EXPECT_EQ(v[3].real, 0.25);
    // The UTF-16 value comes back as UTF-8.
    EXPECT_EQ(v[4].text, "Zo\xC3\xAB");
    EXPECT_EQ(v[5].text, "long text");
    EXPECT_EQ(v[6].date.second, 30);
    EXPECT_EQ(v[6].date.millisecond, 123);
    // Fractional seconds are kept twice: as milliseconds in date and as full nanoseconds.
    EXPECT_EQ(v[6].nanos, 123456000u);
    EXPECT_EQ(v[7].date.day, 30);
    EXPECT_EQ(v[7].date.hour, 22);  // UTC
    EXPECT_EQ(v[8].text, "AAAR+HAAEAAAAjLAAA");
    EXPECT_EQ(v[9].kind, Kind::kNull);
    EXPECT_EQ(v[10].text, "1");
}

// An UPDATE is described with no columns and reports an open transaction. The client must refuse
// it as not a query and roll back at once; the two Status replies serve the rollback and the
// logoff. Cursor 3 is closed only with the logoff.
TEST(OracleSession, StatementsThatChangeDataAreRolledBack) {
    Server s;
    Logon(s);
    // No columns, one row changed, a transaction open (call status 0x02).
    s.Data(EndOfCall(3, 1, 0, {}, 13, 0x02)).Data(Status()).Data(Status());
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    try {
        connection->Execute("UPDATE t SET x = 1");
        ADD_FAILURE() << "no error";
    } catch (const vdb::oracle::OracleServerError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The statement is not a query; only SELECT statements can be run here");
    }
    connection->Close();
    // ROLLBACK right after the execute; cursor 3 closed with the logoff.
    const std::string sent = listener.Sent(0);
    EXPECT_TRUE(Contains(sent, Bin({0x03, 0x0F, 0x04})));
    EXPECT_TRUE(Contains(sent, Bin({0x11, 0x69, 0x05, 0x01, 0x01, 0x01, 0x01, 0x03, 0x03, 0x09, 0x06})));
}

// With prefetch 1, the first row comes with the execute. The fetch for the second gets half a
// value before the stream ends. The client must report a closed connection, mark itself closed and
// refuse further queries.
TEST(OracleSession, ConnectionLostMidFetch) {
    Server s;
    Logon(s);
    Ttc first = Describe({{"ID", 2, 9, 0}});
    first.U8(7).Raw({0x02, 0xC1, 0x02}).Then(EndOfCall(3, 1));
    s.Data(first);
    Ttc cut;
    cut.U8(7).Raw({0x02});  // half a value, then the socket closes
    s.Data(cut);
    Listener listener({&s});
    auto connection = ConnectTo(listener, 1);
    connection->Execute("SELECT id FROM t");
    std::vector<OracleValue> row;
    // The first row was already buffered, so it comes back without any network read.
    ASSERT_TRUE(connection->FetchRow(row));
    try {
        connection->FetchRow(row);
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Oracle server closed the connection");
    }
    EXPECT_FALSE(connection->open());
    EXPECT_THROW(connection->Execute("SELECT 1 FROM dual"), vdb::Error);
}

// The CLOB locators are read to the end of the reply before the error is raised. This keeps the
// stream in step, so the connection stays open, and cursor 7 is closed with the logoff.
TEST(OracleSession, UnreadableColumnsAreNamedAndTheirCursorClosed) {
    Server s;
    Logon(s);
    Ttc reply = Describe({{"ID", 2, 9, 0}, {"NOTES", 112, 0, 0, 4000, 1}});
    reply.U8(7).Raw({0x02, 0xC1, 0x02}).UB(1).UB(5).UB(8132).Bwl(Bytes(40, 0xAB));  // a CLOB locator
    reply.U8(7).Raw({0x02, 0xC1, 0x03}).UB(0);                                      // a NULL CLOB
    reply.Then(NoMoreRows(7, 2));
    s.Data(reply).Data(Status());
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    try {
        connection->Execute("SELECT id, notes FROM t");
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_TRUE(Contains(e.what(), "Column NOTES is of type CLOB, which this driver cannot read"))
            << e.what();
    }
    EXPECT_TRUE(connection->open());
    connection->Close();
    // Cursor 7 is closed in front of the logoff.
    EXPECT_TRUE(
        Contains(listener.Sent(0), Bin({0x11, 0x69, 0x04, 0x01, 0x01, 0x01, 0x01, 0x07, 0x03, 0x09, 0x05})));
}

// UROWID, boolean and both interval types come back as kText. The second row shows the short
// UROWID form, FALSE and two NULL intervals.
TEST(OracleSession, UrowidBooleanAndIntervalsAreShownAsText) {
    Server s;
    Logon(s);
    // UROWID may be described without a size and is read all the same.
    Ttc reply = Describe(
        {{"RID", 208, 0, 0, 0}, {"FLAG", 252, 0, 0, 4}, {"YM", 182, 2, 0, 5}, {"DS", 183, 2, 3, 11}});
    reply.U8(7);
    reply.Bwl(Bytes{13}).Bwl(
        Bytes{0x01, 0x00, 0x01, 0x1F, 0x87, 0x00, 0x04, 0x00, 0x00, 0x08, 0xCB, 0x00, 0x00});
    reply.Bwl(Bytes{0x01});
    reply.Bwl(Bytes{0x80, 0x00, 0x00, 0x02, 63});
    reply.Bwl(Bytes{0x80, 0x00, 0x00, 0x01, 62, 63, 64, 0x9D, 0xCD, 0x65, 0x00});
    reply.U8(7).Bwl(Bytes{4}).Bwl(Bytes{0x02, 'a', 'b', 'c'}).Bwl(Bytes{0x00}).U8(0).U8(0);
    reply.Then(NoMoreRows(1, 2));
    s.Data(reply);
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    connection->Execute("SELECT * FROM t");
    const auto rows = FetchAll(*connection);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string> first = {"AAAR+HAAEAAAAjLAAA", "TRUE", "+02-03", "+01 02:03:04.500"};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(rows[0][i].kind, Kind::kText) << i;
        EXPECT_EQ(rows[0][i].text, first[i]) << i;
    }
    EXPECT_EQ(rows[1][0].text, "*YWJj");
    EXPECT_EQ(rows[1][1].text, "FALSE");
    EXPECT_EQ(rows[1][2].kind, Kind::kNull);
    EXPECT_EQ(rows[1][3].kind, Kind::kNull);
}

// Runs with this process's time zone set to a fixed offset, then restores it.
class FixedLocalZone {
public:
    // Saves any existing TZ, sets the new one and calls tzset, so the C library's local-time
    // conversions use it at once.
    explicit FixedLocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Restores the saved TZ, or removes it if there was none, then calls tzset again. The setting
    // is process-wide, so nothing else may depend on the zone while an instance lives.
    ~FixedLocalZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset, which makes the destructor unset it rather than set an empty value.
    std::optional<std::string> old_;
};

// In the POSIX TZ form "<+07>-7" the sign is reversed, so the session zone is UTC+7. At UTC+2 the
// stored 10:00 is 08:00 UTC, shown as 15:00. At UTC-3:30 it is 13:30 UTC, shown as 20:30. At the
// session's own offset it stays 10:00.
TEST(OracleSession, LocalTimeZoneValuesAreShownInTheSessionTimeZone) {
    const FixedLocalZone zone("<+07>-7");  // the session's time zone: UTC+7
    struct Case {
        const char* what;
        std::uint8_t zone_hour, zone_minute;
        int hour, minute;  // of 2024-06-30 10:00 in the database zone, as shown
    };
    const Case cases[] = {
        {"database at UTC+2", 62, 60, 15, 0},
        {"database at UTC-3:30", 57, 30, 20, 30},
        {"database at the session's offset", 67, 60, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server s;
        // The database zone comes from the data-type reply, one case per offset.
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply(c.zone_hour, c.zone_minute));
        s.Data(Auth1Reply(true)).Data(Auth2Reply(kServerResponse12c));
        Ttc reply = Describe({{"SEEN", 231, 0, 6, 11}});
        reply.U8(7).Raw({0x0B, 0x78, 0x7C, 0x06, 0x1E, 0x0B, 0x01, 0x01, 0x07, 0x5B, 0xCA, 0x00});
        reply.Then(NoMoreRows(1, 1));
        s.Data(reply);
        Listener listener({&s});
        auto connection = ConnectTo(listener);
        connection->Execute("SELECT seen FROM t");
        const auto rows = FetchAll(*connection);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].date.day, 30);
        EXPECT_EQ(rows[0][0].date.hour, c.hour);
        EXPECT_EQ(rows[0][0].date.minute, c.minute);
        // The conversion leaves the fraction of a second untouched.
        EXPECT_EQ(rows[0][0].nanos, 123456000u);
    }
}

// When the database zone is given as a region, not a fixed offset, the column is refused with
// advice to convert it in the query. The connection stays open.
TEST(OracleSession, LocalTimeZoneValuesOfARegionZoneDatabaseAreRefused) {
    Server s;
    s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply(0xC1, 0x10));  // a region id
    s.Data(Auth1Reply(true)).Data(Auth2Reply(kServerResponse12c));
    Ttc reply = Describe({{"SEEN", 231, 0, 6, 11}});
    reply.U8(7).Raw({0x07, 0x78, 0x7C, 0x06, 0x1E, 0x0B, 0x01, 0x01});
    reply.Then(NoMoreRows(1, 1));
    s.Data(reply);
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    try {
        connection->Execute("SELECT seen FROM t");
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Column SEEN is of type TIMESTAMP WITH LOCAL TIME ZONE, which this driver cannot read; the "
                  "database time zone is not a fixed offset; convert it in the query (for example "
                  "CAST(column AS TIMESTAMP), which gives the session's time)");
    }
    EXPECT_TRUE(connection->open());
}

// Four column types the driver cannot read fill two rows, including a REF CURSOR whose value holds
// a nested describe. The whole reply must be parsed before the first such column, DOC, is
// reported. The next query must then work, and the two server-opened cursors close together with
// the query's own cursor 7.
TEST(OracleSession, JsonVectorObjectAndRefCursorColumnsAreRefusedAfterTheWholeReply) {
    Server s;
    Logon(s);
    // A REF CURSOR value describes its columns as a describe message does,
    // without the message's type byte and leading empty chunk.
    const Bytes inner = Describe({{"X", 2, 0, -127}}).bytes();
    // Drops the message type byte and the leading empty chunk, two bytes in all.
    const Bytes inner_describe(inner.begin() + 2, inner.end());
    Ttc reply = Describe({{"ID", 2, 9, 0},
                          {"DOC", 119, 0, 0, 4000},
                          {"EMB", 127, 0, 0, 4000},
                          {"ADDR", 109, 0, 0, 2000},
                          {"CUR", 102, 0, 0, 1}});
    for (std::uint8_t id : {1, 2}) {
        reply.U8(7).Raw({0x02, 0xC1, static_cast<std::uint8_t>(id + 1)});
        reply.UB(1).UB(40).UB(8060).Bwl(Bytes(40, 0x5A)).Bwl(Bytes(20, 0xAB));  // JSON image and locator
        reply.UB(0);                                                            // a NULL VECTOR
        reply.UB(16).Bwl(Bytes(16, 0x01)).UB(0).UB(0).UB(1).UB(5).UB(0).Bwl(Bytes(5, 0x02));  // an object
        // The server-opened cursor ids are 9 and 10 (8 + id).
        reply.U8(1).Raw(inner_describe).UB(8 + id);  // a cursor the server opened
    }
    reply.Then(NoMoreRows(7, 2));
    s.Data(reply);
    s.Data(SelectOneReply()).Data(Status());
    Listener listener({&s});
    auto connection = ConnectTo(listener);
    try {
        connection->Execute("SELECT * FROM t");
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Column DOC is of type JSON, which this driver cannot read; convert it in the query (for "
                  "example JSON_SERIALIZE(column RETURNING VARCHAR2(4000)))");
    }
    // Asserted, since the query below needs a live connection.
    ASSERT_TRUE(connection->open());
    connection->Execute("SELECT 1 FROM dual");
    EXPECT_EQ(FetchAll(*connection).size(), 1u);
    // The two cursors the values opened and the query's own ride with the next call.
    EXPECT_TRUE(Contains(listener.Sent(0),
                         Bin({0x11, 0x69, 0x04, 0x01, 0x01, 0x03, 0x01, 0x09, 0x01, 0x0A, 0x01, 0x07})));
}

// Each reply breaks the protocol a different way. Each must give an error starting "Oracle
// protocol error: " and leave the connection closed.
TEST(OracleSession, HostileRepliesAreProtocolErrors) {
    struct Case {
        const char* what;
        Ttc reply;
    };
    std::vector<Case> cases;
    {
        Ttc t = Describe({{"ID", 2, 9, 0}});
        // With prefetch 1, a second row in the same batch is more than was asked for.
        t.U8(7).Raw({0x02, 0xC1, 0x02}).U8(7).Raw({0x02, 0xC1, 0x03});  // two rows where one was asked for
        cases.push_back({"too many rows", t});
    }
    {
        Ttc t = Describe({{"ID", 2, 9, 0}});
        // A repeat marker before any row has been received.
        t.U8(21).UB(0).U8(0x00).U8(7);  // repeats a row that never came
        cases.push_back({"repeat without a row", t});
    }
    {
        Ttc t;
        // A message type the reader does not know.
        t.U8(99);
        cases.push_back({"unknown message", t});
    }
    {
        Ttc t = Describe({{"ID", 2, 9, 0}});
        t.U8(7).Raw({0x03, 0xFF, 0xFF, 0xFF});  // not a NUMBER
        cases.push_back({"bad number", t});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server s;
        Logon(s);
        s.Data(c.reply);
        Listener listener({&s});
        // Prefetch 1 is what makes the first case an excess row.
        auto connection = ConnectTo(listener, 1);
        try {
            connection->Execute("SELECT id FROM t");
            FetchAll(*connection);
            ADD_FAILURE() << "no error";
        } catch (const vdb::Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Oracle protocol error: ")) << e.what();
        }
        EXPECT_FALSE(connection->open());
    }
}

TEST(OracleSession, RepeatedValuesCannotInflateABatchWithoutBound) {
    // One 3,000-byte text, then 50 rows that repeat it with a bit each:
    // about 150 KB held for 3 KB sent. Within the limit the rows arrive;
    // beyond it the server is treated as hostile.
    const std::string note(3000, 'n');
    // The 1 MiB limit holds the roughly 150 KB of expanded rows, while 100,000 bytes does not. The
    // check against 200,000 picks which outcome each limit expects.
    for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{100'000}}) {
        SCOPED_TRACE(limit);
        Server s;
        Logon(s);
        Ttc t = Describe({{"ID", 2, 9, 0}, {"NOTE", 1, 0, 0, 4000, 1}});
        t.U8(7).Raw({0x02, 0xC1, 0x02}).Bwl(note);
        // Each of the 50 rows takes NOTE from the row before and sends only its ID.
        for (int i = 0; i < 50; ++i) t.U8(21).UB(2).U8(0x01).U8(7).Raw({0x02, 0xC1, 0x03});
        // 51 rows in all: the first plus 50 repeats.
        t.Then(NoMoreRows(3, 51));
        s.Data(t);
        Listener listener({&s});
        // Prefetch 100 lets all 51 rows come in the execute's reply, so the limit is met within
        // one batch.
        auto options = Options(100);
        options.max_batch_bytes = limit;
        CounterRandom random;
        auto connection = OracleConnection::Connect(options, listener.Factory(), &random);
        if (limit > 200'000) {
            connection->Execute("SELECT id, note FROM notes");
            const auto rows = FetchAll(*connection);
            ASSERT_EQ(rows.size(), 51u);
            EXPECT_EQ(rows[50][1].text, note);
        } else {
            try {
                connection->Execute("SELECT id, note FROM notes");
                ADD_FAILURE() << "no error";
            } catch (const vdb::Error& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("Oracle protocol error: ")) << e.what();
            }
            // Going over the limit closes the connection, as the other protocol errors do.
            EXPECT_FALSE(connection->open());
        }
    }
}

}  // namespace
