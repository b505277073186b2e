// The methods of render07, render10 and render11 called directly: what a step
// at a hand-chosen z gives, the guard, first and last hits, the finishes, the
// quiet handling of zero divisors, and the flags of the logarithms.
#include <cmath>
#include <limits>

#include "split_fixture.h"

namespace {

constexpr double kTol = 1e-12;

class Render07 : public SplitDirectFixture {
protected:
    Render07() : SplitDirectFixture("render07.rll") {}
};
class Render10 : public SplitDirectFixture {
protected:
    Render10() : SplitDirectFixture("render10.rll") {}
};
class Render11 : public SplitDirectFixture {
protected:
    Render11() : SplitDirectFixture("render11.rll") {}
};

// ---- render07: one step at iteration 2, epsilon 0.05, c = (1.5, 2), so
// limit 2.5 and the band (2.45, 2.55). Values worked out by hand.

struct BailoutCase {
    int record;
    double zx, zy;
    double xtot, ytot, xaux, yaux;
};

const BailoutCase kBailoutCases[] = {
    // K1: both sides hit
    {1, 0.01, 0.02, 1 - 0.2, 1 - 0.4, 0.01, 0.02},
    // K2: |0.01/1| hits on x, |1/0.01| misses
    {2, 0.01, 1.0, 0.8, 0.0, 0.01, 0.0},
    // K3: 0.01/0.5 = 0.02
    {3, 0.1, 0.5, 0.6, 0.0, 0.1, 0.0},
    // K2 on the y side
    {4, 1.0, 0.01, 0.0, 0.8, 0.0, 0.01},
    // K5: 0.02/|cy| = 0.01, 0.06/|cx| = 0.04
    {5, 0.02, 0.06, 0.8, 0.2, 0.02, 0.06},
    // K6: |2 * 0.01| / 1 = 0.02
    {6, 0.01, 1.0, 0.6, 0.0, 0.01, 0.0},
    // K7: 0.005 + 1e-9 + 0.008 = 0.013000001, total 10 * (0.05 - 0.013000001)
    {7, 0.001, 0.2, 0.36999999, 0.0, 0.001, 0.0},
    // K8: 0.01 + 0.000001 + 0.01 = 0.020001
    {8, 0.001, 0.1, 0.59998, 0.0, 0.001, 0.0},
    // K9: x = 11 * 0.01 + 10 * 0.2401 = 2.511 in the band; second result the value
    {9, 0.1, 0.49, 1 - (0.011 / 0.05) * 0.3, 0.0, 2.511, 0.0},
    // K10: 1 / 0.405 = 2.4691358...; single: both totals, both z parts
    {10, 0.1, 0.305, 1 - (2.5 - 1 / 0.405) / 0.05, 1 - (2.5 - 1 / 0.405) / 0.05, 0.1, 0.305},
    // K11: |0.1 * 0.2| = 0.02
    {11, 0.1, 0.2, 0.6, 0.6, 0.1, 0.2},
    // K12: 2 / 0.7956 = 2.5138...
    {12, 0.6, 0.66, 1 - (2 / 0.7956 - 2.5) / 0.05, 1 - (2 / 0.7956 - 2.5) / 0.05, 0.6, 0.66},
    // K13: 1 / 0.3925 = 2.5477...
    {13, 0.3, 0.55, 1 - (1 / 0.3925 - 2.5) / 0.05, 1 - (1 / 0.3925 - 2.5) / 0.05, 0.3, 0.55},
    // K15: s = 0.0401, x = (0.05 + s) * s = 0.00361301; second result abs(zx)
    {15, -0.01, 0.2, 1 - 0.00361301 / 0.05, 0.0, 0.01, 0.0},
    // K16: 0.02 + 2 * 0.005 = 0.03
    {16, 0.01, 0.5, 0.4, 0.0, 0.01, 0.0},
};

TEST_F(Render07, BailoutRecordsHitFromIterationTwoAndSetDone) {
    for (const BailoutCase& c : kBailoutCases) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        start(c.record);
        step(0, c.zx, c.zy);  // hits before the guard count for nothing
        step(1, c.zx, c.zy);
        EXPECT_EQ(0, st.done);
        EXPECT_EQ(0.0, st.xtot);
        EXPECT_EQ(0.0, st.ytot);
        EXPECT_EQ(0.0, st.xaux);
        EXPECT_EQ(0.0, st.yaux);

        step(2, c.zx, c.zy);
        EXPECT_EQ(1, st.done);
        finish(3);  // the finish keeps the step's results
        EXPECT_NEAR(c.xtot, st.xtot, kTol);
        EXPECT_NEAR(c.ytot, st.ytot, kTol);
        EXPECT_NEAR(c.xaux, st.xaux, kTol);
        EXPECT_NEAR(c.yaux, st.yaux, kTol);
    }
}

