/*
 * Opens one logged-on session with an Oracle server and runs read-only queries on it. Open runs
 * three steps in a fixed order: ReachListener, then Negotiate, then Authenticate. ReachListener
 * sends CONNECT and handles redirects, resends and a fallback from service name to SID. Negotiate
 * exchanges protocol and data types. All three share one logon deadline, which is lifted
 * afterwards, and the password is then wiped. Every request goes out through SendRequest, and
 * ReadReply reads its reply message by message, starting over after a break/reset that
 * ResponseStream signals. Execute, FetchMore and FetchRow share the cursor id, the row batch and
 * last_row_. Cursor ids no longer wanted are queued and closed piggybacked on the next call.
 */
#include "db/oracle/oracle_connection.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "db/errors.h"
#include "db/oracle/auth_messages.h"
#include "db/oracle/error_info.h"
#include "db/oracle/errors.h"
#include "db/oracle/negotiation.h"
#include "db/oracle/tcp_transport.h"
#include "platform/local_time.h"

namespace vdb::oracle {
namespace {

// SDU and TDU sizes offered in the CONNECT packet; after ACCEPT the channel switches to the SDU
// the server chose (see Accept).
constexpr std::uint32_t kSdu = 8192;
constexpr std::uint32_t kTdu = 2097152;
// Limits on REDIRECT hops and on RESEND requests for each connect in TryConnect; going past either
// throws instead of looping.
constexpr int kMaxRedirects = 2;
constexpr int kMaxResends = 4;
// CONTROL command that carries an error; HandleControl still lets the two error1 values below pass
// without ending the connection.
constexpr std::uint16_t kControlError = 8;
constexpr std::uint32_t kControlNoticeShutdown = 12572;
constexpr std::uint32_t kControlNoticeMessage = 12573;
// emfi value for which ThrowControlError prefixes the code with ORA rather than TNS.
constexpr std::uint32_t kControlEmfiOra = 22;
// Refuse numbers ReachListener treats specially; 12564 is also what RefuseError returns when a
// REFUSE yields no number.
constexpr int kTnsServiceNotRegistered = 12514;
constexpr int kTnsSidNotKnown = 12505;
constexpr int kTnsConnectionRefused = 12564;
// Bit of a REDIRECT packet's flags meaning connect data follows the address, after a NUL, in the
// following packet.
constexpr std::uint8_t kRedirectDataFlag = 0x02;

// Thrown by the reply stream after a break/reset exchange: the reply being
// read is abandoned and the server's answer follows.
struct ResetSignal {};

// How the query can give the column a form the driver reads.
std::string ConversionHint(const OracleColumn& column) {
    // Only these kinds get their own advice; every other unreadable type gets the generic TO_CHAR
    // / DBMS_LOB hint.
    switch (column.type) {
        case kTypeJson:
            return "convert it in the query (for example JSON_SERIALIZE(column RETURNING VARCHAR2(4000)))";
        case kTypeVector:
            return "convert it in the query (for example FROM_VECTOR(column))";
        case kTypeObject:
            return "convert it in the query (for example XMLSERIALIZE, or select its attributes)";
        case kTypeCursor:
            return "select the cursor's columns in the query itself";
        case kTypeTimestampLtz:
            return "the database time zone is not a fixed offset; convert it in the query (for example "
                   "CAST(column AS TIMESTAMP), which gives the session's time)";
        default:
            return "convert it in the query (for example TO_CHAR or DBMS_LOB.SUBSTR)";
    }
}

// %g keeps the text short: 2500 ms prints as "2.5 s" and 60000 ms as "60 s".
std::string SecondsText(std::chrono::milliseconds span) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

std::string Where(const std::string& host, std::uint16_t port) { return host + ":" + std::to_string(port); }

// The number is zero-padded to five digits, so emfi 22 with error1 1034 reads "ORA-01034".
[[noreturn]] void ThrowControlError(const ControlInfo& info) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-%05u: the Oracle server ended the connection",
                  info.emfi == kControlEmfiOra ? "ORA" : "TNS", static_cast<unsigned>(info.error1));
    throw vdb::Error(text);
}

