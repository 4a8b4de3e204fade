#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xls {

// The database "null": written as a blank cell, like an empty value.
struct XLSNull {
    friend bool operator==(XLSNull, XLSNull) { return true; }
};

// A date and time as days since 30 December 1899 (the fraction is the time
// of day). Kept apart from plain numbers so that a cell learns it holds a date.
struct XLSDate {
    double serial = 0.0;
    friend bool operator==(XLSDate, XLSDate) = default;
};

enum class XLSVariantType : std::uint8_t {
    Empty,
    Null,
    Int32,
    Int64,
    UInt32,
    UInt64,
    Double,  // also currency
    Date,
    Text,
    Boolean,
    Array,
};

class TXLSVariantArray;

// The value that ranges read and write: empty, null, integers, double, date,
// text (UTF-16; UTF-8 is accepted and converted), Boolean, or a one- or
// two-dimensional array of such values with lower bounds. A value type;
// arrays are shared and never change once wrapped.
class TXLSVariant {
public:
    using Storage =
        std::variant<std::monostate, XLSNull, std::int32_t, std::int64_t, std::uint32_t, std::uint64_t,
                     double, XLSDate, std::u16string, bool, std::shared_ptr<const TXLSVariantArray>>;

    TXLSVariant() = default;
    TXLSVariant(XLSNull) : value_(XLSNull{}) {}
    TXLSVariant(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) TXLSVariant(T value) : value_(FromInteger(value)) {}
    TXLSVariant(double value) : value_(value) {}
    TXLSVariant(float value) : value_(static_cast<double>(value)) {}
    TXLSVariant(XLSDate value) : value_(value) {}
    TXLSVariant(std::u16string text) : value_(std::move(text)) {}
    TXLSVariant(std::u16string_view text) : value_(std::u16string(text)) {}
    TXLSVariant(const char16_t* text) : value_(std::u16string(text)) {}
    // UTF-8.
    TXLSVariant(std::string_view text);
    TXLSVariant(const std::string& text) : TXLSVariant(std::string_view(text)) {}
    TXLSVariant(const char* text) : TXLSVariant(std::string_view(text)) {}
    TXLSVariant(TXLSVariantArray array);
    TXLSVariant(std::shared_ptr<const TXLSVariantArray> array);

    XLSVariantType Type() const { return static_cast<XLSVariantType>(value_.index()); }
    bool IsEmpty() const { return Type() == XLSVariantType::Empty; }
    bool IsNull() const { return Type() == XLSVariantType::Null; }
    // Any integer type or double.
    bool IsNumber() const;
    bool IsDate() const { return Type() == XLSVariantType::Date; }
    bool IsText() const { return Type() == XLSVariantType::Text; }
    bool IsBoolean() const { return Type() == XLSVariantType::Boolean; }
    bool IsArray() const { return Type() == XLSVariantType::Array; }

    // A number (any integer type, double), a date's serial or a Boolean's
    // 1/0; 0 for everything else.
    double AsDouble() const;
    // The text; empty for other types.
    const std::u16string& Text() const;
    std::string TextUtf8() const;
    bool Boolean() const { return IsBoolean() && std::get<bool>(value_); }
    XLSDate Date() const { return IsDate() ? std::get<XLSDate>(value_) : XLSDate{}; }
    // Null unless an array.
    const TXLSVariantArray* Array() const;

    const Storage& Raw() const { return value_; }

    friend bool operator==(const TXLSVariant& a, const TXLSVariant& b);

private:
    template <std::integral T>
    static Storage FromInteger(T value) {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) <= 4)
                return static_cast<std::int32_t>(value);
            else
                return static_cast<std::int64_t>(value);
        } else {
            if constexpr (sizeof(T) <= 4)
                return static_cast<std::uint32_t>(value);
            else
                return static_cast<std::uint64_t>(value);
        }
    }

    Storage value_;
};

// A rectangular array of values with a lower bound per dimension, held row
// by row: element (i, j) of a two-dimensional array is at
// (i - low1) * length2 + (j - low2).
class TXLSVariantArray {
public:
    // One dimension, indexes lower .. lower + items.size() - 1.
    TXLSVariantArray(std::int32_t lower, std::vector<TXLSVariant> items);
    // Two dimensions, every element empty.
    TXLSVariantArray(std::int32_t lower1, std::int32_t length1, std::int32_t lower2, std::int32_t length2);

    int Dimensions() const { return dimensions_; }
    // Dimension 1 or 2.
    std::int32_t Lower(int dimension) const { return dimension == 1 ? lower_[0] : lower_[1]; }
    std::int32_t Length(int dimension) const { return dimension == 1 ? length_[0] : length_[1]; }
    std::int32_t Upper(int dimension) const { return Lower(dimension) + Length(dimension) - 1; }

    // By index (not position); out-of-bounds reads give an empty value, writes are dropped.
    const TXLSVariant& At(std::int32_t index) const;
    const TXLSVariant& At(std::int32_t index1, std::int32_t index2) const;
    void Set(std::int32_t index, TXLSVariant value);
    void Set(std::int32_t index1, std::int32_t index2, TXLSVariant value);

    const std::vector<TXLSVariant>& Items() const { return items_; }

    friend bool operator==(const TXLSVariantArray&, const TXLSVariantArray&) = default;

private:
    const TXLSVariant* Find(std::int32_t index1, std::int32_t index2) const;

    int dimensions_ = 1;
    std::int32_t lower_[2] = {0, 0};
    std::int32_t length_[2] = {0, 1};
    std::vector<TXLSVariant> items_;
};

}  // namespace xls
