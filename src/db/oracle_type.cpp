/*
 * Turns declared column-type text into an OracleType, spells it back in Oracle form and maps it to
 * a field kind. ParseDeclaredType uppercases the text, takes the leading identifier as the type
 * name and the numbers inside the first parentheses as arguments, then matches the name against
 * Oracle spellings and common alternatives; names that match none keep the default kUnknown type.
 * ToString and Kind both switch on base, and both treat precision 0 and a scale of at most 0 as
 * the markers for "not given" and "whole number".
 */
#include "db/oracle_type.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace vdb {
namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper gets the char as unsigned char, because a negative value is undefined behaviour for
    // it.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Numbers inside the parentheses of a declared type: "(12, 2)" gives {12, 2};
// "(40 CHAR)" gives {40}.
std::vector<int> ReadArguments(std::string_view text) {
    std::vector<int> args;
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) return args;
    std::size_t i = open + 1;
    // Reading stops at the first ')' or at the end of the text; commas, spaces and words are
    // skipped, so "(40 CHAR)" gives {40}, and a minus sign is skipped as well, so "(10,-2)" gives
    // {10, 2}.
    while (i < text.size() && text[i] != ')') {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            int value = 0;
            // On overflow from_chars leaves value at 0 but still moves ptr past the digits, so a 0
            // is recorded and reading goes on.
            const auto res = std::from_chars(text.data() + i, text.data() + text.size(), value);
            args.push_back(value);
            i = static_cast<std::size_t>(res.ptr - text.data());
        } else {
            ++i;
        }
    }
    return args;
}

}  // namespace

std::string OracleType::ToString() const {
    auto with_length = [&](const char* name) {
        // A length of 0 means unknown and prints the bare name.
        return length > 0 ? std::string(name) + "(" + std::to_string(length) + ")" : std::string(name);
    };
    switch (base) {
        case Base::kVarchar2:
            return with_length("VARCHAR2");
        case Base::kChar:
            return with_length("CHAR");
        case Base::kClob:
            return "CLOB";
        case Base::kBlob:
            return "BLOB";
        case Base::kNumber:
            if (precision == 0) return "NUMBER";
            // Any scale of 0 or below, including -1 for not given, prints without a scale:
            // NUMBER(10,0) shows as "NUMBER(10)".
            if (scale <= 0) return "NUMBER(" + std::to_string(precision) + ")";
            return "NUMBER(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
        case Base::kFloat:
            return "FLOAT";
        case Base::kDate:
            return "DATE";
        case Base::kTimestamp:
            return "TIMESTAMP";
        case Base::kBoolean:
            return "BOOLEAN";
        case Base::kUnknown:
            break;
    }
    return "";
}

FieldKind OracleType::Kind() const {
    switch (base) {
        case Base::kVarchar2:
        case Base::kChar:
            return FieldKind::kString;
        case Base::kNumber:
            // Only NUMBER with a precision and no positive scale counts as an integer: NUMBER(5)
            // is kInteger, NUMBER(19) and NUMBER(12,2) fall through to kFloat.
            if (precision > 0 && scale <= 0) {
                if (precision <= 4) return FieldKind::kSmallInt;
                if (precision <= 9) return FieldKind::kInteger;
                if (precision <= 18) return FieldKind::kLargeInt;
            }
            return FieldKind::kFloat;
        case Base::kFloat:
            return FieldKind::kFloat;
        case Base::kDate:
            return FieldKind::kDateTime;
        case Base::kTimestamp:
            return FieldKind::kTimestamp;
        case Base::kBoolean:
            return FieldKind::kBoolean;
        case Base::kClob:
        case Base::kBlob:
        case Base::kUnknown:
            break;
    }
    return FieldKind::kOther;
}

OracleType ParseDeclaredType(std::string_view declared) {
    const std::string upper = Upper(declared);
    std::string name;
    for (char c : upper) {
        // The name ends at the first character that is not a letter, digit or underscore:
        // "VARCHAR2(40)" gives "VARCHAR2", "CHARACTER VARYING(10)" gives "CHARACTER", and leading
        // spaces give an empty name, hence kUnknown.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) break;
        name.push_back(c);
    }
    const std::vector<int> args = ReadArguments(upper);
    const int first = args.empty() ? 0 : args[0];
    OracleType type;
    if (name == "VARCHAR2" || name == "NVARCHAR2" || name == "VARCHAR" || name == "NVARCHAR" ||
        name == "TEXT" || name == "CHARACTER" || name == "VARYING") {
        type = OracleType::Varchar2(first);
        // Plain CHARACTER is fixed length; VARYING anywhere in the text keeps it VARCHAR2.
        if (name == "CHARACTER" && upper.find("VARYING") == std::string::npos)
            type.base = OracleType::Base::kChar;
    } else if (name == "CHAR" || name == "NCHAR") {
        // CHAR without a length means one character.
        type = OracleType::Char(args.empty() ? 1 : first);
    } else if (name == "CLOB" || name == "NCLOB" || name == "LONG") {
        type.base = OracleType::Base::kClob;
    } else if (name == "BLOB" || name == "RAW") {
        type.base = OracleType::Base::kBlob;
    } else if (name == "NUMBER" || name == "NUMERIC" || name == "DECIMAL" || name == "DEC") {
        // NUMBER gives (0, -1), NUMBER(5) gives (5, 0) and NUMBER(12,2) gives (12, 2).
        type = OracleType::Number(first, args.size() > 1 ? args[1] : (args.empty() ? -1 : 0));
    } else if (name == "INT" || name == "INTEGER" || name == "BIGINT" || name == "SMALLINT" ||
               name == "TINYINT" || name == "MEDIUMINT") {
        // Every integer spelling becomes NUMBER(18,0), which Kind maps to kLargeInt.
        type = OracleType::Number(18, 0);
    } else if (name == "FLOAT" || name == "REAL" || name == "DOUBLE" || name == "BINARY_DOUBLE" ||
               name == "BINARY_FLOAT") {
        type.base = OracleType::Base::kFloat;
    } else if (name == "DATE" || name == "DATETIME") {
        type = OracleType::Date();
    } else if (name == "TIMESTAMP") {
        // Arguments such as TIMESTAMP(6) are read but not kept.
        type.base = OracleType::Base::kTimestamp;
    } else if (name == "BOOLEAN" || name == "BOOL") {
        type.base = OracleType::Base::kBoolean;
    }
    return type;
}

}  // namespace vdb
