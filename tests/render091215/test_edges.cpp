// Edge cases of the epsilon strands: the band's edges and its empty or
// one-sided forms, the distance guard, the unguarded quotients (outside the
// engine, where division by zero gives infinity), and the finishes that need
// more than two iterations.
#include <cmath>
#include <limits>
#include <numbers>

#include "strands_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One step at iteration 0; whether it hit, read from the method's results.
bool hitsOnce(const std::string& library, int record, double cx, double epsilon, double zx, double zy) {
    StrandsPixel px(library);
    px.start(record, cx, 0.0, epsilon);
    px.step(0, zx, zy);
    return record == 8 ? px.st.xtot != 0.0 || px.st.ytot != 0.0 : px.st.total != 0.0;
}

struct EdgeCase {
    const char* name;
    int record;
    double cx;  // c = (cx, 0), so limit = cx
    double epsilon;
    double zx, zy;
    bool hit;
    bool render09Too;  // render09 computes this record's criterion the same way
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Exact criterion values on the bounds miss; the same values hit once the band
// is widened a little. (A floored part of 1e-10 adds 1e-20, lost in rounding.)
const EdgeCase kEdgeCases[] = {
    {"SumOnUpperBound", 5, 1.25, 0.25, 1.0, 0.5, false, true},        // 1.5 = HI
    {"SumJustInsideUpper", 5, 1.25, 0.2500001, 1.0, 0.5, true, true},
    {"SumOnLowerBound", 5, 1.25, 0.25, 0.5, 0.5, false, true},        // 1.0 = LO
    {"SumJustInsideLower", 5, 1.25, 0.2500001, 0.5, 0.5, true, true},
    {"SquaresOnUpperBound", 2, 1.25, 0.3125, 1.0, 0.75, false, true},  // 1.5625 = HI
    {"SquaresJustInsideUpper", 2, 1.25, 0.3125001, 1.0, 0.75, true, true},
    {"SquaresOnLowerBound", 2, 1.5, 0.25, 1.0, 0.5, false, true},      // 1.25 = LO
    {"SquaresJustInsideLower", 2, 1.5, 0.2500001, 1.0, 0.5, true, true},
    {"SquaresOnLowerBoundRecord6", 6, 1.5, 0.25, 1.0, 0.5, false, true},
    {"SquaresInsideRecord6", 6, 1.5, 0.2500001, 1.0, 0.5, true, true},
    {"ReciprocalOnUpperBound", 1, 0.25, 0.25, 1.0, 1.0, false, true},  // 0.5 = HI
    {"ReciprocalJustInside", 1, 0.25, 0.2500001, 1.0, 1.0, true, true},
    {"ReciprocalWithFlooredPart", 1, 0.3, 0.2500001, 2.0, 0.0, true, true},  // 0.25 (+1e-20 lost)
    {"ProductOnUpperBound", 7, 1.25, 0.25, 1.0, 1.5, false, false},   // 1.5 = HI
    {"ProductJustInside", 7, 1.25, 0.2500001, 1.0, 1.5, true, false},
    {"RatioOnUpperBound", 8, 1.25, 0.25, 1.5, 1.0, false, true},      // x/y = 1.5 = HI
    {"RatioJustInside", 8, 1.25, 0.2500001, 1.5, 1.0, true, true},
    {"InverseRatioOnLowerBound", 8, 1.5, 0.5, 1.0, 1.0, false, true},   // 1.0 = LO for both
    {"RadiusEqualsEpsilon", 4, 9.0, 0.25, 0.5, 0.0, false, true},     // 0.25 = epsilon
    {"RadiusJustBelowEpsilon", 4, 9.0, 0.2500001, 0.5, 0.0, true, true},
    {"RadiusEqualsEpsilonRecord3", 3, 9.0, 0.25, 0.5, 0.0, false, false},
    {"RadiusJustBelowEpsilonRecord3", 3, 9.0, 0.2500001, 0.5, 0.0, true, false},
    {"NaNNeverHitsBand", 5, 1.25, 0.25, kNaN, 0.5, false, true},
    {"NaNNeverHitsRadius", 4, 1.25, 0.25, kNaN, 0.1, false, true},
    {"NaNNeverHitsRatio", 8, 1.25, 0.25, kNaN, 1.2, false, true},
    {"ZeroEpsilonIsAnEmptyBand", 5, 1.25, 0.0, 1.0, 0.25, false, true},
    {"NegativeEpsilonNeverHitsRadius", 4, 1.25, -1.0, 0.1, 0.1, false, true},
};

class EdgeTable : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTable, StrictComparisons) {
    const EdgeCase& c = GetParam();
    for (const std::string& lib : strandsLibraries()) {
        if (lib == "render09" && !c.render09Too) continue;
        EXPECT_EQ(c.hit, hitsOnce(lib, c.record, c.cx, c.epsilon, c.zx, c.zy)) << lib;
    }
}

