#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// Built-in style numbers.
inline constexpr std::uint8_t kStyleNormal = 0;
inline constexpr std::uint8_t kStyleComma = 3;
inline constexpr std::uint8_t kStyleCurrency = 4;
inline constexpr std::uint8_t kStylePercent = 5;
inline constexpr std::uint8_t kStyleCommaNoDecimals = 6;
inline constexpr std::uint8_t kStyleCurrencyNoDecimals = 7;

// A named style: the style XF it names.
struct TXLSStyleEntry {
    int32_t xf_index = 0;
    std::u16string name;
    std::uint8_t built_in = 0;
    int32_t level = -1;  // outline level, -1 when none
    bool user_defined = false;
};

// The workbook's named styles, in order.
class TXLSStyles {
public:
    void AddBuiltIn(std::uint8_t number, int32_t xf_index, int32_t level = -1);
    void AddUser(std::u16string name, int32_t xf_index);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const TXLSStyleEntry& operator[](int32_t i) const { return entries_.at(static_cast<std::size_t>(i)); }
    const std::vector<TXLSStyleEntry>& Entries() const { return entries_; }

private:
    std::vector<TXLSStyleEntry> entries_;
};

}  // namespace xls
