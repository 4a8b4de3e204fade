#pragma once

// A small writer of what an Oracle server says, for the session's tests:
// TTC messages and the TNS packets around them, played back through
// MemoryTransport.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle/memory_transport.h"
#include "db/oracle/o5logon.h"

namespace script {

using Bytes = std::vector<std::uint8_t>;

// TTC message bytes.
class Ttc {
public:
    Ttc& U8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Ttc& Raw(std::initializer_list<std::uint8_t> v) {
        b_.insert(b_.end(), v);
        return *this;
    }
    Ttc& Raw(const Bytes& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    Ttc& Text(std::string_view s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Ttc& U16LE(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Ttc& U16BE(std::uint16_t v) { return U8(v >> 8).U8(v & 0xFF); }
    // Compressed unsigned integer: byte count, then the big-endian bytes.
    Ttc& UB(std::uint64_t v) {
        Bytes digits;
        for (; v != 0; v >>= 8) digits.insert(digits.begin(), static_cast<std::uint8_t>(v & 0xFF));
        U8(static_cast<std::uint8_t>(digits.size()));
        return Raw(digits);
    }
    // Short form up to 252 bytes, else chunks of 100 bytes.
    Ttc& Bwl(std::string_view s) {
        if (s.size() <= 252) return U8(static_cast<std::uint8_t>(s.size())).Text(s);
        U8(0xFE);
        for (std::size_t i = 0; i < s.size(); i += 100) {
            const std::string_view chunk = s.substr(i, 100);
            UB(chunk.size()).Text(chunk);
        }
        return UB(0);
    }
    Ttc& Bwl(const Bytes& v) {
        return Bwl(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
    // Key/value pair of an auth PARAMETER message.
    Ttc& Pair(std::string_view key, std::string_view value, std::uint32_t flags = 0) {
        UB(key.size()).Bwl(key).UB(value.size());
        if (!value.empty()) Bwl(value);
        return UB(flags);
    }
    // Another message after this one, in the same data packet.
    Ttc& Then(const Ttc& next) { return Raw(next.bytes()); }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
};

inline constexpr int kAccept = 2, kRefuse = 4, kRedirect = 5, kData = 6, kResend = 11, kMarker = 12;

// The whole byte stream of one server connection.
class Server {
public:
    // DATA payloads are cut into packets of at most this many TTC bytes (0: one packet).
    explicit Server(std::size_t max_payload = 0) : max_payload_(max_payload) {}

    // ACCEPT of version 317 with network options switched off, SDU 8192.
    Server& Accept(std::uint8_t flags0 = 0x05, std::uint8_t flags1 = 0x09) {
        Bytes body = {0x01, 0x3D,   0x00,   0x01, 0x20, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00,
                      0x2D, flags0, flags1, 0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0x00,
                      0x20, 0x00,   0x00,   0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        Small(kAccept, 0, body);
        large_ = true;
        return *this;
    }
    Server& Refuse(int error) {
        const std::string text = "(DESCRIPTION=(TMP=)(VSNNUM=0)(ERR=" + std::to_string(error) +
                                 ")(ERROR_STACK=(ERROR=(CODE=" + std::to_string(error) + ")(EMFI=4))))";
        Bytes body = {0x22, 0x00, static_cast<std::uint8_t>(text.size() >> 8),
                      static_cast<std::uint8_t>(text.size() & 0xFF)};
        body.insert(body.end(), text.begin(), text.end());
        Small(kRefuse, 0, body);
        return *this;
    }
    Server& Resend() {
        Small(kResend, 0, {});
        return *this;
    }
    Server& Data(const Ttc& ttc) {
        const Bytes& all = ttc.bytes();
        std::size_t step = max_payload_ == 0 ? all.size() : max_payload_;
        for (std::size_t i = 0; i < all.size(); i += step) {
            Bytes body = {0x00, 0x00};
            body.insert(body.end(), all.begin() + static_cast<std::ptrdiff_t>(i),
                        all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + step)));
            Packet(kData, body);
        }
        return *this;
    }
    Server& Marker(std::uint8_t data) {
        Packet(kMarker, {0x01, 0x00, data});
        return *this;
    }
    Server& Raw(const Bytes& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return out_; }
    std::unique_ptr<vdb::oracle::MemoryTransport> Transport() const {
        return std::make_unique<vdb::oracle::MemoryTransport>(out_);
    }

private:
    void Small(int type, std::uint8_t flags, const Bytes& body) {
        const std::size_t n = body.size() + 8;
        Bytes h = {static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n & 0xFF),
                   0,
                   0,
                   static_cast<std::uint8_t>(type),
                   flags,
                   0,
                   0};
        out_.insert(out_.end(), h.begin(), h.end());
        out_.insert(out_.end(), body.begin(), body.end());
    }
    void Packet(int type, const Bytes& body) {
        if (!large_) return Small(type, 0, body);
        const std::size_t n = body.size() + 8;
        Bytes h = {static_cast<std::uint8_t>(n >> 24),
                   static_cast<std::uint8_t>(n >> 16),
                   static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n),
                   static_cast<std::uint8_t>(type),
                   0,
                   0,
                   0};
        out_.insert(out_.end(), h.begin(), h.end());
        out_.insert(out_.end(), body.begin(), body.end());
    }

    std::size_t max_payload_;
    bool large_ = false;
    Bytes out_;
};

// Replies of the logon exchanges.

inline Ttc ProtocolReply(std::uint8_t field_version, std::uint16_t charset = 873) {
    Ttc t;
    t.U8(1).U8(6).U8(0).Text("Test Server").U8(0).U16LE(charset).U8(0).U16LE(0);
    t.U16BE(11).Raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xD0});
    Bytes compile(53, 0);
    compile[7] = field_version;
    t.Bwl(compile).Bwl(Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05});
    return t;
}

