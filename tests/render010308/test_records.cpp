// render01 (damped totals), render03 (history samples) and render08 (derived
// sequences) called directly: texts, reset, criteria, tests and updates, the
// recorders and finishers as these libraries use them, and pixels worked out
// by hand.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using r010308_test::R010308Direct;
using r010308_test::kLibraries;
using r010308_test::Library;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string name(int number) { return "render0" + std::to_string(number); }

// ---- Texts ----

struct Texts {
    const char* description;
    const char* note;
};
const Texts kCatalogue[17] = {
    {"none ", " "},
    {"stalks counting fabs(zx) ", ""},
    {"stalks counting Pellio fabs(zx/zy) ", ""},
    {"stalks counting fabs((zx*zx)/zy) ", ""},
    {"bubbles, fabs(zx*zx*zx) + fabs(zy*zy*zy)", " "},
    {"stalks counting fabs(zx)/fabs(cy)", " "},
    {"stalks counting fabs(cy*zx)/fabs(zy)", " "},
    {"stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ", ""},
    {"stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ", ""},
    {"rings", " "},
    {"v->ztmp = 1/(fabs(x) + fabs(y)); inverse rectangles", ""},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 2/sum_sqrs, Inverse Rings ", ""},
    {"stalks, 1/sum_sqrs, Inverse Rings ", ""},
    {"zx*zy; pointy bubbles", ""},
    {"zx*zx+zy*zy; round bubbles", " "},
    {"zx*zy+zy; pointy bubbles extension", " "},
};

TEST(R010308Texts, SeventeenRecordsWithTheCatalogueTexts) {
    for (const Library& l : kLibraries) {
        PluginLibrary lib(binPath(l.file));
        ASSERT_TRUE(lib.loaded()) << lib.error();
        ASSERT_EQ(17, lib.total()) << l.file;
        for (int r = 0; r < 17; ++r) {
            const PluginEntry& e = lib.entry(r);
            EXPECT_STREQ(kCatalogue[r].description, e.description) << l.file << " record " << r;
            EXPECT_STREQ(kCatalogue[r].note, e.note) << l.file << " record " << r;
            EXPECT_TRUE(e.ImageInit && e.PixelInit && e.Iterate) << l.file << " record " << r;
        }
        EXPECT_EQ(86u, std::strlen(lib.entry(7).description));
    }
}

// ---- Reset ----

class R010308Reset : public R010308Direct, public ::testing::WithParamInterface<Library> {};

// Every record's PixelInit is the library's reset: variant A (render01,
// render03) seeds +-10, variant A' (render08) 1000 and 0.
TEST_P(R010308Reset, EveryRecordRunsTheLibrarysReset) {
    use(GetParam().number);
    const bool prime = GetParam().number == 8;
    const double hi = prime ? 1000.0 : 10.0, lo = prime ? 0.0 : -10.0;
    for (int r = 0; r < 17; ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        for (double* f : {&st.total, &st.ytot, &st.xtot, &st.scratch, &st.yaux, &st.xaux, &st.ztmp, &st.ytmp,
                          &st.xtmp, &st.avgtot, &st.xsumsq, &st.ysumsq, &st.xsum, &st.ysum, &st.xdev, &st.ydev,
                          &st.xmean, &st.ymean, &st.xhi, &st.xlo, &st.yhi, &st.ylo, &st.xmax, &st.xmin, &st.ymax,
                          &st.ymin, &st.xdim, &st.ydim, &st.zx_last, &st.zy_last})
            *f = 777.0;
        st.xiter = st.yiter = st.ziter = 777;
        start(r);
        EXPECT_EQ(0, st.xiter);
        EXPECT_EQ(0, st.yiter);
        EXPECT_EQ(0, st.ziter);
        for (double v : {st.total, st.ytot, st.xtot, st.scratch, st.yaux, st.xaux, st.ztmp, st.ytmp, st.xtmp,
                         st.avgtot, st.xsumsq, st.ysumsq, st.xsum, st.ysum, st.xdev, st.ydev, st.xmean, st.ymean})
            EXPECT_EQ(0.0, v);
        EXPECT_EQ(hi, st.xhi);
        EXPECT_EQ(lo, st.xlo);
        EXPECT_EQ(hi, st.yhi);
        EXPECT_EQ(lo, st.ylo);
        EXPECT_EQ(hi, st.xmax);
        EXPECT_EQ(lo, st.xmin);
        EXPECT_EQ(hi, st.ymax);
        EXPECT_EQ(lo, st.ymin);
        EXPECT_EQ(1e-24, st.xdim);
        EXPECT_EQ(1e-24, st.ydim);
        EXPECT_EQ(777.0, st.zx_last);  // group 10 is render11's alone
        EXPECT_EQ(777.0, st.zy_last);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, R010308Reset, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return name(info.param.number); });

