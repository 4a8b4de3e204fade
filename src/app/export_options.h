#pragma once

#include <cstdint>
#include <initializer_list>

namespace velora {

// Cell borders of one row kind of the export.
enum class TBorderStyle {
    BorderStyleNone,
    BorderStyleSingleHair,
    BorderStyleSingleThick,
    BorderStyleSingleThin,
    BorderStyleDouble,
};

// What the header cells show.
enum class THeaderSource { hsFieldName, hsDisplayLabel, hsEmpty };

// Kinds of formatting that the export can be told to leave out.
enum class TFormatOption { foBorders, foNumberFormat, foFont, foAlignment };

// A set of TFormatOption (bit n is the option of ordinal n).
class TFormatOptions {
public:
    constexpr TFormatOptions() = default;
    constexpr TFormatOptions(std::initializer_list<TFormatOption> options) {
        for (const TFormatOption option : options) Include(option);
    }

    constexpr bool Contains(TFormatOption option) const { return (bits_ & Bit(option)) != 0; }
    constexpr TFormatOptions& Include(TFormatOption option) {
        bits_ = static_cast<std::uint8_t>(bits_ | Bit(option));
        return *this;
    }
    constexpr TFormatOptions& Exclude(TFormatOption option) {
        bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(option));
        return *this;
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }

    friend constexpr bool operator==(TFormatOptions, TFormatOptions) = default;

private:
    static constexpr std::uint8_t Bit(TFormatOption option) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(option));
    }

    std::uint8_t bits_ = 0;
};

}  // namespace velora
