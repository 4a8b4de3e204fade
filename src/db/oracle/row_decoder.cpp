/*
 * Turns the row messages of a query reply into OracleValue rows for the columns the session last
 * described, and sorts column types by whether they can be read at all. SetColumns points the
 * decoder at the column list. A ROW HEADER or BIT VECTOR message may then mark columns whose value
 * repeats the previous row; ReadRow copies those and decodes the rest with ReadValue, which reads
 * each type's wire form from the shared TtcReader. Types that cannot be shown are still consumed
 * byte for byte, so the reader stays aligned for the next value. REF CURSOR ids found in rows
 * collect in opened_cursors_ until the caller takes them.
 */
#include "db/oracle/row_decoder.h"

#include "db/oracle/charset.h"
#include "db/oracle/errors.h"
#include "db/oracle/interval_values.h"
#include "db/oracle/rowid_text.h"
#include "db/oracle/wire_values.h"

namespace vdb::oracle {
namespace {

// Upper bound on a bit vector carried inside a row header; at one bit per column it covers 32768
// columns.
constexpr std::size_t kMaxBitVectorBytes = 4096;
// The date-and-time part of a TIMESTAMP; a WITH TIME ZONE value carries its zone bytes after
// these.
constexpr std::size_t kTimestampBytes = 11;
constexpr std::size_t kMaxSmallValueBytes = 64;
// A one-byte length with this value marks a null REF CURSOR.
constexpr std::uint8_t kNullLength = 255;

// The bytes Oracle's LOB-like values (JSON, VECTOR) carry: a locator whose
// contents the query cannot use here.
void SkipLobLike(TtcReader& in) {
    // A zero leading count means a null value with nothing after it.
    if (in.UB4() == 0) return;
    in.UB8();                  // size
    in.UB4();                  // chunk size
    in.SkipBytesWithLength();  // the value's image
    in.SkipBytesWithLength();  // locator
}

// Consumes an object value: three optional fields, each announced by a nonzero count, then
// version, a packed-image count and flags, and the image only when that count is nonzero.
void SkipObject(TtcReader& in) {
    for (int i = 0; i < 3; ++i) {  // type id, object id, snapshot
        if (in.UB4() > 0) in.SkipBytesWithLength();
    }
    in.UB2();  // version
    const std::uint32_t packed = in.UB4();
    in.UB2();  // flags
    if (packed > 0) in.SkipBytesWithLength();
}

}  // namespace

// Mirrors the cases of ReadValue: kRead types there yield a value, kSkipped types are read past
// but left null, and any other type makes ReadValue throw.
ColumnSupport SupportOf(const OracleColumn& column) {
    switch (column.type) {
        case kTypeVarchar:
        case kTypeNumber:
        case kTypeBinaryInteger:
        case kTypeLong:
        case kTypeRowid:
        case kTypeDate:
        case kTypeRaw:
        case kTypeLongRaw:
        case kTypeChar:
        case kTypeBinaryFloat:
        case kTypeBinaryDouble:
        case kTypeTimestamp:
        case kTypeTimestampTz:
        case kTypeTimestampLtz:
        case kTypeIntervalYm:
        case kTypeIntervalDs:
        case kTypeUrowid:
        case kTypeBoolean:
            return ColumnSupport::kRead;
        case kTypeClob:
        case kTypeBlob:
        case kTypeBfile:
        case kTypeJson:
        case kTypeVector:
        case kTypeObject:
        case kTypeCursor:
            return ColumnSupport::kSkipped;
        default:
            return ColumnSupport::kUnknown;
    }
}

void RowDecoder::SetColumns(const std::vector<OracleColumn>& columns) {
    // Only a pointer is kept, so the column vector must outlive every later read. Clearing the
    // flag stops a bit vector left over from an earlier query from marking columns of this one.
    columns_ = &columns;
    has_bit_vector_ = false;
}

void RowDecoder::ReadRowHeader(TtcReader& in) {
    in.U8();   // flags
    in.UB2();  // requests
    in.UB4();  // iteration
    in.UB4();  // iterations
    in.UB2();  // buffer length
    // A nonzero count means the header itself carries the bit vector, up to kMaxBitVectorBytes;
    // whether it counts as present is what BytesWithLength returns.
    if (in.UB4() > 0) {
        has_bit_vector_ = in.BytesWithLength(bit_vector_, kMaxBitVectorBytes);
    }
    if (in.UB4() > 0) in.SkipBytesWithLength();  // rowid of the header
}

void RowDecoder::ReadBitVector(TtcReader& in) {
    if (columns_ == nullptr) throw ProtocolError("bit vector before the columns were described");
    in.UB2();  // columns sent
    // One bit per described column, rounded up: 10 columns take 2 bytes.
    in.Raw((columns_->size() + 7) / 8, bit_vector_);
    has_bit_vector_ = true;
}

bool RowDecoder::IsRepeated(std::size_t column) const {
    if (!has_bit_vector_) return false;
    const std::size_t byte = column / 8;
    // A clear bit means the server left the value out because it equals the previous row's; column
    // 9 is bit 1 of byte 1. Columns past the end of a short vector count as sent.
    return byte < bit_vector_.size() && (bit_vector_[byte] & (1u << (column % 8))) == 0;
}

void RowDecoder::ReadRow(TtcReader& in, std::vector<OracleValue>& row,
                         const std::vector<OracleValue>* previous) {
    if (columns_ == nullptr) throw ProtocolError("row data before the columns were described");
    const std::vector<OracleColumn>& columns = *columns_;
    row.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (IsRepeated(i)) {
            // A repeated value needs a previous row with the same column count to copy from;
            // without one the stream cannot be read on.
            if (previous == nullptr || previous->size() != columns.size())
                throw ProtocolError("a repeated column value without a row before it");
            row[i] = (*previous)[i];
        } else {
            ReadValue(in, columns[i], row[i]);
        }
    }
    // A bit vector covers only the row that follows it, so it is dropped after each row.
    has_bit_vector_ = false;
}

