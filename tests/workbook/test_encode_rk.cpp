#include "workbook/encode_rk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

struct RKCase {
    double value;
    std::optional<std::uint32_t> rk;
    bool common = false;  // one of the two forms EncodeRKCommon gives inline
};

class EncodeRKTable : public ::testing::TestWithParam<RKCase> {};

TEST_P(EncodeRKTable, EncodesOrRefuses) {
    const RKCase& c = GetParam();
    const std::optional<std::uint32_t> rk = xls::EncodeRK(c.value);
    ASSERT_EQ(rk.has_value(), c.rk.has_value()) << "value " << c.value;
    if (rk) {
        EXPECT_EQ(*rk, *c.rk) << std::hex << "value " << c.value;
    }
    // The inline forms must take the numbers they are for, or the writer
    // silently pays for the full encoding.
    const std::optional<std::uint32_t> common = xls::EncodeRKCommon(c.value);
    ASSERT_EQ(common.has_value(), c.common) << "value " << c.value;
    if (common) {
        EXPECT_EQ(*common, *c.rk) << std::hex << "value " << c.value;
    }
}

// The inline forms must give what the full encoding gives, also where they
// hand over to it: at the ends of the 30-bit range, on halves of a hundredth
// and for values one ulp off a hundredth.
TEST(EncodeRKCommon, AgreesWithTheFullEncoding) {
    std::vector<double> values;
    for (const double centre : {0.0, 536870912.0, 5368709.12, 1.005, 2.675, 1e6}) {
        for (int k = -300; k <= 300; ++k) {
            for (const double sign : {1.0, -1.0}) {
                const double v = sign * centre + k / 100.0;
                values.insert(values.end(),
                              {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300), v + 0.005, v - 0.005});
            }
        }
    }
    for (const double v : values) {
        const std::optional<std::uint32_t> full = xls::EncodeRK(v);
        if (const std::optional<std::uint32_t> common = xls::EncodeRKCommon(v)) {
            EXPECT_EQ(common, full) << std::hexfloat << v;
        }
    }
    // The cell writer takes the common forms without checking for these.
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) EXPECT_FALSE(xls::EncodeRKCommon(v)) << v;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EncodeRKTable,
    ::testing::Values(
        // Integers of 30 bits.
        RKCase{100, 0x00000192, true}, RKCase{0, 0x00000002, true}, RKCase{-1, 0xFFFFFFFE, true},
        RKCase{536870911, 0x7FFFFFFE, true}, RKCase{-536870912, 0x80000002, true},
        // Hundredths.
        RKCase{1.5, 0x0000025B, true}, RKCase{0.07, 0x0000001F, true}, RKCase{-0.07, 0xFFFFFFE7, true},
        RKCase{123.45, 0x0000C0E7, true},
        // The top 30 bits of the double.
        RKCase{0.125, 0x3FC00000}, RKCase{536870912, 0x41C00000}, RKCase{-536870912.5, std::nullopt},
        RKCase{1073741824.0, 0x41D00000}, RKCase{-2.0e9, std::nullopt}, RKCase{-1610612736.0, 0xC1D80000},
        // Does not fit.
        RKCase{1e-5, std::nullopt}, RKCase{0.001, std::nullopt}, RKCase{3.3e12, std::nullopt},
        RKCase{2147483648.0, std::nullopt}, RKCase{-2147483648.0, std::nullopt},
        RKCase{0.1 + 0.2, std::nullopt}, RKCase{1.0 / 3.0, std::nullopt}));

}  // namespace
