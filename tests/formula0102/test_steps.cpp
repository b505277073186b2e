// Start values and steps of every record of formula01 and formula02, called
// directly through the loaded libraries, against the formulas of the records
// evaluated here with powers as plain repeated products.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.h"

namespace {

using namespace f0102;

using Start = Z (*)(Z z);
using Step = Z (*)(Z z, Z c);

// Ties one record to the arithmetic expected of it. The record number counts from 0 within its
// library, and the formula's own number is 20 * library + 1 + record: library 1, record 0 is
// formula 21, and library 2, record 19 is formula 60.
struct Row {
    int library;  // 1 or 2
    int record;
    // Takes the pixel's z, not c, and is null where the record leaves z as it was handed over. For
    // formula 21, z = 0.3 - 0.7i gives -1 / (0.9 - 2.1i) = -0.172414 - 0.402299i.
    Start start;  // Mandelbrot-only start of z, or none
    Step step;    // new z from z and the pixel's c
};

// A Newton step z - p/q.
Z newton(Z z, Z p, Z q) { return z - p / q; }

// Records 0 to 19 of both libraries, one row each. The divisor is spelled out per row because it
// is part of the record's formula and need not be the derivative of the numerator: record 16 of
// library 1 divides by 3 z^2 alone. Replacing it by a computed derivative would change the
// expected values. Where a start is given, it is often the zero of the numerator's second
// derivative with z in the place of c, as in record 0: 6 z c + 2 = 0 gives -1 / (3 c).
const Row kRows[] = {
    // formula01
    {1, 0, [](Z z) { return -1.0 / (3.0 * z); },
     [](Z z, Z c) { return newton(z, pw(z, 3) * c + pw(z, 2) + z + c, 3.0 * pw(z, 2) * c + 2.0 * z + 1.0); }},
    {1, 1, [](Z) { return Z{-0.5, 0.0}; },
     [](Z z, Z c) {
         return newton(z, pw(z, 4) * c + pw(z, 3) * c + z + c, 4.0 * pw(z, 3) * c + 3.0 * pw(z, 2) * c + 1.0);
     }},
    {1, 2, [](Z z) { return -0.5 / z; },
     [](Z z, Z c) {
         return newton(z, pw(z, 4) * c + pw(z, 3) + z + c, 4.0 * pw(z, 3) * c + 3.0 * pw(z, 2) + 1.0);
     }},
    {1, 3, [](Z z) { return -z / 3.0; },
     [](Z z, Z c) { return newton(z, pw(z, 3) + pw(z, 2) * c + c, 3.0 * pw(z, 2) + 2.0 * z * c); }},
    {1, 4, [](Z z) { return -z / 2.0; },
     [](Z z, Z c) { return newton(z, pw(z, 4) + pw(z, 3) * c + c, 4.0 * pw(z, 3) + 3.0 * pw(z, 2) * c); }},
    {1, 5, [](Z z) { return -(3.0 * z) / 5.0; },
     [](Z z, Z c) { return newton(z, pw(z, 5) + pw(z, 4) * c + c, 5.0 * pw(z, 4) + 4.0 * pw(z, 3) * c); }},
    {1, 6, [](Z z) { return -(5.0 * z) / 7.0; },
     [](Z z, Z c) { return newton(z, pw(z, 7) + pw(z, 6) * c + c, 7.0 * pw(z, 6) + 6.0 * pw(z, 5) * c); }},
    {1, 7, [](Z z) { return -(7.0 * z) / 9.0; },
     [](Z z, Z c) { return newton(z, pw(z, 9) + pw(z, 8) * c + c, 9.0 * pw(z, 8) + 8.0 * pw(z, 7) * c); }},
    {1, 8, [](Z z) { return -(11.0 * z) / 13.0; },
     [](Z z, Z c) { return newton(z, pw(z, 13) + pw(z, 12) * c + c, 13.0 * pw(z, 12) + 12.0 * pw(z, 11) * c); }},
    {1, 9, [](Z z) { return -(7.0 * z) / 9.0; },
     [](Z z, Z c) { return newton(z, pw(z, 9) + pw(z, 8) * c + c, 9.0 * pw(z, 8) + 8.0 * pw(z, 7) * c); }},
    {1, 10, [](Z z) { return -(3.0 * z) / 5.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 5) + pw(z, 4) * c + z + c, 5.0 * pw(z, 4) + 4.0 * pw(z, 3) * c + 1.0);
     }},
    {1, 11, [](Z z) { return -(2.0 * z) / 3.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 6) + pw(z, 5) * c + z + c, 6.0 * pw(z, 5) + 5.0 * pw(z, 4) * c + 1.0);
     }},
    {1, 12, [](Z z) { return -(5.0 * z) / 7.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 7) + pw(z, 6) * c + z + c, 7.0 * pw(z, 6) + 6.0 * pw(z, 5) * c + 1.0);
     }},
    {1, 13, [](Z z) { return -(7.0 * z) / 9.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 9) + pw(z, 8) * c + z + c, 9.0 * pw(z, 8) + 8.0 * pw(z, 7) * c + 1.0);
     }},
    {1, 14, [](Z z) { return -(11.0 * z) / 13.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 13) + pw(z, 12) * c - z, 13.0 * pw(z, 12) + 12.0 * pw(z, 11) * c - 1.0);
     }},
    {1, 15, nullptr, [](Z z, Z c) { return newton(z, pw(z, 4) * c - z + c, 4.0 * pw(z, 3) * c); }},
    {1, 16, nullptr, [](Z z, Z c) { return newton(z, pw(z, 3) - z + c, 3.0 * pw(z, 2)); }},
    {1, 17, nullptr, [](Z z, Z c) { return newton(z, pw(z, 3) * c - z * c - 1.0, 3.0 * pw(z, 2) * c); }},
    {1, 18, nullptr, [](Z z, Z c) { return newton(z, pw(z, 3) * c - pw(z, 2) * c - 1.0, 3.0 * pw(z, 2) * c); }},
    {1, 19, nullptr,
     [](Z z, Z c) {
         // The Newton result is an intermediate here: it is squared, multiplied by c and shifted
         // by c within the same step, so one call of Iterate covers both parts.
         const Z w = newton(z, pw(z, 3) * c - 1.0, 3.0 * pw(z, 2) * c);
         return pw(w, 2) * c + c;
     }},
    // formula02
    {2, 0, nullptr, [](Z z, Z c) { return newton(z, pw(z, 3) * c - z - 1.0, 3.0 * pw(z, 2) * c - z); }},
    {2, 1, nullptr, [](Z z, Z c) { return newton(z, pw(z, 3) * c - z * c - 1.0, 3.0 * pw(z, 2) * c - z); }},
    {2, 2, nullptr,
     [](Z z, Z c) {
         return newton(z, pw(z, 3) * c - pw(z, 2) - 1.0, 3.0 * pw(z, 2) * c - 3.0 * pw(z, 2) - 3.0 * z);
     }},
    {2, 3, nullptr,
     [](Z z, Z c) {
         return newton(z, pw(z, 3) * c - pw(z, 2) * c - 1.0, 3.0 * pw(z, 2) * c - z * c - z);
     }},
    {2, 4, nullptr,
     [](Z z, Z c) {
         // This Newton part does not contain c, which enters through the product with the squared
         // result.
         const Z w = newton(z, pw(z, 3) - z, 3.0 * pw(z, 2) - 1.0);
         return pw(w, 2) * c;
     }},
    {2, 5, nullptr, [](Z z, Z c) { return cosine(z * c) * c; }},
    {2, 6, nullptr,
     [](Z z, Z c) {
         // With s = sin(z^2) the new z is (s^2 / 2)^2 + c, that is s^4 / 4 + c.
         const Z s = sine(pw(z, 2));
         return pw(pw(s, 2) / 2.0, 2) + c;
     }},
    {2, 7, nullptr, [](Z z, Z c) { return logarithm(sine(pw(z, 2))) + c; }},
    {2, 8, nullptr,
     [](Z z, Z c) { return std::sin(z.re) * pw(z, 2) + std::cos(z.im) * (c * z) + c; }},
    {2, 9, nullptr, [](Z z, Z c) { return sine(z) * cosine(c); }},
    {2, 10, nullptr, [](Z z, Z c) { return c * sine(pw(z, 4)); }},
    {2, 11, [](Z z) { return -(3.0 * z) / 4.0; },
     [](Z z, Z c) { return newton(z, pw(z, 8) - z, 7.0 * pw(z, 6) * c - 1.0); }},
    {2, 12, [](Z z) { return -(2.0 * z) / 3.0; },
     [](Z z, Z c) { return newton(z, pw(z, 6) + pw(z, 5) * c - 1.0, 6.0 * pw(z, 5) + 5.0 * pw(z, 4) * c); }},
    {2, 13, [](Z z) { return -(13.0 * z) / 15.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 15) + pw(z, 14) * c - z, 15.0 * pw(z, 14) + 14.0 * pw(z, 13) * c - 1.0);
     }},
    {2, 14, [](Z z) { return 1.0 / (4.0 * z); },
     [](Z z, Z c) {
         return newton(z, 4.0 * pw(z, 3) * c - 3.0 * pw(z, 2) - 2.0 * z, 12.0 * pw(z, 2) * c - 6.0 * z - 2.0);
     }},
    {2, 15, [](Z z) { return -(23.0 * z) / 25.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 25) + pw(z, 24) * c - z, 25.0 * pw(z, 24) + 24.0 * pw(z, 23) * c - 1.0);
     }},
    {2, 16, [](Z z) { return -(18.0 * z) / 19.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 38) + pw(z, 37) * c - z, 38.0 * pw(z, 37) + 37.0 * pw(z, 36) * c - 1.0);
     }},
    {2, 17, [](Z z) { return -(24.0 * z) / 25.0; },
     [](Z z, Z c) {
         return newton(z, pw(z, 50) + pw(z, 49) * c - z, 50.0 * pw(z, 49) + 49.0 * pw(z, 48) * c - 1.0);
     }},
    {2, 18, [](Z z) { return -1.0 / (2.0 * z); },
     [](Z z, Z c) {
         return newton(z, 6.0 * pw(z, 5) * c + 5.0 * pw(z, 4) - 1.0, 30.0 * pw(z, 4) * c + 20.0 * pw(z, 3));
     }},
    {2, 19, [](Z z) { return -4896.0 / (5814.0 * z); },
     [](Z z, Z c) {
         // The factors follow from the powers: 342 = 19 * 18 and 306 = 18 * 17. The start's 4896 =
         // 306 * 16 and 5814 = 342 * 17 come from differentiating once more, so the start is
         // -(16/19) / z.
         return newton(z, 19.0 * pw(z, 18) * c + 18.0 * pw(z, 17) - z,
                       342.0 * pw(z, 17) * c + 306.0 * pw(z, 16) - 1.0);
     }},
};

