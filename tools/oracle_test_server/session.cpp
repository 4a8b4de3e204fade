/*
 * Serves one client connection that speaks Oracle's TNS/TTC wire protocol, answering it from an
 * embedded SQL engine. ServeConnection sets socket timeouts and runs a Session. The Session first
 * handles the connect exchange (an optional RESEND or redirect, a service check, then ACCEPT) and
 * then loops over TTC messages that reader_ pulls out of DATA packets through Refill. Protocol and
 * data-type negotiation fix field_version_ and client_charset_, and every later layout and text
 * conversion depends on them. The two-phase logon keeps a PendingLogon between its calls and then
 * opens engine_; executes and fetches run SQL into pre-encoded EncodedResults, which cursors hold
 * and which the shared ResultCache can also keep. CallFailed ends a single call with an error
 * reply, while ClientGone, ConnectionDropped and ProtocolViolation unwind to ServeConnection,
 * which closes the socket.
 */
#include "session.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "db/driver.h"
#include "db/errors.h"
#include "db/row_set.h"
#include "tns_channel.h"
#include "wire_bytes.h"

namespace ots {
namespace {

// TTC message types.
constexpr std::uint8_t kMsgProtocol = 1;
constexpr std::uint8_t kMsgDataTypes = 2;
constexpr std::uint8_t kMsgFunction = 3;
// The error message is also the end-of-call record of successful calls: WriteError with number 0
// ends execute, fetch and re-execute responses.
constexpr std::uint8_t kMsgError = 4;
constexpr std::uint8_t kMsgRowHeader = 6;
constexpr std::uint8_t kMsgRowData = 7;
constexpr std::uint8_t kMsgParameter = 8;
// Sent alone by SendStatus, and after the parameter message in both logon replies.
constexpr std::uint8_t kMsgStatus = 9;
constexpr std::uint8_t kMsgDescribe = 16;
// A client message, handled by HandlePiggyback, that closes or cancels cursors ahead of another
// call and gets no reply of its own.
constexpr std::uint8_t kMsgPiggyback = 17;
// Precedes a row that leaves out the values equal to the row above; EncodeResult builds these
// repeat forms.
constexpr std::uint8_t kMsgBitVector = 21;

// Function codes.
constexpr std::uint8_t kFnReExecute = 4;
constexpr std::uint8_t kFnFetch = 5;
constexpr std::uint8_t kFnLogoff = 9;
constexpr std::uint8_t kFnCommit = 14;
constexpr std::uint8_t kFnRollback = 15;
// Dispatched to ReExecute together with kFnReExecute; only this code lets rows come back.
constexpr std::uint8_t kFnReExecuteAndFetch = 78;
constexpr std::uint8_t kFnExecute = 94;
constexpr std::uint8_t kFnCloseCursors = 105;
constexpr std::uint8_t kFnAuthPhaseTwo = 115;
constexpr std::uint8_t kFnAuthPhaseOne = 118;
constexpr std::uint8_t kFnCancelCursors = 120;
constexpr std::uint8_t kFnPing = 147;

// Execute options.
constexpr std::uint32_t kOptExecute = 0x20;
constexpr std::uint32_t kOptFetch = 0x40;

// Field versions where layouts change.
constexpr int kFvColumnId = 8;
constexpr int kFvChunkIds = 9;
constexpr int kFvNewVersionLayout = 11;
constexpr int kFvErrorExtras = 14;
constexpr int kFvDomains = 17;
constexpr int kFvToken = 18;
constexpr int kFvAnnotations = 20;
constexpr int kFvVectors = 24;

// Bounds on what a client may send.
constexpr std::size_t kMaxSqlBytes = 1 << 20;
constexpr std::size_t kMaxNameBytes = 512;
constexpr std::size_t kMaxValueBytes = 8192;
constexpr std::uint32_t kMaxPairs = 64;
constexpr std::uint32_t kMaxAl8i4 = 64;
constexpr std::uint32_t kMaxCursorsInClose = 65535;
constexpr std::size_t kMaxCapsBytes = 255;
constexpr std::size_t kMaxDataTypes = 4096;
// WriteRows silently clamps a larger request to this; it is not an error.
constexpr std::uint32_t kMaxRowsPerCall = 1'000'000;
// A soft cap: WriteRows always sends at least one row, then stops adding rows once this many bytes
// are reached.
constexpr std::size_t kMaxResponseBytes = 32 << 20;
// NewCursorId answers ORA-01000 at this count, and AuthPhaseTwo advertises it as
// AUTH_MAX_OPEN_CURSORS.
constexpr std::uint32_t kMaxOpenCursors = 300;

// An Oracle error to answer a call with; the message carries "ORA-nnnnn: ".
struct OraError {
    int number = 0;
    std::string message;
    // Filled by ErrorOffset; WriteError sends 0 in place of -1.
    int position = -1;  // offset into the SQL text, when known
};

// Example: MakeError(942, "table or view does not exist") gives number 942 and the message
// "ORA-00942: table or view does not exist", with no position.
OraError MakeError(int number, const std::string& text) {
    char code[16];
    std::snprintf(code, sizeof code, "ORA-%05d: ", number);
    return {number, code + text, -1};
}

// Thrown for failures that end one call but keep the connection; HandleFunction catches it and
// replies with SendError.
struct CallFailed {
    OraError error;
};

// The connection is closed on purpose (--drop-after-rows).
struct ConnectionDropped {};

// Only ASCII letters are changed and the length stays the same, so offsets found in the result
// also hold in the input, and bytes at or above 0x80 compare exactly in SameName.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// The value of "(KEY=value)" in a connect descriptor, if present.
std::optional<std::string> DescriptorValue(const std::string& upper_descriptor, const std::string& original,
                                           const std::string& key) {
    // The key is found in the uppercased copy, so keys match without regard to case, while the
    // value is cut at the same offsets from the original text. The value ends at the first ')' and
    // is trimmed of spaces: "(service_name= Db1 )" gives "Db1". A missing key or an unclosed value
    // gives nullopt.
    const std::string needle = "(" + key + "=";
    const std::size_t at = upper_descriptor.find(needle);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + needle.size();
    const std::size_t end = upper_descriptor.find(')', start);
    if (end == std::string::npos) return std::nullopt;
    std::string value = original.substr(start, end - start);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
}

// Where "line L, column C" in an engine message points in the SQL text,
// as the 0-based offset Oracle reports; -1 when the message names no place.
int ErrorOffset(const std::string& message, const std::string& sql) {
    int line = 0, column = 0;
    const std::size_t at = message.find("line ");
    if (at == std::string::npos ||
        std::sscanf(message.c_str() + at, "line %d, column %d", &line, &column) != 2 || line < 1 ||
        column < 1)
        return -1;
    std::size_t offset = 0;
    for (int l = 1; l < line; ++l) {
        offset = sql.find('\n', offset);
        if (offset == std::string::npos) return -1;
        ++offset;
    }
    offset += static_cast<std::size_t>(column - 1);
    return offset <= sql.size() && offset <= 0x7FFF ? static_cast<int>(offset) : -1;
}

// What the engine raises, as the Oracle error a database would give. The
// engine already words the common errors as Oracle does.
OraError MapEngineError(const std::string& message, const std::string& sql) {
    // A leading "SQL error at line ...: " is cut up to the first ": ", so the matches below see
    // only the engine's own words. The position is still taken from the full message, and anything
    // that does not match becomes ORA-00900 carrying the original message.
    std::string text = message;
    const std::size_t prefix = text.find(": ");
    if (text.rfind("SQL error at line ", 0) == 0 && prefix != std::string::npos) text.erase(0, prefix + 2);
    const std::string upper = Upper(text);
    auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
    OraError error;
    if ((has("TABLE OR VIEW") && has("DOES NOT EXIST")) || has("NO SUCH TABLE"))
        error = MakeError(942, "table or view does not exist");
    else if (has("INVALID IDENTIFIER"))
        error = MakeError(904, text.substr(0, upper.find("INVALID IDENTIFIER")) + "invalid identifier");
    else if (has("NO SUCH COLUMN: "))
        error = MakeError(
            904, "\"" + Upper(text.substr(upper.find("NO SUCH COLUMN: ") + 16)) + "\": invalid identifier");
    else if (has("DIVISOR IS EQUAL TO ZERO"))
        error = MakeError(1476, "divisor is equal to zero");
    else if (has("INVALID NUMBER"))
        error = MakeError(1722, "invalid number");
    else
        error = MakeError(900, "invalid SQL statement (" + message + ")");
    error.position = ErrorOffset(message, sql);
    return error;
}

// Chooses the branch of EncodeCell that turns a cell into wire bytes.
enum class Encoding { kNumber, kText, kDate, kTimestamp, kBoolean, kIntervalYm, kIntervalDs, kUrowid };

// How a result column is described and its values sent.
struct ColumnPlan {
    std::string name;
    std::uint8_t type = 1;
    std::int8_t precision = 0;
    std::int8_t scale = 0;
    std::uint32_t max_size = 0;
    std::uint16_t charset = 0;
    std::uint8_t form = 0;
    std::uint32_t char_size = 0;
    Encoding encoding = Encoding::kText;
};

// A query declares a column of a type the embedded engine lacks by the end
// of its alias: __BOOLEAN (from 0/1), __INTERVAL_YM (from "[-]Y-M"),
// __INTERVAL_DS (from "[-]D HH:MM:SS.NNNNNNNNN"), __UROWID (from the
// rowid's bytes in hex).
void ApplyDeclaredType(ColumnPlan& plan) {
    // The match ignores case, and the alias needs at least one character before the suffix.
    // Example: "active__boolean" gets type 252, max_size 4 and kBoolean. Charset, form and
    // char_size are zeroed so that the column is no longer described as text.
    struct Declared {
        const char* suffix;
        std::uint8_t type;
        std::uint32_t max_size;
        std::int8_t precision;
        std::int8_t scale;
        Encoding encoding;
    };
    static const Declared kDeclared[] = {
        {"__BOOLEAN", 252, 4, 0, 0, Encoding::kBoolean},
        {"__INTERVAL_YM", 182, 5, 2, 0, Encoding::kIntervalYm},
        {"__INTERVAL_DS", 183, 11, 2, 6, Encoding::kIntervalDs},
        {"__UROWID", 208, 4000, 0, 0, Encoding::kUrowid},
    };
    std::string upper = plan.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Declared& d : kDeclared) {
        const std::string_view suffix = d.suffix;
        if (upper.size() <= suffix.size() ||
            upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        plan.type = d.type;
        plan.max_size = d.max_size;
        plan.precision = d.precision;
        plan.scale = d.scale;
        plan.encoding = d.encoding;
        plan.charset = 0;
        plan.form = 0;
        plan.char_size = 0;
    }
}

// The wire bytes of a declared interval, false for text of another form.
bool EncodeInterval(std::string_view text, bool day_to_second, Bytes& out) {
    // Year-month output: the years as 4 big-endian bytes biased by 0x80000000, then the months
    // plus 60, 5 bytes in all. Example "-1-6": wide(-1) gives 7F FF FF FF, then -6+60 = 54.
    // Day-second output: the days biased, then hours, minutes and seconds each plus 60, then the
    // nanoseconds biased, 11 bytes. The fraction is read as a whole count of nanoseconds, so it
    // needs nine digits to mean a fraction of a second.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::string s(text);
    long long major = 0;
    int a = 0, b = 0, c = 0;
    long long nanos = 0;
    const int sign = negative ? -1 : 1;
    auto wide = [&out](long long v) {
        // Adding 2^31 maps signed values onto unsigned ones: 0 becomes 0x80000000 and -1 becomes
        // 0x7FFFFFFF.
        const std::uint32_t biased = static_cast<std::uint32_t>(v + 0x80000000LL);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(biased >> shift));
    };
    out.clear();
    if (!day_to_second) {
        if (std::sscanf(s.c_str(), "%lld-%d", &major, &a) != 2 || a < 0 || a > 11) return false;
        wide(sign * major);
        out.push_back(static_cast<std::uint8_t>(sign * a + 60));
        return true;
    }
    if (std::sscanf(s.c_str(), "%lld %d:%d:%d.%lld", &major, &a, &b, &c, &nanos) != 5 || a > 23 || b > 59 ||
        c > 59 || nanos > 999999999)
        return false;
    wide(sign * major);
    for (int v : {a, b, c}) out.push_back(static_cast<std::uint8_t>(sign * v + 60));
    wide(sign * nanos);
    return true;
}

// Each pair of characters is parsed base 16, in either letter case, and must be used up entirely.
// "0A1b" gives {0x0A, 0x1B}; an odd length or a non-hex character gives false. Empty text gives
// true with no bytes, and EncodeCell refuses that.
bool HexBytes(std::string_view text, Bytes& out) {
    out.clear();
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto res = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (res.ec != std::errc() || res.ptr != text.data() + i + 2) return false;
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// Maps the engine's column type onto a wire description. When the base type is unknown, the
// engine's field kind decides instead, and a declared alias suffix has the last word.
ColumnPlan PlanColumn(const vdb::ColumnDescription& column, Charset database) {
    using Base = vdb::OracleType::Base;
    ColumnPlan plan;
    plan.name = column.name;
    auto text = [&](std::uint8_t type, int length) {
        plan.type = type;
        plan.encoding = Encoding::kText;
        // A length of 0 or less means 4000 characters. The byte size allows 4 bytes per character
        // in AL32UTF8 and is capped at 4000: VARCHAR2(100) gives char_size 100 and max_size 400,
        // while VARCHAR2(2000) gives max_size 4000.
        const std::uint32_t chars = length > 0 ? static_cast<std::uint32_t>(std::min(length, 4000)) : 4000;
        const std::uint32_t per_char = database == Charset::kAl32Utf8 ? 4 : 1;
        plan.char_size = chars;
        plan.max_size = std::min<std::uint32_t>(4000, chars * per_char);
        plan.charset = static_cast<std::uint16_t>(database);
        plan.form = 1;
    };
    auto number = [&](int precision, int scale) {
        plan.type = 2;
        plan.encoding = Encoding::kNumber;
        plan.precision = static_cast<std::int8_t>(precision);
        plan.scale = static_cast<std::int8_t>(scale);
        plan.max_size = 22;
    };
    auto date = [&]() {
        plan.type = 12;
        plan.encoding = Encoding::kDate;
        plan.max_size = 7;
    };
    auto timestamp = [&]() {
        plan.type = 180;
        plan.encoding = Encoding::kTimestamp;
        plan.max_size = 11;
        plan.scale = 6;
    };
    const vdb::OracleType& t = column.type;
    switch (t.base) {
        case Base::kVarchar2:
            text(1, t.length);
            break;
        case Base::kChar:
            text(96, t.length);
            break;
        case Base::kNumber:
            // NUMBER(p) has scale 0; a plain NUMBER is precision 0, scale -127.
            if (t.precision <= 0 && t.scale < 0)
                number(0, -127);
            else
                number(std::clamp(t.precision, 0, 38), t.scale < 0 ? 0 : std::clamp(t.scale, -84, 127));
            break;
        case Base::kFloat:
            number(126, -127);
            break;
        // Engine booleans go out as NUMBER(1); only the __BOOLEAN alias gives type 252.
        case Base::kBoolean:
            number(1, 0);
            break;
        case Base::kDate:
            date();
            break;
        case Base::kTimestamp:
            timestamp();
            break;
        case Base::kUnknown:
            if (vdb::IsNumericKind(column.kind) || column.kind == vdb::FieldKind::kBoolean)
                number(0, -127);
            else if (column.kind == vdb::FieldKind::kTimestamp)
                timestamp();
            else if (column.kind == vdb::FieldKind::kDate || column.kind == vdb::FieldKind::kDateTime ||
                     column.kind == vdb::FieldKind::kTime)
                date();
            else
                text(1, 0);
            break;
        // Every other base type is described as a 4000-character VARCHAR2 and sent as text.
        default:
            text(1, 0);
            break;
    }
    // Runs last, so a declared suffix overrides whatever the engine's type produced.
    ApplyDeclaredType(plan);
    return plan;
}

// An open cursor: its statement and the rows not yet fetched.
// A result with every row already in its wire forms: complete, and with a
// bit vector against the row above (the same bytes when nothing repeats).
// Sending then only copies bytes.
struct EncodedResult {
    // Offsets and lengths in arena. full is a row data message with every value. repeat is the
    // bit-vector form against the row above, or the same bytes when every column changed.
    struct Forms {
        std::size_t full = 0, full_length = 0;
        std::size_t repeat = 0, repeat_length = 0;
    };
    std::vector<ColumnPlan> columns;
    Bytes arena;
    std::vector<Forms> rows;
    // Encoding stops at this row, so it equals rows.size() when set; WriteRows reports the failure
    // only once a cursor has sent every row before it.
    std::int64_t failed_row = -1;  // a value that cannot be sent ends the rows there
    OraError failure;
};

// Results kept across executions by SQL text and client character set
// (--cache-results), shared by all connections.
class ResultCache {
public:
    // Returns a shared pointer, so a cursor keeps its result even after a later Keep replaces the
    // map entry. Keys are built in Run.
    std::shared_ptr<const EncodedResult> Find(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = results_.find(key);
        return it == results_.end() ? nullptr : it->second;
    }
    // A later result for the same key replaces the earlier one; entries are never removed.
    void Keep(const std::string& key, std::shared_ptr<const EncodedResult> result) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[key] = std::move(result);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const EncodedResult>> results_;
};

// A function-local static: one cache for the whole process, shared by every connection's thread
// and created on first use.
ResultCache& SharedResults() {
    static ResultCache cache;
    return cache;
}

// result stays null until Run succeeds; next_row is the index of the next row to send and is reset
// to 0 by each Run.
struct Cursor {
    std::string sql;
    std::shared_ptr<const EncodedResult> result;
    std::int64_t next_row = 0;
};

struct LogonRequest {
    std::string user;
    std::map<std::string, std::string> pairs;
};

// Kept in pending_ from phase one to phase two. known is false when the verifier was made up for a
// name that is not configured.
struct PendingLogon {
    std::string user;
    bool known = false;
    StoredVerifier verifier;
    Bytes server_part;
    Bytes csk_salt;
};

// 24 bytes hold any int64 in decimal, sign included.
std::string NumberText(std::int64_t value) {
    char text[24];
    const auto res = std::to_chars(text, text + sizeof text, value);
    return std::string(text, res.ptr);
}

// to_chars without a format gives the shortest text that reads back as the same double.
std::string DoubleText(double value) {
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, value);
    return std::string(text, res.ptr);
}

// ASCII text is sent unchanged; only other text goes through character set conversion in
// EncodeCell.
bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

class Session {
public:
    // channel_ is declared and built before reader_, whose refill callback reads from it.
    Session(int fd, const ServerConfig& config)
        : fd_(fd), config_(config), channel_(fd), reader_([this](Bytes& b) { Refill(b); }) {}

