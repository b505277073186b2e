// Recorders, running accumulators and finishers of the orbit statistics, called
// through the records of the test library, and two pixels through the engine.
#include <cfenv>
#include <cmath>
#include <algorithm>
#include <limits>

#include "stats_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kKeeps = 42.0;  // the entry keeps what it held (StatsTest::kUntouched)

// Six significant digits.
void expectNear6(double expected, double actual) { EXPECT_NEAR(expected, actual, 5e-6) << actual; }

// ---- Recorders ----

struct HoldCase {
    const char* name;
    double value;
    double signedHold;  // record_orbit, record_values
    double plainHold;   // record_sample_values, record_sample_orbit
    double keepOrZero;  // record_orbit_or_zero
};

const HoldCase kHoldCases[] = {
    {"Zero", 0.0, -1e-24, 1e-24, 0.0},
    {"NegativeZero", -0.0, -1e-24, 1e-24, 0.0},
    {"TinyPositive", 5e-30, 1e-24, 1e-24, 0.0},
    {"TinyNegative", -5e-30, -1e-24, 1e-24, 0.0},
    {"VeryTiny", 1e-30, 1e-24, 1e-24, 0.0},
    {"ExactlySmallBound", 1e-24, 1e-24, 1e-24, 0.0},
    {"ExactlyLargeBound", 1e20, 1e20, 1e20, 0.0},
    {"HugePositive", 3e25, 1e20, 1e20, 0.0},
    {"HugeNegative", -3e25, -1e20, 1e-24, 0.0},
    {"AboveLargeBound", 2e21, 1e20, 1e20, 0.0},
    {"NegativeBeyondBound", -2e20, -1e20, 1e-24, 0.0},
    {"Ordinary", 5.0, 5.0, 5.0, 5.0},
    {"NegativeOrdinary", -7.0, -7.0, 1e-24, -7.0},
    {"Infinity", kInf, 1e20, 1e20, 0.0},
    {"MinusInfinity", -kInf, -1e20, 1e-24, 0.0},
    {"NaN", kNaN, kKeeps, kKeeps, 0.0},
};

class HoldTable : public StatsTest, public ::testing::WithParamInterface<HoldCase> {
protected:
    // One step of record r at iteration 7 with both parts of z, c and the
    // sample pair set to the value; the four entries at index 7.
    void stepWith(int r, double value) {
        start(r);
        st.zx = st.zy = st.cx = st.cy = value;
        st.xtot = st.ytot = value;
        step(r, 7);
    }
    void expectEntry(double expected, double actual, const char* what) {
        EXPECT_EQ(expected, actual) << what << " = " << actual;
        if (expected == 0.0) {
            EXPECT_FALSE(std::signbit(actual)) << what;
        }
    }
};

TEST_P(HoldTable, RecordersHoldTheirValues) {
    const HoldCase& c = GetParam();

    stepWith(kOrbit, c.value);
    expectEntry(c.signedHold, orbitx[7], "record_orbit x");
    expectEntry(c.signedHold, orbity[7], "record_orbit y");
    EXPECT_EQ(kKeeps, xhist[7]);

    orbitx[7] = orbity[7] = kKeeps;
    stepWith(kValuesOrbit, c.value);
    expectEntry(c.signedHold, xhist[7], "record_values x");
    expectEntry(c.signedHold, yhist[7], "record_values y");
    expectEntry(c.signedHold, orbitx[7], "record_orbit x");

    xhist[7] = yhist[7] = orbitx[7] = orbity[7] = kKeeps;
    stepWith(kSamples, c.value);
    expectEntry(c.plainHold, xhist[7], "record_sample_values x");
    expectEntry(c.plainHold, yhist[7], "record_sample_values y");
    expectEntry(c.plainHold, orbitx[7], "record_sample_orbit x");
    expectEntry(c.plainHold, orbity[7], "record_sample_orbit y");

    xhist[7] = yhist[7] = orbitx[7] = orbity[7] = kKeeps;
    stepWith(kOrbitOrZero, c.value);
    expectEntry(c.keepOrZero, orbitx[7], "record_orbit_or_zero x");
    expectEntry(c.keepOrZero, orbity[7], "record_orbit_or_zero y");
    EXPECT_EQ(kKeeps, xhist[7]);
    EXPECT_EQ(kKeeps, orbitx[6]);
    EXPECT_EQ(kKeeps, orbitx[8]);
}

