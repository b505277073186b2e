// Edge cases of the dimension step and the stalk steps, called directly.
#include <cmath>
#include <limits>

#include "render_fixture.h"

namespace {

// NaN compares unequal to everything, itself included, so the tests below check for it with
// std::isnan and not EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Iterations dimension (render06 records 9 to 14) ----

struct FloorCase {
    const char* name;
    // Fed to both zx and zy at iteration 1.
    double value;
    double stored;  // the state's part after the step
    bool counted;   // added to the sums
};

// The counted band is open at both ends: a magnitude must lie strictly between 1e-24 and 1e20.
// Below it the part becomes plus 1e-24 whatever its sign, while -1e-24 sits on the bound and keeps
// its sign. At the upper bound the state is left as it is and the sample is merely not counted.
const FloorCase kFloorCases[] = {
    {"NegativeTiny", -1e-30, 1e-24, false},
    {"PositiveTiny", 1e-30, 1e-24, false},
    {"Zero", 0.0, 1e-24, false},
    {"NegativeZero", -0.0, 1e-24, false},
    {"ExactlySmallBound", 1e-24, 1e-24, false},
    {"NegativeSmallBound", -1e-24, -1e-24, false},
    {"JustAboveSmallBound", 2e-24, 2e-24, true},
    {"JustBelowLargeBound", 9.999999999999999e19, 9.999999999999999e19, true},
    {"ExactlyLargeBound", 1e20, 1e20, false},
    {"NegativeLargeBound", -1e20, -1e20, false},
    {"Ordinary", -3.0, -3.0, true},
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const FloorCase& c) { return os << c.name; }

class DimensionFloor : public RenderTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(DimensionFloor, StepFloorsThePartInTheStateAndCountsOnlyTheBand) {
    const FloorCase& c = GetParam();
    start(kRender06, 9);
    // An ordinary first point gives the sums and extremes known values, so whatever changes
    // afterwards comes from the case's value. For -3.0 the x sum becomes -2.5, the squares 9.25,
    // the low -3.0, and the high stays 0.5.
    step(0, 0.5, 0.25);
    step(1, c.value, c.value);
    EXPECT_EQ(c.stored, st.zx);
    EXPECT_EQ(c.stored, st.zy);
    EXPECT_EQ(c.counted ? 0.5 + c.value : 0.5, st.xsum);
    EXPECT_EQ(c.counted ? 0.25 + c.value * c.value : 0.25, st.xsumsq);
    EXPECT_EQ(c.counted ? 0.25 + c.value : 0.25, st.ysum);
    // An uncounted sample must not move the extremes either: 0.0 is stored as 1e-24, yet the low
    // stays 0.5, while 2e-24 is counted and becomes the new low.
    EXPECT_EQ(c.counted && c.value < 0.5 ? c.value : 0.5, st.xlo);
    EXPECT_EQ(c.counted && c.value > 0.5 ? c.value : 0.5, st.xhi);
}

// The name field becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Parts, DimensionFloor, ::testing::ValuesIn(kFloorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At iteration 0 the extremes take zx as it arrived, -1e-30, although the state ends up with
// 1e-24. The sums skip that part, so a low or high may come from a point that was never counted.
// The y part, 3.0, is in the band and goes into both.
TEST_F(RenderTest, DimensionSeedsTheExtremesWithTheUnflooredFirstPoint) {
    start(kRender06, 9);
    step(0, -1e-30, 3.0);
    EXPECT_EQ(1e-24, st.zx);
    EXPECT_EQ(-1e-30, st.xhi);
    EXPECT_EQ(-1e-30, st.xlo);
    EXPECT_EQ(0.0, st.xsum);
    EXPECT_EQ(0.0, st.xsumsq);
    EXPECT_EQ(3.0, st.yhi);
    EXPECT_EQ(3.0, st.ylo);
    EXPECT_EQ(3.0, st.ysum);
    EXPECT_EQ(9.0, st.ysumsq);
}

TEST_F(RenderTest, DimensionLetsNaNPassUncounted) {
    start(kRender06, 12);
    step(0, 0.5, 0.5);
    step(1, kNaN, 0.25);
    EXPECT_TRUE(std::isnan(st.zx));
    EXPECT_EQ(0.5, st.xsum);
    EXPECT_EQ(0.75, st.ysum);
    finish(2);
    EXPECT_TRUE(std::isnan(st.xtot));  // the sine finish of a NaN final z
    // The y axis is unaffected by the NaN in x: 0.25 is the final zy, and the second factor is the
    // sum of the y squares, 0.3125.
    EXPECT_EQ(std::sin(0.25 * 0.25 * 10.0) * (0.5 * 0.5 + 0.25 * 0.25), st.ytot);
}

TEST_F(RenderTest, DimensionRecords9To11And14GiveIdenticalResults) {
    // The first orbit mixes ordinary points with a part below the band (1e-30) and one above it
    // (1e21); the single point and the pair cover short orbits.
    const std::vector<Point> orbits[] = {
        {{0.3, -1.7}, {2.5, 1e-30}, {-0.01, 0.4}, {7.0, 7.0}, {1e21, -2.0}},
        {{0.5, 0.5}},
        {{1.0, 2.0}, {3.0, 4.0}},
    };
    for (const auto& orbit : orbits) {
        // The count goes to the finish separately from the steps made, so it is tried at 1, at 2,
        // at the orbit's length and one past it.
        for (int n : {1, 2, static_cast<int>(orbit.size()), static_cast<int>(orbit.size()) + 1}) {
            const Results a = run(kRender06, 9, orbit, n);
            for (int r : {10, 11, 14}) {
                const Results b = run(kRender06, r, orbit, n);
                EXPECT_EQ(a.xtot, b.xtot) << r;
                EXPECT_EQ(a.ytot, b.ytot) << r;
                EXPECT_EQ(a.xaux, b.xaux) << r;
                EXPECT_EQ(a.yaux, b.yaux) << r;
                EXPECT_EQ(a.xiter, b.xiter) << r;
                EXPECT_EQ(a.avgtot, b.avgtot) << r;
            }
        }
    }
}

TEST_F(RenderTest, ArcTangentFinishWithEqualPartsGivesAtanOnePlusTenSpreads) {
    // Samples 0.5, 0.25, 1 on both axes: sum 1.75, squares 1.3125, n = 3.
    const Results r = run(kRender06, 13, {{0.5, 0.5}, {0.25, 0.25}, {1.0, 1.0}}, 3);
    // The variance is 0.4375 - 0.34028 = 0.09722, its root 0.3118, and a third of that 0.1039, so
    // both results come to about 1.825.
    const double spread = std::sqrt(1.3125 / 3 - (1.75 / 3) * (1.75 / 3)) / 3;
    EXPECT_DOUBLE_EQ(std::atan(1.0) + 10.0 * spread, r.xtot);
    EXPECT_EQ(r.xtot, r.ytot);
    // The finish leaves the count 3 in the iteration fields, not the index 2 of the last step.
    EXPECT_EQ(3, r.xiter);
    EXPECT_EQ(3, r.yiter);
}

TEST_F(RenderTest, ArcTangentFinishAfterAFlooredLastPointStaysFinite) {
    // The final zx of 0.0 is raised to 1e-24 before the finish divides by it, giving atan(2e24),
    // close to pi/2. With a count of 2 the expected term is the plain sum of squares, 0.25 for x
    // and 4.25 for y, not the spread used for three samples.
    const Results r = run(kRender06, 13, {{0.5, 0.5}, {0.0, 2.0}}, 2);
    EXPECT_EQ(1e-24, r.xaux);
    EXPECT_EQ(std::atan(2.0 / 1e-24) + 10.0 * (0.5 * 0.5), r.xtot);
    EXPECT_EQ(std::atan(1e-24 / 2.0) + 10.0 * (0.5 * 0.5 + 2.0 * 2.0), r.ytot);
}

// ---- Standard-deviation stalks (records 1 to 8) ----

enum class Lift { none, z, c };

// Says which pair of the state, z, c or neither, a record's step raises to the floor.
struct LiftCase {
    const char* file;
    int record;
    Lift lift;
};

// Records 1 and 4 lift nothing in all three libraries and record 5 lifts only c. Record 3 differs:
// render06 leaves z alone, render13 and render14 lift it.
const LiftCase kLiftCases[] = {
    {kRender06, 1, Lift::none}, {kRender06, 2, Lift::z},    {kRender06, 3, Lift::none}, {kRender06, 4, Lift::none},
    {kRender06, 5, Lift::c},    {kRender06, 6, Lift::z},    {kRender06, 7, Lift::z},    {kRender06, 8, Lift::z},
    {kRender06, 9, Lift::z},    {kRender06, 12, Lift::z},   {kRender06, 13, Lift::z},   {kRender13, 1, Lift::none},
    {kRender13, 2, Lift::z},    {kRender13, 3, Lift::z},    {kRender13, 4, Lift::none}, {kRender13, 5, Lift::c},
    {kRender13, 6, Lift::z},    {kRender13, 7, Lift::z},    {kRender13, 8, Lift::z},    {kRender14, 1, Lift::none},
    {kRender14, 2, Lift::z},    {kRender14, 3, Lift::z},    {kRender14, 4, Lift::none}, {kRender14, 5, Lift::c},
    {kRender14, 6, Lift::z},    {kRender14, 7, Lift::z},    {kRender14, 8, Lift::z},
};

std::ostream& operator<<(std::ostream& os, const LiftCase& c) { return os << c.file << " record " << c.record; }

class StepLifts : public RenderTest, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(StepLifts, TinyPartsAreLiftedToPlusTinyInTheState) {
    const LiftCase& c = GetParam();
    start(c.file, c.record);
    // The step does the lifting, so c has to be in the state before the step is made.
    st.cx = -0.0;
    st.cy = -1e-30;
    step(0, -1e-30, 0.0);
    const bool z = c.lift == Lift::z, cLift = c.lift == Lift::c;
    EXPECT_EQ(z ? 1e-24 : -1e-30, st.zx);
    EXPECT_EQ(z ? 1e-24 : 0.0, st.zy);
    // An untouched -0.0 compares equal to 0.0, so this holds for records that do not lift c.
    EXPECT_EQ(cLift ? 1e-24 : 0.0, st.cx);
    EXPECT_EQ(cLift ? 1e-24 : -1e-30, st.cy);

