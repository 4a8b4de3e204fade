/*
 * Parses the server's description of a result set's columns into OracleColumn values, and names
 * their types for messages. ReadDescribeInfo skips a leading length-prefixed field and hands off
 * to ReadDescribeBody. That function reads the column count, one record per column through
 * ReadColumn, and the trailing fields. Reading is strictly sequential on one TtcReader, so every
 * field, used or not, is consumed in wire order. The field version decides which optional fields
 * exist. Reading one field too many or too few misaligns everything after it.
 */
#include "db/oracle/describe.h"

#include "db/oracle/caps.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {
namespace {

constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::uint32_t kMaxColumns = 4096;

// Annotations (key/value pairs attached to a column).
void SkipAnnotations(TtcReader& in) {
    // A zero first field means no annotations follow and nothing more is read. Otherwise a byte, a
    // count and another byte come next, then the entries, then one closing flags field.
    if (in.UB4() == 0) return;
    in.U8();
    const std::uint32_t count = in.UB4();
    in.U8();
    for (std::uint32_t i = 0; i < count; ++i) {
        in.UB4();
        in.SkipBytesWithLength();                    // key
        if (in.UB4() > 0) in.SkipBytesWithLength();  // value
        in.UB4();                                    // flags
    }
    in.UB4();  // flags
}

// Ignored fields are still read to keep the position right.
OracleColumn ReadColumn(TtcReader& in, std::uint8_t field_version) {
    OracleColumn c;
    c.type = in.U8();
    in.U8();  // flags
    // Precision and scale are reinterpreted as signed bytes, so FLOAT's scale arrives as -127
    // (kFloatScale).
    c.precision = static_cast<std::int8_t>(in.U8());
    c.scale = static_cast<std::int8_t>(in.U8());
    c.max_size = in.UB4();
    in.UB4();                                    // max array elements
    in.UB8();                                    // continuation flags
    if (in.UB4() > 0) in.SkipBytesWithLength();  // object type id
    in.UB2();                                    // version
    c.charset_id = in.UB2();
    c.charset_form = in.U8();
    c.char_size = in.UB4();
    // Present only from field version 8 (kFieldVersion12_2) on.
    if (field_version >= kFieldVersion12_2) in.UB4();  // oaccolid
    // Any non-zero byte counts as nullable.
    c.nullable = in.U8() != 0;
    in.U8();  // v7 name length
    // The name stays empty when its length field is zero. Longer names are bounded by
    // kMaxNameBytes.
    if (in.UB4() > 0) c.name = in.Str(kMaxNameBytes);
    if (in.UB4() > 0) in.SkipBytesWithLength();  // schema
    if (in.UB4() > 0) in.SkipBytesWithLength();  // type name
    in.UB2();                                    // position
    in.UB4();                                    // UDS flags
    // Each later block is gated on the version at which it joined the layout: 17 for domains, 20
    // for annotations and 24 for vector fields.
    if (field_version >= kFieldVersion23_1) {
        if (in.UB4() > 0) in.SkipBytesWithLength();  // domain schema
        if (in.UB4() > 0) in.SkipBytesWithLength();  // domain name
    }
    if (field_version >= kFieldVersion23_1Ext3) SkipAnnotations(in);
    if (field_version >= kFieldVersion23_4) {
        in.UB4();  // vector dimensions
        in.U8();   // vector format
        in.U8();   // vector flags
    }
    return c;
}

}  // namespace

std::vector<OracleColumn> ReadDescribeInfo(TtcReader& in, std::uint8_t field_version) {
    in.SkipBytesWithLength();
    return ReadDescribeBody(in, field_version);
}

std::vector<OracleColumn> ReadDescribeBody(TtcReader& in, std::uint8_t field_version) {
    in.UB4();  // max row size
    const std::uint32_t count = in.UB4();
    // The cap comes before reserve, so a corrupt count cannot request a huge allocation.
    if (count > kMaxColumns) throw ProtocolError("too many result columns (" + std::to_string(count) + ")");
    // The extra byte is present only when at least one column follows.
    if (count > 0) in.U8();
    std::vector<OracleColumn> columns;
    columns.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) columns.push_back(ReadColumn(in, field_version));
    if (in.UB4() > 0) in.SkipBytesWithLength();  // current date
    for (int i = 0; i < 4; ++i) in.UB4();        // dcbflag, dcbmdbz, dcbmnpr, dcbmxpr
    if (in.UB4() > 0) in.SkipBytesWithLength();
    return columns;
}

// A NUMBER becomes "FLOAT" only with scale -127 and non-zero precision; scale -127 with precision
// 0 stays "NUMBER". The national character-set form turns VARCHAR2, CHAR and CLOB into their N
// variants. Unknown codes give "type " and the number, for example "type 123".
std::string TypeName(const OracleColumn& column) {
    const bool national = column.charset_form == kCharsetFormNchar;
    switch (column.type) {
        case kTypeVarchar:
            return national ? "NVARCHAR2" : "VARCHAR2";
        case kTypeNumber:
            return column.scale == kFloatScale && column.precision != 0 ? "FLOAT" : "NUMBER";
        case kTypeBinaryInteger:
            return "BINARY_INTEGER";
        case kTypeLong:
            return "LONG";
        case kTypeRowid:
            return "ROWID";
        case kTypeDate:
            return "DATE";
        case kTypeRaw:
            return "RAW";
        case kTypeLongRaw:
            return "LONG RAW";
        case kTypeChar:
            return national ? "NCHAR" : "CHAR";
        case kTypeBinaryFloat:
            return "BINARY_FLOAT";
        case kTypeBinaryDouble:
            return "BINARY_DOUBLE";
        case kTypeClob:
            return national ? "NCLOB" : "CLOB";
        case kTypeBlob:
            return "BLOB";
        case kTypeBfile:
            return "BFILE";
        case kTypeTimestamp:
            return "TIMESTAMP";
        case kTypeTimestampTz:
            return "TIMESTAMP WITH TIME ZONE";
        case kTypeIntervalYm:
            return "INTERVAL YEAR TO MONTH";
        case kTypeIntervalDs:
            return "INTERVAL DAY TO SECOND";
        case kTypeUrowid:
            return "UROWID";
        case kTypeTimestampLtz:
            return "TIMESTAMP WITH LOCAL TIME ZONE";
        case kTypeCursor:
            return "REF CURSOR";
        case kTypeObject:
            return "XMLTYPE or object type";
        case kTypeJson:
            return "JSON";
        case kTypeVector:
            return "VECTOR";
        case kTypeBoolean:
            return "BOOLEAN";
        default:
            return "type " + std::to_string(column.type);
    }
}

}  // namespace vdb::oracle