// CONTROL packets may come at any time; only errors matter.
void HandleControl(const Packet& packet) {
    const ControlInfo info = ParseControl(packet);
    // Commands other than the error command, and the two notice codes, are passed over so the
    // caller keeps reading; every other error ends the connection with an exception.
    if (info.command != kControlError) return;
    if (info.error1 == kControlNoticeShutdown || info.error1 == kControlNoticeMessage) return;
    ThrowControlError(info);
}

}  // namespace

// The TTC payloads of the server's DATA packets, with MARKER, CONTROL and EOF
// handled on the way.
class OracleConnection::ResponseStream : public PayloadSource {
public:
    // SendConnect and Close reset reader_ and stream_ before channel_, so this reference is
    // dropped before the channel it refers to.
    explicit ResponseStream(PacketChannel& channel) : channel_(channel) {}

    std::span<const std::uint8_t> NextPayload() override {
        for (;;) {
            // The span returned below points into packet_, so it stays valid only until the next
            // NextPayload call replaces the packet.
            packet_ = channel_.Receive();
            switch (packet_.type) {
                case PacketType::kData: {
                    // A DATA packet flagged EOF means the server has ended the session.
                    if ((DataFlags(packet_) & kDataFlagEof) != 0)
                        throw ConnectionClosed("Oracle server closed the connection");
                    // The first two body bytes are the data flags; a packet with nothing after
                    // them carries no payload and is skipped.
                    if (packet_.body.size() > 2)
                        return std::span<const std::uint8_t>(packet_.body).subspan(2);
                    continue;
                }
                case PacketType::kMarker:
                    // Only a break marker matters; other markers seen here are dropped.
                    if (MarkerData(packet_) == kMarkerBreak) {
                        ResetAfterBreak();
                        // The partly read reply is now useless; ReadReply catches this, resets the
                        // reader and goes on with the server's answer that follows.
                        throw ResetSignal{};
                    }
                    continue;
                case PacketType::kControl:
                    HandleControl(packet_);
                    continue;
                default:
                    throw ProtocolError("unexpected packet of type " +
                                        std::to_string(static_cast<int>(packet_.type)) + " in a reply");
            }
        }
    }

private:
    // The server interrupted its reply: acknowledge with a reset and drop
    // everything up to its own reset marker.
    void ResetAfterBreak() {
        // Every packet other than the reset marker, DATA included, is discarded until the reset
        // arrives; CONTROL errors still throw on the way.
        const std::vector<std::uint8_t> reset = BuildMarkerBody(kMarkerReset);
        channel_.Send(PacketType::kMarker, 0, reset);
        for (;;) {
            Packet p = channel_.Receive();
            if (p.type == PacketType::kMarker && MarkerData(p) == kMarkerReset) return;
            if (p.type == PacketType::kControl) HandleControl(p);
        }
    }

    PacketChannel& channel_;
    // Kept as a member because the span handed out by NextPayload refers to its body.
    Packet packet_;
};

// Outcome of one TryConnect: refused together with the listener's error number, or the default
// (not refused) once ACCEPT came.
struct OracleConnection::Attempt {
    bool refused = false;
    int error = 0;
};

OracleConnection::OracleConnection(const ConnectOptions& options) : options_(options) {}

// Close logs off if still logged on; the password is wiped here too because Open wipes it only
// after a successful logon.
OracleConnection::~OracleConnection() {
    Close();
    CleanseString(options_.password);
}

// Only the fields the factory needs are copied out, so the lambda does not capture the whole
// options, password included; it is called once per connect, redirect and SID retry.
std::unique_ptr<OracleConnection> OracleConnection::Connect(const ConnectOptions& options) {
    const auto connect_timeout = options.connect_timeout;
    const auto io_timeout = options.io_timeout;
    const CancelCheck cancel = options.cancel_check;
    const auto logon_timeout = options.logon_timeout;
    const bool tls = options.tls;
    const TlsOptions tls_options = options.tls_options;
    return Connect(
        options,
        [=](const std::string& host, std::uint16_t port) -> std::unique_ptr<Transport> {
            auto socket = OpenTcp(host, port, connect_timeout, io_timeout, cancel);
            if (!tls) return socket;
            // The handshake is part of the logon phase and shares its limit.
            socket->SetDeadline(std::chrono::steady_clock::now() + logon_timeout);
            return StartTls(std::move(socket), host, tls_options);
        },
        nullptr);
}

