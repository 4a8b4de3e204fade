/*
 * Writes the client's call messages for running a query: the function header, the close-cursors
 * piggyback, and the execute and fetch bodies. It also skips the PARAMETER message the server may
 * send back. The header and piggyback each take the next number from a shared SequenceCounter, so
 * they must be written in the order they are sent. The field version adds optional fields; writer
 * and server must agree on it, or every later field is misread.
 */
#include "db/oracle/execute_messages.h"

#include "db/oracle/caps.h"
#include "db/oracle/error_info.h"

namespace vdb::oracle {
namespace {

constexpr std::uint32_t kExecParse = 0x01;
constexpr std::uint32_t kExecExecute = 0x20;
constexpr std::uint32_t kExecFetch = 0x40;
constexpr std::uint32_t kExecNotPlsql = 0x8000;
constexpr std::uint32_t kMaxLongSize = 0x7FFFFFFF;
// Must equal the number of entries in the al8i4 array written at the end of the execute body.
constexpr std::uint32_t kAl8i4Count = 13;
constexpr std::uint32_t kImplicitResultSetFlag = 0x8000;

}  // namespace

void WriteFunctionHeader(TtcWriter& out, std::uint8_t code, SequenceCounter& seq,
                         std::uint8_t field_version) {
    out.U8(kMsgFunction);
    out.U8(code);
    out.U8(seq.Next());
    // From kFieldVersion23_1Ext1 on, a zero UB8 token follows the sequence number.
    if (field_version >= kFieldVersion23_1Ext1) out.UB8(0);
}

void WriteCloseCursorsPiggyback(TtcWriter& out, std::span<const std::uint32_t> cursors, SequenceCounter& seq,
                                std::uint8_t field_version) {
    out.U8(kMsgPiggyback);
    out.U8(kFnCloseCursors);
    out.U8(seq.Next());
    if (field_version >= kFieldVersion23_1Ext1) out.UB8(0);
    out.U8(1);
    // An empty span still writes the marker byte and a count of 0.
    out.UB4(static_cast<std::uint32_t>(cursors.size()));
    for (std::uint32_t cursor : cursors) out.UB4(cursor);
}

void WriteExecuteBody(TtcWriter& out, std::string_view sql, std::uint32_t prefetch_rows,
                      std::uint8_t field_version) {
    // For example, prefetch_rows 100 gives 0x01|0x20|0x8000|0x40 = 0x8061; prefetch_rows 0 leaves
    // out the fetch bit, giving 0x8021.
    std::uint32_t options = kExecParse | kExecExecute | kExecNotPlsql;
    if (prefetch_rows > 0) options |= kExecFetch;
    out.UB4(options);
    out.UB4(0);  // cursor: a new one
    out.U8(1);   // SQL text follows
    // Only the length goes here; the SQL text itself is written after every fixed field.
    out.UB4(static_cast<std::uint32_t>(sql.size()));
    out.U8(1);  // al8i4 array
    out.UB4(kAl8i4Count);
    out.U8(0);  // al8o4
    out.U8(0);  // al8o4l
    out.U8(0);  // prefetch buffer size
    out.UB4(prefetch_rows);
    out.UB4(kMaxLongSize);
    out.U8(0);  // binds
    out.UB4(0);
    for (int i = 0; i < 5; ++i) out.U8(0);  // al8pp, al8txn, al8txl, al8kv, al8kvl
    out.U8(0);                              // defines
    out.UB4(0);
    out.UB4(0);  // registration id, low half
    out.U8(0);   // al8objlist
    out.U8(1);   // al8objlen
    out.U8(0);   // al8blv
    out.UB4(0);
    out.U8(0);  // al8dnam
    out.UB4(0);
    out.UB4(0);  // registration id, high half
    out.U8(0);   // DML row counts
    out.UB4(0);
    out.U8(0);
    // Fields present only from these field versions on; writing them for an older server would
    // shift everything after them.
    if (field_version >= kFieldVersion12_2) {
        out.U8(0);  // SQL signature and id
        out.UB4(0);
        out.U8(0);
        out.UB4(0);
        out.U8(0);
    }
    if (field_version >= kFieldVersion12_2Ext1) {
        out.U8(0);  // chunk ids
        out.UB4(0);
    }
    out.BytesWithLength(sql);
    // Entry count must match the kAl8i4Count announced earlier; the tenth entry carries the
    // implicit-result-set flag.
    const std::uint32_t al8i4[kAl8i4Count] = {1, 0, 0, 0, 0, 0, 0, 1, 0, kImplicitResultSetFlag, 0, 0, 0};
    for (std::uint32_t v : al8i4) out.UB4(v);
}

void WriteFetchBody(TtcWriter& out, std::uint32_t cursor, std::uint32_t rows) {
    out.UB4(cursor);
    out.UB4(rows);
}

void SkipExecuteParameter(TtcReader& in) {
    const std::uint16_t al8o4l = in.UB2();
    for (std::uint16_t i = 0; i < al8o4l; ++i) in.UB4();
    // Two-byte length followed by that many bytes to skip; the registration field below uses the
    // same form.
    in.Skip(in.UB2());  // al8txl
    const std::uint16_t pairs = in.UB2();
    for (std::uint16_t i = 0; i < pairs; ++i) {
        // Each key and value is present only when its UB2 length is non-zero.
        if (in.UB2() > 0) in.SkipBytesWithLength();  // key
        if (in.UB2() > 0) in.SkipBytesWithLength();  // value
        in.UB2();                                    // keyword number
    }
    in.Skip(in.UB2());  // registration
}

}  // namespace vdb::oracle