struct Point {
    const char* name;
    Z z, c;
};
// In both points z and c differ, so a start or step that mixed up the two would give a visibly
// different result. The names end up in the test names and must stay plain identifiers.
const Point kPoints[] = {{"EdgePoint", kZ0, kC0}, {"Other", {-0.6, 0.9}, {0.3, 0.45}}};

using StepParam = std::tuple<Row, Point, int>;
class F0102Steps : public ::testing::TestWithParam<StepParam> {};

// The start as the mode selects, then two steps; c in the state is never written.
TEST_P(F0102Steps, StartAndTwoStepsFollowTheRecordsFormula) {
    const auto& [row, point, julia] = GetParam();
    PluginLibrary lib(libraryPath(row.library));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const PluginEntry& e = lib.entry(row.record);

    IterState s = makeState(point.z, point.c, julia);
    // Must come before Iterate: the step reads c from working variables inside the library, which
    // the start routine fills from the state.
    e.PixelInit(&s);
    Z want = point.z;
    if (row.start && julia == 0) {
        want = row.start(point.z);
        // For starts of this size the default absolute floor of 1e-12 decides, since 1e-14 of a
        // value near 1 is far smaller.
        EXPECT_TRUE(close(stateZ(s), want, 1e-14));
    } else {
        EXPECT_EQ(point.z.re, s.zx);  // bit for bit: no start in this mode
        EXPECT_EQ(point.z.im, s.zy);
    }
    for (int step = 1; step <= 2; ++step) {
        // The expected value advances from its own previous result and not from the state, so a
        // deviation in step 1 carries into step 2. The bound of 1e-9 leaves room for the rounding
        // of powers up to z^50, which the library may form in another order than repeated
        // products.
        want = row.step(want, point.c);
        e.Iterate(&s);
        EXPECT_TRUE(close(stateZ(s), want, 1e-9, 1e-12)) << "step " << step;
    }
    EXPECT_EQ(point.c.re, s.cx);
    EXPECT_EQ(point.c.im, s.cy);
    // The state began zeroed apart from z, c and the flag, so these two checks show that neither
    // routine changes the mode or marks the pixel as done.
    EXPECT_EQ(julia, s.julia);
    EXPECT_EQ(0, s.done);
}