std::unique_ptr<OracleConnection> OracleConnection::Connect(const ConnectOptions& options,
                                                            std::unique_ptr<Transport> transport,
                                                            RandomSource* random) {
    // Held through a shared_ptr so the lambda can be copied while still moving the one transport
    // out on its first call; a later call, from a redirect or the SID retry, finds it empty and
    // throws.
    auto first = std::make_shared<std::unique_ptr<Transport>>(std::move(transport));
    return Connect(
        options,
        [first](const std::string& host, std::uint16_t port) -> std::unique_ptr<Transport> {
            if (!*first)
                throw vdb::Error("Cannot reach Oracle server " + Where(host, port) +
                                 ": no further connection possible");
            return std::move(*first);
        },
        random);
}

std::unique_ptr<OracleConnection> OracleConnection::Connect(const ConnectOptions& options,
                                                            TransportFactory factory, RandomSource* random) {
    std::unique_ptr<OracleConnection> connection(new OracleConnection(options));
    // Used when no RandomSource is given; it only has to outlive Open, which is where Authenticate
    // draws the random bytes.
    SystemRandom default_random;
    connection->Open(factory, random ? *random : default_random);
    return connection;
}

void OracleConnection::Open(const TransportFactory& factory, RandomSource& random) {
    address_.host = options_.host;
    address_.port = options_.port;
    address_.service = options_.service;
    address_.tls = options_.tls;
    client_ = LocalClientIdentity();
    using Clock = std::chrono::steady_clock;
    // One deadline covers every transport the logon opens, including redirects and the SID retry,
    // rather than each transport getting its own.
    const Clock::time_point deadline = Clock::now() + options_.logon_timeout;
    const TransportFactory limited = [&factory, deadline](const std::string& host, std::uint16_t port) {
        std::unique_ptr<Transport> transport = factory(host, port);
        transport->SetDeadline(deadline);
        return transport;
    };
    try {
        try {
            ReachListener(limited);
            Negotiate();
        } catch (const ConnectionClosed& e) {
            // Servers that require native network encryption or checksums
            // end the connection here instead of saying so.
            throw vdb::Error("Cannot connect to Oracle server " + Where(address_.host, address_.port) +
                             ": the server ended the connection during the handshake (" + e.what() +
                             "), as servers do that require " + kNativeEncryption + ". If this one does, " +
                             NativeEncryptionAdvice());
        }
        Authenticate(random);
    } catch (const WaitTimedOut&) {
        throw vdb::Error("Cannot connect to Oracle server " + Where(address_.host, address_.port) +
                         ": no complete answer to the connection and logon within " +
                         SecondsText(options_.logon_timeout) +
                         "; check that host and port name an Oracle listener and that the database is open");
    }
    // The logon deadline no longer applies to later calls on this transport.
    transport_->SetDeadline(Clock::time_point::max());
    // The password is only needed for the proof, so it is wiped as soon as the logon succeeds.
    CleanseString(options_.password);
}

// Connects by service name, then (when the listener does not know the
// service) by SID; leaves the stream ready for negotiation.
void OracleConnection::ReachListener(const TransportFactory& factory) {
    // Only error 12514 (service not registered) leads to a retry by SID; any other refusal is
    // reported at once.
    const Attempt by_service = TryConnect(factory, ServiceForm::kServiceName);
    if (by_service.refused) {
        const std::string message = RefuseMessage(by_service.error, address_);
        if (by_service.error != kTnsServiceNotRegistered) throw vdb::Error(message);
        // Operators often know their database by its SID.
        const Attempt by_sid = TryConnect(factory, ServiceForm::kSid);
        if (by_sid.refused) {
            const bool also_unknown =
                by_sid.error == kTnsSidNotKnown || by_sid.error == kTnsServiceNotRegistered;
            // If the SID is unknown as well, the first message, about the service name, is kept; a
            // different refusal by SID is reported with its own message.
            throw vdb::Error(also_unknown ? message : RefuseMessage(by_sid.error, address_));
        }
    }
}

