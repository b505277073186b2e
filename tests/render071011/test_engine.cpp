// render07, render10 and render11 through the real engine: pixels whose orbit
// is worked out by hand, the engine's count where a bailout record ends the
// loop, the two libraries side by side, zero divisors under the engine's
// traps, and whole small pictures of every record.
#include <cmath>
#include <filesystem>

#include "split_fixture.h"

namespace {

constexpr double kTol = 1e-12;

struct Expect {
    const char* file;
    int record;
    int count;
    double renderX, renderY, fdimX, fdimY;
};

class SplitEngine : public SplitEngineFixture {
protected:
    void check(const Expect& e) {
        SCOPED_TRACE(std::string(e.file) + " record " + std::to_string(e.record));
        EXPECT_EQ(e.count, rec.iterationCount);
        EXPECT_NEAR(e.renderX, rec.renderX, kTol);
        EXPECT_NEAR(e.renderY, rec.renderY, kTol);
        EXPECT_NEAR(e.fdimX, rec.fdimX, kTol);
        EXPECT_NEAR(e.fdimY, rec.fdimY, kTol);
    }
    void runScripted(const Expect& e, double px, double py, int mode = 0, int maxit = 20) {
        bindScripted(e.file, e.record, mode, maxit);
        draw(px, py);
        check(e);
    }
    void expectNoMessages() {
        for (const ShownMessage& m : ScriptedPlatform::messages)
            ADD_FAILURE() << "message \"" << m.text << "\", caption \"" << m.caption << "\"";
    }
    // The engine's one report of a faulted picture, and nothing else.
    void expectOneFaultReport() {
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
        EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
    }
    // draw() leaves these in the record; a faulted pixel keeps them.
    void expectKept() {
        EXPECT_EQ(-99, rec.iterationCount);
        EXPECT_EQ(-99.0, rec.renderX);
        EXPECT_EQ(-99.0, rec.renderY);
        EXPECT_EQ(-99.0, rec.fdimX);
        EXPECT_EQ(-99.0, rec.fdimY);
    }
};

// Continuous potential and log(log): their finishes take logarithms of z.
bool smoothRecord(const char* file, int record) {
    return std::string(file) != "render07.rll" && (record == 9 || record == 10);
}

// z := z*z + c with c = (0.25, 0.5) (the pixel (0.5, 0.25), exchanged by the
// engine), Maxit 3. By hand, exactly in binary:
//   step 0: (0.0625, 0.75)
//   step 1: (-0.30859375, 0.59375)
//   step 2: (-0.0073089599609375, 0.133544921875)   |zx| < 0.05
//   step 3: (0.23221917473711073, 0.4980478510260582)
TEST_F(SplitEngine, QuadraticOrbitWorkedByHand) {
    const double x2 = -0.0073089599609375;
    const double closeness = 1 - 0.0073089599609375 / 0.05;  // 0.85382080078125
    const Expect cases[] = {
        // The hit at step 2 ends render07's loop: count 3.
        {"render07.rll", 1, 3, closeness, 0.0, x2, 0.0},
        // The counting records run to the limit: count 4, one hit.
        {"render10.rll", 1, 4, closeness, 0.0, x2, 0.0},
        {"render11.rll", 1, 4, closeness, 0.0, x2, 0.0},
        // exp(-0.56640625) + exp(-0.4477691650390625) + exp(-0.01788766705...)
        // + exp(-0.30197740702...), plus exp(-sum), over 231.
        {"render07.rll", 14, 4, 0.012907925900662325, 0.012907925900662325, 0.0, 0.0},
        // 2 * (4 / 3), and the final z.
        {"render10.rll", 0, 4, 8.0 / 3.0, 8.0 / 3.0, 0.23221917473711073, 0.4980478510260582},
        {"render11.rll", 0, 4, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Expect& e : cases) {
        bind(testPluginPath("test_formula.fll"), 0, binPath(e.file), e.record, 0, 3);
        draw(0.5, 0.25);
        check(e);
    }
    expectNoMessages();
}

// x hits (|zx| < 0.05) at steps 0, 1, 3 and 5, a y hit at step 4.
const Orbit kHits = {{0.01, 0.5}, {0.02, 0.6}, {0.3, 0.4}, {0.03, 0.7}, {0.5, 0.04}, {0.02, 0.8}, {0.6, 0.7}};

TEST_F(SplitEngine, BailoutEndsAfterTheFirstCountedHit) {
    setOrbit(kHits);
    const double active = 1 - (0.03 / 0.7) / 0.05;
    const Expect cases[] = {
        // The hits at steps 0 and 1 lie before the guard; step 3 hits and
        // sets done, so the engine counts 4.
        {"render07.rll", 1, 4, 1 - 0.03 / 0.05, 0.0, 0.03, 0.0},
        {"render07.rll", 2, 4, 1 - (0.03 / 0.7) / 0.05, 0.0, 0.03, 0.0},
        {"render10.rll", 2, 4, active, active, 0.03, 0.0},
        {"render11.rll", 2, 4, active, active, 0.03, 0.0},
    };
    for (const Expect& e : cases) runScripted(e, 0.5, 0.5);

    // Record 12: 1 / (zx*zx + zy*zy) in the band around abs(c) = 2.5.
    setOrbit({{0.3, 0.55}, {0.3, 0.55}, {0.6, 0.7}, {0.3, 0.55}, {0.6, 0.7}});
    setC(1.5, 2.0);
    for (const char* file : {"render10.rll", "render11.rll"})
        runScripted({file, 12, 4, 1.798329706080503, 1.798329706080503, 0.3, 0.55}, 0.5, 0.5);
    expectNoMessages();
}

TEST_F(SplitEngine, CountingRecordsLastAgainstFirstHits) {
    setOrbit(kHits);
    const Expect cases[] = {
        // x: 0.4 at step 3, then 0.4 * 0.2 + 0.6 at step 5; y: 0.2 at step 4.
        {"render10.rll", 1, 21, 0.68, 0.2, 0.02, 0.04},
        {"render11.rll", 1, 21, 0.68, 0.2, 0.03, 0.04},
        // Record 6 (|cy*zx| / |zy|, c = (0.5, 0.5)) counts from step 0: x hits
        // at steps 0, 1, 3, 5. render11's first hit at step 0 notes iteration
        // 0, so the hit at step 1 is taken as the first again: its zx, 0.02, is kept.
        {"render10.rll", 6, 21, 0.8973523809523809, 0.2, 0.02, 0.04},
        {"render11.rll", 6, 21, 0.8973523809523809, 0.2, 0.02, 0.04},
    };
    for (const Expect& e : cases) runScripted(e, 0.5, 0.5);
    expectNoMessages();
}

// Escape after the fourth step at z = (4, 0), zx*zx + zy*zy = 16: count 3.
TEST_F(SplitEngine, PotentialAndLogLogAtAnEscape) {
    setOrbit({{0.5, 0.5}, {1.0, 0.5}, {1.0, 1.0}, {4.0, 0.0}});
    const double potential = std::log(16.0) / 8.0;
    const Expect cases[] = {
        {"render10.rll", 9, 3, potential, potential, 4.0, 0.0},
        {"render11.rll", 9, 3, potential, potential, 4.0, 0.0},
        // 10 * (3 - log(log 16) / log 2) and 3 - log(log 4) / log 2
        {"render10.rll", 10, 3, 15.287663729448976, 15.287663729448976, 4.0, 0.0},
        {"render11.rll", 10, 3, 2.5287663729448977, 2.5287663729448977, 4.0, 0.0},
    };
    for (const Expect& e : cases) runScripted(e, 0.5, 0.5);
    expectNoMessages();
}

// An inside pixel at Maxit 1500: 2^1501 lies beyond the double range (the
// potential's overflow), and log(log(0.3125)) takes the logarithm of a
// negative value. Both are faults: one report per picture, and the record
// keeps what it held.
TEST_F(SplitEngine, SmoothFinishesOutsideTheirDomainAreFaults) {
    setOrbit({{0.5, 0.25}});
    for (const char* file : {"render10.rll", "render11.rll"}) {
        for (int record : {9, 10}) {
            SCOPED_TRACE(std::string(file) + " record " + std::to_string(record));
            bindScripted(file, record, 0, 1500);
            ScriptedPlatform::messages.clear();
            for (int pixel = 0; pixel < 3; ++pixel) {
                draw(0.5, 0.5);
                expectKept();
            }
            expectOneFaultReport();
        }
    }
    // The same records at Maxit 20 and an escape are no fault.
    ScriptedPlatform::messages.clear();
    setOrbit({{0.5, 0.5}, {1.0, 0.5}, {1.0, 1.0}, {4.0, 0.0}});
    runScripted({"render11.rll", 9, 3, std::log(16.0) / 8.0, std::log(16.0) / 8.0, 4.0, 0.0}, 0.5, 0.5);
    expectNoMessages();
}

// Warped M: the engine exchanges the parts of z after each render step, so
// the final z is (2, 3) while render11's copy is (3, 2).
TEST_F(SplitEngine, WarpedModeZLast) {
    setOrbit({{0.5, 0.5}, {1.0, 0.5}, {1.0, 1.0}, {3.0, 2.0}});
    const double potential = std::log(13.0) / 8.0;
    const Expect cases[] = {
        {"render10.rll", 9, 3, potential, potential, 2.0, 3.0},
        {"render11.rll", 9, 3, potential, potential, 2.0, 3.0},
        {"render10.rll", 10, 3, 16.410696585576755, 16.410696585576755, 2.0, 3.0},
        {"render11.rll", 10, 3, 2.6410696585576754, 2.6410696585576754, 3.0, 2.0},
    };
    for (const Expect& e : cases) runScripted(e, 0.5, 0.5, 2);
    expectNoMessages();
}

TEST_F(SplitEngine, Render10Record0AtTheLimitAndAtMaxitZero) {
    setOrbit({{0.5, 0.25}});
    runScripted({"render10.rll", 0, 51, 2.04, 2.04, 0.5, 0.25}, 0.5, 0.5, 0, 50);
    // Maxit 0: one step, count 1; 2 * (1 / 1) instead of a division by zero.
    runScripted({"render10.rll", 0, 1, 2.0, 2.0, 0.5, 0.25}, 0.5, 0.5, 0, 0);
    runScripted({"render11.rll", 0, 51, 0.0, 0.0, 0.0, 0.0}, 0.5, 0.5, 0, 50);
    runScripted({"render07.rll", 0, 1, 0.0, 0.0, 0.0, 0.0}, 0.5, 0.5, 0, 0);
    expectNoMessages();
}

// Zero parts in z and a formula that sets c to (0, 0): the criteria divide by
// zero. Under the engine's traps no stalk or trap record raises a fault; a side
// whose quotient is infinite or NaN has no hit. The orbit escapes
// (|z|^2 < 1e-24) after step 4 at z = (0, 0), whose logarithm (-inf, a
// division by zero) is a fault of continuous potential and log(log).
TEST_F(SplitEngine, ZeroDivisorsAreMissesNotFaults) {
    setOrbit({{0.5, 0.0}, {0.0, 0.5}, {0.5, 0.0}, {0.7, 0.0}, {0.0, 0.0}});
    setC(0.0, 0.0);
    for (const char* file : kSplitLibraries) {
        PluginLibrary lib(binPath(file));
        ASSERT_TRUE(lib.loaded());
        for (int r = 0; r < lib.total(); ++r) {
            SCOPED_TRACE(std::string(file) + " record " + std::to_string(r));
            bindScripted(file, r);
            ScriptedPlatform::messages.clear();
            draw(0.5, 0.5);
            if (smoothRecord(file, r)) {
                expectKept();
                expectOneFaultReport();
            } else {
                EXPECT_TRUE(rec.iterationCount == 3 || rec.iterationCount == 4) << rec.iterationCount;
                expectNoMessages();
            }
        }
    }
    ScriptedPlatform::messages.clear();

    // render07 record 2 at step 2, z = (0.5, 0): x = 0.5 / 0 misses,
    // y = 0 / 0.5 hits with closeness 1.
    runScripted({"render07.rll", 2, 3, 0.0, 1.0, 0.0, 0.0}, 0.5, 0.5);
    // render10 record 4 counts the y hits at steps 2 and 3 (1, then
    // 1 * 0.2 + 1); 0 / 0 at step 4 is no hit.
    runScripted({"render10.rll", 4, 4, 0.0, 1.2, 0.0, 0.0}, 0.5, 0.5);
    expectNoMessages();
}

// A 16 x 12 Mandelbrot and Warped M picture of every record of the three
// libraries with the quadratic map, Maxit 50: counts in range, and no fault
// but where log(log) meets a z inside the unit circle (one report a picture,
// the pixel kept).
TEST_F(SplitEngine, WholePicturesOfEveryRecord) {
    std::string formula = binPath("formula03.fll");
    if (!std::filesystem::exists(formula)) formula = testPluginPath("test_formula.fll");
    for (const char* file : kSplitLibraries) {
        PluginLibrary lib(binPath(file));
        ASSERT_TRUE(lib.loaded());
        for (int r = 0; r < lib.total(); ++r) {
            for (int mode : {0, 2}) {
                SCOPED_TRACE(std::string(file) + " record " + std::to_string(r) + " mode " + std::to_string(mode));
                bind(formula, 0, binPath(file), r, mode, 50);
                ScriptedPlatform::messages.clear();
                int kept = 0;
                for (int row = 0; row < 12; ++row) {
                    for (int col = 0; col < 16; ++col) {
                        draw(-2.0 + 3.0 * col / 15.0, -1.2 + 2.4 * row / 11.0);
                        if (rec.iterationCount == -99 && smoothRecord(file, r)) {
                            ++kept;
                            continue;
                        }
                        ASSERT_GE(rec.iterationCount, 0);
                        ASSERT_LE(rec.iterationCount, 51);
                        ASSERT_TRUE(std::isfinite(rec.renderX) && std::isfinite(rec.renderY));
                    }
                }
                if (kept > 0)
                    expectOneFaultReport();
                else
                    expectNoMessages();
            }
        }
    }
}

}  // namespace
