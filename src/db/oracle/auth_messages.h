#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "db/oracle/connect_descriptor.h"
#include "db/oracle/execute_messages.h"
#include "db/oracle/o5logon.h"
#include "db/oracle/ttc_reader.h"
#include "db/oracle/ttc_writer.h"

namespace vdb::oracle {

// The two O5LOGON requests and the key/value replies they get.

struct AuthValue {
    std::string value;
    std::uint32_t flags = 0;
};
using AuthValues = std::map<std::string, AuthValue, std::less<>>;

// Phase one: the user name and who is connecting.
void WriteAuthPhaseOne(TtcWriter& out, SequenceCounter& seq, std::uint8_t field_version,
                       std::string_view user, const ClientIdentity& client);

// Phase two: the proof of the password, the session's character set and
// time zone. `alter_session` is the statement the server runs at logon.
void WriteAuthPhaseTwo(TtcWriter& out, SequenceCounter& seq, std::uint8_t field_version,
                       std::string_view user, const AuthProof& proof, std::string_view alter_session);

// Reads the key/value PARAMETER message of an auth reply after its type byte.
void ReadAuthValues(TtcReader& in, AuthValues& values);

// The challenge of a phase-one reply. Throws ProtocolError when a value the
// proof needs is missing or not a number.
AuthChallenge ChallengeFrom(const AuthValues& values);

// "ALTER SESSION SET TIME_ZONE='+hh:mm'" for an offset from UTC.
std::string AlterSessionTimeZone(int utc_offset_minutes);

}  // namespace vdb::oracle