OracleConnection::Attempt OracleConnection::TryConnect(const TransportFactory& factory, ServiceForm form) {
    // The descriptor is built for the requested form; a redirect may replace host, port and
    // descriptor for the next pass of the outer loop.
    ConnectTarget target{address_.host, address_.port, BuildDescriptor(address_, form, client_)};
    for (int redirects = 0;; ++redirects) {
        // Each pass opens a fresh transport; the sent packets are kept so a RESEND can repeat them
        // unchanged.
        const std::vector<Packet> connect = SendConnect(factory, target, redirects > 0);
        for (int resends = 0;;) {
            const Packet reply = channel_->Receive();
            if (reply.type == PacketType::kAccept) {
                Accept(reply, target);
                // An empty Attempt means accepted, because refused defaults to false.
                return {};
            }
            if (reply.type == PacketType::kRefuse) return {true, RefuseError(reply)};
            if (reply.type == PacketType::kRedirect) {
                // With kMaxRedirects at 2, the first and second redirects are followed and the
                // third throws.
                if (redirects + 1 > kMaxRedirects)
                    throw vdb::Error("Cannot connect to Oracle server " +
                                     Where(address_.host, address_.port) + ": redirected more than " +
                                     std::to_string(kMaxRedirects) + " times");
                target = RedirectTarget(reply, target);
                // Leaves the inner loop; the outer loop then reconnects to the new target.
                break;
            }
            if (reply.type == PacketType::kResend) {
                // resends counts within one connect; with kMaxResends at 4, the fifth RESEND
                // throws.
                if (++resends > kMaxResends)
                    throw ProtocolError("the listener keeps asking to send the connect request again");
                for (const Packet& p : connect) channel_->Send(p.type, p.flags, p.body);
                continue;
            }
            if (reply.type == PacketType::kControl) {
                HandleControl(reply);
                continue;
            }
            // Markers and NULL packets arriving before the answer are ignored.
            if (reply.type == PacketType::kMarker || reply.type == PacketType::kNull) continue;
            throw ProtocolError("unexpected packet of type " + std::to_string(static_cast<int>(reply.type)) +
                                " in answer to CONNECT");
        }
    }
}

std::vector<Packet> OracleConnection::SendConnect(const TransportFactory& factory,
                                                  const ConnectTarget& target, bool redirected) {
    // The reader and stream refer to the channel, and the channel to the transport, so they are
    // dropped in that order before the transport is replaced.
    reader_.reset();
    stream_.reset();
    channel_.reset();
    transport_ = factory(target.host, target.port);
    channel_ = std::make_unique<PacketChannel>(*transport_);
    std::vector<Packet> connect = BuildConnect(target.descriptor, kSdu, kTdu);
    // Only the first packet carries the redirect flag, and only when reconnecting after a
    // redirect.
    if (redirected) connect.front().flags |= kPacketFlagRedirect;
    for (const Packet& p : connect) channel_->Send(p.type, p.flags, p.body);
    return connect;
}

void OracleConnection::Accept(const Packet& reply, const ConnectTarget& target) {
    const AcceptInfo accept = ParseAccept(reply);
    // Too old a protocol version, or a server that wants native encryption (no_ano false), is
    // refused here, before any TTC traffic.
    if (accept.version < kMinAcceptedVersion)
        throw vdb::Error(
            "Cannot connect to Oracle server " + Where(target.host, target.port) +
            ": the server speaks Oracle network protocol version " + std::to_string(accept.version) +
            ", which is older than Oracle Database 12.1; this program needs Oracle Database 12.1 "
            "or later");
    if (!accept.no_ano)
        throw vdb::Error("Cannot connect to Oracle server " + Where(target.host, target.port) +
                         ": the server requires " + kNativeEncryption +
                         ", which this program does not use: " + NativeEncryptionAdvice());
    // From here on the channel uses large length fields and the server's SDU, and all later
    // packets depend on that.
    channel_->UseLargeLengths(true);
    channel_->SetSdu(accept.sdu);
}