// 40 rows, 2 points and 2 modes make 160 tests.
INSTANTIATE_TEST_SUITE_P(Records, F0102Steps,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(kPoints),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             const Row& r = std::get<0>(info.param);
                             return "Formula" + std::to_string(20 * r.library + 1 + r.record) + "_" +
                                    std::get<1>(info.param).name +
                                    (std::get<2>(info.param) ? "_Julia" : "_Mandelbrot");
                         });

// The values listed for z = 0.3 - 0.7i, c = -0.4 + 0.25i, to six digits.
struct Listed {
    const char* name;
    int library, record, julia;
    // When false, start is ignored and the test expects z to be still kZ0 after PixelInit.
    bool hasStart;
    Z start;
    // As many successive steps as there are listed values; each one continues from the library's
    // own previous z.
    std::vector<Z> steps;
};

// These are literal numbers that do not pass through the arithmetic of expect.h, so they also
// catch an error in those operators that the table of formulas would share. Formula 21 appears
// twice because its Julia mode skips the start and steps from kZ0 itself.
const Listed kListed[] = {
    {"Formula21", 1, 0, 0, true, {-0.172414, -0.402299}, {{0.143843, 0.0825249}, {0.302733, -0.21894}}},
    {"Formula21Julia", 1, 0, 1, false, {}, {{0.251875, -0.29184}}},
    {"Formula22", 1, 1, 0, true, {-0.5, 0.0}, {{0.449558, -0.326358}}},
    {"Formula40", 1, 19, 0, false, {}, {{-0.394065, 1.4278}}},
    {"Formula47", 2, 6, 0, false, {}, {{-0.428446, 0.253608}}},
    {"Formula48", 2, 7, 0, false, {}, {{-0.94137, -2.13773}}},
    {"Formula50", 2, 9, 0, false, {}, {{0.42367, -0.651975}}},
    {"Formula52", 2, 11, 0, true, {-0.225, 0.525}, {{0.0327424, 0.043445}}},
    {"Formula60", 2, 19, 0, true, {-0.435572, -1.01633}, {{-0.410164, -0.958348}}},
};