INSTANTIATE_TEST_SUITE_P(Values, HoldTable, ::testing::ValuesIn(kHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatsTest, SamplePairsGoToTheirOwnArrays) {
    start(kSamples);
    st.zx = 2.0;
    st.zy = 3.0;
    st.cx = 4.0;
    st.cy = -5.0;
    step(kSamples, 0);
    EXPECT_EQ(2.0, xhist[0]);
    EXPECT_EQ(3.0, yhist[0]);
    EXPECT_EQ(4.0, orbitx[0]);
    EXPECT_EQ(1e-24, orbity[0]);  // plain hold of a negative value
}

TEST_F(StatsTest, RecordersStoreNothingAtOrBeyondTheArraysEnd) {
    for (int r : {kOrbit, kValuesOrbit, kSamples, kOrbitOrZero}) {
        start(r);
        st.zx = st.zy = st.cx = st.cy = st.xtot = st.ytot = 3.0;
        for (int iter : {3999, 4000, 4001, 4999}) step(r, iter);
        EXPECT_EQ(3.0, orbitx[3999]) << r;
        EXPECT_EQ(3.0, orbity[3999]) << r;
        for (int i = kCapacity; i < kLength; ++i) {
            ASSERT_EQ(kUntouched, xhist[i]) << r << " at " << i;
            ASSERT_EQ(kUntouched, yhist[i]) << r << " at " << i;
            ASSERT_EQ(kUntouched, orbitx[i]) << r << " at " << i;
            ASSERT_EQ(kUntouched, orbity[i]) << r << " at " << i;
        }
    }
}

// ---- Running accumulators ----

TEST_F(StatsTest, AccumulatorSeedsAtIterationZeroAndCountsOnlyTheBand) {
    start(kStatsOrbit);
    struct Sample {
        double x, y;
    };
    const Sample samples[] = {{0.0, -4.0}, {1e20, 2.0}, {-3.0, kNaN}, {1e-24, 5.0}, {kNaN, -1e21}};
    for (int i = 0; i < 5; ++i) {
        st.xtot = st.zx = samples[i].x;
        st.ytot = st.zy = samples[i].y;
        step(kStatsOrbit, i);
    }
    // x: 0.0 seeds both extremes but is not counted; only -3 is counted.
    EXPECT_EQ(-3.0, st.xsum);
    EXPECT_EQ(9.0, st.xsumsq);
    EXPECT_EQ(-3.0, st.xlo);
    EXPECT_EQ(0.0, st.xhi);
    // y: the seed -4 is counted too; 2 and 5 move the greatest.
    EXPECT_EQ(3.0, st.ysum);
    EXPECT_EQ(45.0, st.ysumsq);
    EXPECT_EQ(-4.0, st.ylo);
    EXPECT_EQ(5.0, st.yhi);
    // The orbit accumulator keeps the same books on z.
    EXPECT_EQ(st.xsum, st.xmean);
    EXPECT_EQ(st.xsumsq, st.xdev);
    EXPECT_EQ(st.xlo, st.xmin);
    EXPECT_EQ(st.xhi, st.xmax);
    EXPECT_EQ(st.ysum, st.ymean);
    EXPECT_EQ(st.ysumsq, st.ydev);
    EXPECT_EQ(st.ylo, st.ymin);
    EXPECT_EQ(st.yhi, st.ymax);
}

TEST_F(StatsTest, NaNSeedMakesThatAxisEstimateNaN) {
    start(kStats);
    for (int i = 0; i < 10; ++i) {
        st.xtot = i == 0 ? kNaN : i;
        st.ytot = i;
        step(kStats, i);
    }
    finish(10);
    EXPECT_TRUE(std::isnan(st.xtot));
    expectNear6(1.33156, st.ytot);
}

// The helpers run with the engine's invalid-operation trap armed. No render
// library can hand them a NaN through the engine (a NaN z fails the engine's
// own escape test in the same step, and a NaN criterion is never a hit), so a
// direct call shows the rule: a NaN sample is not counted and raises no
// invalid operation, which under the trap would end the pixel as a fault.
TEST_F(StatsTest, NaNSamplesAreNotCountedAndRaiseNoInvalidOperation) {
    // x: NaN at iterations 1 and 3; y: NaN at 0 (the accumulators' seed) and 2.
    const double xs[] = {1.0, kNaN, 2.0, kNaN, 3.0};
    const double ys[] = {kNaN, 1.0, kNaN, 2.0, 3.0};
    for (int r : {kOrbit, kValuesOrbit, kSamples, kOrbitOrZero, kStats, kStatsOrbit}) {
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) a->assign(kLength, kUntouched);
        std::feclearexcept(FE_ALL_EXCEPT);
        start(r);
        for (int i = 0; i < 5; ++i) {
            st.zx = st.cx = st.xtot = xs[i];
            st.zy = st.cy = st.ytot = ys[i];
            step(r, i);
        }
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "steps of record " << r;
        if (r == kStats || r == kStatsOrbit) {
            EXPECT_EQ(6.0, st.xsum) << r;
            EXPECT_EQ(6.0, st.ysum) << r;
        } else {
            const double skipped = r == kOrbitOrZero ? 0.0 : kUntouched;
            std::vector<double>& x = r == kValuesOrbit ? xhist : orbitx;
            std::vector<double>& y = r == kValuesOrbit ? yhist : orbity;
            EXPECT_EQ(skipped, x[1]) << r;
            EXPECT_EQ(skipped, y[0]) << r;
            EXPECT_EQ(2.0, x[2]) << r;
            EXPECT_EQ(2.0, y[3]) << r;
        }
        finish(5);
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "finish of record " << r;
    }
}

