/*
 * Builds typed Variant values through named constructors and compares them; each constructor fills
 * only the fields its type reads, and equality checks the type tag before the field that type
 * uses.
 */
#include "db/variant.h"

namespace vdb {

Variant Variant::Boolean(bool value) {
    Variant v;
    v.type_ = Type::kBoolean;
    v.integer_ = value ? 1 : 0;
    // Booleans also fill real_, so AsDouble gives 0 or 1.
    v.real_ = v.integer_;
    return v;
}

Variant Variant::Integer(std::int64_t value) {
    Variant v;
    v.type_ = Type::kInteger;
    v.integer_ = value;
    v.real_ = static_cast<double>(value);
    return v;
}

Variant Variant::Double(double value) {
    Variant v;
    v.type_ = Type::kDouble;
    v.real_ = value;
    return v;
}

Variant Variant::DateTime(vdb::DateTime value) {
    Variant v;
    v.type_ = Type::kDateTime;
    v.real_ = value;
    return v;
}

Variant Variant::Text(std::string_view value) {
    Variant v;
    v.type_ = Type::kText;
    v.text_ = value;
    return v;
}

bool Variant::operator==(const Variant& other) const {
    // Different tags never compare equal, so Integer(1) differs from Double(1.0) and from
    // Boolean(true).
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::kNull:
            return true;
        case Type::kBoolean:
        case Type::kInteger:
            return integer_ == other.integer_;
        case Type::kDouble:
        case Type::kDateTime:
            return real_ == other.real_;
        case Type::kText:
            return text_ == other.text_;
    }
    return false;
}

}  // namespace vdb
