// Each library's results for every record on one pixel whose orbit was worked
// out by hand: c = (0.75, 1.0), so limit = 1.25; epsilon = 0.25, so the band is
// (1.0, 1.5) and the radius 0.25. Eight steps, then the finish with iter = 8
// (the loop ran to the limit with maxit = 7).
//
//  step  z              x*x+y*y  1/(..)  x+y   x*y    x/y    y/x    |y|
//   0    ( 0.3, -0.25)  0.1525   6.56    0.55  0.075  1.2 B  0.833  0.25
//   1    (-0.9,  0.7)   1.30 B   0.769   1.6   0.63   1.29 B 0.778  0.7
//   2    ( 1.1,  1.2)   2.65     0.377   2.3   1.32 B 0.917  1.09 B 1.2 B
//   3    ( 0.5, -0.8)   0.89     1.12 B  1.3 B 0.4    0.625  1.6    0.8
//   4    ( 0.25, 0.35)  0.185    5.41    0.6   0.0875 0.714  1.4 B  0.35
//   5    ( 0.75, 0.7)   1.0525 B 0.950   1.45 B 0.525 1.07 B 0.933  0.7
//   6    ( 1.05, 1.3)   2.7925   0.358   2.35  1.365 B 0.808 1.24 B 1.3 B
//   7    ( 0.6,  0.7)   0.85     1.18 B  1.3 B 0.42   0.857  1.17 B 0.7
// (B: inside the band. x*x+y*y is below the radius at steps 0 and 4; render09's
// record 3 squares the cubes: 0.000973, 0.00208, 0.164 at steps 0, 4, 7.)
//
// For instance render09 record 5 damps its hits 1.3, 1.45, 1.3:
//   0.2*0 + (1 - 0.05/0.5)*0.2 = 0.18; 0.2*0.18 + (1 - 0.2/0.5)*0.2 = 0.156;
//   0.2*0.156 + 0.18 = 0.2112.
// render12 record 2 keeps its last hit 1.0525: |1 - (1.5 - 1.0525)/0.25| = 0.79
// (render15: 79). render12 and render15 record 6: log(0.25/0.1975) = 0.235722.
// render15 record 4 adds 0.1*atan(1/1.2)*atan(1.2) and 0.1*atan(1.4)*atan(1/1.4).
// render12 record 8 sums 0.2*log(5), 0.2*log(7) and 0.2*log(1.4) in xtot.
#include <cmath>

#include "strands_fixture.h"