INSTANTIATE_TEST_SUITE_P(Strands, EdgeTable, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// render09's record 3 squares the cubes: (0.5^3)^2 = 0.015625 equal to epsilon
// is no hit, a little above it is.
TEST(Render09Cubes, RadiusOfTheCubes) {
    EXPECT_FALSE(hitsOnce("render09", 3, 9.0, 0.015625, 0.5, 0.0));
    EXPECT_TRUE(hitsOnce("render09", 3, 9.0, 0.0156251, 0.5, 0.0));
    StrandsPixel px("render09");
    px.start(3, 9.0, 0.0, 0.0156251);
    px.step(0, -0.5, 0.0);
    EXPECT_EQ(0.015625, px.st.ztmp);
    EXPECT_NEAR((1.0 - 0.015625 / 0.0156251) * 0.1, px.st.xtot, 1e-18);
}

// The distance guard: abs(limit - value) must exceed 1e-10 strictly.
struct GuardCase {
    const char* library;
    int record;
    double zx, zy;
    double value;  // the criterion value those parts give
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.library << " record " << c.record; }

const GuardCase kGuardCases[] = {
    {"render12", 7, 0.0, 1.0, 1e-10},  // 1e-10 * 1
    {"render15", 7, 0.0, 1.0, 1e-10},
    {"render09", 7, 1.0, 1e-10, 1e-10},  // 1e10 * 1e-20, the floored abs(zy)
    {"render12", 6, 0.0, 0.0, 1e-10 * 1e-10 + 1e-10 * 1e-10},
    {"render15", 6, 0.0, 0.0, 1e-10 * 1e-10 + 1e-10 * 1e-10},
};

class GuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, DistanceOfExactly1em10IsNoHit) {
    const GuardCase& c = GetParam();
    const double onGuard = 1e-10 + c.value;
    ASSERT_EQ(1e-10, std::fabs(onGuard - c.value));
    EXPECT_FALSE(hitsOnce(c.library, c.record, onGuard, 0.05, c.zx, c.zy));
    EXPECT_TRUE(hitsOnce(c.library, c.record, 3e-10 + c.value, 0.05, c.zx, c.zy));
    // A value equal to limit is no hit either, and no division happens.
    EXPECT_FALSE(hitsOnce(c.library, c.record, c.value, 0.05, c.zx, c.zy));
}

INSTANTIATE_TEST_SUITE_P(Strands, GuardTable, ::testing::ValuesIn(kGuardCases), [](const auto& info) {
    return std::string(info.param.library) + "_record" + std::to_string(info.param.record);
});