// The payload of a packet that follows a REFUSE or REDIRECT without its
// data, as text.
std::string OracleConnection::FollowingText() {
    // Reads exactly one more packet; a DATA packet has its two flag bytes skipped, other types are
    // taken whole.
    const Packet more = channel_->Receive();
    const std::size_t skip = more.type == PacketType::kData ? 2 : 0;
    if (more.body.size() <= skip) return {};
    return std::string(more.body.begin() + static_cast<std::ptrdiff_t>(skip), more.body.end());
}

int OracleConnection::RefuseError(const Packet& reply) {
    RefuseInfo refuse = ParseRefuse(reply);
    // The following packet is read only when the REFUSE has no text; any vdb::Error while reading
    // or parsing it is swallowed and the default number is used.
    if (refuse.text.empty()) {
        // The reason may follow in a packet of its own.
        try {
            refuse.error = FindNvError(FollowingText());
        } catch (const vdb::Error&) {
        }
    }
    // A zero error becomes 12564, so a refusal is never reported as error 0.
    return refuse.error != 0 ? refuse.error : kTnsConnectionRefused;
}

OracleConnection::ConnectTarget OracleConnection::RedirectTarget(const Packet& reply,
                                                                 const ConnectTarget& current) {
    RedirectInfo redirect = ParseRedirect(reply);
    // The following text is the address, a NUL, then the connect data, which is used only when the
    // flag bit is set.
    if (redirect.data_in_next_packet) {
        const std::string text = FollowingText();
        const std::size_t nul = text.find('\0');
        redirect.address = text.substr(0, nul);
        if ((reply.flags & kRedirectDataFlag) != 0 && nul != std::string::npos)
            redirect.connect_data = text.substr(nul + 1);
    }
    const std::string new_host = FindNvValue(redirect.address, "HOST");
    const std::string new_port = FindNvValue(redirect.address, "PORT");
    unsigned value = 0;
    const auto res = std::from_chars(new_port.data(), new_port.data() + new_port.size(), value);
    // The port text must start with a number in 1..65535 and a host must be present; otherwise the
    // redirect is rejected.
    if (new_host.empty() || res.ec != std::errc() || value == 0 || value > 65535)
        throw ProtocolError("the listener redirected to an unusable address");
    ConnectTarget next{new_host, static_cast<std::uint16_t>(value), current.descriptor};
    // Without new connect data, the current descriptor is sent to the new address.
    if (!redirect.connect_data.empty()) next.descriptor = redirect.connect_data;
    return next;
}

void OracleConnection::SendRequest(TtcWriter& request) {
    reader_->Reset();  // whatever is left of an earlier reply is stale
    channel_->SendData(request.bytes(), 0);
    // Clearing lets the caller reuse the same writer for the next request, as Negotiate and
    // Authenticate do.
    request.Clear();
    ++round_trips_;
}

void OracleConnection::StartCall(TtcWriter& request, std::uint8_t function_code) {
    // Cursors queued for closing ride along ahead of the function header of the next call, so
    // closing needs no round trip of its own; the queue is emptied once they are written.
    if (!cursors_to_close_.empty()) {
        WriteCloseCursorsPiggyback(request, cursors_to_close_, seq_, caps_.field_version);
        cursors_to_close_.clear();
    }
    WriteFunctionHeader(request, function_code, seq_, caps_.field_version);
}

// The handler reads one message of the given type and returns true once the reply is complete. A
// ResetSignal drops the bytes buffered so far, and reading resumes at the next message type.
template <typename Handler>
void OracleConnection::ReadReply(Handler&& handler) {
    for (;;) {
        try {
            const std::uint8_t type = reader_->U8();
            if (handler(type)) return;
        } catch (const ResetSignal&) {
            reader_->Reset();
        }
    }
}