// ---- Criteria, tests and updates ----

// One step from the reset and a second at the same z, c = (0.2, -0.4),
// epsilon 2.0 (limit = sqrt(0.2), band (-1.5528, 2.4472)). NaN in a criterion
// column: the record does not write that field (it stays at the reset's 0).
// render01 and render03 share the criteria; render08 records 12 to 16 run
// render03's steps.
struct StepCase {
    int record;
    double zx, zy;
    double xtmp, ytmp, ztmp;
    double damped1x, damped1y, damped2x, damped2y;    // render01
    double history1x, history1y, history2x, history2y;  // render03
};
const StepCase kSteps[] = {
    // 1: x 0.5 and y 0.25 hit; t := 0.2 t + |1 - k/2| * 0.2; samples |1 - k/2| * 100
    {1, 0.5, -0.25, 0.5, 0.25, kNaN, 0.15, 0.175, 0.18, 0.21, 75.0, 87.5, 75.0, 87.5},
    // 2: floored quotients 0.5/0.25 = 2.0 (equal to epsilon: a miss) and 0.5
    {2, 0.5, -0.25, 2.0, 0.5, kNaN, 0.0, 0.075, 0.0, 0.0825, 1.0, 75.0, 1.0, 75.0},
    // 3: |0.25/0.25|, |0.0625/0.5|
    {3, 0.5, -0.25, 1.0, 0.125, kNaN, 0.05, 0.09375, 0.055, 0.103125, 50.0, 93.75, 50.0, 93.75},
    // 4: |0.125 + 0.015625| for both sides
    {4, 0.5, -0.25, 0.140625, 0.140625, kNaN, 0.09296875, 0.09296875, 0.102265625, 0.102265625, 92.96875,
     92.96875, 92.96875, 92.96875},
    // 5: 0.5/0.4 and 0.25/0.2
    {5, 0.5, -0.25, 1.25, 1.25, kNaN, 0.0375, 0.0375, 0.04125, 0.04125, 37.5, 37.5, 37.5, 37.5},
    // 6: |-0.4*0.5|/0.25 and |0.2*-0.25|/0.5
    {6, 0.5, -0.25, 0.8, 0.1, kNaN, 0.06, 0.095, 0.066, 0.1045, 60.0, 95.0, 60.0, 95.0},
    // 7: ztmp 0.140625; 2 + ztmp misses, 0.5 + ztmp hits
    {7, 0.5, -0.25, 2.140625, 0.640625, 0.140625, 0.0, 0.06796875, 0.0, 0.074765625, 1.0, 67.96875, 1.0,
     67.96875},
    // 8: ztmp 0.3125
    {8, 0.5, -0.25, 2.3125, 0.8125, 0.3125, 0.0, 0.059375, 0.0, 0.0653125, 1.0, 59.375, 1.0, 59.375},
    // 9: ztmp 3.125, both criteria 0.390625 inside the band; render03's y side is damped
    {9, 0.5, -0.25, 0.390625, 0.390625, 3.125, 0.08046875, 0.08046875, 0.088515625, 0.088515625, 80.46875,
     0.08046875, 80.46875, 0.088515625},
    // 10: 1/0.75 inside the band; |1 - |limit - 4/3| / 2| times 0.2 or 100
    {10, 0.5, -0.25, kNaN, kNaN, 1.0 / 0.75, 0.1113880262166625, 0.1113880262166625, 0.1113880262166625,
     0.1113880262166625, 55.69401310833124, 55.69401310833124, 55.69401310833124, 55.69401310833124},
    // 11: |zx*zy|
    {11, 0.5, -0.25, kNaN, kNaN, 0.125, 0.09375, 0.09375, 0.09375, 0.09375, 93.75, 93.75, 93.75, 93.75},
    // 12, 13: 6.4 and 3.2 lie above the band: misses leave the totals
    {12, 0.5, -0.25, kNaN, kNaN, 6.4, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {13, 0.5, -0.25, kNaN, kNaN, 3.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {12, 1.0, 1.0, kNaN, kNaN, 1.0, 0.05, 0.05, 0.05, 0.05, 50.0, 50.0, 50.0, 50.0},
    {13, 1.0, 1.0, kNaN, kNaN, 0.5, 0.075, 0.075, 0.075, 0.075, 75.0, 75.0, 75.0, 75.0},
    // 14: product of the floored magnitudes; render01 damps `total`
    {14, 0.5, -0.25, kNaN, kNaN, 0.125, 0.09375, 0.09375, 0.103125, 0.103125, 93.75, 93.75, 93.75, 93.75},
    // 15: |0.125 - 0.015625|; render01 damps `total` with 0.2
    {15, 0.5, -0.25, kNaN, kNaN, 0.109375, 0.1890625, 0.1890625, 0.226875, 0.226875, 94.53125, 94.53125,
     94.53125, 94.53125},
    // 16: ztmp 0.25; x 2 + 0.25 misses, y 0.5 + 0.25 hits
    {16, 0.5, -0.25, 2.25, 0.75, 0.25, 0.0, 0.0625, 0.0, 0.06875, 1.0, 62.5, 1.0, 62.5},
};

class R010308Steps : public R010308Direct, public ::testing::WithParamInterface<Library> {};

TEST_P(R010308Steps, CriteriaTestsAndUpdates) {
    const int number = GetParam().number;
    use(number);
    for (const StepCase& c : kSteps) {
        if (number == 8 && c.record < 12) continue;  // derived sequences, below
        SCOPED_TRACE("record " + std::to_string(c.record) + " z (" + std::to_string(c.zx) + ", " +
                     std::to_string(c.zy) + ")");
        st.cx = 0.2;
        st.cy = -0.4;
        st.epsilon = 2.0;
        start(c.record);
        step(c.record, 0, c.zx, c.zy);
        EXPECT_DOUBLE_EQ(std::isnan(c.xtmp) ? 0.0 : c.xtmp, st.xtmp);
        EXPECT_DOUBLE_EQ(std::isnan(c.ytmp) ? 0.0 : c.ytmp, st.ytmp);
        EXPECT_DOUBLE_EQ(std::isnan(c.ztmp) ? 0.0 : c.ztmp, st.ztmp);
        const bool damped = number == 1;
        EXPECT_NEAR(damped ? c.damped1x : c.history1x, st.xtot, 1e-13);
        EXPECT_NEAR(damped ? c.damped1y : c.history1y, st.ytot, 1e-13);
        step(c.record, 1, c.zx, c.zy);
        EXPECT_NEAR(damped ? c.damped2x : c.history2x, st.xtot, 1e-13);
        EXPECT_NEAR(damped ? c.damped2y : c.history2y, st.ytot, 1e-13);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, R010308Steps, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return name(info.param.number); });

// Bounds of the tests: a value equal to epsilon or to a band edge is no hit, a
// NaN is no hit, an epsilon of 0 gives none, and abs(c) < epsilon leaves the
// band open below. xtot after one step from the reset.
struct EdgeCase {
    const char* what;
    int record;
    double cx, cy, epsilon, zx, zy;
    double damped, history;
};
const EdgeCase kEdges[] = {
    {"criterion equal to epsilon", 1, 0.01, 0.01, 0.05, 0.05, 1.0, 0.0, 1.0},
    {"zx = 0 hits fully", 1, 0.01, 0.01, 0.05, 0.0, 1.0, 0.2, 100.0},
    {"NaN criterion", 1, 0.01, 0.01, 0.05, kNaN, kNaN, 0.0, 1.0},
    {"epsilon 0", 11, 0.01, 0.01, 0.0, 0.0, 0.0, 0.0, 1.0},
    {"epsilon 0 empties the band", 9, 0.0, 1.25, 0.0, 0.5, 0.5, 0.0, 1.0},  // criterion 1.25 = limit
    {"value on dStrands_LO", 13, 0.0, 1.0, 0.75, 2.0, 0.0, 0.0, 0.0},
    {"value on dStrands_HI", 12, 0.0, 0.5, 1.5, 1.0, 0.0, 0.0, 0.0},
    {"value inside the band", 12, 0.0, 0.5, 1.5, 1.0, 1.0, (1.0 - 1.0 / 1.5) * 0.1, (1.0 - 1.0 / 1.5) * 100.0},
    {"band hit above epsilon is negative", 12, 0.0, 1.0, 0.5, 1.0, 1.0, -0.1, -100.0},
    {"abs(c) < epsilon: dStrands_LO < 0", 13, 0.01, 0.01, 0.05, 1000.0, 0.0, (1.0 - 1e-6 / 0.05) * 0.1,
     (1.0 - 1e-6 / 0.05) * 100.0},
    {"record 4 clamps at 1e20", 4, 0.01, 0.01, 1e61, 1e30, 0.0, (1.0 - 1e60 / 1e61) * 0.1,
     (1.0 - 1e60 / 1e61) * 100.0},
};

class R010308Edges : public R010308Direct, public ::testing::WithParamInterface<Library> {};

TEST_P(R010308Edges, BoundsOfTheTests) {
    const int number = GetParam().number;
    use(number);
    for (const EdgeCase& c : kEdges) {
        if (number == 8 && c.record < 12) continue;
        SCOPED_TRACE(c.what);
        st.cx = c.cx;
        st.cy = c.cy;
        st.epsilon = c.epsilon;
        start(c.record);
        step(c.record, 0, c.zx, c.zy);
        EXPECT_NEAR(number == 1 ? c.damped : c.history, st.xtot, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, R010308Edges, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return name(info.param.number); });

TEST_F(R010308Direct, Render01Record4ClampKeepsTheCubeAt1e60) {
    use(1);
    start(4);
    step(4, 0, 1e30, -1e-3);
    EXPECT_DOUBLE_EQ(1e20 * 1e20 * 1e20, st.xtmp);
    EXPECT_EQ(st.xtmp, st.ytmp);
    EXPECT_EQ(0.0, st.xtot);  // a miss for the usual epsilon
}

// render01 records 10 to 13 keep the value of the last hit alone.
TEST_F(R010308Direct, Render01Record10KeepsTheLastHit) {
    use(1);
    st.cx = 0.0;
    st.cy = 1.0;  // limit 1
    st.epsilon = 0.5;
    start(10);
    step(10, 3, 0.5, 0.5);  // ztmp 1: |1 - 0/0.5| * 0.2
    EXPECT_DOUBLE_EQ(0.2, st.xtot);
    step(10, 5, 10.0, 10.0);  // 0.05: a miss
    EXPECT_DOUBLE_EQ(0.2, st.xtot);
    step(10, 8, 0.625, 0.625);  // ztmp 0.8: |1 - 0.2/0.5| * 0.2
    EXPECT_DOUBLE_EQ(0.6 * 0.2, st.xtot);
    EXPECT_DOUBLE_EQ(0.6 * 0.2, st.ytot);
}

// render03 (and render08 records 12 to 16): a miss after a hit keeps the
// totals in records 12 to 15, while records 10 and 11 set them to 1.0.
TEST_F(R010308Direct, Render03MissAfterAHit) {
    struct Case {
        int library, record;
        double hitZx, hitZy, missZx, missZy, afterMiss;
    };
    // c = (0, 1), epsilon 0.5: band (0.5, 1.5)
    const Case cases[] = {
        {3, 10, 0.5, 0.5, 10.0, 10.0, 1.0},  {3, 11, 0.1, 0.1, 1.0, 1.0, 1.0},
        {3, 12, 1.0, 1.0, 5.0, 5.0, -100.0}, {8, 12, 1.0, 1.0, 5.0, 5.0, -100.0},
        {3, 14, 0.1, 0.1, 1.0, 1.0, 98.0},   {8, 14, 0.1, 0.1, 1.0, 1.0, 98.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.library) + " record " + std::to_string(c.record));
        use(c.library);
        st.cx = 0.0;
        st.cy = 1.0;
        st.epsilon = 0.5;
        start(c.record);
        step(c.record, 0, c.hitZx, c.hitZy);
        step(c.record, 1, c.missZx, c.missZy);
        EXPECT_NEAR(c.afterMiss, st.xtot, 1e-12);
        EXPECT_NEAR(c.afterMiss, st.ytot, 1e-12);
    }
}

// ---- render08's derived sequences ----

struct DerivedCase {
    int record;
    double zx, zy;
    double xhist, yhist, orbitx, orbity;  // what the recorders store at index iter
};
const DerivedCase kDerived[] = {
    // floored 0.5, 0.25: x := 0.5/0.25, then y := 0.25/2
    {1, 0.5, -0.25, 2.0, 0.125, 0.5, 0.25},
    {1, 0.0, 0.0, 1.0, 1e-24, 1e-24, 1e-24},  // 1e-24/1e-24 = 1, then 1e-24/1
    {2, 0.5, -0.25, 0.25, 0.0625, 0.5, 0.25},
    {2, 2e10, 0.0, 1e20, 1e-24, 2e10, 1e-24},  // 4e20 held at 1e20, 0 at 1e-24
    {3, 0.5, -0.25, 2.0, 0.5, 0.5, 2.0},      // orbit pair exchanged
    {4, 0.5, -0.25, 1e-24, 0.375, 0.5, 0.25},  // |0.25 - 0.25| = 0 held at 1e-24
    {5, 0.5, -0.25, 1.0, 0.25, 0.5, 0.25},
    {6, 0.5, -0.25, 0.5, 0.375, 0.5, 0.25},
    {6, 1.0, -2.0, 3.0, 1e-24, 1.0, 2.0},  // zy*zx + |zx| = -1 held at 1e-24
    {7, 0.5, -0.25, 0.3125, 0.3125, 0.5, 0.25},
    {8, 0.5, -0.25, 0.109375, 0.109375, 0.5, 0.25},
    {9, 0.5, -0.25, 8.0, 1.0, 1.0, 8.0},  // orbit pair exchanged
    {10, 0.5, -0.25, 0.5, 0.25, 0.25, 0.5},
    {11, 0.5, -0.25, 1.0, 0.25, 0.5, 0.25},
    // records 12 to 16 record the floored magnitudes in both pairs
    {12, 0.5, -0.25, 0.5, 0.25, 0.5, 0.25},
    {13, 0.0, -3.0, 1e-24, 3.0, 1e-24, 3.0},
    {14, 0.5, -0.25, 0.5, 0.25, 0.5, 0.25},
    {15, -4.0, 0.0, 4.0, 1e-24, 4.0, 1e-24},
    {16, 0.5, -0.25, 0.5, 0.25, 0.5, 0.25},
};

TEST_F(R010308Direct, Render08RecordsItsDerivedPairs) {
    use(8);
    for (const DerivedCase& c : kDerived) {
        SCOPED_TRACE("record " + std::to_string(c.record) + " z (" + std::to_string(c.zx) + ", " +
                     std::to_string(c.zy) + ")");
        start(c.record);
        step(c.record, 7, c.zx, c.zy);
        EXPECT_DOUBLE_EQ(c.xhist, xhist[7]);
        EXPECT_DOUBLE_EQ(c.yhist, yhist[7]);
        EXPECT_DOUBLE_EQ(c.orbitx, orbitx[7]);
        EXPECT_DOUBLE_EQ(c.orbity, orbity[7]);
        EXPECT_EQ(kUntouched, xhist[6]);
        EXPECT_EQ(kUntouched, orbitx[8]);
        if (c.record <= 11) {  // these steps test nothing
            EXPECT_EQ(0.0, st.xtot);
            EXPECT_EQ(0.0, st.ytot);
            EXPECT_EQ(0.0, st.xtmp);
            EXPECT_EQ(0.0, st.ztmp);
        }
    }
}

// The finish replaces what the tests of records 12 to 16 did, so every record
// gives the same four results for every epsilon once the loop ran a step.
TEST_F(R010308Direct, Render08ResultsDoNotDependOnEpsilon) {
    use(8);
    const double orbit[5][2] = {{0.3, 0.02}, {-0.2, 0.5}, {0.01, -0.04}, {1.5, 0.7}, {0.02, 0.03}};
    for (int r = 1; r < 17; ++r) {
        double results[2][4];
        for (int k = 0; k < 2; ++k) {
            st.epsilon = k == 0 ? 0.05 : 3.0;
            start(r);
            for (int i = 0; i < 5; ++i) step(r, i, orbit[i][0], orbit[i][1]);
            finish(5);
            results[k][0] = st.xtot;
            results[k][1] = st.ytot;
            results[k][2] = st.xaux;
            results[k][3] = st.yaux;
        }
        for (int j = 0; j < 4; ++j) EXPECT_EQ(results[0][j], results[1][j]) << "record " << r << " result " << j;
    }
}

// ---- Recorders ----

// render01 and render03 record z with the signed hold; render03 also records
// its samples with it.
TEST_F(R010308Direct, SignedHoldOfTheOrbitAndTheSamples) {
    struct Hold {
        double v, stored;
    };
    const Hold holds[] = {{0.0, -1e-24},   {5e-30, 1e-24}, {-5e-30, -1e-24}, {-3e25, -1e20}, {3e25, 1e20},
                          {1e-24, 1e-24}, {1e20, 1e20},   {-0.7, -0.7},     {kNaN, kUntouched}};
    for (int number : {1, 3}) {
        use(number);
        for (const Hold& h : holds) {
            SCOPED_TRACE(name(number) + " value " + std::to_string(h.v));
            orbitx[2] = orbity[2] = kUntouched;
            start(11);
            step(11, 2, h.v, h.v);
            EXPECT_EQ(h.stored, orbitx[2]);
            EXPECT_EQ(h.stored, orbity[2]);
        }
    }
    // render03's samples: a miss stores 1.0, a band hit below epsilon a
    // negative sample as it is, a sample of exactly 0.0 -1e-24.
    use(3);
    st.cx = 0.0;
    st.cy = 1.0;
    st.epsilon = 0.5;
    start(12);
    step(12, 0, 5.0, 5.0);  // a miss leaves the reset's 0.0
    step(12, 1, 1.0, 1.0);  // ztmp 1: (1 - 2) * 100
    EXPECT_EQ(-1e-24, xhist[0]);
    EXPECT_EQ(-100.0, xhist[1]);
    EXPECT_EQ(-100.0, yhist[1]);
    start(11);
    step(11, 0, 1.0, 1.0);
    EXPECT_EQ(1.0, xhist[0]);
    EXPECT_EQ(1.0, yhist[0]);
}

// render08's plain hold stores no NaN: the entry keeps what it held.
TEST_F(R010308Direct, Render08NaNStoresNothing) {
    use(8);
    start(10);
    step(10, 3, kNaN, 0.5);
    EXPECT_EQ(kUntouched, xhist[3]);
    EXPECT_EQ(0.5, yhist[3]);
    EXPECT_EQ(0.5, orbitx[3]);  // exchanged: abs(zy) first
    EXPECT_EQ(kUntouched, orbity[3]);
}

// Index 4000 and beyond lies outside the engine's arrays: nothing is stored.
TEST_F(R010308Direct, RecordersStopAtTheArraysEnd) {
    for (const Library& l : kLibraries) {
        SCOPED_TRACE(l.file);
        use(l.number);
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) a->assign(kLength, kUntouched);
        start(1);
        for (int iter : {3999, 4000, 4001, 4999}) step(1, iter, 0.01, 0.02);
        EXPECT_NE(kUntouched, orbitx[3999]);
        EXPECT_NE(kUntouched, orbity[3999]);
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity})
            for (int i = 4000; i < kLength; ++i) ASSERT_EQ(kUntouched, (*a)[i]) << i;
        if (l.number != 1) {
            EXPECT_NE(kUntouched, xhist[3999]);
        }
    }
}