// The database time zone travels as hours and minutes biased by 60 (UTC
// here); an hour byte above 120 marks a named region.
inline Ttc DataTypesReply(std::uint8_t zone_hour = 0x3C, std::uint8_t zone_minute = 0x3C) {
    Ttc t;
    t.U8(2).Raw({0x80, 0x00, 0x00, 0x00, zone_hour, zone_minute, 0x80, 0x00, 0x00, 0x00, 0x00}).U16BE(0);
    return t;
}

inline Ttc Status() {
    Ttc t;
    t.U8(9).UB(0).UB(0);
    return t;
}

// Appendix-free restatement of the known-answer values: password "tiger",
// salt 00..0F, server part 10..2F, CSK salt 30..3F, client randomness from 40 on.
inline constexpr char kSessionKey12c[] = "C5072C24181B229AA5BE9B26D7EDA18A7690D67CBE6B9FEFFA4F02F3485A41C2";
inline constexpr char kSalt12c[] = "000102030405060708090A0B0C0D0E0F";
inline constexpr char kCskSalt[] = "303132333435363738393A3B3C3D3E3F";
inline constexpr char kServerResponse12c[] =
    "1D6836C009A0F2DD20C2FE8153F9E495D787A2643B84EABA63B8CEED46F6271AA56BF653B09E6B1CD1C6585E116E92D1";
inline constexpr char kClientSessionKey12c[] =
    "4376F43FE9FD95FF400D332264C4514AB18C3495E68ED1F4A6A461CE02F96308";
inline constexpr char kPassword12c[] = "53ED3B394182EDEE0359D372710DD1A7228764AA6DF4658872C872CB1BA31834";
// 11g: salt 00..09, server part 10..3F (48 bytes).
inline constexpr char kSessionKey11g[] =
    "541CDD5D723AD704CBD589AC1FDE44154204DFBD2E4ED64AA4E082B33D07ED84F60D123DE0697B91AD9AF5B5BD181BEF";
inline constexpr char kSalt11g[] = "00010203040506070809";
inline constexpr char kServerResponse11g[] =
    "14CAABB47A6C13A84AD9C283822CA5C21E73779BCFE1D358EAF3D1A9C9C180DC06887098A95BB261C2B7B11E7D89A386";
inline constexpr char kClientSessionKey11g[] =
    "C97FE874C2365BC448B95B22D4A9BC25DE04AAAD860C524006071EA4B51F86F9546C16C0D825F767750FF80221708913";
inline constexpr char kPassword11g[] = "76504D77885F9B83EC8A9BEC7737B636589BE310B5076B47E033749D65B2F1B5";

