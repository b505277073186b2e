// formula03 and formula05 through the loaded libraries: tables and texts, each
// record's start and step against values computed here, the clamped working
// copy against the unclamped named powers, and the working variables' lifetime.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "reference.h"

namespace {

using ref::Z;

// Any number other than 3 selects formula05.
std::string libFile(int lib) { return lib == 3 ? "formula03.fll" : "formula05.fll"; }

IterState makeState(Z z, Z c, int julia) { return pixelState(z.re, z.im, c.re, c.im, julia); }
Z zOf(const IterState& s) { return {s.zx, s.zy}; }
Z cOf(const IterState& s) { return {s.cx, s.cy}; }

struct Texts {
    const char* description;
    const char* note;
};

// The index is the record number. Trailing spaces belong to the strings: the notes of records 13
// and 14 differ only in how many they end with.
const std::vector<Texts> kFormula03Texts = {
    {"z^2+c ", "2nd order Mandelbrot "},
    {"z = z-((z*z*z-z)/(3*z*z-1))+c; ", " "},
    {"v = z-(((z^4)-z)/(4*(z^3)-1))+c; ", " "},
    {"z = z-(((z^5)-1)/(5*(z^4)-1))+c; ", " "},
    {"z = z-((z^4)*c-z+c)/(4*(z^3)*c); ", " "},
    {"z = z-((z^4)*c-z+c-1)/(4*(z^3)*c)+c; ", " "},
    {"twister_weed ", " "},
    {"cosine exponential ", " "},
    {"sine exponential ", " "},
    {"log_init ", " "},
    {"z = z-((z*z*z-z*z-z)/(3*z*z-2*z-1))+c;", " "},
    {"init z = ccos_z(); z=z-(((z^4)-(z^3)-z*z-z)/(4*(z^3)-3*z*z-2*z))+c; ", " "},
    {"init c1 = csin_c(); z = csin_z()/ccos_z() + z*c1; ", "formula by Brisvane "},
    {"init c1 = ccos_c(); z = ccos_z()/csin_z() + z*c1; ", "variation of formula by Brisvane  "},
    {"init c1 = cexp_z(); z = ccos_z()/csin_z() + z*c1; ", "variation of formula by Brisvane   "},
    {"init z = -(3*v->z)/5; z = z-((z^5)+(z^4)*c+c)/(5*(z^4) + 4*(z^3)*c); ", "N/Mset "},
    {"init v = -(3*v->z)/5; z = z-(z2*z2*z+z2*z2*c+z+c)/(5*z2*z2 + 4*z2*z*c + 1); ", "N/Mset Diamond"},
    {"init z = -.5/z; z = z-(z1*z1*c+z1*z+z+c)/(4*z1*z*c+3*z1+1); ", "N/Mset "},
    {"init z=0; z = (z*z+c-1)/(2*z+c-2); ", "Magneto "},
    {"init z = -4896/(5814*z); z = z-(19*z16*z2*c+18*z16*z-z)/(342*z16*z*c+306*z16-1); ", "N/Mset "},
    {"init z = -(24*v->z)/25 ; z = z-(z48*z2+z48*z*c-z)/(50*z48*z+49*z48*c-1); ", "N/Mset "},
};

// These strings are labels to be matched character for character, so spacing and brackets must
// stay as they stand. The expected arithmetic comes from ref::model, not from these texts.
const std::vector<Texts> kFormula05Texts = {
    {"z^2+c ", "2nd order Mandelbrot "},
    {"z = (z-(z*z*z-1)/(3*z*z)+c); z=z-tan(z); ", " "},
    {"z = (z-(z*z*z-1)/(3*z*z)+c); z=z-sin(z); ", " "},
    {"z = z-cos(c)*(z*z*z-cos(z))/(3*z*z)+cos(c); ", " "},
    {"init z=exp(z); z = z-(z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {"init c=exp(c); init z=exp(z); z = z - (z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {"init c1=sin(z);   z = z-(z*z*z-c1*cexp(z))/(3*z*z)+c; ", " "},
    {"init c1=1/cos(c); z = z-(z*z*z-c1*exp(z))/(3*z*z)+c; ", " "},
    {"init c1=exp(z);   z = z-(z*z*z+c1+exp(z))/(3*z*z)+c; ", " "},
    {"z = z-(z*z*z-z)/(3*z*z-exp(z))+c; ", " "},
    {"z = z-z*z*z+exp(z))/(3*z*z+1)+c; ", " "},
    {"z = z-tan(z)*(z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {"z = z-(z*z-exp(z))/(2*z-1)+c; ", " "},
    {"init c=sin(c); z = z - (z*z+exp(z))/(2*z)+c; ", " "},
    {"z = z-(z*z*z-cos(z)*exp(z))/(3*z*z)+c; ", " "},
    {"z = z-(z*z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {"init z=sin(z); z = z-((z^5)-z)/(5*(z^4)-z); z=z*z*exp(z)*c;", " "},
    {"init z = -(3*z)/5; z = z-(z2*z2*z + z2*z2*c + z + c)/(5*z2*z2 + 4*z2*z*c + 1); ", " "},
    {"init c=sin(c); init z=sin(z); z = z-sin(z)*(z*z*z-z)/(3*z*z-z)+c; ", " "},
    {"init c=cos(c); init z=sin(z); z = z-cos(z)*(z*z*z-exp(z))/(3*z*z-z)+c; ", " "},
    {"init c=cos(c); init z=sin(z); z = z-z*(z*z*z-exp(z))/(3*z*z)+c; ", " "},
};

// Runs each test once for library 3 and once for library 5. The library is opened by the member
// initialiser, before SetUp, and gtest builds a new fixture for each test, so tests share no
// fixture object.
class DatedLibrary : public ::testing::TestWithParam<int> {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test reads records from a
    // library that did not load.
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }
    int id() const { return GetParam(); }
    PluginLibrary lib{binPath(libFile(GetParam()))};
};

std::string libName(const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "formula03" : "formula05"; }

TEST_P(DatedLibrary, HoldsTwentyOneRecordsWithTheirTextsByteForByte) {
    const auto& texts = id() == 3 ? kFormula03Texts : kFormula05Texts;
    // Both sizes are asserted before the loop, because it indexes the library's records and the
    // expected texts with the same counter.
    ASSERT_EQ(21, lib.total());
    ASSERT_EQ(21u, texts.size());
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(std::string(texts[i].description), lib.entry(i).description) << "record " << i;
        EXPECT_EQ(std::string(texts[i].note), lib.entry(i).note) << "record " << i;
    }
}

TEST_P(DatedLibrary, SharesOneEmptyImageInitAndGivesEachRecordItsOwnRoutines) {
    // Starts and steps are collected separately: 21 in each set means that no two records share a
    // start and no two share a step.
    std::set<PluginRoutine> pixelInits, iterates;
    for (int i = 0; i < 21; ++i) {
        const PluginEntry& e = lib.entry(i);
        EXPECT_EQ(lib.entry(0).ImageInit, e.ImageInit) << "record " << i;
        ASSERT_NE(nullptr, e.PixelInit);
        ASSERT_NE(nullptr, e.Iterate);
        pixelInits.insert(e.PixelInit);
        iterates.insert(e.Iterate);
    }
    EXPECT_EQ(21u, pixelInits.size());
    EXPECT_EQ(21u, iterates.size());

    IterState before = makeState({0.3, 0.4}, {-0.5, 0.6}, 1);
    // A non-zero value here would reveal a routine that clears the field.
    before.xtot = 7.0;
    IterState after = before;
    lib.entry(0).ImageInit(&after);
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

TEST_P(DatedLibrary, RecordZeroIsTheQuadraticMapAndNeverWritesC) {
    // Squaring 0.5 twice gives 0.25 and then 0.0625. Both are exact in binary, so the checks need
    // no tolerance.
    IterState s = makeState({0.5, 0.0}, {0.0, 0.0}, 0);
    lib.entry(0).PixelInit(&s);
    EXPECT_EQ(0.5, s.zx);
    lib.entry(0).Iterate(&s);
    EXPECT_EQ(0.25, s.zx);
    EXPECT_EQ(0.0, s.zy);
    lib.entry(0).Iterate(&s);
    EXPECT_EQ(0.0625, s.zx);
    EXPECT_EQ(0.0, s.zy);
    EXPECT_EQ(0.0, s.cx);
    EXPECT_EQ(0.0, s.cy);

    // (zx*zx - zy*zy + cx, 2*zx*zy + cy)
    const double zx = -0.7, zy = 0.3, cx = 0.125, cy = -0.4;
    s = makeState({zx, zy}, {cx, cy}, 1);
    lib.entry(0).PixelInit(&s);
    lib.entry(0).Iterate(&s);
    // Exact equality holds only if the library rounds as this expression does, so the order of the
    // operations is part of what is tested.
    EXPECT_EQ(zx * zx - zy * zy + cx, s.zx);
    EXPECT_EQ(2 * zx * zy + cy, s.zy);
    EXPECT_EQ(cx, s.cx);
    EXPECT_EQ(cy, s.cy);

    // Where zx*zy is subnormal, 2*zx*zy keeps a bit that zx*zy + zy*zx loses.
    const double sx = 1.1343642441124011e-160, sy = 1.8474337369372327e-162;
    // Checks first that these numbers really separate the two forms. The product is about 42.4
    // times the smallest subnormal: doubling before the rounding gives 85 units, while adding two
    // rounded products gives 42 + 42 = 84.
    ASSERT_NE(2 * sx * sy, sx * sy + sy * sx);
    s = makeState({sx, sy}, {0.0, 0.0}, 1);
    lib.entry(0).Iterate(&s);
    EXPECT_EQ(2 * sx * sy, s.zy);
}

// Every record: its start in both modes, then one step from several z,
// among them parts beyond the clamp bound of 100 and within it.
TEST_P(DatedLibrary, EveryRecordStartsAndStepsByItsFormula) {
    // -0.87 and -1.33 tell a complex quotient by 5 + 0i (or 25 + 0i) from a real one.
    const Z pixels[] = {{0.45, -0.35}, {-0.87, -1.33}, {-130.0, 0.3}, {65.0, 0.3}};
    // The second constant has a part beyond 100, which exercises the clamp in starts that pass c
    // to a helper.
    const Z constants[] = {{0.3, -0.2}, {-120.0, 0.5}};
    const Z stepFrom[] = {{-130.0, 0.3}, {65.0, 0.3}, {0.7, -0.4}, {150.0, 0.0}, {0.3, 120.0}, {-1.25, 2.5}};
    for (int r = 0; r < 21; ++r) {
        const ref::RecordModel& m = ref::model(id(), r);
        for (int julia : {0, 1}) {
            for (Z p : pixels) {
                for (Z c0 : constants) {
                    // The start must run before the steps of the same pixel, because some records
                    // keep a per-pixel value inside the library that their steps read. A fresh
                    // state for each combination keeps earlier pixels out of z and c.
                    IterState s = makeState(p, c0, julia);
                    lib.entry(r).PixelInit(&s);
                    const ref::Start want = m.start(p, c0, julia != 0);
                    // The start is settled before any step runs, so a later failure points at the
                    // step itself.
                    ASSERT_TRUE(ref::same(want.z, zOf(s)) && ref::same(want.c, cOf(s)))
                        << "record " << r << " julia " << julia << " start from z " << ref::show(p) << " c "
                        << ref::show(c0) << ": z " << ref::show(zOf(s)) << " want " << ref::show(want.z)
                        << ", c " << ref::show(cOf(s)) << " want " << ref::show(want.c);
                    for (Z zs : stepFrom) {
                        // Only z is reset between steps. Each one begins from a known value
                        // instead of the previous result, while c and the per-pixel value carry
                        // over from the start.
                        s.zx = zs.re;
                        s.zy = zs.im;
                        lib.entry(r).Iterate(&s);
                        const Z got = zOf(s);
                        // The model gets the c and k that the start produced, not c0, since
                        // several starts replace c.
                        const Z expect = m.step(zs, want.c, want.k);
                        ASSERT_TRUE(ref::same(expect, got))
                            << "record " << r << " julia " << julia << " step from " << ref::show(zs)
                            << " c " << ref::show(want.c) << ": " << ref::show(got) << " want "
                            << ref::show(expect);
                        // A step must leave c alone. Otherwise the next pass of this loop would
                        // run with a different constant than the model.
                        ASSERT_TRUE(ref::same(want.c, cOf(s))) << "record " << r << ": a step wrote c";
                        ASSERT_EQ(julia, s.julia);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dated, DatedLibrary, ::testing::Values(3, 5), libName);

// Named cases with numbers of their own.
class Formula03 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }
    PluginLibrary lib{binPath("formula03.fll")};
};

class Formula05 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }
    PluginLibrary lib{binPath("formula05.fll")};
};

// The step is called without a start, which works here because record 7 uses no per-pixel value
// and the state already holds the wanted c.
TEST_F(Formula03, Record7SquaresTheTrueZButTakesTheClampedCopyElsewhere) {
    using namespace ref;
    const Z c{0.25, -0.5};
    IterState s = makeState({-130.0, 0.3}, c, 1);
    lib.entry(7).Iterate(&s);
    // Works out to about 16899.91 - 78i. The two cross terms are written separately, as in the
    // complex product, to round in the same way.
    const Z z2{-130.0 * -130.0 - 0.3 * 0.3, -130.0 * 0.3 + 0.3 * -130.0};  // (-130 + 0.3i)^2
    const Z w{-100.0, 0.3};
    const Z e{std::cos(0.3) * std::exp(-100.0), std::sin(0.3) * std::exp(-100.0)};
    const Z mixed = w - (w * z2 - e) / (K(3) * z2) + c;
    EXPECT_TRUE(same(mixed, zOf(s))) << show(zOf(s)) << " want " << show(mixed);
    // Not the reading that clamps nothing (here the exponential is too small
    // to tell the square of the copy from the true square).
    const Z noClamp = Z{-130.0, 0.3} - (Z{-130.0, 0.3} * z2 - e) / (K(3) * z2) + c;
    // With the exponential negligible, the step is about two thirds of z plus c. The clamped copy
    // gives a real part near -66.4 and the unclamped z one near -86.4, so a gap above 1 tells them
    // apart clearly.
    EXPECT_GT(std::fabs(noClamp.re - s.zx), 1.0);

    // At 130 + 0.3i the exponential of the copy, about 2.7e43, shows which
    // square divides it: the true one.
    const Z big{130.0, 0.3};
    s = makeState(big, c, 1);
    lib.entry(7).Iterate(&s);
    const Z wb = clamp(big), eb = expc(wb), big2 = big * big;
    const Z wantBig = wb - (wb * big2 - eb) / (K(3) * big2) + c;
    // The same step with the square of the copy. The divisor is then about 3 * 10000 instead of 3
    // * 16900, which moves the real part by roughly 3.5e38, far above the 1e37 required below.
    const Z allClamped = wb - (wb * (wb * wb) - eb) / (K(3) * (wb * wb)) + c;
    EXPECT_TRUE(same(wantBig, zOf(s))) << show(zOf(s)) << " want " << show(wantBig);
    EXPECT_GT(std::fabs(allClamped.re - s.zx), 1e37);

    // Within the bound nothing is clamped.
    s = makeState({65.0, 0.3}, c, 0);
    lib.entry(7).Iterate(&s);
    const Z z{65.0, 0.3};
    // With both parts within 100 the copy equals z, so the formula can be written with z
    // throughout.
    const Z plain = z - (z * (z * z) - expc(z)) / (K(3) * (z * z)) + c;
    EXPECT_TRUE(same(plain, zOf(s))) << show(zOf(s)) << " want " << show(plain);
}

TEST_F(Formula03, StartsInJuliaAndMandelbrotPictures) {
    struct Case {
        int record;
        int julia;
        Z z, c;  // after the start, from z = 0.6 - 0.2i, c = 0.1 + 0.7i
    };
    const Z z0{0.6, -0.2}, c0{0.1, 0.7};
    // Records 2, 3, 7, 8 and 18 appear in both modes because their start depends on the Julia
    // flag. The others listed do not look at it and appear once.
    const Case cases[] = {
        {2, 0, {1.0, 0.0}, c0},
        {2, 1, z0, c0},
        {3, 0, {1.0, 0.0}, c0},
        {3, 1, z0, c0},
        {7, 0, {1.0, 0.0}, ref::cosc(z0)},
        {7, 1, z0, ref::cosc(z0)},
        {8, 0, {1.0, 0.0}, ref::sinc(z0)},
        {8, 1, z0, ref::sinc(z0)},
        {9, 1, ref::logc(z0), c0},
        {11, 1, ref::cosc(z0), c0},
        {12, 0, z0, c0},
        {15, 1, ref::Z{-0.36, 0.12}, c0},
        {18, 0, {0.0, 0.0}, c0},
        {18, 1, z0, c0},
    };
    for (const Case& k : cases) {
        IterState s = makeState(z0, c0, k.julia);
        lib.entry(k.record).PixelInit(&s);
        // The expected -0.36 and 0.12 are typed as decimals, while the library reaches them by
        // multiplying and dividing. The other rows hold plain constants, copied inputs or results
        // of the reference helpers and are compared exactly.
        if (k.record == 15) {
            // -(3z)/5, the pixel's z times -0.6 up to rounding
            EXPECT_NEAR(k.z.re, s.zx, 1e-15);
            EXPECT_NEAR(k.z.im, s.zy, 1e-15);
        } else {
            EXPECT_TRUE(ref::same(k.z, zOf(s))) << "record " << k.record << " julia " << k.julia;
        }
        EXPECT_TRUE(ref::same(k.c, cOf(s))) << "record " << k.record << " julia " << k.julia;
    }
}

TEST_F(Formula03, MagnetoSquaresTheQuotient) {
    // The pixel is deliberately not zero, so the zeros checked after the start show that a
    // Mandelbrot picture discards it.
    IterState s = makeState({0.4, 0.4}, {0.0, 0.0}, 0);
    lib.entry(18).PixelInit(&s);
    EXPECT_EQ(0.0, s.zx);
    EXPECT_EQ(0.0, s.zy);
    lib.entry(18).Iterate(&s);
    EXPECT_EQ(0.25, s.zx);  // ((0 + 0 - 1)/(0 + 0 - 2))^2
    EXPECT_EQ(0.0, s.zy);
}

TEST_F(Formula03, ZeroDivisorInAStartRaisesNothingOfItsOwn) {
    IterState s = makeState({0.0, 0.0}, {0.5, 0.5}, 0);
    lib.entry(17).PixelInit(&s);  // -0.5/0
    // Either infinity or NaN is accepted. The test asks only that the call returns and that the
    // result is visibly not a number to go on with.
    EXPECT_FALSE(std::isfinite(s.zx));
    EXPECT_FALSE(std::isfinite(s.zy));
}

TEST_F(Formula05, Record20TakesTheStateZAsOuterFactor) {
    using namespace ref;
    const Z c{0.5, 0.25};
    IterState s = makeState({150.0, 0.0}, c, 0);
    lib.entry(20).Iterate(&s);
    // The clamp turns 150 into 100, while the factor in front of the quotient keeps 150. The
    // exponential of 100 dominates the numerator, so the two readings differ by about half of the
    // smaller one.
    const Z w{100.0, 0.0};
    const Z e{std::exp(100.0), 0.0};
    const Z num = pw(w, 3) - e;
    const Z den = K(3) * pw(w, 2);
    const Z want = w - K(150) * num / den + c;
    EXPECT_TRUE(same(want, zOf(s))) << show(zOf(s)) << " want " << show(want);
    const Z clampedFactor = w - K(100) * num / den + c;
    EXPECT_FALSE(same(clampedFactor, zOf(s)));
}

TEST_F(Formula05, Record4ReplacesTheJuliaConstantByExpOfThePixel) {
    // Both inputs are non-zero and different, so an exponential of the wrong one cannot pass. In
    // Julia mode c0 is dropped; in Mandelbrot mode it is the operand.
    const ref::Z z0{0.2, -0.9}, c0{-0.4, 0.6};
    IterState s = makeState(z0, c0, 1);
    lib.entry(4).PixelInit(&s);
    EXPECT_TRUE(ref::same(ref::expc(z0), cOf(s)));
    EXPECT_TRUE(ref::same(ref::sinc(z0), zOf(s)));
    s = makeState(z0, c0, 0);
    lib.entry(4).PixelInit(&s);
    EXPECT_TRUE(ref::same(ref::expc(c0), cOf(s)));
    EXPECT_TRUE(ref::same(ref::sinc(z0), zOf(s)));
}

TEST_F(Formula05, NewtonValueGoesIntoTheClampedCopyBeforeTheHelper) {
    using namespace ref;
    // Record 16 from z = 2: w = 2 - 30/78 is within the bound.
    // From z = 130: w is beyond it and w*w*exp(w) uses the clamped w.
    for (double x : {2.0, 130.0}) {
        const Z z{x, 0.0}, c{0.5, 0.0};
        IterState s = makeState(z, c, 0);
        lib.entry(16).Iterate(&s);
        // For z = 130 the quotient is close to 130 / 5 = 26, which leaves w near 104 and so just
        // beyond the bound.
        const Z w = z - (pw(z, 5) - z) / (K(5) * pw(z, 4) - z);
        const Z wc = clamp(w);
        const Z want = wc * wc * expc(wc) * c;
        EXPECT_TRUE(same(want, zOf(s))) << x << ": " << show(zOf(s)) << " want " << show(want);
        if (x > 100.0) {
            // Confirms that this input really reaches the clamp; otherwise the case would prove no
            // more than z = 2 does.
            EXPECT_EQ(100.0, wc.re);
        }
    }
}

// Per-pixel values read 0 in a freshly loaded library, whatever an earlier
// load left in them.
TEST(DatedWorkingVariables, AreZeroAfterUnloadAndReload) {
    // withZeroValue is the record's step with its per-pixel value set to 0. For record 6 of
    // formula03 the whole quotient vanishes and z + c remains.
    struct Case {
        std::string file;
        int record;
        std::function<Z(Z z, Z c)> withZeroValue;  // the step when c1 or ez is 0
    };
    using namespace ref;
    const Case cases[] = {
        {"formula03.fll", 6, [](Z z, Z c) { return z + c; }},
        {"formula03.fll", 12, [](Z z, Z) { return sinc(z) / cosc(z); }},
        {"formula03.fll", 14, [](Z z, Z) { return cosc(z) / sinc(z); }},
        {"formula05.fll", 6, [](Z z, Z c) { return z - pw(z, 3) / (K(3) * pw(z, 2)) + c; }},
        {"formula05.fll", 8, [](Z z, Z c) { return z - (pw(z, 3) + expc(z)) / (K(3) * pw(z, 2)) + c; }},
    };
    // Both parts lie within the clamp bound, so the expected steps can use z directly.
    const Z z{0.5, 0.25}, c{0.1, -0.2};
    for (const Case& k : cases) {
        const std::string path = binPath(k.file);
        // RTLD_NOLOAD returns a handle only if the library is already in memory and does not load
        // it. If something else held it open, the load below would share the old variables instead
        // of getting fresh ones.
        ASSERT_EQ(nullptr, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) << k.file << " is loaded elsewhere";
        // The first pass leaves a non-zero value behind, and the second shows that it is gone
        // after the reload. The library object is local to the loop body, so it is destroyed
        // between the passes.
        for (int load = 0; load < 2; ++load) {
            PluginLibrary lib(path);
            ASSERT_TRUE(lib.loaded()) << lib.error();
            EXPECT_EQ(21, lib.total());
            IterState s = makeState(z, c, 1);
            // The step is run without a start on purpose: it then reads the per-pixel value as
            // loading left it.
            lib.entry(k.record).Iterate(&s);
            const Z want = k.withZeroValue(z, c);
            EXPECT_TRUE(same(want, zOf(s)))
                << k.file << " record " << k.record << " load " << load << ": " << show(zOf(s));
            // Give the per-pixel value something else for the next load to forget.
            s = makeState({-0.3, 0.8}, {0.9, 0.4}, 1);
            // Runs the start on a throwaway pixel purely to store a per-pixel value. The state is
            // rebuilt afterwards, so the next step has the same z and c as the first one.
            lib.entry(k.record).PixelInit(&s);
            s = makeState(z, c, 1);
            lib.entry(k.record).Iterate(&s);
            // With equal z and c a different result can only come from the stored value. This
            // shows that the step depends on it and that the zero check above means something.
            EXPECT_FALSE(same(want, zOf(s))) << k.file << " record " << k.record;
        }
        // If the library were still in memory here, its variables would have survived and the
        // second pass would not have been a true reload.
        EXPECT_EQ(nullptr, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) << k.file << " stayed loaded";
    }
}

}  // namespace