// With abs(c) < epsilon dStrands_LO is negative: the band test reduces to
// value < dStrands_HI, so tiny criterion values hit. With abs(c) = 0.5 the same
// values lie below dStrands_LO and miss.
TEST(NegativeLowBound, TinyValuesHitOnlyWhenLimitIsBelowEpsilon) {
    struct Tiny {
        int record;
        double zx, zy;
        bool render09Too;
    };
    const Tiny cases[] = {
        {1, 1e5, 1e5, true},   // 1/(2e10)
        {2, 0.0, 0.0, true},   // 2e-20
        {5, 0.0, 0.0, true},   // 2e-10
        {6, 0.0, 0.0, true},   // 2e-20
        {7, 0.0, 0.0, false},  // 1e-20 (render09: below)
        {8, 0.0, 1.0, true},   // x/y = 1e-10
    };
    for (const std::string& lib : strandsLibraries()) {
        for (const Tiny& t : cases) {
            if (lib == "render09" && !t.render09Too) continue;
            EXPECT_TRUE(hitsOnce(lib, t.record, 0.01, 0.05, t.zx, t.zy)) << lib << " record " << t.record;
            EXPECT_FALSE(hitsOnce(lib, t.record, 0.5, 0.05, t.zx, t.zy)) << lib << " record " << t.record;
        }
    }
    // render09 record 7: abs(zy) floored, 1e-10.
    EXPECT_TRUE(hitsOnce("render09", 7, 0.01, 0.05, 1.0, 0.0));
    EXPECT_FALSE(hitsOnce("render09", 7, 0.5, 0.05, 1.0, 0.0));

    // The damped update reads the band's width 2 * epsilon from the two bounds.
    StrandsPixel px("render09");
    px.start(2, 0.01, 0.0, 0.05);
    px.step(0, 0.0, 0.0);
    EXPECT_NEAR((1.0 - 0.01 / 0.1) * 0.2, px.st.xtot, 1e-15);
}

// render09 record 7 compares the floored abs(zy), not abs(zx*zy).
TEST(Render09Record7, ComparesAbsZy) {
    StrandsPixel px("render09");
    px.start(7, 0.75, 1.0, 0.25);  // band (1.0, 1.5)
    px.step(0, 0.3, -1.2);         // zx*zy = 0.36, out of the band
    EXPECT_NEAR(1.2, px.st.ztmp, 1e-15);
    EXPECT_NEAR((1.0 - (1.5 - px.st.ztmp) / 0.5) * 0.1, px.st.xtot, 1e-15);
    px.step(1, 2.6, 0.5);  // zx*zy = 1.3, inside the band, but abs(zy) = 0.5
    EXPECT_NEAR(0.5, px.st.ztmp, 1e-15);
    EXPECT_NEAR((1.0 - (1.5 - 1.2) / 0.5) * 0.1, px.st.xtot, 1e-15);

    EXPECT_FALSE(hitsOnce("render12", 7, 1.25, 0.25, 0.3, -1.2));
    EXPECT_TRUE(hitsOnce("render12", 7, 1.25, 0.25, 2.6, 0.5));
}

// render12 record 3 adds the two arc tangents: pi/2 whenever it hits.
TEST(Render12Record3, HalfPiOnAnyHit) {
    const double pairs[][2] = {{0.3, 0.2}, {-0.01, 0.4}, {0.0, 0.0}, {1e-12, -0.3}, {0.17, 0.17}};
    for (const auto& z : pairs) {
        StrandsPixel px("render12");
        px.start(3, 0.75, 1.0, 0.25);
        px.step(0, 3.0, 3.0);  // no hit yet
        EXPECT_EQ(0.0, px.st.xtot);
        px.step(1, z[0], z[1]);
        px.step(2, 3.0, 3.0);  // a miss keeps the last hit
        px.step(3, 3.0, 3.0);
        px.finish(4);
        EXPECT_NEAR(std::numbers::pi / 2, px.st.xtot, 1e-15) << z[0] << ", " << z[1];
        EXPECT_EQ(px.st.xtot, px.st.ytot);
    }
}