    // A NaN part is not replaced, and 1e-24 itself is not lifted.
    st.cx = kNaN;
    st.cy = -1e-24;
    step(1, kNaN, -1e-24);
    EXPECT_TRUE(std::isnan(st.zx));
    EXPECT_TRUE(std::isnan(st.cx));
    // These hold for every kind of lift, so no case is chosen here: the magnitude equals the
    // bound, and the minus sign survives.
    EXPECT_EQ(-1e-24, st.zy);
    EXPECT_EQ(-1e-24, st.cy);
}

// Test names allow no dot, so the first eight characters drop the extension, as in render06_5.
INSTANTIATE_TEST_SUITE_P(Records, StepLifts, ::testing::ValuesIn(kLiftCases), [](const auto& info) {
    return std::string(info.param.file).substr(0, 8) + "_" + std::to_string(info.param.record);
});

TEST_F(RenderTest, Record5CriterionUsesTheLiftedC) {
    start(kRender06, 5);
    st.cx = 0.0;
    st.cy = 0.0;
    step(0, 1e-26, 0.25);
    // x: 1e-26 / 1e-24 = 0.01 is a hit; y: 0.25 / 1e-24 is none. z is not floored.
    EXPECT_EQ(1e-26, st.zx);
    EXPECT_EQ(1e-26 / 1e-24, st.xtmp);
    // With the criterion 0.01 this is 0.2 * 0.98 = 0.196.
    EXPECT_EQ((0.2 * 1.0) * (1.0 - st.xtmp / 0.5), st.xtot);
    EXPECT_EQ(1e-26, st.xaux);
    EXPECT_EQ(0.0, st.ytot);
}

TEST_F(RenderTest, HitsFromIterationZeroCount) {
    // No step skips early iterations: a hit at iteration 0 is a result.
    start(kRender06, 3);
    // The y criterion, 2 * 2 * 0.25 = 1, is a miss, yet ytot also ends at 0.15: the finish gives
    // both results the x value.
    step(0, 0.25, 2.0);  // x criterion 0.125 adds 0.15
    finish(1);
    EXPECT_DOUBLE_EQ(0.15, st.xtot);
    EXPECT_DOUBLE_EQ(0.15, st.ytot);

    start(kRender13, 1);
    step(0, 0.25, 2.0);  // sample x 1.5 seeds and is counted
    EXPECT_EQ(1.5, st.xhi);
    EXPECT_EQ(1.5, st.xlo);
    EXPECT_EQ(1.5, st.xsum);
    EXPECT_EQ(1.0, st.ysum);  // the miss value
}

// The comparison with epsilon is strict. In record 1 a hit at exactly 0.5 would give 3 * (1 - 1) =
// 0, so the miss value 1.0 tells the two apart.
TEST_F(RenderTest, ValueEqualToEpsilonIsNoHit) {
    start(kRender06, 1);
    step(0, 0.5, -0.5);  // |z| parts equal epsilon 0.5
    EXPECT_EQ(1.0, st.xtot);
    EXPECT_EQ(1.0, st.ytot);
    EXPECT_EQ(0, st.xiter);
    EXPECT_EQ(0.0, st.xaux);

    start(kRender14, 4);
    step(0, 1.0, 0.5);  // square-times: 0.5 and 0.25
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ((1.0 - 0.25 / 0.5) * 0.2, st.ytot);
}

TEST_F(RenderTest, HitHalfwayInsideEpsilonGivesSample1Point5) {
    start(kRender06, 1);
    // Iteration 4 is used so that a stored hit can be told from the 0 that means none.
    step(4, 0.25, 0.125);
    EXPECT_EQ(1.5, st.xtot);
    EXPECT_EQ(3.0 * (1.0 - 0.25), st.ytot);
    EXPECT_EQ(4, st.xiter);
    EXPECT_EQ(0.25, st.xaux);
    EXPECT_EQ(4, st.yiter);
    EXPECT_EQ(0.125, st.yaux);
}

TEST_F(RenderTest, Render06Record1OrbitNeverWithinEpsilonGivesTheFlooredSpread) {
    // The smallest magnitude is 0.6, above epsilon 0.5, so nothing hits and the last-hit fields
    // stay 0.
    const Results r = run(kRender06, 1, {{3.0, -2.0}, {0.9, 1.0}, {-0.6, 5.0}, {1.0, 1.0}}, 4);
    // Every sample is 1.0: variance 0, floored to 1e-10, spread sqrt(1e-10)/4.
    EXPECT_DOUBLE_EQ(std::sqrt(1e-10) / 4, r.xtot);
    EXPECT_DOUBLE_EQ(std::sqrt(1e-10) / 4, r.ytot);
    EXPECT_EQ(0.0, r.xaux);
    EXPECT_EQ(0.0, r.yaux);
    EXPECT_EQ(0, r.xiter);
    EXPECT_EQ(0, r.yiter);
}

TEST_F(RenderTest, SetRecordsReplaceAndKeepTheLastHit) {
    start(kRender06, 2);
    step(0, 0.1, 1.0);  // x ratio 0.1: 0.2 * 0.8
    step(1, 0.2, 1.0);  // x ratio 0.2: 0.2 * 0.6
    step(2, 5.0, 1.0);  // x ratio 5: no hit, result kept
    // Replacing gives 0.12; adding the two hits would give 0.28.
    EXPECT_DOUBLE_EQ(0.2 * (1.0 - 0.2 / 0.5), st.xtot);
    EXPECT_EQ(1, st.xiter);
    EXPECT_EQ(0.2, st.xaux);
    // The y ratio is the inverse one, 10, then 5, then 1/5, so y first hits on the step where x
    // misses.
    EXPECT_DOUBLE_EQ(0.2 * (1.0 - 0.2 / 0.5), st.ytot);  // y ratio 0.2 at iteration 2
    EXPECT_EQ(2, st.yiter);
    EXPECT_EQ(1.0, st.yaux);
}

// epsilon 0 or below: no criterion value lies below it, so no step divides
// by it, and the results are the miss values.
TEST_F(RenderTest, EpsilonZeroOrNegativeGivesNoHitAndNoDivision) {
    for (double eps : {0.0, -0.0, -0.5}) {
        for (const LibraryCase& l : kLibraries) {
            for (int r = 1; r <= 8; ++r) {
                start(l.file, r);
                // Set after start and before the first step, replacing the fixture's 0.5.
                st.epsilon = eps;
                // Zero and tiny parts give the smallest criteria, yet even a criterion of 0 is not
                // below an epsilon of 0.
                step(0, 0.0, 1e-30);
                step(1, 1e-3, 0.0);
                // Names compared by their text: the same literal need not lie at one address.
                const std::string file = l.file;
                const bool missIsOne = r == 1 && file != kRender14;
                const bool missIsOneR13 = r == 3 && file == kRender13;
                // Record 1 of render06 and render13 and record 3 of render13 show 1.0 on a miss;
                // the other records tested here show 0.
                const double miss = missIsOne || missIsOneR13 ? 1.0 : 0.0;
                EXPECT_EQ(miss, st.xtot) << l.file << " " << r << " eps " << eps;
                EXPECT_EQ(miss, st.ytot) << l.file << " " << r << " eps " << eps;
                EXPECT_EQ(0, st.xiter);
            }
        }
    }
}

TEST_F(RenderTest, Render14CountingRecordsLeaveAverageAndLastHitAlone) {
    for (int r : {3, 4}) {
        const Results res = run(kRender14, r, {{0.1, 0.2}, {0.3, 0.05}, {0.01, 0.01}}, 3);
        EXPECT_GT(res.xtot, 0.0) << r;
        // Unequal results show that the finish of these records does not copy x over y.
        EXPECT_NE(res.xtot, res.ytot) << r;
        EXPECT_EQ(0.0, res.avgtot) << r;
        EXPECT_EQ(0.0, res.xaux) << r;
        EXPECT_EQ(0.0, res.yaux) << r;
        EXPECT_EQ(0, res.xiter) << r;
        EXPECT_EQ(0, res.yiter) << r;
    }
}

TEST_F(RenderTest, Records5To8AgreeInTheThreeLibraries) {
    // The 1e-30 and 0.0 parts make the lifts take part in the comparison.
    const std::vector<Point> orbit = {{0.02, 0.3}, {1e-30, -0.1}, {0.7, 0.001}, {-0.04, -0.05}, {0.0, 2.0}};
    for (int r = 5; r <= 8; ++r) {
        // All five steps are made in both rounds; only the count given to the finish changes,
        // covering a count of 2 as well as a longer one.
        for (int n : {2, 5}) {
            const Results a = run(kRender06, r, orbit, n);
            for (const char* file : {kRender13, kRender14}) {
                const Results b = run(file, r, orbit, n);
                // Exact equality is meant: the libraries must agree to the last bit, and a NaN on
                // either side would fail.
                EXPECT_EQ(a.xtot, b.xtot) << file << " " << r;
                EXPECT_EQ(a.ytot, b.ytot) << file << " " << r;
                EXPECT_EQ(a.xaux, b.xaux) << file << " " << r;
                EXPECT_EQ(a.yaux, b.yaux) << file << " " << r;
                EXPECT_EQ(a.xiter, b.xiter) << file << " " << r;
                EXPECT_EQ(a.yiter, b.yiter) << file << " " << r;
                EXPECT_EQ(a.avgtot, b.avgtot) << file << " " << r;
            }
        }
    }
}

}  // namespace
