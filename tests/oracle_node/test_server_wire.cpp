// The test server's own codec and logon crypto against values written out by
// hand: Oracle NUMBER and DATE bytes, the compressed integers, and the
// published O5LOGON known-answer vectors (server side of 12c and 11g). The
// server shares no code with our driver, so these pin it independently.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/date_time.h"
#include "logon_crypto.h"
#include "value_encoding.h"
#include "wire_bytes.h"

namespace {

using ots::Bytes;

// Removes the spaces from a spaced hex string and decodes the rest; a string that fails to decode
// fails the current test and prints the string, but the function still returns whatever is in out.
Bytes FromHex(const std::string& spaced) {
    std::string hex;
    for (const char c : spaced)
        if (c != ' ') hex += c;
    Bytes out;
    EXPECT_TRUE(ots::HexDecode(hex, out)) << spaced;
    return out;
}

// Builds bytes first through last, both included, so Counting(0x00, 0x0F) gives 16 bytes; the
// logon tests use these runs as fixed salts and random parts so the known answers stay
// deterministic.
Bytes Counting(int first, int last) {
    Bytes out;
    for (int v = first; v <= last; ++v) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Each case encodes one decimal text and compares upper-case hex, so a mismatch prints both sides
// readably; the table covers zero, negative zero, fractions, exponent forms in either case, the
// range ends and 40-digit rounding.
TEST(ServerNumber, DecimalTextsBecomeOracleNumberBytes) {
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"0", "80"},
        {"-0.000", "80"},
        {"1", "C1 02"},
        {"5", "C1 06"},
        {"10", "C1 0B"},
        {"99", "C1 64"},
        {"100", "C2 02"},
        {"0.001", "BF 0B"},
        {"123.456", "C2 02 18 2E 3D"},
        {"1234567.89", "C4 02 18 2E 44 5A"},
        {"-1", "3E 64 66"},
        {"-5", "3E 60 66"},
        {"-12.5", "3E 59 33 66"},
        {"-99", "3E 02 66"},
        {"-123.456", "3D 64 4E 38 29 66"},
        {"1.5e+20", "CB 02 33"},
        {"1.5E20", "CB 02 33"},
        {"9.99e125", "FF 64 5B"},
        {"1e-130", "80 02"},
        {"1e-131", "80"},
        // 40 digits fill the 20 base-100 digits; a negative then has no 102.
        {"1234567890123456789012345678901234567890",
         "D4 0D 23 39 4F 5B 0D 23 39 4F 5B 0D 23 39 4F 5B 0D 23 39 4F 5B"},
        {"-1234567890123456789012345678901234567890",
         "2B 59 43 2D 17 0B 59 43 2D 17 0B 59 43 2D 17 0B 59 43 2D 17 0B"},
        // 41 nines at an odd power of ten: 39 kept, rounding carries to 1E41.
        {"99999999999999999999999999999999999999999", "D5 0B"},
    };
    for (const Case& c : cases) {
        Bytes out;
        // ASSERT rather than EXPECT, because comparing bytes after a failed encode would only add
        // noise.
        ASSERT_TRUE(ots::EncodeNumber(c.text, out)) << c.text;
        EXPECT_EQ(ots::HexUpper(out), ots::HexUpper(FromHex(c.bytes))) << c.text;
    }
    // Malformed texts and out-of-range ones must be refused; "1e126" lies just past 9.99e125, the
    // largest value the table accepts.
    for (const char* bad : {"", "-", "1e126", "abc", "1.2.3", "12x", "1e", "--1"}) {
        Bytes out;
        EXPECT_FALSE(ots::EncodeNumber(bad, out)) << bad;
    }
}

TEST(ServerNumber, IntegersExactAndDoublesAsTheirShortestText) {
    Bytes out;
    // The minimum long long is written as -9223372036854775807 - 1 because 9223372036854775808
    // does not fit a long long, so its negation cannot be a single literal.
    ASSERT_TRUE(ots::EncodeInteger(-9223372036854775807LL - 1, out));
    // -9223372036854775808: base-100 digits 9 22 33 72 03 68 54 77 58 08.
    EXPECT_EQ(ots::HexUpper(out), ots::HexUpper(FromHex("35 5C 4F 44 1D 62 21 2F 18 2B 5D 66")));
    ASSERT_TRUE(ots::EncodeDouble(0.1, out));  // "0.1", not 0.1000000000000000055...
    EXPECT_EQ(ots::HexUpper(out), "C00B");
    ASSERT_TRUE(ots::EncodeDouble(-2.5e-7, out));
    EXPECT_EQ(ots::HexUpper(out), ots::HexUpper(FromHex("42 4C 66")));  // -0.00000025
    // Values outside the NUMBER range are refused, and so is NaN, which 0.0 / 0.0 yields under
    // IEEE arithmetic.
    EXPECT_FALSE(ots::EncodeDouble(1e300, out));
    EXPECT_FALSE(ots::EncodeDouble(0.0 / 0.0, out));
}