// Error and status end a reply, while warnings and server piggybacks are skipped and reading goes
// on. An error message with number 0 counts as success.
bool OracleConnection::ReadCommonMessage(std::uint8_t type) {
    switch (type) {
        case kMsgError: {
            const ErrorInfo info = ReadErrorInfo(*reader_, caps_.field_version);
            if (info.number != 0) throw OracleServerError(info.number, ErrorText(info));
            return true;
        }
        case kMsgStatus:
            ReadStatus(*reader_);
            return true;
        case kMsgWarning:
            SkipWarning(*reader_);
            return false;
        case kMsgServerSidePiggyback:
            SkipServerSidePiggyback(*reader_);
            return false;
        default:
            throw ProtocolError("unexpected message of type " + std::to_string(type));
    }
}

// The protocol exchange must finish first, because it fills caps_ (field_version among others),
// which the data-types request and every later message depend on.
void OracleConnection::Negotiate() {
    stream_ = std::make_unique<ResponseStream>(*channel_);
    reader_ = std::make_unique<TtcReader>(*stream_);
    TtcWriter request;
    WriteProtocolRequest(request);
    SendRequest(request);
    ReadReply([&](std::uint8_t type) {
        if (type != kMsgProtocol) return ReadCommonMessage(type);
        banner_ = ReadProtocolResponse(*reader_, caps_);
        return true;
    });
    // The session time zone is the local UTC offset at this moment; it is sent with the data types
    // and again as ALTER SESSION in logon phase two.
    caps_.session_time_zone_minutes = velora::platform::LocalUtcOffsetMinutes(std::time(nullptr));
    WriteDataTypesRequest(request, caps_, caps_.session_time_zone_minutes);
    SendRequest(request);
    ReadReply([&](std::uint8_t type) {
        if (type != kMsgDataTypes) return ReadCommonMessage(type);
        ReadDataTypesResponse(*reader_, caps_);
        return true;
    });
}

void OracleConnection::Authenticate(RandomSource& random) {
    // Parameter messages are gathered into the map until an error or status message ends the
    // reply.
    auto read_values = [&](AuthValues& values) {
        ReadReply([&](std::uint8_t type) {
            if (type != kMsgParameter) return ReadCommonMessage(type);
            ReadAuthValues(*reader_, values);
            return false;
        });
    };
    TtcWriter request;
    WriteAuthPhaseOne(request, seq_, caps_.field_version, options_.user, client_);
    SendRequest(request);
    AuthValues challenge_values;
    read_values(challenge_values);

    // Phase two answers the challenge from phase one; the proof's combo key is kept to check the
    // server's answer below.
    AuthProof proof = ComputeAuthProof(ChallengeFrom(challenge_values), options_.password, random);
    WriteAuthPhaseTwo(request, seq_, caps_.field_version, options_.user, proof,
                      AlterSessionTimeZone(caps_.session_time_zone_minutes));
    SendRequest(request);
    AuthValues session_values;
    read_values(session_values);
    const auto answer = session_values.find("AUTH_SVR_RESPONSE");
    // A missing AUTH_SVR_RESPONSE fails the logon just as a wrong one does, so logged_on_ is set
    // only after the server's proof checks out.
    if (answer == session_values.end() || !CheckServerResponse(proof.combo_key, answer->second.value))
        throw vdb::Error("Cannot connect to Oracle server " + Where(address_.host, address_.port) +
                         ": the server did not prove that it knows the password");
    logged_on_ = true;
}

void OracleConnection::CheckUsable() const {
    if (channel_ == nullptr || broken_ || !logged_on_)
        throw vdb::Error("The connection to the Oracle server is closed; connect again");
}

template <typename Work>
auto OracleConnection::Guard(Work&& work) {
    CheckUsable();
    try {
        return work();
    } catch (const OracleServerError&) {
        throw;
    } catch (...) {
        // The stream is out of step with the server: nothing more can be read,
        // so the stream is let go at once (a cancelled wait leaves no socket behind).
        broken_ = true;
        Close();
        throw;
    }
}