// ---- Finishers ----

// n = 0 (a pixel that escapes at its first step) and n = 1: render01 and
// render03 make no estimate (n > 1), render08 makes one from n = 1 on.
TEST_F(R010308Direct, FinishersGuards) {
    // render01: the damped totals stay, xdim and ydim become 0.0, xaux and
    // yaux keep the reset's 0.0.
    use(1);
    for (int n : {0, 1}) {
        start(1);
        step(1, 0, 0.01, 1.0);  // x hits: 0.2 * |1 - 0.2|
        if (n == 1) step(1, 1, 1.0, 1.0);
        finish(n);
        EXPECT_DOUBLE_EQ(0.16, st.xtot) << n;
        EXPECT_DOUBLE_EQ(0.16, st.ytot) << n;
        EXPECT_EQ(0.0, st.xdim);
        EXPECT_EQ(0.0, st.ydim);
        EXPECT_EQ(0.0, st.xaux);
        EXPECT_EQ(0.0, st.yaux);
    }
    // render03: the last step's samples stay.
    use(3);
    for (int n : {0, 1}) {
        start(1);
        step(1, 0, 0.01, 1.0);
        finish(n);
        EXPECT_DOUBLE_EQ(80.0, st.xtot) << n;
        EXPECT_DOUBLE_EQ(1.0, st.ytot) << n;
        EXPECT_EQ(0.0, st.xdim);
        EXPECT_EQ(0.0, st.xaux);
    }
    // render08 at n = 0: records 12 to 16 keep the step's totals, record 11
    // copies the untouched 0.0 into xaux; xdim, ydim become 0.0.
    use(8);
    start(14);
    step(14, 0, 0.1, 0.1);  // ztmp 0.01: (1 - 0.01/0.05) * 100
    finish(0);
    EXPECT_DOUBLE_EQ(80.0, st.xtot);
    EXPECT_DOUBLE_EQ(80.0, st.ytot);
    EXPECT_EQ(0.0, st.xdim);
    EXPECT_EQ(0.0, st.ydim);
    EXPECT_EQ(0.0, st.xaux);
    start(11);
    st.xaux = st.yaux = 5.0;
    step(11, 0, 0.1, 0.1);
    finish(0);
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ(0.0, st.xaux);
    EXPECT_EQ(0.0, st.yaux);
    // render08 at n = 1, one entry 0.5: range held at 2e-24, deviation
    // sqrt(1e-24)/1 (values) and sqrt(1e-10)/1 (orbit).
    start(10);
    step(10, 0, 0.5, 0.5);
    finish(1);
    EXPECT_NEAR(1.9642062956432047, st.xtot, 1e-13);
    EXPECT_NEAR(1.9642062956432047, st.ytot, 1e-13);
    EXPECT_NEAR(1.977301600455291, st.xaux, 1e-13);
    EXPECT_NEAR(1.977301600455291, st.ydim, 1e-13);
}