TEST_F(StatsTest, AccumulatorStartedAfterIterationZeroKeepsTheResetSeeds) {
    start(kStatsFrom2);
    for (int i = 0; i < 10; ++i) {
        st.xtot = st.ytot = 10.0 * i;  // 0 .. 90, all within [0, 100]
        step(kStatsFrom2, i);
    }
    EXPECT_EQ(20.0 + 30 + 40 + 50 + 60 + 70 + 80 + 90, st.xsum);  // iterations 0 and 1 skipped
    finish(10);
    EXPECT_EQ(-10.0, st.xlo);
    EXPECT_EQ(90.0, st.xhi);
    EXPECT_EQ(-10.0, st.ylo);
}

// ---- Finishers: the estimates ----

TEST_F(StatsTest, OnePassEstimateOfZeroToNine) {
    for (int r : {kStats, kStatsOrbit}) {
        start(r);
        for (int i = 0; i < 10; ++i) {
            st.xtot = st.zx = i;
            st.ytot = st.zy = 9 - i;
            step(r, i);
        }
        finish(10);
        expectNear6(1.33156, st.xtot);
        EXPECT_EQ(4.5, st.xsum);  // the mean
        EXPECT_DOUBLE_EQ(std::sqrt(8.25) / 10, st.xsumsq);
        EXPECT_EQ(9.0, st.xhi);
        EXPECT_EQ(0.0, st.xlo);
        // y: 9 seeds and is counted, 0 is left out: same mean, least value 1.
        EXPECT_EQ(4.5, st.ysum);
        EXPECT_EQ(1.0, st.ylo);
        EXPECT_GT(std::fabs(st.ytot - st.xtot), 1e-3);
        if (r == kStats) {
            EXPECT_EQ(st.xtot, st.xaux);  // xstat, ystat hold the same estimates
            EXPECT_EQ(st.ytot, st.yaux);
        } else {
            expectNear6(1.33156, st.xdim);
            EXPECT_EQ(st.xdim, st.xaux);
            EXPECT_EQ(st.ydim, st.yaux);
            EXPECT_EQ(st.ytot, st.ydim);
            EXPECT_EQ(4.5, st.xmean);
            EXPECT_EQ(st.xsumsq, st.xdev);
        }
    }
}

TEST_F(StatsTest, TwoPassEstimatesPerAxis) {
    // x: the entries 0 .. 9; y: ten entries 0.5. Index 10 holds a value that an
    // escaping pixel recorded last and the estimate leaves out.
    start(kValuesOrbit);
    for (int i = 0; i < 10; ++i) {
        xhist[i] = orbity[i] = i;
        yhist[i] = orbitx[i] = 0.5;
    }
    xhist[10] = yhist[10] = orbitx[10] = orbity[10] = 1e6;
    finish(10);
    expectNear6(1.10276, st.xtot);
    expectNear6(1.97736, st.ytot);
    EXPECT_EQ(4.5, st.xsum);
    EXPECT_DOUBLE_EQ(std::sqrt(82.5) / 9, st.xsumsq);
    EXPECT_EQ(9.0, st.xhi);
    EXPECT_EQ(0.0, st.xlo);
    EXPECT_EQ(0.5, st.ysum);
    EXPECT_DOUBLE_EQ(std::sqrt(1e-10) / 9, st.ysumsq);
    EXPECT_EQ(3.0 * 1e-24, st.yhi);  // the product, not the literal 3e-24
    EXPECT_EQ(1e-24, st.ylo);

    expectNear6(1.97736, st.xdim);
    expectNear6(1.10276, st.ydim);
    EXPECT_EQ(st.xdim, st.xaux);
    EXPECT_EQ(st.ydim, st.yaux);
    EXPECT_EQ(0.5, st.xmean);
    EXPECT_EQ(4.5, st.ymean);
    EXPECT_EQ(3.0 * 1e-24, st.xmax);
    EXPECT_EQ(1e-24, st.xmin);
}

