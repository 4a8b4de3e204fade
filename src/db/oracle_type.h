#pragma once

#include <string>
#include <string_view>

#include "db/field_kind.h"

namespace vdb {

// The type of a result column as Oracle describes it. For the embedded
// database it comes from the declared column types (which carry the Oracle
// types, VARCHAR2(40), NUMBER(12,2), DATE) or from the SQL translation.
struct OracleType {
    enum class Base {
        kUnknown,
        kVarchar2,
        kChar,
        kClob,
        kNumber,
        kFloat,
        kDate,
        kTimestamp,
        kBoolean,
        kBlob
    };
    Base base = Base::kUnknown;
    int length = 0;     // characters, for texts; 0 when not known
    int precision = 0;  // NUMBER digits; 0 when not given
    int scale = -1;     // NUMBER scale; -1 when not given

    static OracleType Varchar2(int length) { return {Base::kVarchar2, length, 0, -1}; }
    static OracleType Char(int length) { return {Base::kChar, length, 0, -1}; }
    static OracleType Number(int precision = 0, int scale = -1) {
        return {Base::kNumber, 0, precision, scale};
    }
    static OracleType Date() { return {Base::kDate, 0, 0, -1}; }

    bool IsText() const { return base == Base::kVarchar2 || base == Base::kChar || base == Base::kClob; }
    bool IsNumber() const { return base == Base::kNumber || base == Base::kFloat; }
    bool IsDate() const { return base == Base::kDate || base == Base::kTimestamp; }

    // VARCHAR2(40), NUMBER(12,2), NUMBER, DATE, ...
    std::string ToString() const;

    // The field kind the tool's data-access layer gives this type: NUMBER with
    // scale 0 by precision (up to 4 digits small integer, 9 integer, 18 large
    // integer), other numbers float; DATE date-and-time; TIMESTAMP timestamp;
    // VARCHAR2/CHAR 8-bit text; CLOB and BLOB other.
    FieldKind Kind() const;

    bool operator==(const OracleType&) const = default;
};

// Reads a declared column type. Oracle type names are taken as they are
// (VARCHAR2(40), NVARCHAR2, CHAR(1), NUMBER(12,2), INTEGER, FLOAT, DATE,
// TIMESTAMP(6), CLOB); common SQLite spellings are mapped (TEXT and VARCHAR to
// VARCHAR2, INT/INTEGER/BIGINT to NUMBER(18), REAL/DOUBLE to FLOAT, DATETIME to
// DATE, BOOLEAN). An empty or unknown type gives kUnknown.
OracleType ParseDeclaredType(std::string_view declared);

}  // namespace vdb