// n = 2 is enough for render01's and render03's orbit estimate.
TEST_F(R010308Direct, TwoEntriesGiveAnOrbitEstimate) {
    for (int number : {1, 3}) {
        use(number);
        start(11);
        step(11, 0, 0.01, 1.0);
        step(11, 1, 0.02, 2.0);
        finish(2);
        // mean 0.015, deviation sqrt(5e-5)/1, range 0.01: ln(0.01/(0.00707*2))
        EXPECT_NEAR(1.2573744151687358, st.xaux, 1e-13) << number;
        EXPECT_NEAR(1.2573744151687358, st.yaux, 1e-13) << number;
        EXPECT_EQ(st.xaux, st.xdim);
    }
}

// A pixel at the iteration limit with maxit = 4000 hands the finish n = 4001;
// the estimates read the 4000 entries that the arrays hold and nothing beyond.
TEST_F(R010308Direct, EstimatesReadAtMost4000Entries) {
    for (const Library& l : kLibraries) {
        SCOPED_TRACE(l.file);
        use(l.number);
        const int r = l.number == 8 ? 10 : 1;
        start(r);
        for (int i = 0; i <= 4000; ++i) step(r, i, 0.4, 0.3);
        xhist[4000] = yhist[4000] = orbitx[4000] = orbity[4000] = 1e6;  // must not count
        finish(4001);
        // 4000 equal entries: the range is held at 2e-24 and the deviation at
        // sqrt(1e-10)/3999 (render08's orbit: /4000).
        if (l.number == 8) {
            EXPECT_NEAR(1.9646485552011999, st.xtot, 1e-13);
            EXPECT_NEAR(1.977301600455291, st.xaux, 1e-13);
        } else {
            EXPECT_NEAR(1.9773017292749986, st.xaux, 1e-13);
            EXPECT_NEAR(1.9773017292749986, st.yaux, 1e-13);
        }
        if (l.number == 3) {
            EXPECT_NEAR(1.9773017292749986, st.xtot, 1e-13);  // 4000 samples of 1.0
        }
    }
}

