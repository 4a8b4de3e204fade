#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "db/oracle/ttc_codes.h"
#include "db/oracle/ttc_reader.h"
#include "db/oracle/ttc_writer.h"

namespace vdb::oracle {

// Numbers every call and piggyback; wraps after 255.
class SequenceCounter {
public:
    std::uint8_t Next() { return value_++; }

private:
    std::uint8_t value_ = 1;
};

// FUNCTION header: type, code, sequence number, and a token from field
// version 18 on.
void WriteFunctionHeader(TtcWriter& out, std::uint8_t code, SequenceCounter& seq, std::uint8_t field_version);

// Cursors to close ride in front of the next call.
void WriteCloseCursorsPiggyback(TtcWriter& out, std::span<const std::uint32_t> cursors, SequenceCounter& seq,
                                std::uint8_t field_version);

// The body of an EXECUTE (after the header) that parses, executes and, when
// prefetch_rows > 0, fetches the first rows of a new query.
void WriteExecuteBody(TtcWriter& out, std::string_view sql, std::uint32_t prefetch_rows,
                      std::uint8_t field_version);

// The body of a FETCH of up to `rows` further rows of `cursor`.
void WriteFetchBody(TtcWriter& out, std::uint32_t cursor, std::uint32_t rows);

// Skips the return PARAMETER message a server may send after an execute.
void SkipExecuteParameter(TtcReader& in);

}  // namespace vdb::oracle