    // Returns only when the handshake ends the session. Otherwise the loop is left only by
    // exceptions, such as ClientGone when the client closes.
    void Run() {
        if (!Handshake()) return;
        for (;;) {
            const std::uint8_t type = reader_.U8();
            switch (type) {
                case kMsgProtocol:
                    HandleProtocol();
                    break;
                case kMsgDataTypes:
                    HandleDataTypes();
                    break;
                case kMsgFunction:
                    HandleFunction();
                    break;
                case kMsgPiggyback:
                    HandlePiggyback();
                    break;
                default:
                    throw ProtocolViolation("unknown message type " + std::to_string(type));
            }
        }
    }

private:
    // ---- connect ----------------------------------------------------------

    struct ConnectRequest {
        // sdu is the size the client asked for, taken from the 32-bit field when the packet is
        // long enough.
        std::uint8_t flags = 0;
        std::size_t sdu = 0;
        std::string descriptor;
    };

    // A CONNECT packet and, when its connect data did not fit, the DATA
    // packet carrying it. False when the client closed first.
    bool ReadConnect(ConnectRequest& request) {
        // The offsets in this function are offsets in the packet, and the body starts after the
        // 8-byte header, hence the "- 8". The client's version at offset 8 must be at least 315.
        // Connect data length and offset are read at 24 and 26. Example: offset 70 and length 100
        // in a 170-byte packet take body bytes 62 to 161.
        Packet connect;
        if (!channel_.Read(connect)) return false;
        const Bytes& b = connect.body;
        if (connect.type != kConnect || b.size() < 20) throw ProtocolViolation("expected a CONNECT packet");
        auto be16 = [&](std::size_t offset) {
            return static_cast<std::size_t>(b[offset - 8] << 8 | b[offset - 7]);
        };
        const std::size_t packet_length = b.size() + 8;
        if (be16(8) < 315) throw ProtocolViolation("client protocol version too old");
        request.flags = connect.flags;
        request.sdu = be16(14);
        if (packet_length >= 62)
            request.sdu = std::size_t{b[58 - 8]} << 24 | std::size_t{b[59 - 8]} << 16 |
                          std::size_t{b[60 - 8]} << 8 | b[61 - 8];
        const std::size_t data_length = be16(24), data_offset = be16(26);
        request.descriptor.clear();
        if (data_length == 0) return true;
        if (data_offset >= 8 && data_offset + data_length <= packet_length) {
            request.descriptor.assign(b.begin() + static_cast<std::ptrdiff_t>(data_offset - 8),
                                      b.begin() + static_cast<std::ptrdiff_t>(data_offset - 8 + data_length));
            return true;
        }
        // Long connect data follows in a DATA packet of its own.
        Packet more;
        // The first two bytes of a DATA body are its data flags. The rest is cut to the announced
        // length.
        if (!channel_.Read(more) || more.type != kData || more.body.size() < 2)
            throw ProtocolViolation("connect data missing");
        request.descriptor.assign(more.body.begin() + 2, more.body.end());
        if (request.descriptor.size() > data_length) request.descriptor.resize(data_length);
        return true;
    }

