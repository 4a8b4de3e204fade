/*
 * Parses the end-of-call messages the server sends after a call: the ERROR record, from which it
 * keeps only a few fields, plus STATUS, WARNING and server-side piggyback messages, which it
 * skips. Each function expects the reader to sit just after the message type byte. Each reads
 * exactly the bytes of its message, in wire order, so that the caller's next read lands on the
 * next message. ReadErrorInfo fills an ErrorInfo that ErrorText later turns into operator text.
 * The field version decides whether two extra fields sit before the error message.
 */
#include "db/oracle/error_info.h"

#include <cstdio>

#include "db/oracle/caps.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {
namespace {

// Upper bound handed to reader.Str for the error message text.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// When the byte after a batch count equals this marker, each entry carries an extra leading UB4
// and one more byte follows the whole list.
constexpr std::uint8_t kLongCountMarker = 254;

// A count of zero ends the field at once; the marker byte is present only when there are entries.
void SkipBatchErrors(TtcReader& reader) {
    const std::uint16_t count = reader.UB2();
    if (count == 0) return;
    const std::uint8_t first = reader.U8();
    for (std::uint16_t i = 0; i < count; ++i) {
        if (first == kLongCountMarker) reader.UB4();
        reader.UB2();  // error code
    }
    if (first == kLongCountMarker) reader.U8();
}

// Same layout as the batch errors, but both the count and each entry are UB4.
void SkipBatchOffsets(TtcReader& reader) {
    const std::uint32_t count = reader.UB4();
    if (count == 0) return;
    const std::uint8_t first = reader.U8();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (first == kLongCountMarker) reader.UB4();
        reader.UB4();  // offset
    }
    if (first == kLongCountMarker) reader.U8();
}

// Here the byte after the count is read but never acts as a marker; each entry is a UB2, a
// length-prefixed run and two fixed bytes.
void SkipBatchMessages(TtcReader& reader) {
    const std::uint16_t count = reader.UB2();
    if (count == 0) return;
    reader.U8();
    for (std::uint16_t i = 0; i < count; ++i) {
        reader.UB2();
        reader.SkipBytesWithLength();
        reader.Skip(2);
    }
}

}  // namespace

// Every field is read in wire order even when discarded; dropping or reordering any read shifts
// all later fields, including the error number and message.
ErrorInfo ReadErrorInfo(TtcReader& reader, std::uint8_t field_version) {
    ErrorInfo info;
    info.call_status = reader.UB4();
    reader.UB2();  // end-to-end sequence number
    reader.UB4();  // current row number
    // The short error number is not authoritative: Oracle's thin client
    // ignores it and reads a message only for a non-zero full number below.
    reader.UB2();
    reader.UB2();  // array element errors
    reader.UB2();
    info.cursor_id = reader.UB2();
    info.position = reader.SB2();
    reader.Skip(5);  // SQL type, fatal, flags, cursor options, UPI parameter
    reader.U8();     // warning flags
    reader.UB4();    // rowid: block address
    reader.UB2();    //        partition
    reader.U8();
    reader.UB4();                                        //        block
    reader.UB2();                                        //        slot
    reader.UB4();                                        // OS error
    reader.Skip(2);                                      // statement error, call number
    reader.UB2();                                        // padding
    reader.UB4();                                        // successful iterations
    // The UB4 announces whether logical rowid bytes follow; with zero nothing more is read for it.
    if (reader.UB4() > 0) reader.SkipBytesWithLength();  // logical rowid
    SkipBatchErrors(reader);
    SkipBatchOffsets(reader);
    SkipBatchMessages(reader);
    // Only this full number, not the short one read earlier, decides below whether a message
    // follows.
    info.number = reader.UB4();
    info.row_count = reader.UB8();
    // From kFieldVersion20_1 on, two UB4 fields sit between the row count and the message;
    // skipping them on older versions would eat message bytes.
    if (field_version >= kFieldVersion20_1) {
        reader.UB4();  // SQL type
        reader.UB4();  // server checksum
    }
    // Trailing newline, carriage return and space characters are trimmed, so "ORA-01403: no data
    // found\n" is kept as "ORA-01403: no data found".
    if (info.number != 0) {
        info.message = reader.Str(kMaxMessageBytes);
        while (!info.message.empty() &&
               (info.message.back() == '\n' || info.message.back() == '\r' || info.message.back() == ' '))
            info.message.pop_back();
    }
    return info;
}

std::string ErrorText(const ErrorInfo& info) {
    if (!info.message.empty()) return info.message;
    char text[32];
    // %05u pads to five digits: number 1403 gives "ORA-01403", and longer numbers print in full;
    // 32 bytes hold any 32-bit value.
    std::snprintf(text, sizeof text, "ORA-%05u", static_cast<unsigned>(info.number));
    return text;
}

std::uint32_t ReadStatus(TtcReader& reader) {
    const std::uint32_t status = reader.UB4();
    reader.UB2();  // end-to-end sequence number
    return status;
}

void SkipWarning(TtcReader& reader) {
    const std::uint16_t number = reader.UB2();
    const std::uint16_t length = reader.UB2();
    reader.UB2();  // flags
    // The flags field is always read; the text follows only when both the number and the announced
    // length are non-zero.
    if (number != 0 && length > 0) reader.SkipBytesWithLength();
}

// Each kind has its own fixed layout. An unknown kind throws because its length cannot be known
// and the stream could not be realigned.
void SkipServerSidePiggyback(TtcReader& reader) {
    const std::uint8_t opcode = reader.U8();
    switch (opcode) {
        case 1:  // query cache invalidation
        case 3:  // trace event
            return;
        case 2: {  // OS pid / shared server
            const std::uint16_t n = reader.UB2();
            reader.U8();
            // The UB2 is the length of the run skipped after the single byte.
            reader.Skip(n);
            return;
        }
        case 4: {  // session state returned
            reader.UB2();
            reader.U8();
            const std::uint16_t n = reader.UB2();
            // The byte after the count is present only when there are entries; each entry holds
            // two length-guarded runs and a UB2.
            if (n > 0) {
                reader.U8();
                for (std::uint16_t i = 0; i < n; ++i) {
                    if (reader.UB2() > 0) reader.SkipBytesWithLength();
                    if (reader.UB2() > 0) reader.SkipBytesWithLength();
                    reader.UB2();
                }
            }
            reader.UB4();  // flags
            reader.UB4();  // session id
            reader.UB2();  // serial number
            return;
        }
        case 5: {  // session state sync
            reader.UB2();
            reader.U8();
            const std::uint32_t n = reader.UB4();
            // Unlike kind 4, this byte is read even when the count is zero.
            reader.U8();
            for (std::uint32_t i = 0; i < n; ++i) {
                if (reader.UB2() > 0) reader.SkipBytesWithLength();
                if (reader.UB2() > 0) reader.SkipBytesWithLength();
                reader.UB2();
            }
            reader.UB4();
            return;
        }
        case 7:  // logical transaction id
            if (reader.UB4() > 0) reader.SkipBytesWithLength();
            return;
        case 8: {  // application continuity replay context
            reader.UB2();
            reader.U8();
            reader.UB4();
            reader.UB4();
            reader.U8();
            if (reader.UB4() > 0) reader.SkipBytesWithLength();
            return;
        }
        case 9:  // extended sync
            reader.UB2();
            reader.U8();
            return;
        case 10:  // session signature
            reader.UB2();
            reader.U8();
            reader.UB8();
            reader.UB8();
            reader.UB8();
            return;
        default:
            throw ProtocolError("unknown server piggyback kind " + std::to_string(opcode));
    }
}

}  // namespace vdb::oracle
