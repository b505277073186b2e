// render01, render03 and render08 through the real engine: pixels worked out
// by hand, record 0, the 4000-iteration limit and whole small pictures of
// every record.
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fixture.h"

namespace {

using r010308_test::Engine;
using r010308_test::kEdgeFormula;
using r010308_test::kLibraries;
using r010308_test::kQuadFormula;
using r010308_test::kStillFormula;
using r010308_test::Library;

const std::string kTestFormula = testPluginPath("test_formula.fll");

bool exists(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

// Pixel point (0, 0) of a Mandelbrot picture reaches the reset as c = (0.01,
// 0.01): limit = sqrt(0.0002). The edge formula lands z on (2, 0), then on
// (3, 0), which escapes (n = 1). With epsilon 1.0 record 10's values 1/2 and
// 1/3 lie in the band (limit - 1, limit + 1); the last hit gives
// |1 - |limit - 1/3| / 1| * 0.2 (render01) or * 100 (render03).
TEST(R010308Engine, LimitAtPixelZero) {
    struct Case {
        const char* file;
        double both;
    };
    for (const Case& c : {Case{"render01.rll", 0.13616176045807954}, Case{"render03.rll", 68.08088022903976}}) {
        SCOPED_TRACE(c.file);
        Engine e(kTestFormula, c.file);
        ASSERT_TRUE(e.loaded);
        e.p.epsilon = 1.0;
        e.setUp(10, kEdgeFormula, 0, 10);
        e.draw(0.0, 0.0);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(1, e.p.iterationCount);
        EXPECT_NEAR(c.both, e.p.renderX, 1e-13);
        EXPECT_NEAR(c.both, e.p.renderY, 1e-13);
        EXPECT_EQ(0.0, e.p.fdimX);  // n = 1: no orbit estimate
        EXPECT_EQ(0.0, e.p.fdimY);
    }
}

// Newton mode, the edge formula: z = (2, 0), (3, 0), (3, 0); the third step
// converges, so the finish sees n = 3. Record 1, epsilon 0.05:
//   x criteria 2, 3, 3 never hit; y criteria 0 always hit.
//   render01: y total 0.2, 0.24, 0.248, both results 0.248; orbit x (2, 3, 3):
//     mean 8/3, D = sqrt(2/3)/2, g = ln(1 / (3 D)) = -0.20273, E = 1.16856;
//     orbit y three times -1e-24 (0.0 under the signed hold): range held at
//     2e-24, D = sqrt(1e-10)/2, E = 2 - 1/(1 - ln(2e-24 / 1.5e-5)) = 1.97751.
//   render03: samples x 1, 1, 1 and y 100, 100, 100: both 1.97751.
//   render08: history x 2/1e-24 and 3/1e-24 held at 1e20, y held at 1e-24:
//     D floored at 1e-24, sqrt/3, g = ln(2e-24 / 1e-12), E = 1.96421; orbit
//     x (2, 3, 3) with D = sqrt(2/3)/3: g = 0.20273 > 0 still folds to
//     1/(1 - g), E = 0.74572; orbit y 1e-24: E = 1.97730.
TEST(R010308Engine, NewtonPixelByHand) {
    struct Case {
        const char* file;
        double renderX, renderY, fdimX, fdimY;
    };
    const Case cases[] = {
        {"render01.rll", 0.248, 0.248, 1.1685599623712903, 1.9775085980271985},
        {"render03.rll", 1.9775085980271985, 1.9775085980271985, 1.1685599623712903, 1.9775085980271985},
        {"render08.rll", 1.9642062956432047, 1.9642062956432047, 0.7457157506117034, 1.977301600455291},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Engine e(kTestFormula, c.file);
        ASSERT_TRUE(e.loaded);
        e.setUp(1, kEdgeFormula, 1, 100);
        e.draw(0.5, 0.5);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(3, e.p.iterationCount);
        EXPECT_NEAR(c.renderX, e.p.renderX, 1e-13);
        EXPECT_NEAR(c.renderY, e.p.renderY, 1e-13);
        EXPECT_NEAR(c.fdimX, e.p.fdimX, 1e-13);
        EXPECT_NEAR(c.fdimY, e.p.fdimY, 1e-13);
    }
}

// Switching to record 0 after a pixel of another record: four zeros.
TEST(R010308Engine, RecordZeroGivesFourZeros) {
    for (const Library& l : kLibraries) {
        SCOPED_TRACE(l.file);
        Engine e(kTestFormula, l.file);
        ASSERT_TRUE(e.loaded);
        e.setUp(9, kQuadFormula, 0, 50);
        e.draw(-0.1, 0.2);
        EXPECT_NE(0.0, e.p.fdimX);
        e.setUp(0, kQuadFormula, 0, 50);
        e.draw(-0.1, 0.2);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(0.0, e.p.renderX);
        EXPECT_EQ(0.0, e.p.renderY);
        EXPECT_EQ(0.0, e.p.fdimX);
        EXPECT_EQ(0.0, e.p.fdimY);
    }
}

// Maxit 4000, a z that never moves: the loop ends at the limit with the count
// 4001, the recorders fill entries 0 to 3999 and the estimates read those
// 4000 entries (z = (0.4, 0.3) after the engine's exchange; epsilon 0.05 gives
// no hit, so render03's samples are all 1.0).
TEST(R010308Engine, PixelAtTheLimitOf4000) {
    struct Case {
        const char* file;
        int record;
        double renderX, renderY, fdimX, fdimY;
    };
    const double equal = 1.9773017292749986;  // 4000 equal entries, deviation sqrt(1e-10)/3999
    const Case cases[] = {
        {"render01.rll", 1, 0.0, 0.0, equal, equal},
        {"render03.rll", 1, equal, equal, equal, equal},
        // render08 record 10: history 0.4 and 0.3, orbit exchanged
        {"render08.rll", 10, 1.9646485552011999, 1.9646577986308884, 1.977301600455291, 1.977301600455291},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Engine e(kTestFormula, c.file);
        ASSERT_TRUE(e.loaded);
        e.setUp(c.record, kStillFormula, 0, 4000);
        e.draw(0.3, 0.4);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(4001, e.p.iterationCount);
        EXPECT_NEAR(c.renderX, e.p.renderX, 1e-13);
        EXPECT_NEAR(c.renderY, e.p.renderY, 1e-13);
        EXPECT_NEAR(c.fdimX, e.p.fdimX, 1e-13);
        EXPECT_NEAR(c.fdimY, e.p.fdimY, 1e-13);
    }
}

// Whether the orbit of a Mandelbrot-style pixel, run as the engine runs it
// (lifts, exchange, loop of modes 0 and 1, Bailout 4, Maxit 50) on the
// formula's own routines, has a step that leaves a part of z at exactly 0.
bool orbitHasZeroPart(const PluginEntry& f, int mode, double px, double py) {
    auto zeroPart = [](const IterState& s) { return s.zx == 0.0 || s.zy == 0.0; };
    return emulatePixel(f, mode, 0, px, py, px, py, 50, 4.0, zeroPart).stopped;
}

// 16 by 12 pixels, Maxit 50, every record of the three libraries, with the
// engine tests' z^2 + c and, where it is built, formula03's "z^2+c ", in the
// Mandelbrot and the Newton modes: no fault escapes the engine, every result
// is finite, and record 0 gives zeros.
//
// render08 records 3, 5, 9 and 11 divide by zx and zy (or their squares or
// doubled magnitudes) with no guard. Where a step leaves a part of z at
// exactly 0 (on the row of pixel y = -0.5, for instance, c = (-0.5, x) after
// the exchange and the first step gives zy = -x + x), the division by zero
// traps, and the engine reports the caught fault and skips the pixel. Every
// other pixel computes.
TEST(R010308Engine, EveryRecordDrawsASmallPicture) {
    struct Formula {
        std::string path;
        int record;
    };
    std::vector<Formula> formulas = {{kTestFormula, kQuadFormula}};
    if (exists(binPath("formula03.fll"))) formulas.push_back({binPath("formula03.fll"), 0});
    constexpr int kWidth = 16, kHeight = 12;
    for (const Library& l : kLibraries) {
        for (const Formula& f : formulas) {
            Engine e(f.path, l.file);
            ASSERT_TRUE(e.loaded) << f.path;
            PluginLibrary direct(f.path);
            ASSERT_TRUE(direct.loaded());
            for (int mode : {0, 1}) {
                for (int r = 0; r < 17; ++r) {
                    const std::string where = std::string(l.file) + " record " + std::to_string(r) + " with " +
                                              f.path + " mode " + std::to_string(mode);
                    const bool dividesByZ = l.number == 8 && (r == 3 || r == 5 || r == 9 || r == 11);
                    e.setUp(r, f.record, mode, 50);
                    ScriptedPlatform::messages.clear();
                    int nonzero = 0, skippedPixels = 0;
                    for (int y = 0; y < kHeight; ++y) {
                        for (int x = 0; x < kWidth; ++x) {
                            const double px = -2.0 + x * (4.0 / kWidth), py = -1.5 + y * (3.0 / kHeight);
                            e.p.iterationCount = -12345;
                            e.draw(px, py);
                            const bool skipped = e.p.iterationCount == -12345;
                            const bool zeroDivisor =
                                dividesByZ && orbitHasZeroPart(direct.entry(f.record), mode, px, py);
                            EXPECT_EQ(zeroDivisor, skipped) << where << " pixel " << x << "," << y;
                            if (skipped) {
                                ++skippedPixels;
                                continue;
                            }
                            for (double v : {e.p.renderX, e.p.renderY, e.p.fdimX, e.p.fdimY}) {
                                EXPECT_TRUE(std::isfinite(v)) << where << " pixel " << x << "," << y;
                                if (v != 0.0) ++nonzero;
                            }
                        }
                    }
                    for (const ShownMessage& m : ScriptedPlatform::messages) {
                        EXPECT_EQ("exception", m.text) << where;
                        EXPECT_EQ("floating point failure", m.caption) << where;
                    }
                    EXPECT_EQ(skippedPixels > 0, !ScriptedPlatform::messages.empty()) << where;
                    if (dividesByZ) {
                        EXPECT_LT(0, skippedPixels) << where;  // the row y = -0.5
                    }
                    if (r == 0) {
                        EXPECT_EQ(0, nonzero) << where;
                    } else {
                        EXPECT_LT(0, nonzero) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