TEST_F(StatsTest, AbsoluteFormEstimates) {
    // x: values 0 .. 9; orbit -1 .. -10, whose deviations are taken about the
    // absolute mean 5.5. y: 1, -1, 1, ... in both: mean 0.0, so the values
    // finisher adds no deviations (floor 1e-24) while the orbit finisher does.
    start(kSamples);
    for (int i = 0; i < 10; ++i) {
        xhist[i] = i;
        orbitx[i] = -(i + 1);
        yhist[i] = orbity[i] = i % 2 == 0 ? 1.0 : -1.0;
    }
    st.xaux = st.yaux = 9.0;
    finish(10);
    expectNear6(1.00909, st.xtot);
    expectNear6(1.96469, st.ytot);
    EXPECT_EQ(4.5, st.xsum);
    EXPECT_EQ(0.0, st.ysum);
    EXPECT_DOUBLE_EQ(1e-12 / 10, st.ysumsq);
    expectNear6(1.58070, st.xdim);
    expectNear6(1.31420, st.ydim);
    EXPECT_EQ(5.5, st.xmean);
    EXPECT_DOUBLE_EQ(3.59513560244951, st.xdev);
    EXPECT_DOUBLE_EQ(std::sqrt(10.0) / 10, st.ydev);
    EXPECT_EQ(std::fabs(st.xdim), st.xaux);
    EXPECT_EQ(std::fabs(st.ydim), st.yaux);
}

TEST_F(StatsTest, AbsoluteFormOfAnEmptyRangeAndNoSpread) {
    // All entries 0.0: range 2e-24; deviation floors 1e-24 (values) and 1e-10 (orbit).
    start(kSamples);
    for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) std::fill(a->begin(), a->begin() + 10, 0.0);
    finish(10);
    expectNear6(1.96421, st.xtot);
    expectNear6(1.97730, st.xdim);
}

// ---- Finishers: guards ----

// Which results a finish routine changes for n = iter at the finish.
struct GuardCase {
    const char* name;
    int record;
    int n;
    bool values;  // xtot, ytot get an estimate
    bool dims;    // xdim, ydim and xaux, yaux get an estimate
};

const GuardCase kGuardCases[] = {
    {"ValueAndOrbitN0", kValuesOrbit, 0, false, false},
    {"ValueAndOrbitN1", kValuesOrbit, 1, false, false},
    {"ValueAndOrbitN2", kValuesOrbit, 2, true, true},
    {"OrbitN1", kOrbit, 1, false, false},
    {"OrbitN2", kOrbit, 2, false, true},
    {"OrbitAboveTwoN2", kOrbitOrZero, 2, false, false},
    {"OrbitAboveTwoN3", kOrbitOrZero, 3, false, true},
    {"AbsoluteN0", kSamples, 0, false, false},
    {"AbsoluteN1", kSamples, 1, true, true},
    {"OnePassN0", kStatsOrbit, 0, false, false},
    {"OnePassN2", kStatsOrbit, 2, false, false},
    {"OnePassN3", kStatsOrbit, 3, true, true},
    {"OnePassStatsN2", kStats, 2, false, false},
    {"OnePassStatsN3", kStats, 3, true, false},
};

