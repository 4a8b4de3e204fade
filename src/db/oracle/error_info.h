#pragma once

#include <cstdint>
#include <string>

#include "db/errors.h"
#include "db/oracle/ttc_codes.h"
#include "db/oracle/ttc_reader.h"

namespace vdb::oracle {

inline constexpr std::uint32_t kErrorNoDataFound = 1403;
// Call status bit: the session has a transaction open.
inline constexpr std::uint32_t kCallStatusTransaction = 0x02;

// The end-of-call record: how the call went, the cursor it opened and the
// rows fetched so far.
struct ErrorInfo {
    std::uint32_t call_status = 0;
    std::uint16_t cursor_id = 0;
    std::int16_t position = 0;
    std::uint32_t number = 0;
    std::uint64_t row_count = 0;
    std::string message;  // "ORA-nnnnn: ..." as the server words it, trailing blanks removed
};

// An error the database reported; the session stays usable.
class OracleServerError : public vdb::Error {
public:
    OracleServerError(std::uint32_t code, const std::string& message) : vdb::Error(message), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

// Reads an ERROR message after its type byte.
ErrorInfo ReadErrorInfo(TtcReader& reader, std::uint8_t field_version);
// The operator's text for an error record: the server's message, or
// "ORA-nnnnn" when it sent none.
std::string ErrorText(const ErrorInfo& info);

// Reads a STATUS message after its type byte; returns the call status.
std::uint32_t ReadStatus(TtcReader& reader);
// Skips a WARNING message after its type byte.
void SkipWarning(TtcReader& reader);
// Skips a server-side piggyback (session state the server pushes) after its
// type byte. Unknown kinds are a ProtocolError.
void SkipServerSidePiggyback(TtcReader& reader);

}  // namespace vdb::oracle