std::vector<OracleColumn> OracleConnection::Execute(std::string_view sql) {
    // Any cursor still open is queued for closing first, so only one result set is live at a time.
    CloseCursor();
    return Guard([&] {
        TtcWriter request;
        StartCall(request, kFnExecute);
        // A prefetch of 0 is raised to 1.
        const std::uint32_t rows = std::max<std::uint32_t>(1, options_.prefetch_rows);
        WriteExecuteBody(request, sql, rows, caps_.field_version);
        SendRequest(request);
        columns_.clear();
        decoder_.SetColumns(columns_);
        last_row_.clear();
        batch_size_ = batch_next_ = 0;
        skipped_column_ = -1;
        ReadQueryReply(rows);
        // The driver only reads: whatever a statement changed is undone at once.
        if ((call_status_ & kCallStatusTransaction) != 0) Rollback();
        // A statement that sends no describe info leaves no columns; its cursor is closed and an
        // error raised after any rollback above.
        if (columns_.empty()) {
            CloseCursor();
            throw OracleServerError(0,
                                    "The statement is not a query; only SELECT statements can be run here");
        }
        // Only the first unreadable column is reported; closing the cursor makes FetchRow return
        // false afterwards.
        if (skipped_column_ >= 0) {
            const OracleColumn& column = columns_[static_cast<std::size_t>(skipped_column_)];
            CloseCursor();
            throw OracleServerError(0, "Column " + column.name + " is of type " + TypeName(column) +
                                           ", which this driver cannot read; " + ConversionHint(column));
        }
        return columns_;
    });
}

void OracleConnection::ReadQueryReply(std::uint32_t rows_requested) {
    // Text bytes held by this batch. A repeated column costs the server one
    // bit but us a copy, so without a bound a hostile server could make a few
    // bytes on the wire cost any amount of memory.
    std::size_t batch_bytes = 0;
    ReadReply([&](std::uint8_t type) {
        switch (type) {
            // Describe info replaces the column list; an unknown type fails at once, while skipped
            // types are only recorded so Execute can report them with a hint.
            case kMsgDescribeInfo:
                columns_ = ReadDescribeInfo(*reader_, caps_.field_version);
                decoder_.SetColumns(columns_);
                for (std::size_t i = 0; i < columns_.size(); ++i) {
                    const ColumnSupport support = SupportOf(columns_[i]);
                    if (support == ColumnSupport::kUnknown)
                        throw vdb::Error("Column " + columns_[i].name + " is of type " +
                                         TypeName(columns_[i]) + ", which this driver cannot read");
                    // Without the database's fixed offset such values cannot be
                    // moved into the session's time zone.
                    const bool unplaced_local_time =
                        columns_[i].type == kTypeTimestampLtz && !caps_.db_time_zone_minutes;
                    if ((support == ColumnSupport::kSkipped || unplaced_local_time) && skipped_column_ < 0)
                        skipped_column_ = static_cast<int>(i);
                }
                return false;
            case kMsgRowHeader:
                decoder_.ReadRowHeader(*reader_);
                return false;
            case kMsgBitVector:
                decoder_.ReadBitVector(*reader_);
                return false;
            case kMsgRowData: {
                // batch_size_ counts the rows of this reply; with rows_requested 100, a 101st row
                // throws.
                if (batch_size_ >= rows_requested)
                    throw ProtocolError("the server sent more rows than asked for");
                // The vectors in batch_ are reused across fetches; batch_ grows only when a reply
                // holds more rows than any before it.
                if (batch_.size() <= batch_size_) batch_.emplace_back();
                // A repeated column refers to the previous row. That is the row before in this
                // batch, last_row_ for a batch's first row, or nothing right after Execute clears
                // last_row_.
                const std::vector<OracleValue>* previous =
                    batch_size_ > 0 ? &batch_[batch_size_ - 1] : (last_row_.empty() ? nullptr : &last_row_);
                decoder_.ReadRow(*reader_, batch_[batch_size_], previous);
                for (const OracleValue& value : batch_[batch_size_]) batch_bytes += value.text.size();
                if (batch_bytes > options_.max_batch_bytes)
                    throw ProtocolError("one batch of rows holds more than " +
                                        std::to_string(options_.max_batch_bytes) + " bytes of values");
                ++batch_size_;
                return false;
            }
            case kMsgParameter:
                SkipExecuteParameter(*reader_);
                return false;
            case kMsgError: {
                // Ref cursors the decoder saw opened are queued for closing whether the call
                // succeeded or failed.
                TakeRefCursors();
                const ErrorInfo info = ReadErrorInfo(*reader_, caps_.field_version);
                call_status_ = info.call_status;
                if (info.cursor_id != 0) cursor_id_ = info.cursor_id;
                // Number 0 or no-data-found ends the reply normally; more rows are expected only
                // on 0, with columns and an open cursor.
                if (info.number == 0 || info.number == kErrorNoDataFound) {
                    more_rows_ = info.number == 0 && !columns_.empty() && cursor_id_ != 0;
                    return true;
                }
                more_rows_ = false;
                batch_size_ = batch_next_ = 0;
                // On a real error the cursor is queued for closing and the batch dropped before
                // the error is thrown.
                if (cursor_id_ != 0) cursors_to_close_.push_back(cursor_id_);
                cursor_id_ = 0;
                throw OracleServerError(info.number, ErrorText(info));
            }
            // A status message ends the reply, and no more rows are expected after it.
            case kMsgStatus:
                TakeRefCursors();
                call_status_ = ReadStatus(*reader_);
                more_rows_ = false;
                return true;
            default:
                return ReadCommonMessage(type);
        }
    });
}

