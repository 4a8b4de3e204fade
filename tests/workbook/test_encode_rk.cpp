#include "workbook/encode_rk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct RKCase {
    double value;
    std::optional<std::uint32_t> rk;
};

class EncodeRKTable : public ::testing::TestWithParam<RKCase> {};

TEST_P(EncodeRKTable, EncodesOrRefuses) {
    const RKCase& c = GetParam();
    const std::optional<std::uint32_t> rk = xls::EncodeRK(c.value);
    ASSERT_EQ(rk.has_value(), c.rk.has_value()) << "value " << c.value;
    if (rk) {
        EXPECT_EQ(*rk, *c.rk) << std::hex << "value " << c.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, EncodeRKTable,
                         ::testing::Values(
                             // Integers of 30 bits.
                             RKCase{100, 0x00000192}, RKCase{0, 0x00000002}, RKCase{-1, 0xFFFFFFFE},
                             RKCase{536870911, 0x7FFFFFFE}, RKCase{-536870912, 0x80000002},
                             // Hundredths.
                             RKCase{1.5, 0x0000025B}, RKCase{0.07, 0x0000001F}, RKCase{-0.07, 0xFFFFFFE7},
                             RKCase{123.45, 0x0000C0E7},
                             // The top 30 bits of the double.
                             RKCase{0.125, 0x3FC00000}, RKCase{536870912, 0x41C00000},
                             RKCase{-536870912.5, std::nullopt}, RKCase{1073741824.0, 0x41D00000},
                             RKCase{-2.0e9, std::nullopt}, RKCase{-1610612736.0, 0xC1D80000},
                             // Does not fit.
                             RKCase{1e-5, std::nullopt}, RKCase{0.001, std::nullopt},
                             RKCase{3.3e12, std::nullopt}, RKCase{2147483648.0, std::nullopt},
                             RKCase{-2147483648.0, std::nullopt}, RKCase{0.1 + 0.2, std::nullopt},
                             RKCase{1.0 / 3.0, std::nullopt}));

}  // namespace