// Civil fields are first turned into a serial by vdb::EncodeDateTime, then ots::EncodeDateTime
// writes 7 bytes, adding fraction bytes only when the flag is set and the fraction is nonzero.
TEST(ServerDate, DaySerialsBecomeDateAndTimestampBytes) {
    struct Case {
        vdb::CivilDateTime when;
        bool fraction;
        const char* bytes;
    } cases[] = {
        {{2024, 1, 1, 13, 45, 30, 0}, false, "78 7C 01 01 0E 2E 1F"},
        {{2024, 1, 1, 13, 45, 30, 123}, true, "78 7C 01 01 0E 2E 1F 07 54 D4 C0"},
        {{2024, 1, 1, 13, 45, 30, 0}, true, "78 7C 01 01 0E 2E 1F"},     // no fraction: 7 bytes
        {{2024, 1, 1, 13, 45, 30, 999}, false, "78 7C 01 01 0E 2E 1F"},  // DATE drops it
        {{1899, 12, 30, 0, 0, 0, 0}, false, "76 C7 0C 1E 01 01 01"},
        {{1, 1, 1, 0, 0, 0, 0}, false, "64 65 01 01 01 01 01"},
        {{9999, 12, 31, 23, 59, 59, 0}, false, "C7 C7 0C 1F 18 3C 3C"},
    };
    for (const Case& c : cases) {
        Bytes out;
        ASSERT_TRUE(ots::EncodeDateTime(vdb::EncodeDateTime(c.when), c.fraction, out)) << c.bytes;
        EXPECT_EQ(ots::HexUpper(out), ots::HexUpper(FromHex(c.bytes)));
    }
    Bytes out;
    // Year 10000 is one past the last year the table accepts, 9999, so the encoder must refuse it.
    EXPECT_FALSE(ots::EncodeDateTime(vdb::EncodeDateTime({10000, 1, 1, 0, 0, 0, 0}), false, out));
}

TEST(ServerText, Windows1252DatabaseKeepsWhatItCanHold) {
    EXPECT_EQ(ots::StoredText("Zoë € 漢 ok", ots::Charset::kWe8MsWin1252), "Zoë € ? ok");
    EXPECT_EQ(ots::StoredText("Zoë € 漢 ok", ots::Charset::kAl32Utf8), "Zoë € 漢 ok");
    EXPECT_EQ(ots::StoredText("a\xC3(b\xE2\x82", ots::Charset::kAl32Utf8), "a?(b??");  // broken UTF-8
    EXPECT_EQ(ots::ClientText("Zoë€Ÿ", ots::Charset::kWe8MsWin1252), "Zo\xEB\x80\x9F");
    // 0x81 has no character in Windows-1252, so it comes back as '?' while EB and 80 map to ë and
    // €.
    EXPECT_EQ(ots::TextFromClient("\xEB\x80\x81", ots::Charset::kWe8MsWin1252), "ë€?");
}

// Unsigned values are written as a count byte followed by the big-endian bytes, so 70000 =
// 0x011170 becomes 03 01 11 70 and 0 is the lone byte 00; SB(-14) comes out as 81 0E.
TEST(ServerWire, WriterUsesOracleIntegerAndLengthForms) {
    ots::ByteWriter w;
    w.UB(0);
    w.UB(5);
    w.UB(0x8061);
    w.UB(70000);
    w.SB(-14);
    w.WithLength(std::string_view("abc"));
    w.WithLength(std::string_view());
    EXPECT_EQ(ots::HexUpper(w.bytes()),
              "00"
              "0105"
              "028061"
              "03011170"
              "810E"
              "03616263"
              "00");
    // Text over the short-length limit is chunked: FE, the chunk length as an integer (02 01 2C is
    // 300), the 300 bytes, then a 0 byte ending the chunks, hence 1 + 3 + 300 + 1 bytes.
    ots::ByteWriter chunked;
    chunked.WithLength(std::string(300, 'x'));
    ASSERT_EQ(chunked.size(), 1u + 3u + 300u + 1u);
    EXPECT_EQ(ots::HexUpper(Bytes(chunked.bytes().begin(), chunked.bytes().begin() + 4)), "FE02012C");
    EXPECT_EQ(chunked.bytes().back(), 0);
}

