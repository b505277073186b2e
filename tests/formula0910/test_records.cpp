// formula09 and formula10 through the loaded libraries: tables and texts, the
// starts in both modes, the steps, the clamped copy, the memories of the
// Phoenix and second-order records and the working variables after a reload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "engine_api.h"
#include "plugin_library.h"
#include "reference.h"

namespace {

using ref::Direct;
using ref::R;
using ref::Z;

const char* const kTexts09[21] = {
    "z^2+c ",
    "tan(z) + (z*sin(c)) ",
    "init z=1;      z = z-tan(z)*((z*z*z-z)/(3*z-z))+c; ",
    "init c=sin(c); z = z-tan(z)*((z*z*z-z)/(3*z-1))+c; ",
    "init z=pixel;  z = ((z-(z*z*z*z-1)/(4*z))^4)*c; ",
    "init z=1;      z = z-(z*z*z-z)/(3*z*z - 1/ccos_z())+c; ",
    "init z=1;      z = z-(z*z*z-z/cos())/(3*z*z-1)+c; ",
    "init c=sin(c); z = z-(tan(z))*((z*z*z-z)/(3*z-1))+c; ",
    "init c=sin(c); z = z-((z*z*z-z)/(3*z-1))+c;",
    "init z=1;      z = z-((z*z*z-1)/(3*z*z))+1/cos(z)*c; ",
    "z = z-z*z*z*c*(z*z*z-z)/(3*z-1); ",
    "z = z-c*(z*z-z)/(2*z-1); ",
    "init c=1/cos(c); z = z = (z-c*(z*z*z*z-1)/(4*z*z*z))+c; ",
    "init c=cos(c); z = (z-c*(z*z*z*z-1)/(4*z*z*z))+c; ",
    "z = z-(z*c*(z*z*z*z-1)/(4*z*z*z))+c; ",
    "z = z-(z*(z*z*z-z)/(3*z*z-z))+c; ",
    "z = z-(tan(z))*((z*z*z-z)/(3*z-z))+c; ",
    "z = z-(tan(z))*((z*z*z-z)/(3*z-1))+c; ",
    "z = z-(tan(z))*((z*z*z-1)/(2*z-z))+c; ",
    "z = z-tan(z)*((z*z-1)/z)+c; ",
    "z = z-tan(z)*((z*z*z-z)/(3*z+z))+c; ",
};

const char* const kTexts10[21] = {
    "z^2+c ",
    "init z=1, z=z-((z*z2-1)/(3*z2))+c; 3rd order Welmacott Nova",
    "init z=1, v=z-((z3*z-1)/(4*z3))+c; 4th order Welmacott Nova",
    "Phoenix I ",
    "z=(z*z)/(1+(z+1e-10))+c; Talis ",
    "init z = -1/(3*z);, z=((z*z2-z-1)/(3*z2-1)-z)*c; ",
    "init z = 0;, z = z-((z*z2)+(c-1)*v->z-c)/(3*(z2)+c-1); ",
    "init z = 0;, z = (z-((z*z*z+c*z-z-c)/(3*z*z+c-1)))+c; ",
    "init z = 1;, z=z-(z*z3-z)/(4*z3-1)+c; Nova variation",
    "init z = 1;, z=z-(z*z3-z)/(4*z3-z)+c; Nova variation",
    "z=z*z*z+c; 3rd order Mandelbrot",
    "z=z*z*z*z+c; 4th order Mandelbrot",
    "z=z*z*z*z*z+c 5th order Mandelbrot",
    "z=z*z*z*z*z*z+c; 6th order Mandelbrot",
    "init z2=1;, z1 = z*z+c; z=z*z+c*z2; z2=z1; ",
    "Phoenix II, from Malquiry ",
    "Phoenix III, variation ",
    "Phoenix IV, variation ",
    "init z = -z/3;, z=z-(z*z2+z2*c-z+c)/(3*z2+2*c*z-1); N//MSet from Ostrevin",
    "init z = -z/3;, z=z-(z*z*z+c*z*z+z+c)/(3*z*z+2*c*z+1); N//MSet",
    "init z = z/2;, z=v->z-(z2*z2-z2*z*c-z-c)/(4*z*z2-3*z2*c-1);",
};

void expectZ(Z expected, Z actual, const std::string& what) {
    EXPECT_EQ(expected.re, actual.re) << what << ": expected " << ref::show(expected) << " got "
                                      << ref::show(actual);
    EXPECT_EQ(expected.im, actual.im) << what << ": expected " << ref::show(expected) << " got "
                                      << ref::show(actual);
}

std::string where(const char* lib, int r, int julia) {
    return std::string(lib) + " record " + std::to_string(r) + " julia " + std::to_string(julia);
}

class Formula0910 : public ::testing::Test {
protected:
    PluginLibrary f09{binPath("formula09.fll")};
    PluginLibrary f10{binPath("formula10.fll")};