// An orbit that never comes near: render09 and the records without sample
// statistics (render12 record 3, render15 records 3 and 4) give 0 in both totals.
TEST(NeverInBand, TotalsStayZero) {
    struct Which {
        const char* library;
        int record;
    };
    std::vector<Which> which = {{"render12", 3}, {"render15", 3}, {"render15", 4}};
    for (int r = 1; r <= 8; ++r) which.push_back({"render09", r});
    for (const Which& w : which) {
        StrandsPixel px(w.library);
        px.start(w.record, 0.75, 1.0, 0.25);
        for (int i = 0; i < 6; ++i) px.step(i, 5.0 + i, 3.0);  // x/y from 1.67 to 3.33
        px.finish(6);
        EXPECT_EQ(0.0, px.st.xtot) << w.library << " record " << w.record;
        EXPECT_EQ(0.0, px.st.ytot) << w.library << " record " << w.record;
    }
}

// The sample estimate needs iter > 2 at the finish: render15 then hands over
// 0.0, render12 the method's totals.
TEST(ShortPixels, Render15GivesZeroRender12KeepsTheMethod) {
    for (int record : {1, 2, 5, 6, 7, 8}) {
        for (int n : {0, 1, 2}) {
            StrandsPixel p15("render15"), p12("render12");
            for (StrandsPixel* px : {&p15, &p12}) {
                px->start(record, 0.75, 1.0, 0.25);
                // Hits of records 1, 2/6, 5, 7 and 8 in turn.
                const double orbit[3][2] = {{0.5, -0.8}, {-0.9, 0.7}, {1.1, 1.2}};
                for (int i = 0; i <= n; ++i) px->step(i, orbit[i][0], orbit[i][1]);
            }
            const double methodX = p12.st.xtot, methodY = p12.st.ytot;
            p15.finish(n);
            p12.finish(n);
            EXPECT_EQ(0.0, p15.st.xtot) << "record " << record << " n " << n;
            EXPECT_EQ(0.0, p15.st.ytot) << "record " << record << " n " << n;
            EXPECT_EQ(methodX, p12.st.xtot) << "record " << record << " n " << n;
            EXPECT_EQ(methodY, p12.st.ytot) << "record " << record << " n " << n;
            EXPECT_EQ(0.0, p12.st.xaux);
            EXPECT_EQ(1e-24, p12.st.xdim);
        }
    }
}

// The quotients without guard, outside the engine (no traps): a criterion
// value equal to limit makes an infinite term. render09 caps its total at
// 1e20; render12 and render15 add the infinity.
TEST(UnguardedQuotient, InfiniteTermWithoutTraps) {
    {
        StrandsPixel px("render09");
        px.start(6, 1.0, 0.0, 0.25);
        px.step(0, 1.0, 0.0);  // 1 + 1e-20 = 1.0 = limit
        EXPECT_EQ(1e20, px.st.total);
        EXPECT_EQ(1e20, px.st.xtot);
        px.step(1, 1.0, 0.0);  // 0.1 * 1e20 + inf, capped again
        EXPECT_EQ(1e20, px.st.ytot);
    }
    {
        StrandsPixel px("render09");
        px.start(8, 1.0, 0.0, 0.25);
        px.step(0, 0.5, 0.5);  // both ratios 1.0 = limit
        EXPECT_EQ(1e20, px.st.xtot);
        EXPECT_EQ(1e20, px.st.ytot);
    }
    for (const char* lib : {"render12", "render15"}) {
        StrandsPixel px(lib);
        px.start(8, 1.0, 0.0, 0.25);
        px.step(0, 0.5, 0.5);
        EXPECT_EQ(kInf, px.st.xtot) << lib;
        EXPECT_EQ(kInf, px.st.ytot) << lib;
        px.step(1, 1.1, 1.0);  // x/y = 1.1 adds a finite term to the infinity
        EXPECT_EQ(kInf, px.st.xtot) << lib;
        // The guarded record 6 does not divide at the same distance.
        px.start(6, 1.0, 0.0, 0.25);
        px.step(0, 1.0, 0.0);
        EXPECT_EQ(0.0, px.st.xtot) << lib;
    }
}

}  // namespace
