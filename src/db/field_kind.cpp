/*
 * Answers questions about FieldKind values: whether a kind holds numbers, whether it holds whole
 * numbers, and the name each kind is shown under. The integer kinds are a subset of the numeric
 * ones. Float, Currency, BCD and FMTBCD are numeric but not integer, and the date, time,
 * Timestamp, Boolean, String and Other kinds are neither.
 */
#include "db/field_kind.h"

namespace vdb {

bool IsNumericKind(FieldKind kind) {
    switch (kind) {
        case FieldKind::kSmallInt:
        case FieldKind::kInteger:
        case FieldKind::kWord:
        case FieldKind::kLargeInt:
        case FieldKind::kFloat:
        case FieldKind::kCurrency:
        case FieldKind::kBCD:
        case FieldKind::kFMTBCD:
            return true;
        default:
            return false;
    }
}

bool IsIntegerKind(FieldKind kind) {
    return kind == FieldKind::kSmallInt || kind == FieldKind::kInteger || kind == FieldKind::kWord ||
           kind == FieldKind::kLargeInt;
}

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::kSmallInt:
            return "SmallInt";
        case FieldKind::kInteger:
            return "Integer";
        case FieldKind::kWord:
            return "Word";
        case FieldKind::kLargeInt:
            return "LargeInt";
        case FieldKind::kFloat:
            return "Float";
        case FieldKind::kCurrency:
            return "Currency";
        case FieldKind::kBCD:
            return "BCD";
        case FieldKind::kFMTBCD:
            return "FMTBCD";
        case FieldKind::kDate:
            return "Date";
        case FieldKind::kTime:
            return "Time";
        case FieldKind::kDateTime:
            return "DateTime";
        case FieldKind::kTimestamp:
            return "Timestamp";
        case FieldKind::kBoolean:
            return "Boolean";
        case FieldKind::kString:
            return "String";
        case FieldKind::kOther:
            return "Other";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast; it gets the
    // same name as kOther.
    return "Other";
}

}  // namespace vdb