void OracleConnection::TakeRefCursors() {
    for (const std::uint32_t cursor : decoder_.TakeOpenedCursors()) cursors_to_close_.push_back(cursor);
}

// A call of its own, sent right after the query reply; it then clears the status flags that reply
// left.
void OracleConnection::Rollback() {
    TtcWriter request;
    StartCall(request, kFnRollback);
    SendRequest(request);
    ReadReply([&](std::uint8_t type) { return ReadCommonMessage(type); });
    call_status_ = 0;
}

// Runs inside Guard, so a failure in mid-fetch breaks the connection just as it does in Execute.
void OracleConnection::FetchMore() {
    Guard([&] {
        TtcWriter request;
        StartCall(request, kFnFetch);
        const std::uint32_t rows = std::max<std::uint32_t>(1, options_.prefetch_rows);
        WriteFetchBody(request, cursor_id_, rows);
        SendRequest(request);
        batch_size_ = batch_next_ = 0;
        ReadQueryReply(rows);
    });
}

bool OracleConnection::FetchRow(std::vector<OracleValue>& row) {
    for (;;) {
        if (batch_next_ < batch_size_) {
            // The row is handed over by swap, not copied. last_row_ takes a copy first when this
            // is the batch's last row, because the swap leaves the caller's old contents in the
            // slot.
            std::vector<OracleValue>& next = batch_[batch_next_++];
            // The last row of a batch is what a repeated column of the next
            // batch refers to.
            if (batch_next_ == batch_size_) last_row_ = next;
            row.swap(next);
            return true;
        }
        // Fetching goes on only while the last reply said more rows exist and a cursor is open;
        // FetchMore refills batch_ and the loop then serves from it.
        if (!more_rows_ || cursor_id_ == 0) return false;
        FetchMore();
    }
}

// Nothing is sent here; the id is queued and closed with the next call's piggyback, or by the
// logoff in Close.
void OracleConnection::CloseCursor() {
    if (cursor_id_ != 0) cursors_to_close_.push_back(cursor_id_);
    cursor_id_ = 0;
    more_rows_ = false;
    batch_size_ = batch_next_ = 0;
}

void OracleConnection::Close() {
    // Logoff is tried only on a usable, logged-on connection; a broken one is simply dropped.
    if (channel_ != nullptr && !broken_ && logged_on_) {
        try {
            CloseCursor();
            TtcWriter request;
            StartCall(request, kFnLogoff);
            SendRequest(request);
            ReadReply([&](std::uint8_t type) { return ReadCommonMessage(type); });
            // A DATA packet that carries only the EOF flag tells the server the client is leaving.
            const std::uint8_t eof[] = {0x00, static_cast<std::uint8_t>(kDataFlagEof)};
            channel_->Send(PacketType::kData, 0, eof);
        } catch (...) {
            // Leaving anyway; the server drops the session with the socket.
        }
    }
    // Members are reset from reader to transport, each before what it refers to.
    logged_on_ = false;
    reader_.reset();
    stream_.reset();
    channel_.reset();
    transport_.reset();
}

}  // namespace vdb::oracle
