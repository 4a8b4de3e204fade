/*
 * Checks the client side of the O5LOGON password exchange against fixed known answers. A challenge
 * built as a server would send it, plus a counter in place of real randomness, makes
 * ComputeAuthProof deterministic, so its session key, combo key, speedy key and encrypted password
 * can be compared with stored hex. CheckServerResponse is then run with the proof's combo key
 * against the expected server reply and against altered ones. Further tests cover an unknown
 * verifier type, malformed challenges and how SecretBytes behaves when moved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "db/oracle/errors.h"
#include "db/oracle/o5logon.h"

namespace vdb::oracle {
namespace {

// Hands out consecutive byte values, so that the client's random parts are
// known: the known-answer vectors were made with such a counter.
class CounterRandom : public RandomSource {
public:
    // The counter is an 8-bit value, so it wraps from 0xFF to 0x00. Each proof needs a fresh
    // instance, because a used one carries on from where it stopped.
    explicit CounterRandom(std::uint8_t first) : next_(first) {}
    void Fill(std::uint8_t* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = next_++;
    }

private:
    std::uint8_t next_;
};

// Two uppercase digits per byte, high half first, to match how the stored vectors are written; the
// bytes are read through data().
std::string Hex(const SecretBytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes.data()[i] >> 4];
        out += kDigits[bytes.data()[i] & 0x0F];
    }
    return out;
}

// Hex of the consecutive bytes first..last.
std::string HexRun(int first, int last) {
    // For example, 0x00 to 0x0F gives "000102030405060708090A0B0C0D0E0F". Values must stay within
    // 0..255 so that b >> 4 indexes one of the 16 digits.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int b = first; b <= last; ++b) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

// The 12c form: verifier type 0x4815 with a combo salt and iteration counts of 4096 and 3. The
// values are the ones the session script's Auth1Reply sends.
AuthChallenge Challenge12c() {
    AuthChallenge c;
    c.session_key_hex = "C5072C24181B229AA5BE9B26D7EDA18A7690D67CBE6B9FEFFA4F02F3485A41C2";
    c.verifier_data_hex = HexRun(0x00, 0x0F);
    c.verifier_type = 0x4815;
    c.csk_salt_hex = HexRun(0x30, 0x3F);
    c.vgen_count = 4096;
    c.sder_count = 3;
    return c;
}

// The 11g form has a 48-byte session key and leaves the combo salt and counts unset.
AuthChallenge Challenge11g() {
    AuthChallenge c;
    c.session_key_hex =
        "541CDD5D723AD704CBD589AC1FDE44154204DFBD2E4ED64AA4E082B33D07ED84F60D123DE0697B91AD9AF5B5BD181BEF";
    c.verifier_data_hex = HexRun(0x00, 0x09);
    c.verifier_type = 0xB152;
    return c;
}

// Only this exchange yields a speedy key. The combo key is 32 bytes, and that key must accept the
// server response recorded for the same inputs.
TEST(O5Logon, KnownAnswer12c) {
    CounterRandom random(0x40);
    AuthProof proof = ComputeAuthProof(Challenge12c(), "tiger", random);
    EXPECT_EQ(proof.session_key_hex, "4376F43FE9FD95FF400D332264C4514AB18C3495E68ED1F4A6A461CE02F96308");
    EXPECT_EQ(Hex(proof.combo_key), "E3A544860242864152736F217A1425403F0A77B203613B0FB19D72B97EF4469D");
    EXPECT_EQ(
        proof.speedy_key_hex,
        "65956E02D1A1EC548B36D9CAB807022D445513B227AEC5335FB07284B5FBE1C2131908496D8FB12ECF0C74DC02AA1C3F"
        "17332FCFCBD014CFE0C513AEE0EEF19043C349EE9D0C293AF3C89C4942E3372B");
    EXPECT_EQ(proof.password_hex, "53EF504F65FBA499F96BC578F1BB6A85C5A7EA5E4A425BC4B337286A72362926");
    EXPECT_TRUE(
        CheckServerResponse(proof.combo_key,
                            "1D6836C009A0F2DD20C2FE8153F9E495D787A2643B84EABA63B8CEED46F6271AA56BF653B09E6B1C"
                            "D1C6585E116E92D1"));
}

// With a 48-byte session key the combo key is 24 bytes and no speedy key is produced.
TEST(O5Logon, KnownAnswer11gWith48ByteSessionKey) {
    CounterRandom random(0x40);
    AuthProof proof = ComputeAuthProof(Challenge11g(), "tiger", random);
    EXPECT_EQ(
        proof.session_key_hex,
        "C97FE874C2365BC448B95B22D4A9BC25DE04AAAD860C524006071EA4B51F86F9546C16C0D825F767750FF80221708913");
    EXPECT_EQ(Hex(proof.combo_key), "5BE3971B6EA34A76DD15DAF44FBBCF1F6312B1C445CB0FCC");
    EXPECT_EQ(proof.speedy_key_hex, "");
    EXPECT_EQ(proof.password_hex, "7656770D076766D9FEEC7AB48471A1B0AB8924ED579132899CCFEC21AD201B9E");

    // The other 11g type number gives the same proof; lowercase hex is read too.
    AuthChallenge alt = Challenge11g();
    // A new counter from 0x40 repeats the client bytes, so only the type number and the letter
    // case of the session key differ from the run above.
    alt.verifier_type = 0x1B25;
    for (char& c : alt.session_key_hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CounterRandom again(0x40);
    EXPECT_EQ(ComputeAuthProof(alt, "tiger", again).password_hex,
              "7656770D076766D9FEEC7AB48471A1B0AB8924ED579132899CCFEC21AD201B9E");
}

// Expected values computed with Python hashlib and the openssl command line
// (client part 40..5F, password salt 60..6F).
TEST(O5Logon, Verifier11gWith32ByteSessionKeyDerivesA24ByteKey) {
    // A 32-byte session key with the 11g type still gives a 24-byte combo key, and uses the combo
    // salt and derivation count set here.
    AuthChallenge c;
    c.session_key_hex = "541CDD5D723AD704CBD589AC1FDE44154204DFBD2E4ED64AA4E082B33D07ED84";
    c.verifier_data_hex = HexRun(0x00, 0x09);
    c.verifier_type = 0x1B25;
    c.csk_salt_hex = HexRun(0x30, 0x3F);
    c.sder_count = 3;
    CounterRandom random(0x40);
    AuthProof proof = ComputeAuthProof(c, "tiger", random);
    EXPECT_EQ(proof.session_key_hex, "C97FE874C2365BC448B95B22D4A9BC25DE04AAAD860C524006071EA4B51F86F9");
    EXPECT_EQ(Hex(proof.combo_key), "B7F3C755AC6C948AA682C864F06EC1ED6A0DF93F857FDFC2");
    EXPECT_EQ(proof.speedy_key_hex, "");
    EXPECT_EQ(proof.password_hex, "82848E84B1314535D6EDCA6484CE1865BEE2E3E5F957746773FE21D9D75FD49F");
    EXPECT_TRUE(
        CheckServerResponse(proof.combo_key,
                            "89EF49438B026AE86E9D7F7819FCE8F6879E8E2F7A2B7E9138A4F327C0E6ABD635E8644F3BDE8F2A"
                            "EF03723F683D392A"));
}

TEST(O5Logon, PasswordPaddingAlwaysAddsABlockPart) {
    // 16 salt bytes + 16 password bytes are block-aligned: a full padding block follows.
    CounterRandom random(0x40);
    AuthProof proof = ComputeAuthProof(Challenge12c(), "sixteen-chars-pw", random);
    // Three 16-byte blocks, two hex digits per byte.
    EXPECT_EQ(proof.password_hex.size(), 2u * 48);
}

TEST(O5Logon, ServerResponseChecks) {
    CounterRandom random(0x40);
    AuthProof proof = ComputeAuthProof(Challenge12c(), "tiger", random);
    const std::string good =
        "1D6836C009A0F2DD20C2FE8153F9E495D787A2643B84EABA63B8CEED46F6271AA56BF653B09E6B1CD1C6585E116E92D1";
    // Hex digit 40 belongs to byte 20, which lies in the second 16-byte block.
    std::string flipped = good;
    flipped[40] = flipped[40] == '0' ? '1' : '0';
    // The rejected replies are a changed byte, an empty reply, a single block, 35 bytes (not whole
    // blocks), non-hex text and an odd digit count.
    const std::pair<const char*, std::string> bad[] = {
        {"changed byte in the marker block", flipped}, {"missing", ""},
        {"one block only", good.substr(0, 32)},        {"not whole blocks", good.substr(0, 70)},
        {"not hexadecimal", "ZZ" + good.substr(2)},    {"odd length", good.substr(0, 63)},
    };
    for (const auto& [name, response] : bad)
        EXPECT_FALSE(CheckServerResponse(proof.combo_key, response)) << name;

    // A different start byte also changes the client randomness, so this proof differs in both
    // password and random parts; neither its key nor an empty key may accept the good reply.
    CounterRandom other(0x41);
    AuthProof wrong_password = ComputeAuthProof(Challenge12c(), "tigre", other);
    EXPECT_FALSE(CheckServerResponse(wrong_password.combo_key, good));
    EXPECT_FALSE(CheckServerResponse(SecretBytes(), good));
}

TEST(O5Logon, UnsupportedVerifierIsNamed) {
    AuthChallenge c = Challenge12c();
    c.verifier_type = 0x1234;
    CounterRandom random(0);
    // The ProtocolError handler comes first so that such an error fails the test instead of
    // reaching the general handler. The message must give the type in hex.
    try {
        ComputeAuthProof(c, "tiger", random);
        FAIL() << "no error";
    } catch (const ProtocolError&) {
        FAIL() << "reported as a protocol error";
    } catch (const vdb::Error& e) {
        EXPECT_STREQ(e.what(), "Oracle server uses an unsupported password verifier (type 0x1234)");
    }
}

TEST(O5Logon, MalformedChallengesAreProtocolErrors) {
    struct Case {
        const char* name;
        AuthChallenge challenge;
    };
    // Copies the valid 12c challenge and applies one change, so each case carries exactly one
    // fault.
    auto with = [](auto change) {
        AuthChallenge c = Challenge12c();
        change(c);
        return c;
    };
    // Counts must be 1 to 100000, and the session key must be even-length hex of 32 or 48 bytes,
    // so 16 and 64 bytes are rejected. The 12c form requires both salts.
    const Case cases[] = {
        {"VGEN 0", with([](AuthChallenge& c) { c.vgen_count = 0; })},
        {"VGEN above 100000", with([](AuthChallenge& c) { c.vgen_count = 100001; })},
        {"VGEN negative", with([](AuthChallenge& c) { c.vgen_count = -5; })},
        {"SDER 0", with([](AuthChallenge& c) { c.sder_count = 0; })},
        {"SDER above 100000", with([](AuthChallenge& c) { c.sder_count = 100001; })},
        {"session key not hex", with([](AuthChallenge& c) { c.session_key_hex[3] = 'G'; })},
        {"session key odd", with([](AuthChallenge& c) { c.session_key_hex.pop_back(); })},
        {"session key 16 bytes", with([](AuthChallenge& c) { c.session_key_hex.resize(32); })},
        {"session key 64 bytes", with([](AuthChallenge& c) { c.session_key_hex += c.session_key_hex; })},
        {"session key missing", with([](AuthChallenge& c) { c.session_key_hex.clear(); })},
        {"salt missing", with([](AuthChallenge& c) { c.verifier_data_hex.clear(); })},
        {"salt not hex", with([](AuthChallenge& c) { c.verifier_data_hex[0] = 'x'; })},
        {"combo salt missing", with([](AuthChallenge& c) { c.csk_salt_hex.clear(); })},
    };
    for (const Case& c : cases) {
        CounterRandom random(0x40);
        EXPECT_THROW(ComputeAuthProof(c.challenge, "tiger", random), ProtocolError) << c.name;
    }
    // The 48-byte 11g exchange needs neither counts nor the combo salt.
    AuthChallenge legacy = Challenge11g();
    // Zero counts here would throw in the 12c form, as the cases above show, but the 48-byte
    // exchange does not read them.
    legacy.vgen_count = 0;
    legacy.sder_count = 0;
    CounterRandom random(0x40);
    EXPECT_NO_THROW(ComputeAuthProof(legacy, "tiger", random));
}

TEST(SecretBytes, MoveLeavesTheSourceEmpty) {
    const std::uint8_t key[] = {1, 2, 3};
    SecretBytes a(key, sizeof key);
    SecretBytes b(std::move(a));
    // A move must empty the source, both by construction and by assignment, while the target keeps
    // every byte.
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the emptiness is the point
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.data()[2], 3);
    SecretBytes c;
    c = std::move(b);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(c.size(), 3u);
}

}  // namespace
}  // namespace vdb::oracle