// render01's finish: both totals take the larger; an unordered pair ends as ytot.
TEST_F(R010308Direct, Render01FinishTakesTheLargerTotal) {
    use(1);
    struct Case {
        double x, y, both;
    };
    for (const Case& c : {Case{0.3, 0.5, 0.5}, Case{0.5, 0.3, 0.5}, Case{kNaN, 0.5, 0.5}}) {
        start(1);
        st.xtot = c.x;
        st.ytot = c.y;
        finish(0);
        EXPECT_EQ(c.both, st.xtot);
        EXPECT_EQ(c.both, st.ytot);
    }
    start(1);
    st.xtot = 0.5;
    st.ytot = kNaN;
    finish(0);
    EXPECT_TRUE(std::isnan(st.xtot) && std::isnan(st.ytot));
}

// ---- Record 0 ----

TEST_F(R010308Direct, RecordZeroGivesFourZeros) {
    for (const Library& l : kLibraries) {
        use(l.number);
        start(1);
        for (int i = 0; i < 6; ++i) step(1, i, 0.01 * i, 0.02);
        finish(6);
        start(0);
        step(0, 0, 0.01, 0.02);
        finish(1);
        EXPECT_EQ(0.0, st.xtot) << l.file;
        EXPECT_EQ(0.0, st.ytot) << l.file;
        EXPECT_EQ(0.0, st.xaux) << l.file;
        EXPECT_EQ(0.0, st.yaux) << l.file;
    }
}