class GuardTable : public StatsTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTable, FinisherChangesResultsOnlyPastItsGuard) {
    const GuardCase& c = GetParam();
    start(c.record);
    for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) fill(*a, {1.0, 2.0, 4.0, 8.0});
    // Sums as an accumulator would leave them.
    st.xsum = st.ysum = st.xmean = st.ymean = 3.0;
    st.xsumsq = st.ysumsq = st.xdev = st.ydev = 5.0;
    st.xhi = st.yhi = st.xmax = st.ymax = 2.0;
    st.xlo = st.ylo = st.xmin = st.ymin = 1.0;
    const double kSeen = -77.0;
    st.xtot = st.ytot = st.xaux = st.yaux = kSeen;
    finish(c.n);

    if (c.values) {
        EXPECT_NE(kSeen, st.xtot);
        EXPECT_FALSE(std::isnan(st.xtot));
    } else {
        EXPECT_EQ(kSeen, st.xtot);
        EXPECT_EQ(kSeen, st.ytot);
    }
    if (c.record == kStats) {
        // xaux, yaux show xstat, ystat: 0.0 when the guard fails.
        if (c.values)
            EXPECT_EQ(st.xtot, st.xaux);
        else
            EXPECT_EQ(0.0, st.xaux);
        EXPECT_EQ(c.values ? st.ytot : 0.0, st.yaux);
        return;
    }
    if (c.dims) {
        EXPECT_NE(kSeen, st.xaux);
        EXPECT_EQ(st.xdim, st.xaux);
        EXPECT_EQ(st.ydim, st.yaux);
    } else {
        EXPECT_EQ(kSeen, st.xaux);
        EXPECT_EQ(kSeen, st.yaux);
        // The one-pass finisher leaves the reset's 1e-24; the two-pass ones set 0.0.
        const double dim = c.record == kStatsOrbit ? 1e-24 : 0.0;
        EXPECT_EQ(dim, st.xdim);
        EXPECT_EQ(dim, st.ydim);
    }
}

INSTANTIATE_TEST_SUITE_P(Guards, GuardTable, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatsTest, OnePassGuardLeavesTheSumsAlone) {
    start(kStats);
    st.xsum = 6.0;
    st.xsumsq = 20.0;
    finish(2);
    EXPECT_EQ(6.0, st.xsum);
    EXPECT_EQ(20.0, st.xsumsq);
}

TEST_F(StatsTest, TwoPassFinishersReadAtMostTheArraysCapacity) {
    // A pixel that ran to the limit at maxit 4000 reaches the finish with
    // iter 4001; the estimate is that of the 4000 entries 0 .. 3999.
    for (int r : {kValuesOrbit, kSamples, kOrbitOrZero}) {
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity})
            for (int i = 0; i < kCapacity; ++i) (*a)[i] = 1.0 + (i % 7);
        start(r);
        finish(4000);
        const double xtot = st.xtot, ytot = st.ytot, xdim = st.xdim, ydim = st.ydim;
        EXPECT_NE(0.0, xdim) << r;
        for (int iter : {4001, 4999}) {
            start(r);
            finish(iter);
            EXPECT_EQ(xtot, st.xtot) << r;
            EXPECT_EQ(ytot, st.ytot) << r;
            EXPECT_EQ(xdim, st.xdim) << r;
            EXPECT_EQ(ydim, st.ydim) << r;
        }
    }
}

// ---- Through the engine ----

using StatsEngineTest = StatsTest;

TEST_F(StatsEngineTest, PixelAtTheLimitEstimatesFourThousandEntries) {
    // z never moves: 4001 steps record the same point; the estimate is that
    // of 4000 equal entries (range 2e-24, deviation sqrt(1e-10) / 3999).
    draw(kOrbit, kStillFormula, 0, 4000, 0.3, 0.3);
    EXPECT_EQ(4001, result.iterationCount);
    const double d = std::sqrt(1e-10) / 3999;
    const double g = std::log(2e-24 / (d * 4000));
    EXPECT_DOUBLE_EQ(2.0 - 1.0 / (1.0 - g), result.fdimX);
    EXPECT_DOUBLE_EQ(result.fdimX, result.fdimY);
}

TEST_F(StatsEngineTest, PixelThatEscapesAtTheFirstStepKeepsTheResetResults) {
    for (int r : {kOrbit, kValuesOrbit, kSamples, kStats, kStatsOrbit}) {
        draw(r, kQuadFormula, 0, 100, 3.0, 3.0);
        EXPECT_EQ(0, result.iterationCount) << r;
        EXPECT_EQ(0.0, result.renderX) << r;
        EXPECT_EQ(0.0, result.renderY) << r;
        EXPECT_EQ(0.0, result.fdimX) << r;
        EXPECT_EQ(0.0, result.fdimY) << r;
    }
}

}  // namespace