inline Ttc Auth1Reply(bool is12c) {
    Ttc t;
    t.U8(8).UB(is12c ? 5 : 2);
    t.Pair("AUTH_SESSKEY", is12c ? kSessionKey12c : kSessionKey11g, 1);
    t.Pair("AUTH_VFR_DATA", is12c ? kSalt12c : kSalt11g, is12c ? 0x4815 : 0xB152);
    if (is12c) {
        t.Pair("AUTH_PBKDF2_CSK_SALT", kCskSalt);
        t.Pair("AUTH_PBKDF2_VGEN_COUNT", "4096");
        t.Pair("AUTH_PBKDF2_SDER_COUNT", "3");
    }
    t.Raw(Status().bytes());
    return t;
}

inline Ttc Auth2Reply(std::string_view server_response) {
    Ttc t;
    t.U8(8).UB(2);
    t.Pair("AUTH_SVR_RESPONSE", server_response);
    t.Pair("AUTH_VERSION_NO", "318767104");
    t.Raw(Status().bytes());
    return t;
}

// Counts up from `start`: the client's "random" bytes in the known answers.
class CounterRandom : public vdb::oracle::RandomSource {
public:
    explicit CounterRandom(std::uint8_t start = 0x40) : next_(start) {}
    void Fill(std::uint8_t* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = next_++;
    }

private:
    std::uint8_t next_;
};

// ACCEPT through a completed logon of user "scott".
inline void Logon(Server& s, std::uint8_t field_version = 13, bool is12c = true) {
    s.Accept()
        .Data(ProtocolReply(field_version))
        .Data(DataTypesReply())
        .Data(Auth1Reply(is12c))
        .Data(Auth2Reply(is12c ? kServerResponse12c : kServerResponse11g));
}

// Result columns.
struct Column {
    std::string name;
    std::uint8_t type;
    std::int8_t precision = 0;
    std::int8_t scale = 0;
    std::uint32_t max_size = 22;
    std::uint8_t form = 0;
};

inline Ttc Describe(const std::vector<Column>& columns, std::uint8_t field_version = 13) {
    Ttc t;
    t.U8(16).U8(0).UB(100).UB(columns.size());
    if (!columns.empty()) t.U8(1);
    std::uint16_t position = 1;
    for (const Column& c : columns) {
        t.U8(c.type).U8(0).U8(static_cast<std::uint8_t>(c.precision)).U8(static_cast<std::uint8_t>(c.scale));
        t.UB(c.max_size).UB(0).UB(0).UB(0).UB(0).UB(c.form != 0 ? 873 : 0).U8(c.form).UB(c.max_size);
        if (field_version >= 8) t.UB(0);
        t.U8(1).U8(0).UB(c.name.size()).Bwl(c.name).UB(0).UB(0).UB(position++).UB(0);
        if (field_version >= 17) t.UB(0).UB(0);
        if (field_version >= 20) t.UB(0);
        if (field_version >= 24) t.UB(0).U8(0).U8(0);
    }
    t.UB(0).UB(0).UB(0).UB(0).UB(0).UB(0);
    return t;
}

inline constexpr std::uint32_t kSameAsError = 0xFFFFFFFF;

// The end-of-call record: error 0 (more rows), 1403 (no more) or a failure.
// The short error number repeats the full one unless given.
inline Ttc EndOfCall(std::uint16_t cursor, std::uint64_t rows, std::uint32_t error = 0,
                     std::string_view message = {}, std::uint8_t field_version = 13,
                     std::uint32_t call_status = 0, std::uint32_t short_error = kSameAsError) {
    Ttc t;
    t.U8(4).UB(call_status).UB(0).UB(rows).UB(short_error == kSameAsError ? error : short_error);
    t.UB(0).UB(0).UB(cursor).UB(0);
    t.Raw({0, 0, 0, 0, 0, 0});              // SQL type .. warning flags
    t.UB(0).UB(0).U8(0).UB(0).UB(0);        // rowid
    t.UB(0).U8(0).U8(0).UB(0).UB(0).UB(0);  // OS error .. logical rowid
    t.UB(0).UB(0).UB(0);                    // batch errors, offsets, messages
    t.UB(error).UB(rows);
    if (field_version >= 14) t.UB(0).UB(0);
    if (error != 0) t.Bwl(std::string(message) + "\n");
    return t;
}

// The end of a fetch that reached the last row: ORA-01403 after `rows` rows
// in all on `cursor`.
inline Ttc NoMoreRows(std::uint16_t cursor, std::uint64_t rows, std::uint8_t field_version = 13) {
    return EndOfCall(cursor, rows, 1403, "ORA-01403: no data found", field_version);
}

}  // namespace script