TEST_F(Render07, MissLeavesZerosAndDoesNotStop) {
    for (int r : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16}) {
        SCOPED_TRACE("record " + std::to_string(r));
        start(r);
        for (int k = 0; k < 10; ++k) step(k, 1.25, -1.5);
        EXPECT_EQ(0, st.done);
        finish(10);
        EXPECT_EQ(0.0, st.xtot);
        EXPECT_EQ(0.0, st.ytot);
        EXPECT_EQ(0.0, st.xaux);
        EXPECT_EQ(0.0, st.yaux);
    }
}

// Strict tests: a value equal to epsilon, or on a band edge, is no hit.
TEST_F(Render07, BoundsAreNoHit) {
    start(1);
    step(2, 0.05, -0.05);
    EXPECT_EQ(0, st.done);
    // limit 2.625, epsilon 0.125: the band (2.5, 2.75), exact in binary.
    st.cx = 0.0;
    st.cy = 2.625;
    st.epsilon = 0.125;
    start(9);
    step(2, 0.5, 0.0);  // x: 11 * 0.25 = 2.75, y: 10 * 0.25 = 2.5
    EXPECT_EQ(2.75, st.xtmp);
    EXPECT_EQ(2.5, st.ytmp);
    EXPECT_EQ(0, st.done);
}

