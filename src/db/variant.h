#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/date_time.h"

namespace vdb {

// A field's value as a variant. Text values are views into the query's
// result and stay valid while the query is open.
class Variant {
public:
    enum class Type { kNull, kBoolean, kInteger, kDouble, kDateTime, kText };

    Variant() = default;
    static Variant Null() { return Variant(); }
    static Variant Boolean(bool value);
    static Variant Integer(std::int64_t value);
    static Variant Double(double value);
    static Variant DateTime(vdb::DateTime value);
    static Variant Text(std::string_view value);

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::kNull; }

    bool AsBoolean() const { return integer_ != 0; }
    std::int64_t AsInteger() const { return integer_; }
    double AsDouble() const { return real_; }  // also for kInteger and kDateTime
    vdb::DateTime AsDateTime() const { return real_; }
    std::string_view AsText() const { return text_; }

    bool operator==(const Variant& other) const;

private:
    Type type_ = Type::kNull;
    std::int64_t integer_ = 0;
    double real_ = 0;
    std::string_view text_;
};

}  // namespace vdb