// ---- A pixel worked out by hand ----

// Record 1, epsilon 0.5, three steps at iter 0, 1, 2, then the limit (n = 3):
//   z = (0.25, 1.0), (1.0, 0.25), (0.125, 0.375)
// x criteria 0.25 hit, 1.0 miss, 0.125 hit; y 1.0 miss, 0.25 hit, 0.375 hit.
// render01: x 0.1, 0.1, 0.2*0.1 + 0.75*0.2 = 0.17; y 0, 0.1, 0.02 + 0.05 = 0.07;
//   both 0.17. Orbit x (0.25, 1, 0.125): mean 0.4583, D = sqrt(0.44792)/2,
//   g = ln(0.875 / (3 D)) = -0.13742, E = 2 - 1/1.13742 = 1.12082; y likewise.
// render03: samples x 50, 1, 75 and y 1, 50, 25; the same orbit estimates.
// render08: history x 0.25/1, 1/0.25, 0.125/0.375 and y 1/0.25, 0.25/4,
//   0.375/(1/3); orbit pair abs(zx), abs(zy); the absolute estimates divide
//   the deviation by n.
TEST_F(R010308Direct, ThreeStepsByHand) {
    struct Expect {
        int library;
        double xtot, ytot, xaux, yaux;
    };
    const Expect expects[] = {
        {1, 0.17, 0.17, 1.1208191919313366, 1.1134489950241035},
        {3, 1.0707375270752673, 1.0556780962761305, 1.1208191919313366, 1.1134489950241035},
        {8, 0.7281940597247847, 0.5455611198877652, 0.6338001885932503, 0.6159199798028954},
    };
    const double orbit[3][2] = {{0.25, 1.0}, {1.0, 0.25}, {0.125, 0.375}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(name(e.library));
        use(e.library);
        st.epsilon = 0.5;
        start(1);
        for (int i = 0; i < 3; ++i) step(1, i, orbit[i][0], orbit[i][1]);
        finish(3);
        EXPECT_NEAR(e.xtot, st.xtot, 1e-13);
        EXPECT_NEAR(e.ytot, st.ytot, 1e-13);
        EXPECT_NEAR(e.xaux, st.xaux, 1e-13);
        EXPECT_NEAR(e.yaux, st.yaux, 1e-13);
    }
}

}  // namespace