// Bytes served one per packet: every field may straddle packets.
ots::RequestReader Trickle(const std::string& hex, std::size_t* served) {
    // The bytes are held by a shared_ptr so the lambda's copy keeps them alive for as long as the
    // reader exists; served lives in the caller so it can still be inspected afterwards.
    auto bytes = std::make_shared<Bytes>(FromHex(hex));
    return ots::RequestReader([bytes, served](Bytes& out) {
        // Once every byte is handed out, the next request throws ClientGone, the same signal a
        // closed connection would give.
        if (*served == bytes->size()) throw ots::ClientGone();
        out.push_back((*bytes)[(*served)++]);
    });
}

// Each field is fed one byte per packet, so every read must resume across packet edges.
TEST(ServerWire, ReaderFollowsFieldsAcrossPackets) {
    std::size_t served = 0;
    ots::RequestReader r =
        Trickle("02 80 61  81 0E  FE 01 03 61 62 63 01 02 64 65 00  03 61 62 63  68 69 00  01 02", &served);
    EXPECT_EQ(r.UB4(), 0x8061u);
    EXPECT_EQ(r.SB(2), -14);
    Bytes value;
    // FE starts chunks: 01 03 is a 3-byte chunk "abc", 01 02 a 2-byte chunk "de", and 00 ends
    // them, which gives "abcde" within the limit of 1000.
    ASSERT_TRUE(r.WithLength(value, 1000));
    EXPECT_EQ(std::string(value.begin(), value.end()), "abcde");  // chunks of 3 and 2 bytes
    EXPECT_EQ(r.Text(10), "abc");
    EXPECT_EQ(r.NullTerminated(10), "hi");
    EXPECT_EQ(r.U16BE(), 0x0102);
    // All 25 bytes are consumed by now, so one more read reaches the feed's end and throws.
    EXPECT_THROW(r.U8(), ots::ClientGone);
}

// Each case breaks a bound the caller set or the integer width allows, and must throw
// ProtocolViolation rather than read on.
TEST(ServerWire, ReaderRefusesWhatBreaksItsBounds) {
    struct Case {
        const char* name;
        const char* hex;
        std::function<void(ots::RequestReader&)> read;
    } cases[] = {
        {"UB4 five bytes wide", "05 01 02 03 04 05", [](ots::RequestReader& r) { r.UB4(); }},
        {"UB2 four bytes wide", "04 00 00 00 01", [](ots::RequestReader& r) { r.UB2(); }},
        {"unsigned with the sign bit", "81 01", [](ots::RequestReader& r) { r.UB4(); }},
        {"short value over the bound", "0B 61 61 61 61 61 61 61 61 61 61 61",
         [](ots::RequestReader& r) { r.Text(10); }},
        {"chunks adding up over the bound", "FE 06 61 61 61 61 61 61 06 61 61 61 61 61 61 00",
         [](ots::RequestReader& r) { r.Text(10); }},
        {"chunk length itself huge", "FE 04 FF FF FF FF", [](ots::RequestReader& r) { r.Text(10); }},
        {"text without its terminator", "61 62 63 64 65 66",
         [](ots::RequestReader& r) { r.NullTerminated(4); }},
    };
    for (const Case& c : cases) {
        std::size_t served = 0;
        ots::RequestReader r = Trickle(c.hex, &served);
        EXPECT_THROW(c.read(r), ots::ProtocolViolation) << c.name;
    }
}

