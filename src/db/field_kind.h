#pragma once

#include <string_view>

namespace vdb {

// The kind of a field, used by its consumers to choose value forms.
enum class FieldKind {
    kSmallInt,  // numeric kinds
    kInteger,
    kWord,
    kLargeInt,
    kFloat,
    kCurrency,
    kBCD,
    kFMTBCD,
    kDate,       // date only
    kTime,       // time only
    kDateTime,   // date and time (Oracle DATE)
    kTimestamp,  // a kind of its own, not one of the date-time kinds
    kBoolean,
    kString,  // 8-bit text
    kOther,
};

bool IsNumericKind(FieldKind kind);
bool IsIntegerKind(FieldKind kind);
std::string_view FieldKindName(FieldKind kind);

enum class Alignment { kLeft, kRight, kCenter };

}  // namespace vdb
