/*
 * Builds the two logon requests of the O5LOGON exchange and reads the key/value replies the server
 * sends back. Both requests start with WriteAuthPrefix, which writes the function header, the user
 * name and the number of key/value pairs that follow, so each writer must then emit exactly that
 * many KeyValue entries. ReadAuthValues adds a reply's pairs to an AuthValues map. ChallengeFrom
 * then takes from that map what the password proof needs, so a phase-one reply goes through
 * ReadAuthValues before ChallengeFrom. AlterSessionTimeZone produces the statement that phase two
 * sends as AUTH_ALTER_SESSION.
 */
#include "db/oracle/auth_messages.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "db/oracle/charset.h"
#include "db/oracle/errors.h"
#include "platform/file_system.h"

namespace vdb::oracle {
namespace {

constexpr std::uint32_t kAuthModeLogon = 0x01;
constexpr std::uint32_t kAuthModeWithPassword = 0x100;
constexpr std::size_t kMaxAuthText = 64 * 1024;
constexpr std::uint16_t kMaxAuthPairs = 1024;
constexpr char kDriverName[] = "velora-oracle";
// The client version announced at logon: 1.0.0 in the major<<24 | minor<<20 | patch<<12 form.
constexpr char kDriverVersion[] = "16777216";

// The user's bytes come last and only when the name is non-empty. The leading byte and the length
// field tell the server whether they follow. `pairs` is the count of KeyValue entries the caller
// writes next: 5 in phase one, 6 or 7 in phase two.
void WriteAuthPrefix(TtcWriter& out, std::uint8_t code, SequenceCounter& seq, std::uint8_t field_version,
                     std::string_view user, std::uint32_t pairs, std::uint8_t phase_flag) {
    WriteFunctionHeader(out, code, seq, field_version);
    out.U8(user.empty() ? 0 : 1);
    out.UB4(static_cast<std::uint32_t>(user.size()));
    out.UB4(kAuthModeLogon | kAuthModeWithPassword);
    out.U8(1);
    out.UB4(pairs);
    out.U8(phase_flag);
    out.U8(1);
    if (!user.empty()) out.BytesWithLength(user);
}

// Returns 0 when the key is absent. Text that is empty, has trailing characters or overflows int
// throws. For example, "4096" gives 4096 and "4096x" throws.
int ParseCount(const AuthValues& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end()) return 0;
    int n = 0;
    const std::string& text = it->second.value;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end-pointer check rejects text whose prefix alone is numeric, which from_chars would
    // otherwise accept.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw ProtocolError(std::string(key) + " is not a number");
    return n;
}

}  // namespace

// Writes five pairs, matching the count given to WriteAuthPrefix. Adding or removing a KeyValue
// here means changing that count too.
void WriteAuthPhaseOne(TtcWriter& out, SequenceCounter& seq, std::uint8_t field_version,
                       std::string_view user, const ClientIdentity& client) {
    WriteAuthPrefix(out, kFnAuthPhaseOne, seq, field_version, user, 5, 0);
    out.KeyValue("AUTH_TERMINAL", "unknown", 0);
    out.KeyValue("AUTH_PROGRAM_NM", client.program, 0);
    out.KeyValue("AUTH_MACHINE", client.machine, 0);
    out.KeyValue("AUTH_PID", std::to_string(velora::platform::ProcessId()), 0);
    out.KeyValue("AUTH_SID", client.os_user, 0);
}

void WriteAuthPhaseTwo(TtcWriter& out, SequenceCounter& seq, std::uint8_t field_version,
                       std::string_view user, const AuthProof& proof, std::string_view alter_session) {
    // The speedy key is optional. When present it adds one pair, so the count becomes 7 (session
    // key, speedy key, charset, driver name, version, alter session, password) instead of 6.
    const bool speedy = !proof.speedy_key_hex.empty();
    WriteAuthPrefix(out, kFnAuthPhaseTwo, seq, field_version, user, speedy ? 7 : 6, 1);
    out.KeyValue("AUTH_SESSKEY", proof.session_key_hex, 1);
    if (speedy) out.KeyValue("AUTH_PBKDF2_SPEEDY_KEY", proof.speedy_key_hex, 0);
    // The character set id travels as decimal text, so AL32UTF8 is sent as "873".
    out.KeyValue("SESSION_CLIENT_CHARSET", std::to_string(kAl32Utf8), 0);
    out.KeyValue("SESSION_CLIENT_DRIVER_NAME", kDriverName, 0);
    out.KeyValue("SESSION_CLIENT_VERSION", kDriverVersion, 0);
    // The server expects the statement with its terminating zero byte.
    std::string statement(alter_session);
    statement.push_back('\0');
    out.KeyValue("AUTH_ALTER_SESSION", statement, 1);
    out.KeyValue("AUTH_PASSWORD", proof.password_hex, 0);
}

// Entries are added to `values` and not cleared first, so pairs from an earlier reply survive; a
// repeated key overwrites the earlier one. A value is read only when its length field is non-zero,
// and otherwise stays empty. Counts above kMaxAuthPairs are rejected before any entry is read.
void ReadAuthValues(TtcReader& in, AuthValues& values) {
    const std::uint16_t count = in.UB2();
    if (count > kMaxAuthPairs) throw ProtocolError("too many logon values");
    for (std::uint16_t i = 0; i < count; ++i) {
        in.UB4();  // key length (some servers send three times the length)
        std::string key = in.Str(kMaxAuthText);
        AuthValue value;
        if (in.UB4() > 0) value.value = in.Str(kMaxAuthText);
        value.flags = in.UB4();
        values[std::move(key)] = std::move(value);
    }
}

// The verifier type comes from the flags of AUTH_VFR_DATA, not from a key of its own. The CSK salt
// stays empty when absent. The two iteration counts are 0 when absent, through ParseCount.
AuthChallenge ChallengeFrom(const AuthValues& values) {
    const auto key = values.find("AUTH_SESSKEY");
    const auto salt = values.find("AUTH_VFR_DATA");
    if (key == values.end() || salt == values.end())
        throw ProtocolError("the logon reply lacks AUTH_SESSKEY or AUTH_VFR_DATA");
    AuthChallenge challenge;
    challenge.session_key_hex = key->second.value;
    challenge.verifier_data_hex = salt->second.value;
    challenge.verifier_type = salt->second.flags;
    if (const auto csk = values.find("AUTH_PBKDF2_CSK_SALT"); csk != values.end())
        challenge.csk_salt_hex = csk->second.value;
    challenge.vgen_count = ParseCount(values, "AUTH_PBKDF2_VGEN_COUNT");
    challenge.sder_count = ParseCount(values, "AUTH_PBKDF2_SDER_COUNT");
    return challenge;
}

// The sign is chosen separately and hours and minutes come from the magnitude. For example, -330
// gives 5 and 30, so "'-05:30'", and 0 gives "'+00:00'".
std::string AlterSessionTimeZone(int utc_offset_minutes) {
    const int magnitude = std::abs(utc_offset_minutes);
    char text[64];
    std::snprintf(text, sizeof text, "ALTER SESSION SET TIME_ZONE='%c%02d:%02d'",
                  utc_offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace vdb::oracle