TEST_F(Render07, ExponentialSmoothing) {
    // No step: total 0, then 0 + exp(-0) = 1.
    start(14);
    finish(0);
    EXPECT_DOUBLE_EQ(1.0 / 231.0, st.xtot);
    EXPECT_DOUBLE_EQ(1.0 / 231.0, st.ytot);
    EXPECT_DOUBLE_EQ(1.0 / 231.0, st.avgtot);
    EXPECT_EQ(0.0, st.xaux);
    EXPECT_EQ(0, st.xiter);

    // Two steps: exp(-0.25) + exp(-1), then the finish's own term.
    start(14);
    step(0, 0.5, 0.0);
    step(1, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(1.0, st.ztmp);
    finish(2);
    const double sum = std::exp(-0.25) + std::exp(-1.0);
    EXPECT_NEAR((sum + std::exp(-sum)) / 231.0, st.xtot, kTol);
    EXPECT_EQ(0, st.done);

    // exp(-230) is far below the last place of 230: the wrap at 230 gives 0.
    start(14);
    st.total = 230.0;
    finish(0);
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ(0.0, st.ytot);
    start(14);
    st.total = 229.9;
    finish(0);
    EXPECT_DOUBLE_EQ(229.9 / 231.0, st.xtot);
    start(14);
    st.total = 500.0;
    finish(0);
    EXPECT_DOUBLE_EQ(40.0 / 231.0, st.ytot);
}

// ---- render10 and render11 ----

// x hits at iterations 0, 3 and 5 (|zx| < 0.05), a y hit at 4.
const Orbit kHits = {{0.01, 0.5}, {0.02, 0.6}, {0.3, 0.4}, {0.03, 0.7}, {0.5, 0.04}, {0.02, 0.8}, {0.6, 0.7}};

TEST_F(Render10, CountingKeepsLastHitsRender11TheFirst) {
    for (const char* file : {"render10.rll", "render11.rll"}) {
        SCOPED_TRACE(file);
        const bool first = std::string(file) == "render11.rll";
        PluginLibrary other(binPath(file));
        ASSERT_TRUE(other.loaded());
        const PluginEntry& e = other.entry(1);
        e.ImageInit(&st);
        e.PixelInit(&st);
        for (size_t k = 0; k < kHits.size(); ++k) {
            st.iter = static_cast<int>(k);
            st.zx = kHits[k].first;
            st.zy = kHits[k].second;
            e.Iterate(&st);
        }
        EXPECT_EQ(0, st.done);
        st.iter = 7;
        st.PixelDone(&st);
        // x: 1 - 0.6 = 0.4 at 3, then 0.4 * 0.2 + (1 - 0.4) at 5; y: 1 - 0.8 at 4.
        EXPECT_NEAR(0.68, st.xtot, kTol);
        EXPECT_NEAR(0.2, st.ytot, kTol);
        EXPECT_EQ(first ? 0.03 : 0.02, st.xaux);
        EXPECT_EQ(0.04, st.yaux);
        EXPECT_EQ(first ? 3 : 0, st.xiter);
        EXPECT_EQ(first ? 4 : 0, st.yiter);
    }
}

// Records 6, 7 and 8 count from iteration 0; render11 notes the first hit's
// iteration, and a first hit at iteration 0 leaves xiter at 0, so the next
// hit is taken as the first again.
TEST_F(Render11, UnguardedRecordsCountFromIterationZero) {
    start(7);
    step(0, 0.001, 0.2);  // 0.013000001, total 10 * (0.05 - 0.013000001)
    EXPECT_NEAR(0.36999999, st.xtot, kTol);
    EXPECT_EQ(0.001, st.xaux);
    EXPECT_EQ(0, st.xiter);
    step(1, 0.002, 0.2);  // 0.01 + 0.000000008 + 0.008, a plain sum
    EXPECT_NEAR(0.36999999 + 10 * (0.05 - 0.018000008), st.xtot, kTol);
    EXPECT_EQ(0.002, st.xaux);
    EXPECT_EQ(1, st.xiter);
    step(2, 0.001, 0.2);
    EXPECT_EQ(0.002, st.xaux);  // later hits change only the total
}

TEST_F(Render10, Record11PowerOfTheIterationLastHitWins) {
    start(11);
    step(1, 0.1, 0.2);  // before the guard: nothing, not even statistics
    EXPECT_EQ(0.0, st.ytot);
    EXPECT_EQ(0.0, st.xsum);
    step(2, 0.1, 0.2);  // 20 * (1 - 0.4)^2
    EXPECT_NEAR(20 * 0.36, st.ytot, kTol);
    EXPECT_EQ(st.ytot, st.xtot);
    step(3, 0.1, 0.1);  // 20 * (1 - 0.2)^3 overwrites
    EXPECT_NEAR(20 * 0.512, st.ytot, kTol);
    EXPECT_EQ(0.1, st.xaux);
    EXPECT_EQ(0.1, st.yaux);
    EXPECT_EQ(0, st.done);
    EXPECT_NEAR(7.2 + 10.24, st.xsum, kTol);  // both samples counted
}

TEST_F(Render11, Record11OffsetFirstHitKeepsZ) {
    start(11);
    step(2, 0.1, 0.2);  // 0.2 + (1 - 0.4)
    EXPECT_NEAR(0.8, st.ytot, kTol);
    step(3, 0.1, 0.1);
    EXPECT_NEAR(1.0, st.ytot, kTol);
    EXPECT_EQ(st.ytot, st.xtot);
    EXPECT_EQ(0.2, st.yaux);  // z of the first hit
    EXPECT_EQ(2, st.xiter);
    EXPECT_EQ(2, st.yiter);
    const double before = st.ytot;
    finish(10);
    EXPECT_EQ(before, st.xtot);
    EXPECT_EQ(before, st.ytot);
    EXPECT_EQ(0.0, st.xsum);  // no statistics in render11's record 11
}

TEST_F(Render10, Record2ActiveKeepsTheLargerCloseness) {
    start(2);
    step(2, 2.0, 0.02);  // y only: |0.02/2| = 0.01
    EXPECT_EQ(1, st.done);
    finish(3);
    EXPECT_NEAR(0.8, st.xtot, kTol);
    EXPECT_NEAR(0.8, st.ytot, kTol);
    EXPECT_EQ(0.0, st.xaux);
    EXPECT_EQ(0.02, st.yaux);
}

// Record 12 and render10's record 11 finish with the one-pass estimate of the
// samples from iteration 2 on.
TEST_F(Render10, StatisticsRecordsWithoutHits) {
    for (int r : {11, 12}) {
        SCOPED_TRACE("record " + std::to_string(r));
        start(r);
        for (int k = 0; k < 10; ++k) step(k, 1.25, -1.5);
        finish(10);
        // No sample counted: mean 0, deviation floored, range 20 from the
        // seeds: g = ln(20 / 1e-5) / -ln(10), E = 2 - 1 / (1 - g).
        const double g = std::log(2e6) / -std::log(10.0 + 1e-24);
        EXPECT_NEAR(2 - 1 / (1 - g), st.xtot, kTol);
        EXPECT_NEAR(1.8630330240262138, st.ytot, kTol);
        start(r);
        step(0, 1.25, -1.5);
        finish(2);
        EXPECT_EQ(0.0, st.xtot);
        EXPECT_EQ(0.0, st.ytot);
    }
}

TEST_F(Render11, Record12BailsAtTheBandHit) {
    start(12);  // c = (1.5, 2): limit 2.5
    step(2, 0.6, 0.7);
    EXPECT_EQ(0, st.done);
    step(3, 0.3, 0.55);  // 1 / 0.3925, sample (|2.5 - 2.5478| * 4)
    EXPECT_EQ(1, st.done);
    EXPECT_NEAR(0.19108280254776844, st.ytot, kTol);
    EXPECT_EQ(0.3, st.xaux);
    EXPECT_EQ(0.55, st.yaux);
    finish(4);
    EXPECT_NEAR(1.798329706080503, st.xtot, kTol);
    EXPECT_EQ(st.xtot, st.ytot);
}

// ---- Continuous potential and log(log) ----

TEST_F(Render10, PotentialAndLogLogOnTheFinalZ) {
    st.zx_last = st.zy_last = 9.0;
    start(9);
    step(2, 4.0, 0.0);
    EXPECT_EQ(9.0, st.zx_last);  // render10 neither copies nor clears z
    finish(3);
    EXPECT_DOUBLE_EQ(std::log(16.0) / 8.0, st.xtot);
    EXPECT_DOUBLE_EQ(st.xtot, st.ytot);
    EXPECT_DOUBLE_EQ(st.xtot, st.avgtot);
    EXPECT_EQ(4.0, st.xaux);
    EXPECT_EQ(0.0, st.yaux);
    EXPECT_EQ(3, st.xiter);
    EXPECT_EQ(3, st.yiter);

    start(10);
    st.iter = 3;
    st.zx = 4.0;
    st.zy = 0.0;
    st.PixelDone(&st);
    EXPECT_NEAR(15.287663729448976, st.xtot, 1e-11);  // 10 * (3 - log(log 16) / log 2)
    EXPECT_EQ(st.xtot, st.ytot);
    EXPECT_EQ(4.0, st.xaux);
    EXPECT_EQ(3, st.yiter);
}

TEST_F(Render11, PotentialAndLogLogOnTheLastStepsZ) {
    // z_last = z (Mandelbrot and Newton modes).
    start(9);
    step(2, 4.0, 0.0);
    finish(3);
    EXPECT_DOUBLE_EQ(std::log(16.0) / 8.0, st.xtot);
    start(10);
    step(2, 4.0, 0.0);
    finish(3);
    EXPECT_NEAR(2.5287663729448977, st.xtot, kTol);  // 3 - log(log 4) / log 2
    EXPECT_EQ(st.xtot, st.avgtot);
    EXPECT_EQ(4.0, st.xaux);
    EXPECT_EQ(0.0, st.yaux);
    EXPECT_EQ(3, st.xiter);

    // Warped modes: the engine swaps z after the step, so zx_last is the
    // final zy. Record 9 reports the final z, record 10 the step's copy.
    for (int r : {9, 10}) {
        start(r);
        step(2, 3.0, 2.0);
        std::swap(st.zx, st.zy);
        finish(3);
        EXPECT_EQ(3.0, st.zx_last);
        EXPECT_EQ(r == 9 ? 2.0 : 3.0, st.xaux);
        EXPECT_EQ(r == 9 ? 3.0 : 2.0, st.yaux);
    }
}

// A logarithm of 0 or of a negative value, and 2^iter past the double range,
// raise the processor's flag of that fault (the engine's fault watch turns it
// into its report, test_engine.cpp); left untrapped, they give their IEEE values.
TEST_F(Render10, LogarithmsOutsideTheirDomainRaiseTheirFlag) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* file;
        int record;
        double zx, zy;
        int count;
        int flag;
        double value;  // of xtot
    } cases[] = {
        {"render10.rll", 10, 0.5, 0.5, 7, FE_INVALID, kNaN},     // log(log(0.5)): log of a negative
        {"render10.rll", 10, 1.0, 0.0, 7, FE_DIVBYZERO, kInf},   // log(log(1)) = log(0) = -inf
        {"render10.rll", 9, 0.0, 0.0, 7, FE_DIVBYZERO, -kInf},   // log(0)
        {"render10.rll", 9, 0.5, 0.25, 2000, FE_OVERFLOW, 0.0},  // log(0.3125) / 2^2000
        {"render11.rll", 9, 0.0, 0.0, 0, FE_DIVBYZERO, -kInf},   // no step: z_last still (0, 0)
        {"render11.rll", 10, 0.5, 0.5, 7, FE_INVALID, kNaN},
        {"render11.rll", 10, 0.0, 1.0, 7, FE_DIVBYZERO, kInf},   // log(log(sqrt(1)))
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " record " + std::to_string(c.record) + " z (" + std::to_string(c.zx) +
                     ", " + std::to_string(c.zy) + ") count " + std::to_string(c.count));
        PluginLibrary other(binPath(c.file));
        ASSERT_TRUE(other.loaded());
        const PluginEntry& e = other.entry(c.record);
        e.ImageInit(&st);
        e.PixelInit(&st);
        st.zx = c.zx;
        st.zy = c.zy;
        if (c.count > 0) {
            st.iter = c.count - 1;
            e.Iterate(&st);
        }
        st.iter = c.count;
        std::feclearexcept(FE_ALL_EXCEPT);
        st.PixelDone(&st);
        EXPECT_NE(0, std::fetestexcept(c.flag));
        std::feclearexcept(FE_ALL_EXCEPT);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(st.xtot)) << st.xtot;
        else
            EXPECT_EQ(c.value, st.xtot);
        EXPECT_EQ(c.count, st.xiter);
    }
}