// Known-answer vectors: fixed salts and counting bytes as the random parts,
// password "tiger".
TEST(ServerLogon, TwelveCVerifierKnownAnswers) {
    // With a fixed 16-byte salt and password "tiger", the verifier and everything derived from it
    // is deterministic, so each hex value below is an exact known answer.
    const ots::StoredVerifier v = ots::MakeVerifier(ots::VerifierKind::k12c, "tiger", Counting(0x00, 0x0F));
    EXPECT_EQ(ots::HexUpper(v.speedy_key),
              "1742245FD3B95193051DCB26B3ED24214EA5E7907CC96EE0B6B1DB92D90945411A9AC20D6ABA716C861500711BFBB8"
              "26DF4B4"
              "BF77405D1061EB28F228AF03373");
    EXPECT_EQ(ots::HexUpper(v.key), "14EA3F411C70C9A3E7AA9026B8D71B205A99B5EFB1E5F739B6C13191E5935AB3");
    // The 12c server part is 32 bytes, 0x10 through 0x2F.
    const Bytes server_part = Counting(0x10, 0x2F);
    EXPECT_EQ(ots::EncryptServerPart(v, server_part),
              "C5072C24181B229AA5BE9B26D7EDA18A7690D67CBE6B9FEFFA4F02F3485A41C2");
    // ComboKey returns an optional that is empty when the client's session key is malformed, as
    // the last test shows, so it is asserted before use.
    const auto combo = ots::ComboKey(v, server_part, Counting(0x30, 0x3F),
                                     "4376F43FE9FD95FF400D332264C4514AB18C3495E68ED1F4A6A461CE02F96308");
    ASSERT_TRUE(combo.has_value());
    EXPECT_EQ(ots::HexUpper(*combo), "E3A544860242864152736F217A1425403F0A77B203613B0FB19D72B97EF4469D");
    EXPECT_EQ(
        ots::DecryptPassword(*combo, "53EF504F65FBA499F96BC578F1BB6A85C5A7EA5E4A425BC4B337286A72362926"),
        std::optional<std::string>("tiger"));
    EXPECT_TRUE(ots::SpeedyKeyMatches(v, *combo,
                                      "65956E02D1A1EC548B36D9CAB807022D445513B227AEC5335FB07284B5FBE1C2131908"
                                      "496D8FB12ECF0C74DC02AA1C3F17332FCF"
                                      "CBD014CFE0C513AEE0EEF19043C349EE9D0C293AF3C89C4942E3372B"));
    EXPECT_EQ(
        ots::ServerResponse(*combo, Counting(0x80, 0x8F)),
        "1D6836C009A0F2DD20C2FE8153F9E495D787A2643B84EABA63B8CEED46F6271AA56BF653B09E6B1CD1C6585E116E92D1");
    // The password check is case-sensitive: "Tiger" must fail.
    EXPECT_TRUE(ots::PasswordMatches(v, "tiger"));
    EXPECT_FALSE(ots::PasswordMatches(v, "Tiger"));
}

TEST(ServerLogon, ElevenGVerifierKnownAnswers) {
    const ots::StoredVerifier v = ots::MakeVerifier(ots::VerifierKind::k11g, "tiger", Counting(0x00, 0x09));
    EXPECT_EQ(ots::HexUpper(v.key), "15597ABE90E7A4FF4E897831AD7EAB681374006A00000000");
    // The 11g server part is 48 bytes, 0x10 through 0x3F, and the call below passes no client
    // part.
    const Bytes server_part = Counting(0x10, 0x3F);
    EXPECT_EQ(
        ots::EncryptServerPart(v, server_part),
        "541CDD5D723AD704CBD589AC1FDE44154204DFBD2E4ED64AA4E082B33D07ED84F60D123DE0697B91AD9AF5B5BD181BEF");
    const auto combo = ots::ComboKey(
        v, server_part, {},
        "C97FE874C2365BC448B95B22D4A9BC25DE04AAAD860C524006071EA4B51F86F9546C16C0D825F767750FF80221708913");
    ASSERT_TRUE(combo.has_value());
    EXPECT_EQ(ots::HexUpper(*combo), "5BE3971B6EA34A76DD15DAF44FBBCF1F6312B1C445CB0FCC");
    EXPECT_EQ(
        ots::DecryptPassword(*combo, "7656770D076766D9FEEC7AB48471A1B0AB8924ED579132899CCFEC21AD201B9E"),
        std::optional<std::string>("tiger"));
}

// Session keys that are empty, too short, not hex, or one hex digit short must all yield no combo
// key.
TEST(ServerLogon, MalformedClientValuesAreRefusedNotTrusted) {
    const ots::StoredVerifier v = ots::MakeVerifier(ots::VerifierKind::k12c, "tiger", Counting(0x00, 0x0F));
    const Bytes server_part = Counting(0x10, 0x2F);
    for (const char* sesskey :
         {"", "4376F43F", "ZZ76F43FE9FD95FF400D332264C4514AB18C3495E68ED1F4A6A461CE02F96308",
          "4376F43FE9FD95FF400D332264C4514AB18C3495E68ED1F4A6A461CE02F9630"})
        EXPECT_FALSE(ots::ComboKey(v, server_part, Counting(0x30, 0x3F), sesskey).has_value()) << sesskey;
    const Bytes combo = FromHex("E3A544860242864152736F217A1425403F0A77B203613B0FB19D72B97EF4469D");
    // One block only, odd hex, and a last byte that is no padding length.
    for (const char* password : {"531B19A0DA425449FDA1915E1260A8F1", "53E", ""})
        EXPECT_FALSE(ots::DecryptPassword(combo, password).has_value()) << password;
    // A truncated speedy key must not match.
    EXPECT_FALSE(ots::SpeedyKeyMatches(v, combo, "65956E02"));
}

}  // namespace