void RowDecoder::ReadValue(TtcReader& in, const OracleColumn& column, OracleValue& value) {
    // Starting from null lets every case that finds no value simply break.
    value.kind = OracleValue::Kind::kNull;
    const std::uint8_t type = column.type;
    const bool is_long = type == kTypeLong || type == kTypeLongRaw;
    // A zero maximum size means no bytes for this column are on the wire, except for LONG, LONG
    // RAW and UROWID, which are read as usual.
    if (column.max_size == 0 && !is_long && type != kTypeUrowid) return;
    switch (type) {
        case kTypeVarchar:
        case kTypeChar:
        case kTypeLong: {
            // A false return leaves the value null.
            if (!in.BytesWithLength(scratch_, kMaxValueBytes)) break;
            // The server converts form-1 text to the client character set
            // announced in the data-type exchange (AL32UTF8).
            const std::uint16_t charset =
                column.charset_form == kCharsetFormNchar ? caps_.ncharset_id : kAl32Utf8;
            if (!ToUtf8(charset, scratch_, value.text))
                throw vdb::Error("Column " + column.name + " uses character set " + std::to_string(charset) +
                                 ", which this driver cannot read");
            value.kind = OracleValue::Kind::kText;
            break;
        }
        case kTypeRaw:
        case kTypeLongRaw:
            if (!in.BytesWithLength(scratch_, kMaxValueBytes)) break;
            // Raw bytes are shown as hex text.
            value.text = HexText(scratch_);
            value.kind = OracleValue::Kind::kText;
            break;
        case kTypeNumber:
        case kTypeBinaryInteger:
            if (!in.BytesWithLength(scratch_, 64)) break;
            if (!DecodeNumber(scratch_, value.text))
                throw ProtocolError("malformed NUMBER in column " + column.name);
            // Both forms are kept: the exact decimal text and a double derived from it.
            value.real = NumberTextToDouble(value.text);
            value.kind = OracleValue::Kind::kNumber;
            break;
        case kTypeDate:
        case kTypeTimestamp:
        case kTypeTimestampLtz:
        case kTypeTimestampTz: {
            if (!in.BytesWithLength(scratch_, 64)) break;
            std::span<const std::uint8_t> bytes(scratch_);
            // WITH TIME ZONE: the first 11 bytes are the UTC time, the zone follows.
            if (type == kTypeTimestampTz && bytes.size() > kTimestampBytes)
                bytes = bytes.first(kTimestampBytes);
            if (!DecodeDate(bytes, value.date, value.nanos))
                throw ProtocolError("malformed date in column " + column.name);
            // LOCAL TIME ZONE values come in the database's time zone; Oracle's
            // clients show them in the session's.
            if (type == kTypeTimestampLtz && caps_.db_time_zone_minutes) {
                // The minutes that move a value from the database's zone to the session's. A
                // session at +60 and a database at 0 give 60, so 12:00 reads as 13:00 (60 × 60,000
                // ms added).
                const int shift = caps_.session_time_zone_minutes - *caps_.db_time_zone_minutes;
                if (shift != 0)
                    value.date = FromTimeline(ToTimeline(value.date) + std::int64_t{shift} * 60'000);
            }
            value.kind = OracleValue::Kind::kDateTime;
            break;
        }
        case kTypeBinaryDouble:
        case kTypeBinaryFloat: {
            if (!in.BytesWithLength(scratch_, 16)) break;
            bool ok = false;
            if (type == kTypeBinaryDouble) {
                ok = DecodeBinaryDouble(scratch_, value.real);
            } else {
                float f = 0;
                ok = DecodeBinaryFloat(scratch_, f);
                // The float is widened to double.
                value.real = f;
            }
            if (!ok) throw ProtocolError("malformed binary number in column " + column.name);
            value.kind = OracleValue::Kind::kDouble;
            break;
        }
        case kTypeRowid: {
            const std::uint8_t length = in.U8();
            // Length 0 or 255 means a null rowid; otherwise object, file, a discarded byte, block
            // and row follow as binary fields.
            if (length == 0 || length == 255) break;
            const std::uint32_t object = in.UB4();
            const std::uint16_t file = in.UB2();
            in.U8();
            const std::uint32_t block = in.UB4();
            const std::uint16_t row = in.UB2();
            AppendRowid(object, file, block, row, value.text);
            value.kind = OracleValue::Kind::kText;
            break;
        }
        case kTypeClob:
        case kTypeBlob:
        case kTypeBfile:
            // A locator; the query is refused once its reply has been read.
            if (in.UB4() > 0) {
                // A BFILE locator carries no length or chunk size before its bytes.
                if (type != kTypeBfile) {
                    in.UB8();  // length
                    in.UB4();  // chunk size
                }
                in.SkipBytesWithLength();
            }
            break;
        case kTypeJson:
        case kTypeVector:
            SkipLobLike(in);
            break;
        case kTypeObject:
            SkipObject(in);
            break;
        case kTypeCursor: {
            const std::uint8_t length = in.U8();
            if (length == 0 || length == kNullLength) break;
            // The describe body is parsed only to move past it; its columns are not kept.
            ReadDescribeBody(in, caps_.field_version);
            // The server opened the cursor; it is closed with the next call.
            if (const std::uint16_t cursor = in.UB2(); cursor != 0) opened_cursors_.push_back(cursor);
            break;
        }
        case kTypeIntervalYm:
        case kTypeIntervalDs: {
            if (!in.BytesWithLength(scratch_, kMaxSmallValueBytes)) break;
            const bool ok = type == kTypeIntervalYm
                                ? DecodeIntervalYm(scratch_, column.precision, value.text)
                                : DecodeIntervalDs(scratch_, column.precision, column.scale, value.text);
            if (!ok) throw ProtocolError("malformed interval in column " + column.name);
            value.kind = OracleValue::Kind::kText;
            break;
        }
        case kTypeUrowid:
            // The value's own length, then the rowid bytes.
            if (!in.BytesWithLength(scratch_, kMaxValueBytes)) break;
            // The second read replaces the first in scratch_, so only the rowid bytes reach
            // DecodeUrowid.
            if (!in.BytesWithLength(scratch_, kMaxValueBytes)) break;
            if (!DecodeUrowid(scratch_, value.text))
                throw ProtocolError("malformed UROWID in column " + column.name);
            value.kind = OracleValue::Kind::kText;
            break;
        case kTypeBoolean:
            if (!in.BytesWithLength(scratch_, kMaxSmallValueBytes)) break;
            // Only a first byte of 1 is TRUE; an empty value or any other byte reads as FALSE.
            value.text = !scratch_.empty() && scratch_.front() == 1 ? "TRUE" : "FALSE";
            value.kind = OracleValue::Kind::kText;
            break;
        default:
            throw ProtocolError("column " + column.name + " has the unknown type " + std::to_string(type));
    }
    // LONG columns, and columns wider than the session's max_string_size, end each value with an
    // indicator and a return code. These are read even when the value was null, so the next column
    // starts in the right place.
    if (is_long || column.max_size > caps_.max_string_size) {
        in.SB4();  // null indicator
        in.UB4();  // return code
    }
}

}  // namespace vdb::oracle