// ---- render10's record 0 ----

TEST_F(Render10, Record0ShareOfTheLimit) {
    struct Case {
        int count, maxit;
        double expected;
    } cases[] = {
        {51, 50, 2.04},  // the limit: 2 * (maxit + 1) / maxit
        {10, 40, 0.5},
        {1, 0, 2.0},     // Maxit 0: one step, taken as a limit of 1
        {0, -3, 0.0},
    };
    for (const Case& c : cases) {
        start(0);
        st.maxit = c.maxit;
        st.zx = 0.75;
        st.zy = -0.5;
        std::feclearexcept(FE_ALL_EXCEPT);
        finish(c.count);
        EXPECT_EQ(0, std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
        EXPECT_DOUBLE_EQ(c.expected, st.xtot) << c.count << " / " << c.maxit;
        EXPECT_EQ(st.xtot, st.ytot);
        EXPECT_EQ(st.xtot, st.avgtot);
        EXPECT_EQ(0.75, st.xaux);
        EXPECT_EQ(-0.5, st.yaux);
    }
}

TEST_F(Render11, Record0GivesZeros) {
    start(0);
    step(0, 0.75, -0.5);
    finish(51);
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ(0.0, st.ytot);
    EXPECT_EQ(0.0, st.xaux);
    EXPECT_EQ(0.0, st.yaux);
}

// ---- Zero divisors: every record of the three libraries, at iteration 2,
// with z and c parts of exactly 0. No flag that the engine traps is raised,
// and a side whose criterion divides by zero has no hit. (The finishes of
// continuous potential and log(log) take logarithms, whose flags outside their
// domain are the engine's to report: their steps alone are checked here.)

TEST(SplitZeroDivisors, NoTrapFlagAndNoHitOnTheDividedSide) {
    const double points[][4] = {
        // zx, zy, cx, cy
        {0.0, 0.0, 1.5, 2.0}, {0.5, 0.0, 1.5, 2.0}, {0.0, 0.5, 1.5, 2.0},
        {0.5, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1e-170, 1e-170, 1.5, 2.0},
    };
    for (const char* file : kSplitLibraries) {
        PluginLibrary lib(binPath(file));
        ASSERT_TRUE(lib.loaded());
        for (int r = 1; r < lib.total(); ++r) {
            for (const auto& p : points) {
                SCOPED_TRACE(std::string(file) + " record " + std::to_string(r) + " z (" + std::to_string(p[0]) +
                             ", " + std::to_string(p[1]) + ") c (" + std::to_string(p[2]) + ", " +
                             std::to_string(p[3]) + ")");
                IterState st;
                std::memset(&st, 0, sizeof st);
                st.epsilon = 0.05;
                st.scale = 1.0;
                st.cx = p[2];
                st.cy = p[3];
                const PluginEntry& e = lib.entry(r);
                e.ImageInit(&st);
                e.PixelInit(&st);
                st.zx = p[0];
                st.zy = p[1];
                std::feclearexcept(FE_ALL_EXCEPT);
                for (int k = 0; k < 3; ++k) {
                    st.iter = k;
                    e.Iterate(&st);
                }
                EXPECT_EQ(0, std::fetestexcept(kTrapFlags));
                if (std::string(file) != "render07.rll" && (r == 9 || r == 10)) continue;
                st.iter = 3;
                st.PixelDone(&st);
                EXPECT_EQ(0, std::fetestexcept(kTrapFlags));
            }
        }
    }
}

// K2 with zy = 0: zx / 0 misses, 0 / zx = 0 hits.
TEST_F(Render07, ZeroDivisorMissesOnlyItsSide) {
    start(2);
    step(2, 0.5, 0.0);
    EXPECT_TRUE(std::isinf(st.xtmp));
    EXPECT_EQ(0.0, st.ytmp);
    EXPECT_EQ(1, st.done);
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ(1.0, st.ytot);
    // z = (0, 0): 0 / 0 on both sides, no hit.
    start(4);
    step(2, 0.0, 0.0);
    EXPECT_TRUE(std::isnan(st.xtmp));
    EXPECT_EQ(0, st.done);
    // K10 at z = (0, 0): 1 / 0 lies above every band.
    start(10);
    step(2, 0.0, 0.0);
    EXPECT_EQ(std::numeric_limits<double>::infinity(), st.ztmp);
    EXPECT_EQ(0, st.done);
}

}  // namespace
