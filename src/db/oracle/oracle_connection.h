#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle/caps.h"
#include "db/oracle/connect_descriptor.h"
#include "db/oracle/describe.h"
#include "db/oracle/execute_messages.h"
#include "db/oracle/o5logon.h"
#include "db/oracle/row_decoder.h"
#include "db/oracle/tls_transport.h"
#include "db/oracle/tns_packet.h"
#include "db/oracle/transport.h"
#include "db/oracle/ttc_reader.h"
#include "db/oracle/ttc_writer.h"

namespace vdb::oracle {

struct ConnectOptions {
    std::string host;
    std::uint16_t port = 1521;
    std::string service;  // tried as a service name, then as a SID
    bool tls = false;     // a TLS listener
    TlsOptions tls_options;
    std::string user;
    std::string password;
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::milliseconds io_timeout{60000};
    // Connecting and logging on, all steps together: a port that accepts and
    // says nothing must not hold the operator for the long reply time-out.
    std::chrono::milliseconds logon_timeout{30000};
    std::uint32_t prefetch_rows = 1000;  // rows per round trip
    // Text bytes one batch of rows may hold, repeated values counted per
    // copy; a server going beyond it is treated as hostile.
    std::size_t max_batch_bytes = std::size_t{512} << 20;
    // Ends any wait on the server with vdb::Cancelled (see tcp_transport.h).
    CancelCheck cancel_check;
};

// Opens the byte stream to a listener; called again for a SID retry and
// after a redirect.
using TransportFactory =
    std::function<std::unique_ptr<Transport>(const std::string& host, std::uint16_t port)>;

// A logged-on session: one open query at a time, fetched in batches.
// Failures are vdb::Error: OracleServerError for errors the database reports
// (the session goes on), anything else leaves the session closed.
class OracleConnection {
public:
    // Connects over TCP.
    static std::unique_ptr<OracleConnection> Connect(const ConnectOptions& options);
    // The same over a given stream (tests, fuzzing); a retry or redirect
    // needing a second stream fails.
    static std::unique_ptr<OracleConnection> Connect(const ConnectOptions& options,
                                                     std::unique_ptr<Transport> transport,
                                                     RandomSource* random = nullptr);
    static std::unique_ptr<OracleConnection> Connect(const ConnectOptions& options, TransportFactory factory,
                                                     RandomSource* random = nullptr);

    ~OracleConnection();
    OracleConnection(const OracleConnection&) = delete;
    OracleConnection& operator=(const OracleConnection&) = delete;

    // Runs a query (closing the one before) and returns its columns.
    std::vector<OracleColumn> Execute(std::string_view sql);
    // The next row of the open query; false after the last one.
    bool FetchRow(std::vector<OracleValue>& row);
    // Forgets the open query; the server closes it with the next call.
    void CloseCursor();
    // Logs off and closes the stream. Never throws.
    void Close();

    const SessionCaps& caps() const { return caps_; }
    const std::string& banner() const { return banner_; }
    bool open() const { return channel_ != nullptr && !broken_; }
    // Round trips made so far (requests sent), for tests and benchmarks.
    std::uint64_t round_trips() const { return round_trips_; }

private:
    class ResponseStream;
    struct Attempt;

    explicit OracleConnection(const ConnectOptions& options);

    void Open(const TransportFactory& factory, RandomSource& random);
    void ReachListener(const TransportFactory& factory);
    struct ConnectTarget {
        std::string host;
        std::uint16_t port = 0;
        std::string descriptor;
    };
    // One CONNECT by service name or SID, following RESEND and REDIRECT.
    Attempt TryConnect(const TransportFactory& factory, ServiceForm form);
    // Opens the stream to the target and sends the CONNECT; returns its packets for a resend.
    std::vector<Packet> SendConnect(const TransportFactory& factory, const ConnectTarget& target,
                                    bool redirected);
    // Checks an ACCEPT and adopts its packet sizes.
    void Accept(const Packet& reply, const ConnectTarget& target);
    int RefuseError(const Packet& reply);
    ConnectTarget RedirectTarget(const Packet& reply, const ConnectTarget& current);
    std::string FollowingText();
    void Negotiate();
    void Authenticate(RandomSource& random);

    void SendRequest(TtcWriter& request);
    void StartCall(TtcWriter& request, std::uint8_t function_code);
    // Reads messages until handler(type) says the call has ended.
    template <typename Handler>
    void ReadReply(Handler&& handler);
    // The messages every reply may hold; true at the end of the call.
    bool ReadCommonMessage(std::uint8_t type);
    void ReadQueryReply(std::uint32_t rows_requested);
    void TakeRefCursors();
    void FetchMore();
    void Rollback();
    void CheckUsable() const;
    template <typename Work>
    auto Guard(Work&& work);

    ConnectOptions options_;  // without the password once logged on
    ServerAddress address_;
    ClientIdentity client_;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<PacketChannel> channel_;
    std::unique_ptr<ResponseStream> stream_;
    std::unique_ptr<TtcReader> reader_;
    SessionCaps caps_;
    std::string banner_;
    SequenceCounter seq_;
    bool broken_ = false;
    bool logged_on_ = false;
    std::uint32_t call_status_ = 0;  // of the last call
    std::uint64_t round_trips_ = 0;

    // The open query.
    std::vector<OracleColumn> columns_;
    RowDecoder decoder_{caps_};
    std::uint32_t cursor_id_ = 0;
    bool more_rows_ = false;
    int skipped_column_ = -1;
    std::vector<std::vector<OracleValue>> batch_;
    std::size_t batch_size_ = 0;
    std::size_t batch_next_ = 0;
    std::vector<OracleValue> last_row_;  // the row before the batch, for repeated columns
    std::vector<std::uint32_t> cursors_to_close_;
};

}  // namespace vdb::oracle