    // With resend_connect the first CONNECT is answered with RESEND and the second one is used.
    // With redirect_connect a CONNECT without the redirected flag gets the address of this
    // listener and the session ends; the client's next CONNECT carries flag 0x04 and goes on.
    // SERVICE_NAME is checked before SID and wins when both are present, and neither gives 12514.
    // The SDU is clamped: 8192 stays, 100 becomes 512.
    bool Handshake() {
        constexpr std::uint8_t kRedirected = 0x04;  // CONNECT header flag after a redirect
        ConnectRequest request;
        if (!ReadConnect(request)) return false;
        if (config_.resend_connect) {
            channel_.Write(kResend, 0, {});
            if (!ReadConnect(request)) return false;
        }
        if (config_.redirect_connect && !(request.flags & kRedirected)) {
            // Back to this same listener, where the redirected CONNECT is accepted.
            const std::string address =
                "(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" + std::to_string(config_.port) + "))";
            ByteWriter w;
            w.U16BE(static_cast<std::uint16_t>(address.size()));
            w.Raw(address);
            channel_.Write(kRedirect, 0, w.bytes());
            return false;
        }
        const std::string upper = Upper(request.descriptor);
        if (const auto service = DescriptorValue(upper, request.descriptor, "SERVICE_NAME")) {
            if (!SameName(*service, config_.service)) return Refuse(12514);
        } else if (const auto sid = DescriptorValue(upper, request.descriptor, "SID")) {
            if (!SameName(*sid, config_.service)) return Refuse(12505);
        } else {
            return Refuse(12514);
        }
        Accept(static_cast<std::uint32_t>(std::clamp<std::size_t>(request.sdu, 512, 2 * 1024 * 1024)));
        return true;
    }