    void SetUp() override {
        ASSERT_TRUE(f09.loaded()) << f09.error();
        ASSERT_TRUE(f10.loaded()) << f10.error();
    }

    static void start(const PluginLibrary& lib, int r, Direct& d) { lib.entry(r).PixelInit(&d.s); }
    static void step(const PluginLibrary& lib, int r, Direct& d) { lib.entry(r).Iterate(&d.s); }
};

// ---- tables ----

TEST_F(Formula0910, TablesHold21RecordsWithTheExactTexts) {
    const std::pair<PluginLibrary*, const char* const*> libs[] = {{&f09, kTexts09}, {&f10, kTexts10}};
    for (const auto& [lib, texts] : libs) {
        ASSERT_EQ(21, lib->total());
        for (int r = 0; r < 21; ++r) {
            EXPECT_STREQ(texts[r], lib->entry(r).description) << "record " << r;
            const char* note = r == 0 ? "2nd order Mandelbrot " : " ";
            if (lib == &f09 && r == 1) note = "Brisvane ";
            EXPECT_STREQ(note, lib->entry(r).note) << "record " << r;
        }
    }
}

TEST_F(Formula0910, OneEmptyImageInitAndRoutinesOfTheirOwn) {
    for (PluginLibrary* lib : {&f09, &f10}) {
        std::set<PluginRoutine> routines;
        for (int r = 0; r < 21; ++r) {
            const PluginEntry& e = lib->entry(r);
            EXPECT_EQ(lib->entry(0).ImageInit, e.ImageInit) << "record " << r;
            ASSERT_NE(nullptr, e.PixelInit);
            ASSERT_NE(nullptr, e.Iterate);
            routines.insert(e.PixelInit);
            routines.insert(e.Iterate);
        }
        EXPECT_EQ(42u, routines.size()) << "every record has a start and a step of its own";
        EXPECT_EQ(0u, routines.count(lib->entry(0).ImageInit));

        Direct d, before;
        d.set({0.25, -0.5}, {1.5, 2.5}, 1);
        before = d;
        lib->entry(0).ImageInit(&d.s);
        EXPECT_EQ(0, std::memcmp(&before.s, &d.s, sizeof d.s));
    }
}

// ---- record 0 ----

TEST_F(Formula0910, RecordZeroSquaresAndAddsC) {
    for (PluginLibrary* lib : {&f09, &f10}) {
        Direct d;
        d.set({0.5, 0.0}, {0.0, 0.0}, 0);
        start(*lib, 0, d);
        expectZ({0.5, 0.0}, d.z(), "start leaves z");
        step(*lib, 0, d);
        expectZ({0.25, 0.0}, d.z(), "first step");
        step(*lib, 0, d);
        expectZ({0.0625, 0.0}, d.z(), "second step");
        expectZ({0.0, 0.0}, d.c(), "c is never written");

        const double zx = 0.3, zy = -0.7, cx = 0.1, cy = 0.2;
        d.set({zx, zy}, {cx, cy}, 1);
        step(*lib, 0, d);
        expectZ({zx * zx - zy * zy + cx, 2 * zx * zy + cy}, d.z(), "z*z + c");
        expectZ({cx, cy}, d.c(), "c is never written");

        // Where zx*zy is subnormal, 2*zx*zy keeps a bit that zx*zy + zy*zx loses.
        const double sx = 1.1343642441124011e-160, sy = 1.8474337369372327e-162;
        ASSERT_NE(2 * sx * sy, sx * sy + sy * sx);
        d.set({sx, sy}, {0.0, 0.0}, 1);
        step(*lib, 0, d);
        EXPECT_EQ(2 * sx * sy, d.z().im);
    }
}

// ---- starts in both modes ----

struct StartCase {
    Z z, c;
};
const StartCase kStarts[] = {
    {{0.6, -0.4}, {0.3, 0.7}},
    {{-1.25, 0.5}, {-0.75, -0.1}},
    {{0.5, 0.0}, {2.0, 0.0}},
};

TEST_F(Formula0910, Formula09StartsInMandelbrotAndJuliaPictures) {
    for (const StartCase& sc : kStarts) {
        for (int julia : {0, 1}) {
            for (int r = 0; r < 21; ++r) {
                ref::F09 e{sc.z, sc.c, {}};
                ref::start09(r, e, julia != 0);
                Direct d;
                d.set(sc.z, sc.c, julia);
                start(f09, r, d);
                expectZ(e.z, d.z(), where("formula09", r, julia) + " start z");
                expectZ(e.c, d.c(), where("formula09", r, julia) + " start c");
            }
        }
    }
}

TEST_F(Formula0910, Formula10StartsInMandelbrotAndJuliaPictures) {
    for (const StartCase& sc : kStarts) {
        for (int julia : {0, 1}) {
            for (int r = 0; r < 21; ++r) {
                ref::F10 e{sc.z, sc.c, {}, {}};
                ref::start10(r, e, julia != 0);
                Direct d;
                d.set(sc.z, sc.c, julia);
                start(f10, r, d);
                expectZ(e.z, d.z(), where("formula10", r, julia) + " start z");
                expectZ(e.c, d.c(), where("formula10", r, julia) + " start c");
            }
        }
    }
}

// Hand-worked starts: which mode moves what.
TEST_F(Formula0910, StartsThatDependOnTheMode) {
    struct Case {
        PluginLibrary* lib;
        int record;
        Z z, c;
        Z mandelZ, mandelC, juliaZ, juliaC;
    };
    const Z z0{0.5, 0.0}, c0{0.0, 0.0};
    const double s = std::sin(0.25), ch = std::cosh(0.0);
    const Case cases[] = {
        // formula10 record 1: 1 in a Mandelbrot picture, the pixel's z plus 1 in a Julia one.
        {&f10, 1, z0, c0, {1.0, 0.0}, c0, {1.5, 0.0}, c0},
        {&f10, 7, z0, c0, {1.0, 0.0}, c0, {1.5, 0.0}, c0},
        {&f10, 9, z0, c0, {1.5, 0.0}, c0, {1.5, 0.0}, c0},
        {&f10, 6, z0, c0, {0.0, 0.0}, c0, z0, c0},
        // -z/3 against z - z/3; z/2 against z + z/2 (the quotient by 3 + 0i as written).
        {&f10, 18, {0.75, 0.0}, c0, {-0.25, 0.0}, c0, {0.5, 0.0}, c0},
        {&f10, 19, {0.75, 0.0}, c0, {-0.25, 0.0}, c0, {-0.25, 0.0}, c0},
        {&f10, 20, {0.5, -1.0}, c0, {0.25, -0.5}, c0, {0.75, -1.5}, c0},
        // Phoenix I turns pixel z = 1 into i in both modes; Phoenix IV only in a Mandelbrot picture.
        {&f10, 3, {1.0, 0.0}, {2.0, 0.0}, {0.0, 1.0}, {0.0, 2.0}, {0.0, 1.0}, {0.0, 2.0}},
        {&f10, 15, {1.0, 0.0}, {2.0, 0.0}, {0.0, -1.0}, {0.0, -2.0}, {0.0, -1.0}, {0.0, -2.0}},
        {&f10, 17, {1.0, 0.0}, {2.0, 0.0}, {0.0, -1.0}, {0.0, -2.0}, {1.0, 0.0}, {2.0, 0.0}},
        // formula09 record 3 keeps the Julia constant, record 8 takes its sine in both modes.
        {&f09, 3, z0, {0.25, 0.0}, z0, {s * ch, 0.0}, z0, {0.25, 0.0}},
        {&f09, 7, z0, {0.25, 0.0}, z0, {s * ch, 0.0}, z0, {0.25, 0.0}},
        {&f09, 8, z0, {0.25, 0.0}, {1.0, 0.0}, {s * ch, 0.0}, z0, {s * ch, 0.0}},
        {&f09, 2, z0, c0, {1.0, 0.0}, c0, z0, c0},
        {&f09, 13, z0, {0.0, 0.0}, z0, {1.0, 0.0}, z0, {1.0, 0.0}},
    };
    for (const Case& k : cases) {
        const char* name = k.lib == &f09 ? "formula09" : "formula10";
        for (int julia : {0, 1}) {
            Direct d;
            d.set(k.z, k.c, julia);
            start(*k.lib, k.record, d);
            expectZ(julia ? k.juliaZ : k.mandelZ, d.z(), where(name, k.record, julia) + " z");
            expectZ(julia ? k.juliaC : k.mandelC, d.c(), where(name, k.record, julia) + " c");
        }
    }
}

// ---- steps against the worked-out values ----

const StartCase kOrbits[] = {
    {{0.3, 0.4}, {-0.2, 0.5}},
    {{-0.8, 0.15}, {0.35, -0.45}},
    {{1.1, -0.6}, {-0.6, 0.05}},
};

TEST_F(Formula0910, Formula09StepsInBothModes) {
    for (const StartCase& sc : kOrbits) {
        for (int julia : {0, 1}) {
            for (int r = 0; r < 21; ++r) {
                ref::F09 e{sc.z, sc.c, {}};
                ref::start09(r, e, julia != 0);
                Direct d;
                d.set(sc.z, sc.c, julia);
                start(f09, r, d);
                for (int k = 1; k <= 3; ++k) {
                    ref::step09(r, e);
                    step(f09, r, d);
                    expectZ(e.z, d.z(), where("formula09", r, julia) + " step " + std::to_string(k));
                    expectZ(e.c, d.c(), where("formula09", r, julia) + " c after step");
                }
            }
        }
    }
}

TEST_F(Formula0910, Formula10StepsInBothModes) {
    for (const StartCase& sc : kOrbits) {
        for (int julia : {0, 1}) {
            for (int r = 0; r < 21; ++r) {
                ref::F10 e{sc.z, sc.c, {}, {}};
                ref::start10(r, e, julia != 0);
                Direct d;
                d.set(sc.z, sc.c, julia);
                start(f10, r, d);
                for (int k = 1; k <= 4; ++k) {
                    ref::step10(r, e);
                    step(f10, r, d);
                    expectZ(e.z, d.z(), where("formula10", r, julia) + " step " + std::to_string(k));
                    expectZ(e.c, d.c(), where("formula10", r, julia) + " c after step");
                }
            }
        }
    }
}

// Hand-worked steps: the Newton results raised or multiplied, and the divisors as written.
TEST_F(Formula0910, Formula09HandWorkedSteps) {
    Direct d;
    // Record 4 at z = 1: w = 1 - 0/4 = 1, so z := c.
    d.set({1.0, 0.0}, {0.3, -0.2}, 1);
    step(f09, 4, d);
    expectZ({0.3, -0.2}, d.z(), "record 4 at z = 1");
    // Record 11 at z = 2, c = i: w = 2 - 2/3, z := w*i.
    d.set({2.0, 0.0}, {0.0, 1.0}, 1);
    step(f09, 11, d);
    const double w = 2.0 - (2.0 * 3.0) / 9.0;
    expectZ({0.0, w}, d.z(), "record 11 at z = 2");
    // Record 10 at z = 1: w = 1 - 0/2 = 1, so z := c.
    d.set({1.0, 0.0}, {-0.5, 0.25}, 1);
    step(f09, 10, d);
    expectZ({-0.5, 0.25}, d.z(), "record 10 at z = 1");
    // Record 8 at z = 1: z := 1 + c.
    d.set({1.0, 0.0}, {-0.5, 0.25}, 1);
    step(f09, 8, d);
    expectZ({0.5, 0.25}, d.z(), "record 8 at z = 1");
    // Record 19 at z = 1: tan(1)*0/1 = 0, z := 1 + c; a real z keeps tan real.
    d.set({1.0, 0.0}, {0.125, 0.0}, 1);
    step(f09, 19, d);
    EXPECT_NEAR(1.125, d.s.zx, 1e-15);
    d.set({0.5, 0.0}, {0.0, 0.0}, 1);
    step(f09, 19, d);  // z - tan(z)*(z*z - 1)/z with z = 0.5
    EXPECT_NEAR(0.5 + std::tan(0.5) * 1.5, d.s.zx, 1e-14);
    EXPECT_EQ(0.0, d.s.zy);
}

TEST_F(Formula0910, Formula10HandWorkedSteps) {
    Direct d;
    // Talis: z = 1, c = 0 gives 1/(2 + 1e-10).
    d.set({1.0, 0.0}, {0.0, 0.0}, 0);
    step(f10, 4, d);
    const double den = 1.0 + (1.0 + 1e-10);
    EXPECT_EQ(den / (den * den), d.s.zx);
    EXPECT_NEAR(0.5, d.s.zx, 1e-9);
    // Orders 3 to 6 of z = i: -i, 1, i, -1, each plus c = 0.5.
    const Z powers[] = {{0.5, -1.0}, {1.5, 0.0}, {0.5, 1.0}, {-0.5, 0.0}};
    for (int r = 10; r <= 13; ++r) {
        d.set({0.0, 1.0}, {0.5, 0.0}, 0);
        step(f10, r, d);
        expectZ(powers[r - 10], d.z(), "order " + std::to_string(r - 7));
    }
    // Nova at z = 1: (1 - 1)/3 = 0, z := 1 + c.
    d.set({1.0, 0.0}, {0.25, 0.5}, 0);
    step(f10, 1, d);
    expectZ({1.25, 0.5}, d.z(), "record 1 at z = 1");
}

// ---- formula10 memories, step by step ----

TEST_F(Formula0910, PhoenixOneTakesTwoHalfSteps) {
    Direct d;
    d.set({1.0, 0.0}, {0.0, 0.0}, 0);
    start(f10, 3, d);
    expectZ({0.0, 1.0}, d.z(), "start turns 1 into i");
    step(f10, 3, d);
    expectZ({0.75, 1.0}, d.z(), "w = -1 - 0.5i, z = w^2");
    step(f10, 3, d);
    // w = z^2 - 0.5z = -0.8125 + 1i; z = w^2 - 0.5*(-1 - 0.5i)
    expectZ({0.16015625, -1.375}, d.z(), "second step uses the first w");
}

TEST_F(Formula0910, SecondOrderMemoryMap) {
    Direct d;
    d.set({0.0, 0.0}, {1.0, 0.0}, 0);
    start(f10, 14, d);
    expectZ({0.0, 0.0}, d.z(), "start leaves z");
    const double expected[] = {1.0, 2.0, 6.0, 41.0};  // z2 = 1, 2, 5, 37 behind them
    for (double e : expected) {
        step(f10, 14, d);
        expectZ({e, 0.0}, d.z(), "step");
    }
}

TEST_F(Formula0910, PhoenixTwoUsesCxAndCyAsRealParameters) {
    Direct d;
    d.set({0.5, 0.25}, {2.0, 0.0}, 0);
    start(f10, 15, d);
    expectZ({0.25, -0.5}, d.z(), "z turned by -i");
    expectZ({0.0, -2.0}, d.c(), "c turned by -i: cx = 0, cy = -2");
    step(f10, 15, d);
    expectZ({-0.1875, -0.25}, d.z(), "first step: z^2");
    step(f10, 15, d);
    expectZ({-0.52734375, 1.09375}, d.z(), "second step: z^2 - 2*zprev");
    // Phoenix IV adds half of cx: z = 0, c = 1 + 0i in a Julia picture.
    d.set({0.0, 0.0}, {1.0, 0.0}, 1);
    start(f10, 17, d);
    step(f10, 17, d);
    expectZ({0.5, 0.0}, d.z(), "Phoenix IV: 0.5*cx");
}

TEST_F(Formula0910, OnePreviousZServesAllPhoenixRecords) {
    Direct d;
    d.set({1.0, 0.0}, {0.0, 0.0}, 0);
    start(f10, 3, d);
    step(f10, 3, d);  // zprev = -1 - 0.5i
    // Phoenix III stepped without its start reads the same zprev: z^3 + cx + cy*zprev.
    d.set({0.0, 0.0}, {0.0, 2.0}, 0);
    step(f10, 16, d);
    expectZ({-2.0, -1.0}, d.z(), "zprev left by record 3");
}

// ---- the clamped working copy ----

// In a formula09 step that calls a helper every z, its powers included,
// is the copy clamped to plus or minus 100; the other steps and
// every formula10 step see z as it is.
TEST_F(Formula0910, ClampedCopyAgainstTheTrueZ) {
    const Z points[] = {{-130.0, 0.3}, {65.0, 0.3}, {0.3, -130.0}};
    const Z c{0.2, 0.1};
    for (const Z& p : points) {
        for (int r = 0; r < 21; ++r) {
            // Julia starts leave z; records 8, 12, 13 replace c in both modes.
            ref::F09 e{p, c, {}};
            ref::start09(r, e, true);
            Direct d;
            d.set(p, c, 1);
            start(f09, r, d);
            ref::step09(r, e);
            step(f09, r, d);
            expectZ(e.z, d.z(), "formula09 record " + std::to_string(r) + " at " + ref::show(p));

            ref::F10 g{p, c, {}, {}};
            ref::start10(r, g, true);
            Direct h;
            h.set(p, c, 1);
            start(f10, r, h);
            ref::step10(r, g);
            step(f10, r, h);
            expectZ(g.z, h.z(), "formula10 record " + std::to_string(r) + " at " + ref::show(p));
        }
    }
}

TEST_F(Formula0910, ClampMattersOnlyBeyondOneHundredInFormula09) {
    const Z far{-130.0, 0.3}, clamped{-100.0, 0.3}, near{65.0, 0.3};
    const Z c{0.2, 0.1};
    auto one = [&](int r, Z p) {
        Direct d;
        d.set(p, c, 1);
        f09.entry(r).Iterate(&d.s);
        return d.z();
    };
    for (int r : {2, 5, 6, 9, 16, 17, 18, 19, 20}) {
        // Beyond the bound the whole step sees -100 + 0.3i ...
        ref::F09 e{clamped, c, {}};
        ref::step09(r, e);
        expectZ(e.z, one(r, far), "record " + std::to_string(r) + " clamps the copy");
        // ... while the true -130 would give another value.
        const Z z = far, t = ref::tangent(clamped);
        const Z unclampedCube = ref::pw(z, 3);
        const Z mixed = clamped - t * ((unclampedCube - clamped) / (R(3) * clamped - clamped)) + c;
        if (r == 2 || r == 16) {
            EXPECT_NE(mixed.re, one(r, far).re) << "powers use the clamped copy";
        }
        // At 65 a bound of 100 does nothing (a bound of 50 would).
        ref::F09 n{near, c, {}};
        ref::step09(r, n);
        expectZ(n.z, one(r, near), "record " + std::to_string(r) + " at 65");
        ref::F09 wrong{ref::clamp(near, 50.0), c, {}};
        ref::step09(r, wrong);
        EXPECT_NE(wrong.z.re, one(r, near).re) << "record " << r;
    }
    // A step without a helper keeps the true z.
    ref::F09 e{far, c, {}};
    ref::step09(15, e);
    expectZ(e.z, one(15, far), "record 15 unclamped");
    // Record 1: start c = 150 + 0.2i: the sine of the clamped copy, the state's c untouched.
    Direct d;
    d.set({0.5, 0.5}, {150.0, 0.2}, 0);
    f09.entry(1).PixelInit(&d.s);
    expectZ({150.0, 0.2}, d.c(), "record 1 leaves c");
    f09.entry(1).Iterate(&d.s);
    const Z zz{0.5, 0.5};
    expectZ(ref::tangent(zz) + zz * ref::sine({100.0, 0.2}), d.z(), "record 1 with c1 = sin(100 + 0.2i)");
    // Record 13 replaces c by the cosine of the clamped copy.
    d.set({0.5, 0.5}, {0.2, -150.0}, 1);
    f09.entry(13).PixelInit(&d.s);
    expectZ(ref::cosine({0.2, -100.0}), d.c(), "record 13 cosine of the clamped c");
}

// ---- working variables ----

bool stillLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(Formula0910Reload, WorkingVariablesAreZeroAfterUnloadAndReload) {
    const std::string p09 = binPath("formula09.fll"), p10 = binPath("formula10.fll");
    const Z z{0.3, 0.2};
    for (int round = 0; round < 2; ++round) {
        ASSERT_FALSE(stillLoaded(p09)) << "another user holds formula09";
        ASSERT_FALSE(stillLoaded(p10)) << "another user holds formula10";
        PluginLibrary f09(p09), f10(p10);
        ASSERT_TRUE(f09.loaded() && f10.loaded());
        EXPECT_EQ(21, f09.total());
        EXPECT_EQ(21, f10.total());

        // formula09 record 1 stepped before any start: c1 = 0, z := tan(z).
        Direct d;
        d.set(z, {0.5, -0.25}, 1);
        f09.entry(1).Iterate(&d.s);
        expectZ(ref::tangent(z), d.z(), "c1 is zero after loading");
        // formula10 record 14 before its start: z2 = 0, z := z*z; record 15: zprev = 0.
        d.set(z, {0.5, -0.25}, 1);
        f10.entry(14).Iterate(&d.s);
        expectZ(z * z, d.z(), "z2 is zero after loading");
        d.set(z, {0.5, -0.25}, 1);
        f10.entry(15).Iterate(&d.s);
        expectZ(Z{(z * z).re + 0.5, (z * z).im}, d.z(), "zprev is zero after loading");

        // Leave values behind for the next round.
        d.set(z, {0.5, -0.25}, 0);
        f09.entry(1).PixelInit(&d.s);
        d.set(z, {0.5, -0.25}, 0);
        f10.entry(14).PixelInit(&d.s);
        f10.entry(14).Iterate(&d.s);
        f10.entry(15).PixelInit(&d.s);
        f10.entry(15).Iterate(&d.s);
        d.set(z, {0.5, -0.25}, 1);
        f09.entry(1).Iterate(&d.s);
        EXPECT_NE(ref::tangent(z).re, d.s.zx) << "c1 was set by the start";
    }
}

}  // namespace
