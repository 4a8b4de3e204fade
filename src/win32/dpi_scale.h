#pragma once

namespace velora::win32 {

// Layouts are given for 96 dots per inch; the windows scale them to the
// system's setting (the program declares itself DPI-aware).
class DpiScale {
public:
    DpiScale();
    explicit DpiScale(int dots_per_inch) : dots_per_inch_(dots_per_inch) {}

    int operator()(int pixels_at_96) const;
    int DotsPerInch() const { return dots_per_inch_; }

private:
    int dots_per_inch_;
};

}  // namespace velora::win32