    // Returns false so that Handshake can return its result directly and the session ends.
    bool Refuse(int error) {
        const std::string text = "(DESCRIPTION=(TMP=)(VSNNUM=0)(ERR=" + std::to_string(error) +
                                 ")(ERROR_STACK=(ERROR=(CODE=" + std::to_string(error) + ")(EMFI=4))))";
        ByteWriter w;
        w.U8(0x22);  // user reason
        w.U8(0);     // system reason
        w.U16BE(static_cast<std::uint16_t>(text.size()));
        w.Raw(text);
        channel_.Write(kRefuse, 0, w.bytes());
        return false;
    }

    // The 16-bit SDU field is capped at 0xFFFF, and the full value follows in the 32-bit field.
    // The ACCEPT is written before the channel switches to large lengths and the negotiated SDU;
    // in the other order the ACCEPT itself would go out in the new framing.
    void Accept(std::uint32_t sdu) {
        constexpr std::uint32_t kTdu = 2 * 1024 * 1024;
        ByteWriter w;
        w.U16BE(317);     // version
        w.U16BE(0x0001);  // service options
        w.U16BE(static_cast<std::uint16_t>(std::min<std::uint32_t>(sdu, 0xFFFF)));
        w.U16BE(0xFFFF);                      // TDU, 16-bit form
        w.U16BE(0x0001);                      // 1 in our byte order
        w.U16BE(0);                           // accept data length
        w.U16BE(45);                          // accept data offset
        w.U8(0x05);                           // flags 0: NA disabled
        w.U8(0x09);                           // flags 1: no NA services
        for (int i = 0; i < 8; ++i) w.U8(0);  // time-outs, reconnect address
        w.U32BE(sdu);
        w.U32BE(kTdu);
        w.U8(0);     // no compression
        w.U32BE(0);  // flags 2
        channel_.Write(kAccept, 0, w.bytes());
        channel_.UseLargeLengths();
        channel_.SetSdu(sdu);
    }

    // Called by reader_ whenever it needs more bytes; each call appends one DATA packet's body
    // without its two flag bytes. Marker packets are skipped. Flag 0x0040 and a failed read both
    // end the session as ClientGone.
    void Refill(Bytes& buffer) {
        for (;;) {
            Packet packet;
            if (!channel_.Read(packet)) throw ClientGone();
            // A stray break or interrupt: nothing runs in the background to stop.
            if (packet.type == kMarker) continue;
            if (packet.type != kData)
                throw ProtocolViolation("unexpected packet type " + std::to_string(packet.type));
            if (packet.body.size() < 2) throw ProtocolViolation("DATA packet without data flags");
            const unsigned flags = static_cast<unsigned>(packet.body[0] << 8 | packet.body[1]);
            if (flags & 0x0040) throw ClientGone();  // the client's close
            buffer.insert(buffer.end(), packet.body.begin() + 2, packet.body.end());
            return;
        }
    }

    // ---- negotiation ------------------------------------------------------

    void HandleProtocol() {
        // Reads the client's two version bytes and its driver name (up to 256 bytes), then replies
        // with the server's banner, character set, FDO and capabilities. field_version_ starts at
        // the configured value, and HandleDataTypes may lower it.
        reader_.U8();  // client protocol version
        reader_.U8();
        reader_.NullTerminated(256);  // driver name
        ByteWriter w;
        w.U8(kMsgProtocol);
        w.U8(6);
        w.U8(0);
        w.Raw(std::string_view("x86_64/Linux 2.4.xx"));
        w.U8(0);
        w.U16LE(static_cast<std::uint16_t>(config_.charset));
        w.U8(0);     // server flags
        w.U16LE(0);  // no elements
        // FDO: only the national character set (AL16UTF16, 2000) matters.
        const Bytes fdo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xD0};
        w.U16BE(static_cast<std::uint16_t>(fdo.size()));
        w.Raw(fdo);
        Bytes compile_caps = {0x06, 0x00, 0x00, 0x00, 0xEA, 0x18, 0x00, 0x0D, 0x01, 0x01, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x29, 0x90, 0x03, 0x07, 0x03, 0x00, 0x01,
                              0x00, 0xCF, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00,
                              0x00, 0x0C, 0x20, 0x00, 0xB8, 0x00, 0x08, 0x04, 0x00, 0x05, 0x00,
                              0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
        // Index 7 of the compile capabilities carries the field version; HandleDataTypes reads the
        // client's version from the same index.
        compile_caps[7] = static_cast<std::uint8_t>(config_.field_version);
        w.WithLength(compile_caps);
        // Runtime caps: 8.1 compatible, time zone extension, 32K strings.
        w.WithLength(Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05});
        field_version_ = config_.field_version;
        channel_.SendData(w.bytes());
    }

    // Lowers field_version_ to the client's version when the client reports one. Only WE8MSWIN1252
    // is recognized as a client character set; every other value is treated as AL32UTF8. When the
    // runtime capabilities set the time-zone bit, the client's 11 time-zone bytes are skipped and
    // the server's own block is sent back.
    void HandleDataTypes() {
        const std::uint16_t client_charset = reader_.U16LE();
        reader_.U16LE();  // national character set
        reader_.U8();     // encoding flags
        Bytes compile_caps, runtime_caps;
        reader_.WithLength(compile_caps, kMaxCapsBytes);
        reader_.WithLength(runtime_caps, kMaxCapsBytes);
        const bool time_zone = runtime_caps.size() > 1 && (runtime_caps[1] & 0x01);
        if (time_zone) reader_.Skip(11);
        if (compile_caps.size() > 7) field_version_ = std::min<int>(field_version_, compile_caps[7]);
        client_charset_ = client_charset == static_cast<std::uint16_t>(Charset::kWe8MsWin1252)
                              ? Charset::kWe8MsWin1252
                              : Charset::kAl32Utf8;
        ByteWriter w;
        w.U8(kMsgDataTypes);
        if (time_zone) w.Raw(Bytes{0x80, 0, 0, 0, 60, 60, 0x80, 0, 0, 0, 0});  // the database runs on UTC
        // The types the client offered, accepted as offered.
        for (std::size_t n = 0;; ++n) {
            // The list ends at type 0, and each entry is four 16-bit values. The reply echoes the
            // type and its conversion, adds the representation only when the conversion is
            // nonzero, and ends with 0.
            const std::uint16_t type = reader_.U16BE();
            if (type == 0) break;
            if (n == kMaxDataTypes) throw ProtocolViolation("too many data types");
            const std::uint16_t converted = reader_.U16BE();
            const std::uint16_t representation = reader_.U16BE();
            reader_.U16BE();
            w.U16BE(type);
            w.U16BE(converted);
            if (converted != 0) {
                w.U16BE(representation);
                w.U16BE(0);
            }
        }
        w.U16BE(0);
        channel_.SendData(w.bytes());
    }

    // ---- calls ------------------------------------------------------------

    void HandleFunction() {
        // A function header is the code, a sequence number and, from field version 18, an 8-byte
        // token. A CallFailed becomes an error reply with cursor 0 and row count 0, and the
        // connection goes on. Logoff drops the engine and every cursor; commit, rollback and ping
        // only need a logon and answer with a bare status.
        const std::uint8_t code = reader_.U8();
        reader_.U8();  // sequence number
        if (field_version_ >= kFvToken) reader_.UB8();
        try {
            switch (code) {
                case kFnAuthPhaseOne:
                    return AuthPhaseOne();
                case kFnAuthPhaseTwo:
                    return AuthPhaseTwo();
                case kFnExecute:
                    return Execute();
                case kFnFetch:
                    return Fetch();
                case kFnReExecute:
                case kFnReExecuteAndFetch:
                    return ReExecute(code == kFnReExecuteAndFetch);
                case kFnLogoff:
                    RequireLogon();
                    engine_.reset();
                    cursors_.clear();
                    return SendStatus();
                case kFnCommit:
                case kFnRollback:
                case kFnPing:
                    RequireLogon();
                    return SendStatus();
                default:
                    // The rest of an unknown call is thrown away before the ORA-03115 reply.
                    reader_.Discard();
                    throw CallFailed{MakeError(3115, "unsupported network datatype or representation")};
            }
        } catch (const CallFailed& failed) {
            SendError(failed.error, 0, 0);
        }
    }

