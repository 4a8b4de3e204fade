#pragma once

#include <cstdint>
#include <memory>

namespace xls {

// Windows system colour numbers the workbook refers to.
inline constexpr int kSystemColorWindow = 5;
inline constexpr int kSystemColorWindowText = 8;
inline constexpr int kSystemColorInfoBackground = 24;

// The desktop's system colours (0x00BBGGRR), read each time a colour that
// refers to them is resolved. Tests inject their own.
class SystemColors {
public:
    virtual ~SystemColors() = default;
    virtual std::uint32_t Window() const = 0;
    virtual std::uint32_t WindowText() const = 0;
    virtual std::uint32_t InfoBackground() const = 0;

    // By Windows system colour number; numbers not listed above read as black.
    std::uint32_t ByNumber(int number) const;
};

// Fixed colours for desktops without a system colour service: white window,
// black window text, light-yellow tooltip background.
class FixedSystemColors final : public SystemColors {
public:
    std::uint32_t Window() const override { return 0x00FFFFFF; }
    std::uint32_t WindowText() const override { return 0x00000000; }
    std::uint32_t InfoBackground() const override { return 0x00E1FFFF; }
};

// The platform's system colours (the fixed set on Linux).
std::shared_ptr<const SystemColors> DefaultSystemColors();

}  // namespace xls