class F0102Listed : public ::testing::TestWithParam<Listed> {};

TEST_P(F0102Listed, MatchToSixDigits) {
    const Listed& l = GetParam();
    PluginLibrary lib(libraryPath(l.library));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    IterState s = makeState(kZ0, kC0, l.julia);
    lib.entry(l.record).PixelInit(&s);
    EXPECT_TRUE(sixDigits(stateZ(s), l.hasStart ? l.start : kZ0));
    for (const Z& want : l.steps) {
        lib.entry(l.record).Iterate(&s);
        EXPECT_TRUE(sixDigits(stateZ(s), want));
    }
}

INSTANTIATE_TEST_SUITE_P(EdgePoint, F0102Listed, ::testing::ValuesIn(kListed),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison is exact because -0.5 and 0 have exact double values. The zero imaginary part is
// what the library itself leaves; the lift to 0.01 seen in whole pictures is the engine's.
TEST(F0102ListedExact, Formula22StartsAtMinusOneHalfExactly) {
    PluginLibrary lib(libraryPath(1));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    IterState s = makeState(kZ0, kC0, 0);
    lib.entry(1).PixelInit(&s);
    EXPECT_EQ(-0.5, s.zx);
    EXPECT_EQ(0.0, s.zy);
}

// The helpers clamp each part of their operand to plus or minus 50.
TEST(F0102HelperClamp, Formula46TakesTheCosineOfTheClampedProduct) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    IterState s = makeState({0.0, 160.0}, {0.5, 0.0}, 0);  // z c = 0 + 80i
    lib.entry(5).PixelInit(&s);
    lib.entry(5).Iterate(&s);
    // cos(0 + 50i) is cosh(50), about 2.592e21, and half of that is 1.296e21; without the clamp
    // cosh(80) would give about 1.4e34. The expected imaginary part of 0 also shows that this
    // cosine does not lift a zero real part: 1e-24 there would leave about 0.0013.
    EXPECT_TRUE(close(stateZ(s), {0.5 * std::cosh(50.0), 0.0}, 1e-13));
    EXPECT_NEAR(1.296e21, s.zx, 0.001e21);
}