    // Ids sent with a cancel are read but change nothing, while a close erases each listed id that
    // exists. Both only consume input: the reply comes with the call that follows.
    void HandlePiggyback() {
        const std::uint8_t code = reader_.U8();
        reader_.U8();  // sequence number
        if (field_version_ >= kFvToken) reader_.UB8();
        if (code != kFnCloseCursors && code != kFnCancelCursors)
            throw ProtocolViolation("unsupported piggyback " + std::to_string(code));
        reader_.U8();
        const std::uint32_t count = reader_.UB4();
        if (count > kMaxCursorsInClose) throw ProtocolViolation("too many cursors to close");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = reader_.UB4();
            if (code == kFnCloseCursors) cursors_.erase(id);
        }
        // No answer of its own: the call it rides on follows.
    }

    // Calls Discard before throwing, as the other early failures in this file do.
    void RequireLogon() {
        if (engine_) return;
        reader_.Discard();
        throw CallFailed{MakeError(1012, "not logged on")};
    }

    // ---- logon ------------------------------------------------------------

    LogonRequest ReadLogon() {
        LogonRequest request;
        const std::uint8_t has_user = reader_.U8();
        const std::uint32_t user_length = reader_.UB4();
        if (user_length > kMaxNameBytes) throw ProtocolViolation("user name too long");
        reader_.UB4();  // mode
        reader_.U8();
        const std::uint32_t count = reader_.UB4();
        if (count > kMaxPairs) throw ProtocolViolation("too many logon values");
        reader_.U8();
        reader_.U8();
        if (has_user && user_length > 0) request.user = reader_.Text(kMaxNameBytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            reader_.UB4();
            std::string key = reader_.Text(kMaxNameBytes);
            const std::uint32_t value_length = reader_.UB4();
            std::string value = value_length > 0 ? reader_.Text(kMaxValueBytes) : std::string();
            reader_.UB4();  // flags
            request.pairs[std::move(key)] = std::move(value);
        }
        return request;
    }

    // A name that is not configured gets random 12c verifier material, so phase one looks the same
    // for it. The server part is 32 random bytes for 12c verifiers and 48 otherwise, and the
    // PBKDF2 values are sent only for 12c. A new phase one replaces any earlier pending logon.
    void AuthPhaseOne() {
        const LogonRequest request = ReadLogon();
        PendingLogon pending;
        pending.user = request.user;
        const auto user = std::find_if(config_.users.begin(), config_.users.end(),
                                       [&](const ServerUser& u) { return SameName(u.name, request.user); });
        if (user != config_.users.end()) {
            pending.known = true;
            pending.verifier = user->verifier;
        } else {
            // An unknown user gets a challenge like any other and fails in
            // the second phase, so that names cannot be probed.
            pending.verifier.kind = VerifierKind::k12c;
            pending.verifier.salt = RandomBytes(16);
            pending.verifier.key = RandomBytes(32);
            pending.verifier.speedy_key = RandomBytes(64);
        }
        const bool modern = pending.verifier.kind == VerifierKind::k12c;
        pending.server_part = RandomBytes(modern ? 32 : 48);
        pending.csk_salt = RandomBytes(16);

        ByteWriter w;
        std::vector<std::tuple<std::string, std::string, std::uint32_t>> pairs;
        pairs.emplace_back("AUTH_SESSKEY", EncryptServerPart(pending.verifier, pending.server_part), 0);
        pairs.emplace_back("AUTH_VFR_DATA", HexUpper(pending.verifier.salt),
                           VerifierTypeCode(pending.verifier.kind));
        if (modern) {
            pairs.emplace_back("AUTH_PBKDF2_CSK_SALT", HexUpper(pending.csk_salt), 0);
            pairs.emplace_back("AUTH_PBKDF2_VGEN_COUNT", std::to_string(kVerifierRounds), 0);
            pairs.emplace_back("AUTH_PBKDF2_SDER_COUNT", std::to_string(kComboRounds), 0);
        }
        pairs.emplace_back("AUTH_GLOBALLY_UNIQUE_DBID", "A1B2C3D4E5F60718293A4B5C6D7E8F90", 0);
        if (config_.server_extras) WriteServerPiggybacks(w);
        WriteParameters(w, pairs);
        WriteStatus(w);
        pending_ = std::move(pending);
        channel_.SendData(w.bytes());
    }

    // The name must match the pending one. The pending logon is then consumed before any check, so
    // every failed attempt needs a new phase one. The checks run in order: combo key from the
    // client's AUTH_SESSKEY, then whether the user is known, then password decryption, then the
    // speedy key (only for 12c and only when the client sent one), then the password. Every
    // failure is ORA-01017. The map's operator[] gives an empty value for a missing key.
    void AuthPhaseTwo() {
        LogonRequest request = ReadLogon();
        const OraError denied = MakeError(1017, "invalid username/password; logon denied");
        if (!pending_ || !SameName(pending_->user, request.user)) throw CallFailed{denied};
        const PendingLogon pending = std::move(*pending_);
        pending_.reset();
        const std::optional<Bytes> combo =
            ComboKey(pending.verifier, pending.server_part, pending.csk_salt, request.pairs["AUTH_SESSKEY"]);
        if (!combo || !pending.known) throw CallFailed{denied};
        const std::optional<std::string> password = DecryptPassword(*combo, request.pairs["AUTH_PASSWORD"]);
        if (!password) throw CallFailed{denied};
        const auto speedy = request.pairs.find("AUTH_PBKDF2_SPEEDY_KEY");
        if (pending.verifier.kind == VerifierKind::k12c && speedy != request.pairs.end() &&
            !SpeedyKeyMatches(pending.verifier, *combo, speedy->second))
            throw CallFailed{denied};
        if (!PasswordMatches(pending.verifier, *password)) throw CallFailed{denied};

        try {
            vdb::ConnectParams params;
            params.user = request.user;
            params.server = "sqlite:" + config_.database;
            params.clock = vdb::LocalNow;
            // The engine is opened only after every check passes. A failure to open it becomes
            // ORA-01034 and leaves engine_ as it was.
            engine_ = vdb::ConnectDriver(params);
        } catch (const std::exception& e) {
            throw CallFailed{MakeError(1034, std::string("ORACLE not available: ") + e.what())};
        }
        // Shared by every connection and atomic, so each logon gets a distinct id; the first one
        // is 101.
        static std::atomic<int> next_session{100};
        const int session_id = ++next_session;
        // 19.3.0.0.0 in the layout the field version calls for.
        const std::uint32_t version = field_version_ >= kFvNewVersionLayout ? 0x13030000u : 0x13300000u;
        std::vector<std::tuple<std::string, std::string, std::uint32_t>> pairs = {
            {"AUTH_VERSION_STRING", "- Production", 0},
            {"AUTH_VERSION_SQL", "13", 0},
            {"AUTH_XACTION_TRAITS", "3", 0},
            {"AUTH_VERSION_NO", std::to_string(version), 0},
            {"AUTH_VERSION_STATUS", "0", 0},
            {"AUTH_CAPABILITY_TABLE", "", 0},
            {"AUTH_SESSION_ID", std::to_string(session_id), 0},
            {"AUTH_SERIAL_NUM", "1", 0},
            {"AUTH_INSTANCENAME", Upper(config_.service), 0},
            {"AUTH_DBNAME", Upper(config_.service), 0},
            {"AUTH_SC_SERVICE_NAME", config_.service, 0},
            {"AUTH_SC_DB_DOMAIN", "", 0},
            {"AUTH_MAX_OPEN_CURSORS", std::to_string(kMaxOpenCursors), 0},
            {"AUTH_MAX_IDEN_LENGTH", "128", 0},
            {"AUTH_SVR_RESPONSE", ServerResponse(*combo, RandomBytes(16)), 0},
        };
        ByteWriter w;
        if (config_.server_extras) WriteServerPiggybacks(w);
        WriteParameters(w, pairs);
        WriteStatus(w);
        channel_.SendData(w.bytes());
    }

    // ---- statements -------------------------------------------------------

    void Execute() {
        // Reads the fixed sequence of fields of the execute call; the blocks gated at field
        // versions 8 and 9 appear only from those versions on. The logon check comes after the
        // whole request has been read. New SQL with cursor id 0 gets a new id, and a nonzero id is
        // reused and reset; without SQL the id must name an open cursor.
        const std::uint32_t options = reader_.UB4();
        const std::uint32_t cursor_id = reader_.UB4();
        const bool has_sql = reader_.U8() != 0;
        reader_.UB4();  // SQL length
        reader_.U8();
        const std::uint32_t al8i4_count = reader_.UB4();
        if (al8i4_count > kMaxAl8i4) throw ProtocolViolation("al8i4 array too long");
        reader_.U8();
        reader_.U8();
        reader_.U8();  // prefetch buffer size
        const std::uint32_t prefetch = reader_.UB4();
        reader_.UB4();  // longest LONG
        reader_.U8();
        const std::uint32_t binds = reader_.UB4();
        for (int i = 0; i < 5; ++i) reader_.U8();
        reader_.U8();
        const std::uint32_t defines = reader_.UB4();
        reader_.UB4();  // registration id, low half
        reader_.U8();
        reader_.U8();
        reader_.U8();
        reader_.UB4();
        reader_.U8();
        reader_.UB4();
        reader_.UB4();  // registration id, high half
        reader_.U8();
        reader_.UB4();
        reader_.U8();
        if (field_version_ >= kFvColumnId) {
            reader_.U8();
            reader_.UB4();
            reader_.U8();
            reader_.UB4();
            reader_.U8();
            if (field_version_ >= kFvChunkIds) {
                reader_.U8();
                reader_.UB4();
            }
        }
        Bytes sql_bytes;
        if (has_sql) reader_.WithLength(sql_bytes, kMaxSqlBytes);
        for (std::uint32_t i = 0; i < al8i4_count; ++i) reader_.UB4();
        // Any bind or define is refused with ORA-01008 after the remaining input is discarded,
        // because their values are not read.
        if (binds > 0 || defines > 0) {
            // Their values follow in forms this server does not read.
            reader_.Discard();
            throw CallFailed{MakeError(1008, "not all variables bound")};
        }
        RequireLogon();

        std::uint32_t id = cursor_id;
        if (has_sql) {
            if (id == 0) id = NewCursorId();
            Cursor& cursor = cursors_[id];
            // Reusing an id drops its previous result and position before the new SQL runs.
            cursor = Cursor{};
            cursor.sql = TextFromClient(
                std::string_view(reinterpret_cast<const char*>(sql_bytes.data()), sql_bytes.size()),
                client_charset_);
        } else if (cursors_.find(id) == cursors_.end()) {
            throw CallFailed{MakeError(1001, "invalid cursor")};
        }
        Cursor& cursor = cursors_[id];
        Run(cursor, id, has_sql);

        ByteWriter w;
        WriteDescribe(w, cursor);
        // Example: options 0x60 with a prefetch of 50 return up to 50 rows; options 0x20 return
        // the describe and an end-of-call record with no rows.
        const std::uint32_t rows = (options & kOptExecute) && (options & kOptFetch) ? prefetch : 0;
        if (rows > 0) {
            WriteRows(w, cursor, id, rows, true);
        } else {
            if (config_.server_extras) WriteReturnParameters(w);
            WriteError(w, 0, "", id, 0);
        }
        channel_.SendData(w.bytes());
    }

    // Runs the statement again from row 0, which may reuse a cached result. Rows come back only
    // for the re-execute-and-fetch code with a positive count; otherwise only the end-of-call
    // record is sent.
    void ReExecute(bool fetch) {
        const std::uint32_t id = reader_.UB4();
        const std::uint32_t rows = reader_.UB4();
        reader_.UB4();
        reader_.UB4();
        RequireLogon();
        const auto found = cursors_.find(id);
        if (found == cursors_.end()) throw CallFailed{MakeError(1001, "invalid cursor")};
        Run(found->second, id, false);
        ByteWriter w;
        if (fetch && rows > 0)
            WriteRows(w, found->second, id, rows);
        else
            WriteError(w, 0, "", id, 0);
        channel_.SendData(w.bytes());
    }

    // A cursor that has never run successfully counts as invalid. A request for 0 rows is treated
    // as 1.
    void Fetch() {
        const std::uint32_t id = reader_.UB4();
        const std::uint32_t rows = reader_.UB4();
        RequireLogon();
        const auto found = cursors_.find(id);
        if (found == cursors_.end() || !found->second.result)
            throw CallFailed{MakeError(1001, "invalid cursor")};
        ByteWriter w;
        WriteRows(w, found->second, id, std::max<std::uint32_t>(rows, 1));
        channel_.SendData(w.bytes());
    }

    // Skips ids in use and 0, which means "new cursor" in Execute, so a counter that wraps past
    // the top of 32 bits starts again at 1. At 300 open cursors the call fails with ORA-01000.
    std::uint32_t NewCursorId() {
        if (cursors_.size() >= kMaxOpenCursors)
            throw CallFailed{MakeError(1000, "maximum open cursors exceeded")};
        while (cursors_.count(next_cursor_id_) != 0 || next_cursor_id_ == 0) ++next_cursor_id_;
        return next_cursor_id_++;
    }

    // Runs the cursor's statement on the engine; its rows wait for fetches.
    void Run(Cursor& cursor, std::uint32_t id, bool new_cursor) {
        cursor.next_row = 0;
        const std::string key = cursor.sql + '\0' + std::to_string(static_cast<int>(client_charset_));
        if (config_.cache_results) {
            cursor.result = SharedResults().Find(key);
            if (cursor.result) return;
        }
        std::unique_ptr<vdb::RowSet> rows;
        try {
            rows = engine_->Execute(cursor.sql);
        } catch (const vdb::Error& e) {
            CallFailed failed{MapEngineError(e.what(), cursor.sql)};
            if (new_cursor) cursors_.erase(id);  // `cursor` goes with it
            throw failed;
        }
        cursor.result = EncodeResult(*rows);
        if (config_.cache_results) SharedResults().Keep(key, cursor.result);
    }

    // Encodes every cell of a row into current, and stops at the first cell that cannot be
    // encoded, recording that row and the error; the rows before it remain sendable. Example with
    // 3 columns where only column 1 differs from the row above: the bit byte is 0x02, present is
    // 1, and only column 1's value follows the row data message. The swap makes this row the base
    // for the next one and reuses the buffers.
    std::shared_ptr<const EncodedResult> EncodeResult(const vdb::RowSet& rows) {
        auto result = std::make_shared<EncodedResult>();
        for (const vdb::ColumnDescription& c : rows.columns())
            result->columns.push_back(PlanColumn(c, config_.charset));
        const std::size_t columns = result->columns.size();
        std::vector<Bytes> current(columns), previous(columns);
        Bytes bits((columns + 7) / 8);
        Bytes& arena = result->arena;
        vdb::RowCursor reader(rows);
        result->rows.reserve(static_cast<std::size_t>(rows.row_count()));
        for (std::int64_t r = 0; r < rows.row_count(); ++r) {
            try {
                for (std::size_t c = 0; c < columns; ++c)
                    EncodeCell(result->columns[c], reader.At(r, c), current[c]);
            } catch (const CallFailed& failed) {
                result->failed_row = r;
                result->failure = failed.error;
                break;
            }
            EncodedResult::Forms forms;
            forms.full = arena.size();
            arena.push_back(kMsgRowData);
            for (const Bytes& value : current) arena.insert(arena.end(), value.begin(), value.end());
            forms.full_length = arena.size() - forms.full;
            std::size_t present = 0;
            std::fill(bits.begin(), bits.end(), 0);
            for (std::size_t c = 0; c < columns; ++c) {
                // Row 0 marks every column. Later rows compare encoded bytes, length prefix
                // included.
                if (r == 0 || current[c] != previous[c]) {
                    bits[c / 8] |= static_cast<std::uint8_t>(1u << (c % 8));
                    ++present;
                }
            }
            // When every column changed, the repeat form points at the full bytes instead of
            // storing a copy.
            if (present == columns) {
                forms.repeat = forms.full;
                forms.repeat_length = forms.full_length;
            } else {
                ByteWriter w;
                w.U8(kMsgBitVector);
                w.UB(present);
                w.Raw(bits);
                w.U8(kMsgRowData);
                for (std::size_t c = 0; c < columns; ++c)
                    if (bits[c / 8] & (1u << (c % 8))) w.Raw(current[c]);
                forms.repeat = arena.size();
                forms.repeat_length = w.size();
                arena.insert(arena.end(), w.bytes().begin(), w.bytes().end());
            }
            result->rows.push_back(forms);
            current.swap(previous);
        }
        return result;
    }

    // ---- responses --------------------------------------------------------

    // What real servers put into responses besides the essentials
    // (--server-extras), for clients to skip or take in.
    static void WriteServerPiggyback(ByteWriter& w, std::uint8_t opcode) {
        constexpr std::uint8_t kMsgServerPiggyback = 23;
        w.U8(kMsgServerPiggyback);
        w.U8(opcode);
        if (opcode == 2) {  // process id of the server
            w.UB(4);
            w.U8(0);
            w.Raw(Bytes{0x00, 0x00, 0x1F, 0x40});
        } else if (opcode == 7) {  // logical transaction id
            const Bytes ltxid(32, 0x5A);
            w.UB(ltxid.size());
            w.WithLength(ltxid);
        }
    }

    // Opcodes 1, 2 and 7 in this order, written ahead of the parameters in logon replies.
    static void WriteServerPiggybacks(ByteWriter& w) {
        for (const std::uint8_t opcode : {1, 2, 7}) WriteServerPiggyback(w, opcode);
    }

    // Return parameters after an execute: the current schema as a keyword.
    void WriteReturnParameters(ByteWriter& w) {
        constexpr std::uint16_t kKeywordCurrentSchema = 168;
        const std::string schema = "KORDAN";
        w.U8(kMsgParameter);
        w.UB(0);  // no al8o4 values
        w.UB(0);  // no transaction bytes
        w.UB(1);  // one keyword
        w.UB(schema.size());
        w.WithLength(schema);
        w.UB(0);  // no value
        w.UB(kKeywordCurrentSchema);
        w.UB(0);  // no registration
    }

    // The pair count first, then each key, value and flags written by KeyValue.
    void WriteParameters(ByteWriter& w,
                         const std::vector<std::tuple<std::string, std::string, std::uint32_t>>& pairs) {
        w.U8(kMsgParameter);
        w.UB(pairs.size());
        for (const auto& [key, value, flags] : pairs) w.KeyValue(key, value, flags);
    }

    static void WriteStatus(ByteWriter& w) {
        w.U8(kMsgStatus);
        w.UB(0);  // call status
        w.UB(0);  // end-to-end sequence number
    }

    void SendStatus() {
        ByteWriter w;
        WriteStatus(w);
        channel_.SendData(w.bytes());
    }

    // row_size is the sum of the columns' max_size values. Each column also carries its 1-based
    // position. The name length byte is capped at 255, while the full length follows as a UB.
    // Fields are added from field versions 8, 17, 20 and 24. Example: a VARCHAR2(100) column in
    // AL32UTF8 sends max_size 400 and then 100 as its size in characters.
    void WriteDescribe(ByteWriter& w, const Cursor& cursor) {
        w.U8(kMsgDescribe);
        w.U8(0);  // no opaque prefix
        std::uint64_t row_size = 0;
        const std::vector<ColumnPlan>& columns = cursor.result->columns;
        for (const ColumnPlan& c : columns) row_size += c.max_size;
        w.UB(row_size);
        w.UB(columns.size());
        if (!columns.empty()) w.U8(0);
        std::uint16_t position = 0;
        for (const ColumnPlan& c : columns) {
            w.U8(c.type);
            w.U8(0);  // flags
            w.S8(c.precision);
            w.S8(c.scale);
            w.UB(c.max_size);
            w.UB(0);  // array elements
            w.UB(0);  // continuation flags
            w.UB(0);  // no OID
            w.UB(0);  // version
            w.UB(c.charset);
            w.U8(c.form);
            w.UB(c.form != 0 ? c.char_size : c.max_size);
            if (field_version_ >= kFvColumnId) w.UB(0);
            w.U8(1);  // nullable
            const std::string name = ClientText(c.name, client_charset_);
            w.U8(static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)));
            w.UB(name.size());
            if (!name.empty()) w.WithLength(name);
            w.UB(0);  // schema
            w.UB(0);  // type name
            w.UB(++position);
            w.UB(0);  // UDS flags
            if (field_version_ >= kFvDomains) {
                w.UB(0);
                w.UB(0);
            }
            if (field_version_ >= kFvAnnotations) w.UB(0);
            if (field_version_ >= kFvVectors) {
                w.UB(0);
                w.U8(0);
                w.U8(0);
            }
        }
        w.UB(0);  // current date
        w.UB(0);
        w.UB(0);
        w.UB(0);
        w.UB(0);
        w.UB(0);
    }

    // Also serves as the end-of-call record: number 0 means success and sends no message text. The
    // current-row field is capped at 32 bits, while the later row count goes out in full. A
    // negative position is sent as 0. The message gets a newline and is converted to the client's
    // character set.
    void WriteError(ByteWriter& w, int number, const std::string& message, std::uint32_t cursor,
                    std::uint64_t row_count, int position = -1) {
        w.U8(kMsgError);
        w.UB(0);                                                // call status
        w.UB(0);                                                // end-to-end sequence number
        w.UB(std::min<std::uint64_t>(row_count, 0xFFFFFFFFu));  // current row
        w.UB(static_cast<std::uint16_t>(number));
        w.UB(0);  // array element errors
        w.UB(0);
        w.UB(cursor);
        w.SB(position >= 0 ? position : 0);   // error position
        for (int i = 0; i < 5; ++i) w.U8(0);  // SQL type, fatal, flags, cursor options, UPI parameter
        w.U8(0);                              // warnings
        w.UB(0);                              // ROWID: block address, partition, -, block, slot
        w.UB(0);
        w.U8(0);
        w.UB(0);
        w.UB(0);
        w.UB(0);  // OS error
        w.U8(0);  // statement error
        w.U8(0);  // call number
        w.UB(0);  // padding
        w.UB(0);  // successful iterations
        w.UB(0);  // logical ROWID
        w.UB(0);  // batch errors
        w.UB(0);  // batch offsets
        w.UB(0);  // batch messages
        w.UB(static_cast<std::uint32_t>(number));
        w.UB(row_count);
        if (field_version_ >= kFvErrorExtras) {
            w.UB(0);
            w.UB(0);
        }
        if (number != 0) w.WithLength(ClientText(message + "\n", client_charset_));
    }

    // With break_on_error, a break marker is sent and every packet is then read and dropped until
    // a marker whose third byte is 2 (the client's reset) arrives. The reset is confirmed with a
    // marker, and only then is the error sent.
    void SendError(const OraError& error, std::uint32_t cursor, std::uint64_t row_count) {
        ByteWriter w;
        WriteError(w, error.number, error.message, cursor, row_count, error.position);
        if (config_.break_on_error) {
            // Break, wait for the client's reset, confirm it, then the error.
            channel_.Write(kMarker, 0, Bytes{1, 0, 1});
            for (;;) {
                Packet packet;
                if (!channel_.Read(packet)) throw ClientGone();
                if (packet.type == kMarker && packet.body.size() >= 3 && packet.body[2] == 2) break;
            }
            channel_.Write(kMarker, 0, Bytes{1, 0, 2});
        }
        channel_.SendData(w.bytes());
    }

    // Up to `wanted` rows, then the end-of-call record: 1403 once the rows
    // ran out within this call, 0 when more may follow. The first row of a
    // response goes complete; later ones leave out values equal to the row
    // above, which the client has in this same response.
    void WriteRows(ByteWriter& w, Cursor& cursor, std::uint32_t id, std::uint32_t wanted,
                   bool execute = false) {
        wanted = std::min(wanted, kMaxRowsPerCall);
        if (config_.server_extras && !execute) WriteServerPiggyback(w, 1);
        const EncodedResult& result = *cursor.result;
        const auto available = static_cast<std::int64_t>(result.rows.size());
        const std::int64_t left = std::min<std::int64_t>(wanted, available - cursor.next_row);
        // A response that would grow too large carries fewer rows; the
        // client fetches on.
        std::int64_t count = 0;
        // Adds up the bytes each row will take, the first row in its full form; once the total
        // reaches kMaxResponseBytes no further row is added, but at least one row always goes.
        for (std::size_t bytes = 0; count < left && (count == 0 || bytes < kMaxResponseBytes); ++count) {
            const EncodedResult::Forms& forms =
                result.rows[static_cast<std::size_t>(cursor.next_row + count)];
            bytes += count == 0 ? forms.full_length : forms.repeat_length;
        }
        // With no rows to send, as when next_row already equals the row count, no row header is
        // written and only the end-of-call record follows.
        if (count > 0) {
            w.U8(kMsgRowHeader);
            w.U8(0);  // flags
            w.UB(0);  // requests
            w.UB(0);  // iteration number
            w.UB(static_cast<std::uint64_t>(count));
            w.UB(0);  // buffer length
            w.UB(0);  // no bit vector
            w.UB(0);  // no ROWID
        }
        for (std::int64_t n = 0; n < count; ++n) {
            // rows_sent_ counts rows over every cursor and call on this connection. What has been
            // written so far is flushed without an end-of-call record before the connection is
            // dropped.
            if (config_.drop_after_rows >= 0 && rows_sent_ >= config_.drop_after_rows) {
                if (w.size() > 0) channel_.SendData(w.bytes());
                throw ConnectionDropped{};
            }
            const EncodedResult::Forms& forms = result.rows[static_cast<std::size_t>(cursor.next_row)];
            // The first row of a response is sent whole, because its bit vector would refer to a
            // row the client got in an earlier response.
            if (n == 0)
                w.Raw(result.arena.data() + forms.full, forms.full_length);
            else
                w.Raw(result.arena.data() + forms.repeat, forms.repeat_length);
            ++cursor.next_row;
            ++rows_sent_;
        }
        const bool end = cursor.next_row == available && count < static_cast<std::int64_t>(wanted);
        if (config_.server_extras && execute) WriteReturnParameters(w);
        // The stored failure replaces 1403 only when the cursor has just reached the row whose
        // encoding failed; its row count is the number of rows sent before it.
        if (end && cursor.next_row == result.failed_row) {
            WriteError(w, result.failure.number, result.failure.message, id,
                       static_cast<std::uint64_t>(cursor.next_row));
            return;
        }
        WriteError(w, end ? 1403 : 0, end ? "ORA-01403: no data found" : "", id,
                   static_cast<std::uint64_t>(cursor.next_row));
    }

    // One value with its length prefix (00 for NULL).
    void EncodeCell(const ColumnPlan& plan, const vdb::RowSet::Cell& cell, Bytes& out) {
        out.clear();
        if (cell.tag == vdb::RowSet::Tag::kNull) {
            out.push_back(0);
            return;
        }
        switch (plan.encoding) {
            case Encoding::kNumber: {
                bool ok = false;
                if (cell.tag == vdb::RowSet::Tag::kInteger)
                    ok = EncodeInteger(cell.integer, scratch_);
                else if (cell.tag == vdb::RowSet::Tag::kDouble)
                    ok = EncodeDouble(cell.real, scratch_);
                else if (cell.tag == vdb::RowSet::Tag::kText)
                    ok = EncodeNumber(cell.text, scratch_);
                if (!ok) throw CallFailed{MakeError(1722, "invalid number")};
                break;
            }
            case Encoding::kDate:
            case Encoding::kTimestamp:
                if (cell.tag != vdb::RowSet::Tag::kDateTime ||
                    !EncodeDateTime(cell.real, plan.encoding == Encoding::kTimestamp, scratch_))
                    throw CallFailed{
                        MakeError(1841, "(full) year must be between -4713 and +9999, and not be 0")};
                break;
            case Encoding::kBoolean:
                scratch_.assign(
                    1, (cell.tag == vdb::RowSet::Tag::kInteger ? cell.integer != 0 : cell.real != 0) ? 1 : 0);
                break;
            case Encoding::kIntervalYm:
            case Encoding::kIntervalDs:
                if (cell.tag != vdb::RowSet::Tag::kText ||
                    !EncodeInterval(cell.text, plan.encoding == Encoding::kIntervalDs, scratch_))
                    throw CallFailed{MakeError(1867, "the interval is invalid")};
                break;
            case Encoding::kUrowid:
                if (cell.tag != vdb::RowSet::Tag::kText || !HexBytes(cell.text, scratch_) ||
                    scratch_.empty() || scratch_.size() > 250)
                    throw CallFailed{MakeError(1410, "invalid ROWID")};
                // The value's own length first, then the rowid bytes.
                out = {1, static_cast<std::uint8_t>(scratch_.size())};
                break;
            // Integer and double cells are turned into their decimal text first. Non-ASCII text is
            // converted from the database character set to the client's, and the branch returns
            // directly, skipping the shared length prefix below.
            case Encoding::kText: {
                std::string text;
                std::string_view value;
                if (cell.tag == vdb::RowSet::Tag::kText) {
                    value = cell.text;
                } else if (cell.tag == vdb::RowSet::Tag::kInteger) {
                    text = NumberText(cell.integer);
                    value = text;
                } else {
                    text = DoubleText(cell.real);
                    value = text;
                }
                if (!IsAscii(value)) {
                    text = ClientText(StoredText(value, config_.charset), client_charset_);
                    value = text;
                }
                // Up to 252 bytes get a single length byte (a 252-byte value gets 0xFC); anything
                // longer is written by WithLength.
                if (value.size() <= 252) {
                    out.push_back(static_cast<std::uint8_t>(value.size()));
                    out.insert(out.end(), value.begin(), value.end());
                } else {
                    ByteWriter piece;
                    piece.WithLength(value);
                    out = std::move(piece.bytes());
                }
                return;
            }
        }
        out.push_back(static_cast<std::uint8_t>(scratch_.size()));
        out.insert(out.end(), scratch_.begin(), scratch_.end());
    }

    int fd_;
    // A reference: the configuration must outlive the session.
    const ServerConfig& config_;
    TnsChannel channel_;
    RequestReader reader_;
    // Replaced during negotiation; this starting value applies only to messages read before it.
    int field_version_ = 13;
    Charset client_charset_ = Charset::kAl32Utf8;
    std::optional<PendingLogon> pending_;
    std::unique_ptr<vdb::DriverSession> engine_;
    std::map<std::uint32_t, Cursor> cursors_;
    std::uint32_t next_cursor_id_ = 1;
    // The running row total checked against drop_after_rows.
    std::int64_t rows_sent_ = 0;
    // Reused by EncodeCell for each cell's bytes.
    Bytes scratch_;
};

}  // namespace

// Receive and send timeouts apply to every socket operation, so a client that stays silent for
// io_timeout_seconds makes a read or write fail. Every way out of the session reaches the shutdown
// and close below. A client's own close is not logged; a drop on purpose, a protocol violation or
// any other exception is reported on stderr.
void ServeConnection(int fd, const ServerConfig& config) {
    timeval timeout{};
    timeout.tv_sec = config.io_timeout_seconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    try {
        Session session(fd, config);
        session.Run();
    } catch (const ClientGone&) {
    } catch (const ConnectionDropped&) {
        std::fprintf(stderr, "oracle-test-server: connection dropped after %lld rows as asked\n",
                     static_cast<long long>(config.drop_after_rows));
    } catch (const ProtocolViolation& e) {
        std::fprintf(stderr, "oracle-test-server: closing a connection: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "oracle-test-server: closing a connection: %s\n", e.what());
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace ots