namespace {

struct HandCase {
    const char* library;
    int record;
    double methodX, methodY;  // xtot, ytot after the last step
    double xtot, ytot, xaux, yaux;  // after the finish
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.library << " record " << c.record; }

const HandCase kHandCases[] = {
    {"render09", 1, 0.20047587574355596, 0.20047587574355596, 0.20047587574355596, 0.20047587574355596, 0.9495830940262016, 1.0209103487712379},
    {"render09", 2, 0.157, 0.157, 0.157, 0.157, 0.9495830940262016, 1.0209103487712379},
    {"render09", 3, 0.04519081118750003, 0.04519081118750003, 0.04519081118750003, 0.04519081118750003, 0.9495830940262016, 1.0209103487712379},
    {"render09", 4, 0.11982072493371176, 0.11982072493371176, 0.11982072493371176, 0.11982072493371176, 0.9495830940262016, 1.0209103487712379},
    {"render09", 5, 0.2112, 0.2112, 0.2112, 0.2112, 0.9495830940262016, 1.0209103487712379},
    {"render09", 6, 0.023505904433470785, 0.023505904433470785, 0.023505904433470785, 0.023505904433470785, 0.9495830940262016, 1.0209103487712379},
    {"render09", 7, 0.064, 0.064, 0.064, 0.064, 0.9495830940262016, 1.0209103487712379},
    {"render09", 8, 0.0287317495283773, 0.05930231509289582, 0.0287317495283773, 0.05930231509289582, 0.9495830940262016, 1.0209103487712379},
    {"render12", 1, 0.2941176470588225, 0.2941176470588225, 1.2702784815733392, 1.2702784815733392, 1.36999807009876, 1.3564763792405024},
    {"render12", 2, 0.79, 0.79, 1.3091833036430522, 1.3091833036430522, 1.36999807009876, 1.3564763792405024},
    {"render12", 3, 1.5707963267948966, 1.5707963267948966, 1.5707963267948966, 1.5707963267948966, 1.36999807009876, 1.3564763792405024},
    {"render12", 4, 0.058957618941628445, 0.058957618941628445, 1.2499999999999847, 1.2499999999999847, 1.36999807009876, 1.3564763792405024},
    {"render12", 5, 0.2, 0.2, 1.309322072084917, 1.309322072084917, 1.36999807009876, 1.3564763792405024},
    {"render12", 6, 0.23572233352106978, 0.23572233352106978, 1.2789481301927448, 1.2789481301927448, 1.36999807009876, 1.3564763792405024},
    {"render12", 7, 0.7765287894989945, 0.7765287894989945, 1.300679983484915, 1.300679983484915, 1.36999807009876, 1.3564763792405024},
    {"render12", 8, 0.7783640596221246, 1.0211890947801172, 1.3600077550086485, 1.3313281898016092, 1.36999807009876, 1.3564763792405024},
    {"render15", 1, 0.2941176470588225, 0.2941176470588225, 1.2702784815733392, 1.2702784815733392, 0.0, 0.0},
    {"render15", 2, 79.0, 79.0, 1.309183303643052, 1.309183303643052, 0.0, 0.0},
    {"render15", 3, 1.1791523788325688, 1.1791523788325688, 1.1791523788325688, 1.1791523788325688, 0.0, 0.0},
    {"render15", 4, 0.11982072493371176, 0.11982072493371176, 0.11982072493371176, 0.11982072493371176, 0.0, 0.0},
    {"render15", 5, 0.2, 0.2, 1.309322072084917, 1.309322072084917, 0.0, 0.0},
    {"render15", 6, 0.23572233352106978, 0.23572233352106978, 1.2789481301927448, 1.2789481301927448, 0.0, 0.0},
    {"render15", 7, 0.7765287894989945, 0.7765287894989945, 1.300679983484915, 1.300679983484915, 0.0, 0.0},
    {"render15", 8, 0.7783640596221246, 1.0211890947801172, 1.3600077550086485, 1.3313281898016092, 0.0, 0.0},
};

const double kOrbit[8][2] = {{0.3, -0.25}, {-0.9, 0.7}, {1.1, 1.2},  {0.5, -0.8},
                             {0.25, 0.35}, {0.75, 0.7}, {1.05, 1.3}, {0.6, 0.7}};

// Agreement to a few units in the last place, or exactly for 0.
void expectClose(double expected, double actual, const char* what) {
    if (expected == 0.0)
        EXPECT_EQ(0.0, actual) << what;
    else
        EXPECT_NEAR(expected, actual, 1e-13 * std::fabs(expected)) << what;
}

class HandOrbit : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandOrbit, ResultsOfTheWorkedPixel) {
    const HandCase& c = GetParam();
    StrandsPixel px(c.library);
    ASSERT_TRUE(px.loaded());
    px.start(c.record, 0.75, 1.0, 0.25);
    for (int i = 0; i < 8; ++i) px.step(i, kOrbit[i][0], kOrbit[i][1]);
    expectClose(c.methodX, px.st.xtot, "method xtot");
    expectClose(c.methodY, px.st.ytot, "method ytot");
    EXPECT_EQ(0, px.st.done);
    px.finish(8);
    expectClose(c.xtot, px.st.xtot, "xtot");
    expectClose(c.ytot, px.st.ytot, "ytot");
    expectClose(c.xaux, px.st.xaux, "xaux");
    expectClose(c.yaux, px.st.yaux, "yaux");
}

INSTANTIATE_TEST_SUITE_P(Strands, HandOrbit, ::testing::ValuesIn(kHandCases), [](const auto& info) {
    return std::string(info.param.library) + "_record" + std::to_string(info.param.record);
});

// render09 records the orbit with keep-or-zero: a part below 1e-24 is stored as 0.
TEST(Render09Orbit, RecordsEveryStepKeepOrZero) {
    StrandsPixel px("render09");
    ASSERT_TRUE(px.loaded());
    px.start(2, 0.75, 1.0, 0.25);
    px.step(0, 0.5, 1e-30);
    px.step(1, -2e20, 0.25);
    EXPECT_EQ(0.5, px.orbitx[0]);
    EXPECT_EQ(0.0, px.orbity[0]);
    EXPECT_EQ(0.0, px.orbitx[1]);
    EXPECT_EQ(0.25, px.orbity[1]);
}

}  // namespace