TEST(F0102HelperClamp, Formula48ClampsAndLiftsTheSineThenClampsItsLogarithm) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // z^2 = 0 + 128i: the sine sees (-1e-24, 50) after the clamp and the lift of
    // the zero real part; its value (about -0.0026 + 2.6e21i) is clamped to
    // (-0.0026, 50) before the logarithm.
    IterState s = makeState({8.0, 8.0}, kC0, 0);
    lib.entry(7).PixelInit(&s);
    lib.entry(7).Iterate(&s);
    // This local value hides the function of the same name for the rest of the test.
    const Z sine{std::sin(-1e-24) * std::cosh(50.0), std::cos(-1e-24) * std::sinh(50.0)};
    // The sign decides the angle: atan2(50, -0.0026) lies just above pi/2, while a positive part
    // would put it just below, about 1e-4 away and far outside the tolerance.
    ASSERT_LT(sine.re, 0.0);
    const Z want = logarithm({sine.re, 50.0}) + kC0;
    EXPECT_TRUE(close(stateZ(s), want, 1e-12));
    // The real part is almost exactly log(50) - 0.4, about 3.512, because the tiny real part of
    // the sine adds only about 1e-9 to the logarithm.
    EXPECT_NEAR(std::log(50.0) + kC0.re, s.zx, 1e-6);
}

TEST(F0102HelperClamp, Formula50ClampsCBeforeItsCosine) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // The imaginary part of c, 80, is beyond the limit and must count as 50. The cosine grows like
    // e^|im|, so an unclamped c would make the result about e^30, or 1e13, times larger.
    IterState s = makeState({0.2, 0.1}, {0.3, 80.0}, 1);
    lib.entry(9).PixelInit(&s);
    lib.entry(9).Iterate(&s);
    EXPECT_TRUE(close(stateZ(s), sine({0.2, 0.1}) * cosine({0.3, 50.0}), 1e-12));
    EXPECT_EQ(80.0, s.cy);  // the state's c stays as the engine set it
}

}  // namespace
