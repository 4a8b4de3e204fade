/*
 * Holds one cell value as a tagged variant of numbers, booleans, dates, UTF-16 text or a shared
 * array. Its accessors return fallbacks instead of throwing: empty text, a null array pointer or
 * 0.0. TXLSVariantArray stores one- or two-dimensional items in row-major order with any lower
 * bounds. Every lookup goes through Find, which gives null outside the bounds, and At and Set turn
 * that into an empty result or an ignored write.
 */
#include "workbook/xls_variant.h"

#include "workbook/wide_text.h"

namespace xls {

namespace {

// At and Text return these by reference when nothing is found, so they live as long as the
// program.
const TXLSVariant kEmptyVariant;
const std::u16string kEmptyText;

}  // namespace

TXLSVariant::TXLSVariant(std::string_view text) : value_(Utf8ToUtf16(text)) {}

TXLSVariant::TXLSVariant(TXLSVariantArray array)
    : value_(std::make_shared<const TXLSVariantArray>(std::move(array))) {}

// A null pointer leaves the default value in place, so IsArray is never true with a null array.
TXLSVariant::TXLSVariant(std::shared_ptr<const TXLSVariantArray> array) {
    if (array) value_ = std::move(array);
}

bool TXLSVariant::IsNumber() const {
    switch (Type()) {
        case XLSVariantType::Int32:
        case XLSVariantType::Int64:
        case XLSVariantType::UInt32:
        case XLSVariantType::UInt64:
        case XLSVariantType::Double:
            return true;
        default:
            return false;
    }
}

// Text, arrays and any other kind give 0.0. Large 64-bit integers lose precision in the cast.
double TXLSVariant::AsDouble() const {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? 1.0 : 0.0;
            } else if constexpr (std::is_arithmetic_v<T>) {
                return static_cast<double>(v);
            } else if constexpr (std::is_same_v<T, XLSDate>) {
                return v.serial;
            } else {
                return 0.0;
            }
        },
        value_);
}

const std::u16string& TXLSVariant::Text() const {
    return IsText() ? std::get<std::u16string>(value_) : kEmptyText;
}

std::string TXLSVariant::TextUtf8() const { return Utf16ToUtf8(Text()); }

const TXLSVariantArray* TXLSVariant::Array() const {
    return IsArray() ? std::get<std::shared_ptr<const TXLSVariantArray>>(value_).get() : nullptr;
}

// Arrays are compared by their items, not by pointer. Comparing variants directly would compare
// the shared pointers, and would be false when only one side is an array.
bool operator==(const TXLSVariant& a, const TXLSVariant& b) {
    if (a.IsArray() && b.IsArray()) return *a.Array() == *b.Array();
    return a.value_ == b.value_;
}

TXLSVariantArray::TXLSVariantArray(std::int32_t lower, std::vector<TXLSVariant> items)
    : dimensions_(1), items_(std::move(items)) {
    lower_[0] = lower;
    length_[0] = static_cast<std::int32_t>(items_.size());
}

// A negative length becomes 0, giving an array with no items.
TXLSVariantArray::TXLSVariantArray(std::int32_t lower1, std::int32_t length1, std::int32_t lower2,
                                   std::int32_t length2)
    : dimensions_(2) {
    lower_[0] = lower1;
    lower_[1] = lower2;
    length_[0] = length1 > 0 ? length1 : 0;
    length_[1] = length2 > 0 ? length2 : 0;
    items_.resize(static_cast<std::size_t>(length_[0]) * static_cast<std::size_t>(length_[1]));
}

// 64-bit arithmetic keeps index - lower from overflowing. With lower bounds 1 and 0 and a second
// length of 4, (2, 3) gives i = 1, j = 3 and item 7.
const TXLSVariant* TXLSVariantArray::Find(std::int32_t index1, std::int32_t index2) const {
    const std::int64_t i = std::int64_t{index1} - lower_[0];
    const std::int64_t j = dimensions_ == 2 ? std::int64_t{index2} - lower_[1] : 0;
    if (i < 0 || i >= length_[0] || j < 0 || j >= length_[1]) return nullptr;
    return &items_[static_cast<std::size_t>(i * length_[1] + j)];
}

// Calling this on a two-dimensional array gives the empty value.
const TXLSVariant& TXLSVariantArray::At(std::int32_t index) const {
    const TXLSVariant* found = dimensions_ == 1 ? Find(index, 0) : nullptr;
    return found != nullptr ? *found : kEmptyVariant;
}

const TXLSVariant& TXLSVariantArray::At(std::int32_t index1, std::int32_t index2) const {
    const TXLSVariant* found = dimensions_ == 2 ? Find(index1, index2) : nullptr;
    return found != nullptr ? *found : kEmptyVariant;
}

// A write outside the bounds, or to an array with the wrong number of dimensions, is dropped.
void TXLSVariantArray::Set(std::int32_t index, TXLSVariant value) {
    if (const TXLSVariant* found = dimensions_ == 1 ? Find(index, 0) : nullptr) {
        *const_cast<TXLSVariant*>(found) = std::move(value);
    }
}

void TXLSVariantArray::Set(std::int32_t index1, std::int32_t index2, TXLSVariant value) {
    if (const TXLSVariant* found = dimensions_ == 2 ? Find(index1, index2) : nullptr) {
        *const_cast<TXLSVariant*>(found) = std::move(value);
    }
}

}  // namespace xls
