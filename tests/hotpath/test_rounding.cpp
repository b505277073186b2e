// Rounding of the colour step: halves to even whatever rounding mode the
// processor is in, and refusal of what does not fit 32 bits.
#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

#include "colouring.h"

using namespace volmar::viewer;

namespace {

// The rounding mode belongs to the thread and outlives a test, so TearDown sets it back to nearest
// before other tests compute anything.
class RoundingMode : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(0, std::fesetround(GetParam())); }
    void TearDown() override { std::fesetround(FE_TONEAREST); }
};

TEST_P(RoundingMode, HalvesGoToEvenAndTheRestToTheNearest) {
    struct Case {
        long double in;
        int32_t out;
    };
    // 0.5 + 2^-62 needs the long double: cut to a double it would be exactly 0.5 and round to 0
    // instead of 1. 1e-4000 would give 1 if the upward mode had its way. -2147483648.5 is a tie
    // whose even neighbour is the smallest int32, so it still fits.
    const Case cases[] = {{0.5L, 0},          {1.5L, 2},
                          {2.5L, 2},          {-0.5L, 0},
                          {-1.5L, -2},        {-2.5L, -2},
                          {0.49L, 0},         {0.51L, 1},
                          {-0.51L, -1},       {255.5L, 256},
                          {256.5L, 256},      {511.4L, 511},
                          {-0.6L, -1},        {1e-4000L, 0},
                          {-1e-4000L, 0},     {7.0L, 7},
                          {-7.0L, -7},        {2147483646.5L, 2147483646},
                          {-2147483648.5L, std::numeric_limits<int32_t>::min()},
                          {2147483647.25L, std::numeric_limits<int32_t>::max()},
                          {0.5L + 0x1p-62L, 1}, {2.5L - 0x1p-62L, 2}};
    for (const Case& c : cases) {
        int32_t r = 12345;
        ASSERT_TRUE(roundToInt32(c.in, r)) << static_cast<double>(c.in);
        EXPECT_EQ(c.out, r) << static_cast<double>(c.in);
    }
}

TEST_P(RoundingMode, WhatDoesNotFitIsRefused) {
    // 2147483647.5 is a tie as well, but its even neighbour 2147483648 is one past the largest
    // int32.
    const long double bad[] = {2147483647.5L, -2147483648.6L, 3e9L, -5e9L, 1e19L, -1e30L,
                               std::numeric_limits<long double>::infinity(),
                               -std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
    for (long double v : bad) {
        // The 7 shows that a refusal leaves the output argument untouched.
        int32_t r = 7;
        EXPECT_FALSE(roundToInt32(v, r)) << static_cast<double>(v);
        EXPECT_EQ(7, r);
    }
}

INSTANTIATE_TEST_SUITE_P(Colouring, RoundingMode, ::testing::Values(FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO),
                         [](const auto& info) {
                             // googletest takes only letters, digits and underscores in these
                             // names, so each mode is spelled out; FE_TOWARDZERO arrives at the
                             // default.
                             switch (info.param) {
                                 case FE_TONEAREST: return std::string("ToNearest");
                                 case FE_DOWNWARD: return std::string("Downward");
                                 case FE_UPWARD: return std::string("Upward");
                                 default: return std::string("TowardZero");
                             }
                         });

}  // namespace
