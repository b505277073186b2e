// The complex helpers in both clamp variants, through test libraries that call them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine_api.h"
#include "plugin_library.h"

namespace {

// Feeds single complex values to the helpers and compares result and operand for a clamp of 50 and
// one of 100. Each enumerator is the index of the library entry whose PixelInit runs that helper,
// so the order here must match the tables in both test libraries. The call function passes the
// operand in through zx and zy, and reads the result from the same pair and the operand variable
// from cx and cy.
enum Helper { kCsinZ = 0, kCcosZ, kCtanZ, kCexpZ, kClogZ, kZsin, kZcos, kCsinC, kCcosC, kCexpC, kCsinT, kCsinArg, kCmod2Z };

struct Out {
    double re, im;      // the helper's result
    double opRe, opIm;  // the operand variable after the call
};

// The state is zeroed for each call, so nothing carries over from one helper to the next.
Out call(PluginLibrary& lib, Helper h, double re, double im) {
    IterState s;
    std::memset(&s, 0, sizeof s);
    s.zx = re;
    s.zy = im;
    lib.entry(h).PixelInit(&s);
    return {s.zx, s.zy, s.cx, s.cy};
}

class Helpers : public ::testing::Test {
protected:
    PluginLibrary clamp50{testPluginPath("test_helpers50.fll")};
    PluginLibrary clamp100{testPluginPath("test_helpers100.fll")};
};

TEST_F(Helpers, ClampForcesPartsBeyondTheLimitAndKeepsTheBound) {
    struct Case { double in, out50, out100; } cases[] = {
        {50.0, 50.0, 50.0}, {-50.0, -50.0, -50.0}, {50.5, 50.0, 50.5}, {-1e300, -50.0, -100.0},
        {100.0, 50.0, 100.0}, {1e30, 50.0, 100.0}, {-0.25, -0.25, -0.25},
    };
    for (const Case& c : cases) {
        // kCsinArg and kCmod2Z are left out because they leave the caller's operand as it was,
        // which later tests check.
        for (Helper h : {kCcosZ, kCtanZ, kCexpZ, kClogZ, kZsin, kCsinC, kCcosC, kCexpC, kCsinT}) {
            // The limit of 50 is tried on the real part and the limit of 100 on the imaginary
            // part. An input of 50.5 becomes 50 in the first and stays 50.5 in the second.
            Out a = call(clamp50, h, c.in, 0.5);
            EXPECT_EQ(c.out50, a.opRe) << "helper " << h << " in " << c.in;
            EXPECT_EQ(0.5, a.opIm);
            Out b = call(clamp100, h, 0.5, c.in);
            EXPECT_EQ(c.out100, b.opIm) << "helper " << h << " in " << c.in;
        }
    }
    // A NaN must come through the clamp as NaN; isnan is needed because NaN compares unequal even
    // to itself.
    Out nan = call(clamp50, kCcosZ, std::nan(""), 1.0);
    EXPECT_TRUE(std::isnan(nan.opRe));
}

TEST_F(Helpers, SineOfZeroLiftsOnlyInTheClamp50Variant) {
    Out a = call(clamp50, kCsinZ, 0.0, 0.0);
    EXPECT_EQ(-1e-24, a.opRe);
    EXPECT_EQ(-1e-24, a.opIm);
    EXPECT_EQ(std::sin(-1e-24), a.re);
    EXPECT_EQ(0.0, a.im);  // exp(-1e-24) rounds to 1, so sh is exactly 0
    Out b = call(clamp100, kCsinZ, 0.0, 0.0);
    EXPECT_EQ(0.0, b.opRe);
    EXPECT_EQ(0.0, b.opIm);
    EXPECT_EQ(0.0, b.re);
    EXPECT_EQ(0.0, b.im);
    // Parts smaller than 1e-24 in size move out to 1e-24 and keep their sign; zero goes to the
    // negative side, as the first case shows.
    Out c = call(clamp50, kCsinZ, 1e-30, -3e-25);
    EXPECT_EQ(1e-24, c.opRe);
    EXPECT_EQ(-1e-24, c.opIm);
    // Negative zero is lifted like zero, and the same call still clamps 80 to 50.
    Out d = call(clamp50, kCsinZ, -0.0, 80.0);
    EXPECT_EQ(-1e-24, d.opRe);
    EXPECT_EQ(50.0, d.opIm);
}

TEST_F(Helpers, ValuesOfTheFunctions) {
    const double pi = std::acos(-1.0);
    for (PluginLibrary* lib : {&clamp50, &clamp100}) {
        Out tan0 = call(*lib, kCtanZ, 0.0, 0.0);
        // A real part below 1e-23 counts as zero, which leaves room for a lift of 1e-24 like the
        // sine's.
        EXPECT_EQ(0.0, std::fabs(tan0.re) < 1e-23 ? 0.0 : tan0.re);
        EXPECT_EQ(0.0, tan0.im);
        Out e = call(*lib, kCexpZ, 0.0, 0.0);
        EXPECT_EQ(1.0, e.re);
        EXPECT_EQ(0.0, e.im);
        Out l1 = call(*lib, kClogZ, 1.0, 0.0);
        EXPECT_EQ(0.0, l1.re);
        EXPECT_EQ(0.0, l1.im);
        Out lm1 = call(*lib, kClogZ, -1.0, 0.0);
        EXPECT_EQ(0.0, lm1.re);
        EXPECT_EQ(pi, lm1.im);
        // Sine and cosine of 1 + 2i from one exponential.
        const double ex = std::exp(2.0), ch = (1.0 / ex + ex) * 0.5, sh = 0.5 * (ex - 1.0 / ex);
        // The comparison is exact, so the expected products must round as the helper's do;
        // regrouping them may change the last bit.
        Out s = call(*lib, kCsinC, 1.0, 2.0);
        EXPECT_EQ(std::sin(1.0) * ch, s.re);
        EXPECT_EQ(std::cos(1.0) * sh, s.im);
        Out co = call(*lib, kZcos, 1.0, 2.0);
        EXPECT_EQ(std::cos(1.0) * ch, co.re);
        EXPECT_EQ(-std::sin(1.0) * sh, co.im);
        Out zs = call(*lib, kZsin, 1.0, 2.0);
        EXPECT_EQ(s.re, zs.re);
        EXPECT_EQ(s.im, zs.im);
        Out t = call(*lib, kCtanZ, 1.0, 2.0);
        // The quotient is sine times the conjugate of cosine, divided by the squared modulus of
        // cosine.
        const double d = co.re * co.re + co.im * co.im;
        EXPECT_EQ((s.re * co.re + s.im * co.im) / d, t.re);
        EXPECT_EQ((s.im * co.re - s.re * co.im) / d, t.im);
    }
    // The clamp-50 cosine of 80i is that of 50i, and the log of 1e30 is log(50).
    Out c = call(clamp50, kCcosZ, 0.0, 80.0);
    const double e50 = std::exp(50.0);
    EXPECT_EQ((1.0 / e50 + e50) * 0.5, c.re);
    Out l = call(clamp50, kClogZ, 1e30, 0.0);
    EXPECT_EQ(std::log(50.0), l.re);
}

TEST_F(Helpers, SquaredModulusLeavesZAlone) {
    Out m = call(clamp50, kCmod2Z, 300.0, -4.0);
    // 300 enters unclamped even in the clamp-50 library: 90000 + 16 = 90016.
    EXPECT_EQ(300.0 * 300.0 + 16.0, m.re);
    EXPECT_EQ(300.0, m.opRe);
    EXPECT_EQ(-4.0, m.opIm);
}

TEST_F(Helpers, ArgumentCopyIsClampedNotTheCaller) {
    Out a = call(clamp50, kCsinArg, 70.0, -70.0);
    EXPECT_EQ(70.0, a.opRe);  // the caller's value stays
    // The imaginary part -70 is clamped to -50; the hyperbolic cosine is even, so the sign does
    // not change ch.
    const double e = std::exp(-50.0), ch = (1.0 / e + e) * 0.5;
    EXPECT_EQ(std::sin(50.0) * ch, a.re);
}

}  // namespace
