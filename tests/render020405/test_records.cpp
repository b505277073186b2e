// The records of render02, render04 and render05 called directly: texts,
// reset, render02's guards, criteria, samples, bookkeeping, finishes, the
// exponential smoothing and record 0.
#include <cmath>
#include <cstring>
#include <limits>

#include "samples_fixture.h"

namespace samples_test {
namespace {

// A row's position in the table is its record number, so description and note are compared at the
// same index as the plug-in's own entry.
struct Texts {
    const char* description;
    const char* note;
};

// The comparison is byte for byte, so trailing blanks count, and a note of one blank differs from
// an empty one. Render02, render04 and render05 must all return these same texts.
const Texts kTexts[kRecords] = {
    {"none ", " "},
    {"stalks counting fabs(zx) ", ""},
    {"stalks bailout Pellio fabs(zx/zy) passive method", ""},
    {"stalks counting fabs((zx*zx)/zy) ", ""},
    {"stalks counting Pellio fabs(zx/zy)", " "},
    {"stalks counting fabs(zx)/fabs(cy)", " "},
    {"stalks counting fabs(cy*zx)/fabs(zy)", " "},
    {"stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ", ""},
    {"stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ", ""},
    {"rings", " "},
    {"v->ztmp = 1/(fabs(x) + fabs(y)); inverse rectangles", ""},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 2/sum_sqrs, Inverse Rings ", ""},
    {"stalks, 1/sum_sqrs, Inverse Rings ", ""},
    {"exponential smoothing by Quenstrel", ""},
    {"square bubbles 1", " "},
    {"square bubbles 2", " "},
};

// About 0.7603. Records 9, 10, 12 and 13 hit when their criterion lies within epsilon of this
// value, so with epsilon 0.5 the band runs from about 0.26 to 1.26. It has to follow cx and cy in
// fresh(), or the expected band samples no longer fit.
const double kLimit = std::sqrt(0.75 * 0.75 + 0.125 * 0.125);  // abs(c) of the fixture's c

TEST_F(SamplesTest, TotalAndTextsOfEveryRecord) {
    for (int lib : kLibraries) {
        // This stops the test before the inner loop asks a library for an entry beyond its total.
        ASSERT_EQ(kRecords, library(lib).total()) << libraryFile(lib);
        for (int r = 0; r < kRecords; ++r) {
            EXPECT_STREQ(kTexts[r].description, entry(lib, r).description) << libraryFile(lib) << " record " << r;
            EXPECT_STREQ(kTexts[r].note, entry(lib, r).note) << libraryFile(lib) << " record " << r;
        }
    }
    // The longest text is checked by length as well, independently of the table above.
    EXPECT_EQ(86u, std::strlen(entry(2, 7).description));
}

// Variants B (render02) and C (render04, render05) write the same fields; the
// orbit fields, zx_last, zy_last and the dimensions keep the previous pixel's.
TEST_F(SamplesTest, ResetWritesItsGroupsAndLeavesTheRest) {
    for (int lib : kLibraries) {
        for (int r = 0; r < kRecords; ++r) {
            fresh();
            // The state is filled as a plain array of doubles. 7.0 is none of the values that a
            // reset writes (0, 10, -10), so a field that start() leaves alone can be told from one
            // it sets.
            double* d = reinterpret_cast<double*>(&st);
            for (size_t i = 4; i < offsetof(IterState, reserved2) / sizeof(double); ++i) d[i] = 7.0;
            // The counters are integers and need a real integer 7. The bytes of the double 7.0
            // have a low half of zero, which would look like a counter already reset.
            st.xiter = st.yiter = st.ziter = 7;
            st.xhi = st.xlo = st.yhi = st.ylo = 7.0;
            st.total = st.xtot = st.ytot = st.avgtot = 7.0;
            start(lib, r);
            const std::string where = libraryFile(lib) + " record " + std::to_string(r);
            EXPECT_EQ(0, st.xiter) << where;
            EXPECT_EQ(0, st.yiter) << where;
            EXPECT_EQ(0, st.ziter) << where;
            for (double f : {st.total, st.xtot, st.ytot, st.scratch, st.xaux, st.yaux, st.xtmp, st.ytmp, st.ztmp,
                             st.avgtot, st.xsum, st.ysum, st.xsumsq, st.ysumsq})
                EXPECT_EQ(0.0, f) << where;
            EXPECT_EQ(10.0, st.xhi) << where;
            EXPECT_EQ(-10.0, st.xlo) << where;
            EXPECT_EQ(10.0, st.yhi) << where;
            EXPECT_EQ(-10.0, st.ylo) << where;
            // These fields must still hold the fill value: the reset does not clear them, so code
            // that reads them before writing them sees the previous pixel's numbers.
            for (double f : {st.xdev, st.ydev, st.xmean, st.ymean, st.xmin, st.xmax, st.ymin, st.ymax, st.zx_last,
                             st.zy_last, st.xdim, st.ydim})
                EXPECT_EQ(7.0, f) << where;
        }
    }
}

// render02 skips its whole step up to its guard iteration; render04 and the
// exponential smoothing step from iteration 0.
TEST_F(SamplesTest, Render02StepsOnlyPastItsGuard) {
    for (int lib : kLibraries) {
        for (int r = 1; r < kRecords; ++r) {
            // The first iteration at which a step may change the state: 0 for render04, render05
            // and record 14, 5 for records 2 to 8 of render02, and 2 for its other records. The
            // conditional takes the whole "lib != 2 || r == 14" as its test.
            const int first = lib != 2 || r == 14 ? 0 : (r >= 2 && r <= 8 ? 5 : 2);
            fresh();
            start(lib, r);
            for (int it = 0; it <= first; ++it) {
                st.iter = it;
                st.zx = 0.0625;
                st.zy = 0.125;
                IterState before;
                // The snapshot is taken after iter and z are stored, and Iterate is called
                // directly, so a difference in the bytes can only come from the record itself. The
                // last pass of the loop proves that the guard ends exactly at first.
                std::memcpy(&before, &st, sizeof st);
                entry(lib, r).Iterate(&st);
                const bool touched = std::memcmp(&before, &st, sizeof st) != 0;
                EXPECT_EQ(it == first, touched) << libraryFile(lib) << " record " << r << " iter " << it;
            }
        }
    }
}

// What one step leaves in the three scratch fields. Render02 has rows of its own because record 4
// gives different values there.
struct Criterion {
    int record;
    bool guarded;  // the render02 row (else render04, render05)
    double xtmp, ytmp, ztmp;
};

// z = (0.5, -0.25), c = (0.75, -0.125); NAN marks a value the record leaves.
TEST_F(SamplesTest, CriterionValues) {
    // Example for record 7: ztmp = 0.5^3 + 0.25^3 = 0.140625, so xtmp = 0.5/0.25 + ztmp = 2.140625
    // and ytmp = 0.25/0.5 + ztmp = 0.640625. Record 15 uses the sum of squares twice: (2 + 0.3125)
    // * 0.3125 = 0.72265625.
    const double n = std::numeric_limits<double>::quiet_NaN();
    const Criterion cases[] = {
        {1, true, 0.5, 0.25, n},          {1, false, 0.5, 0.25, n},
        {2, true, 2.0, 0.5, n},           {2, false, 2.0, 0.5, n},
        {3, true, 1.0, 0.125, n},         {3, false, 1.0, 0.125, n},
        {4, true, 2.0, 0.5, n},           {4, false, 0.140625, 0.140625, n},
        {5, true, 4.0, 1.0 / 3.0, n},     {5, false, 4.0, 1.0 / 3.0, n},
        {6, true, 0.25, 0.375, n},        {6, false, 0.25, 0.375, n},
        {7, true, 2.140625, 0.640625, 0.140625}, {7, false, 2.140625, 0.640625, 0.140625},
        {8, true, 2.3125, 0.8125, 0.3125},       {8, false, 2.3125, 0.8125, 0.3125},
        {9, true, 0.390625, 0.390625, 3.125},    {9, false, 0.390625, 0.390625, 3.125},
        {10, true, n, n, 1.0 / 0.75},     {10, false, n, n, 1.0 / 0.75},
        {11, true, n, n, 0.125},          {11, false, n, n, 0.125},
        {12, true, n, n, 6.4},            {12, false, n, n, 6.4},
        {13, true, n, n, 3.2},            {13, false, n, n, 3.2},
        {15, true, 0.72265625, 0.25390625, 0.3125}, {15, false, 0.72265625, 0.25390625, 0.3125},
        {16, true, 2.25, 0.75, 0.25},     {16, false, 2.25, 0.75, 0.25},
    };
    for (const Criterion& k : cases) {
        for (int lib : kLibraries) {
            // Render02 takes the guarded rows, render04 and render05 the others.
            if ((lib == 2) != k.guarded) continue;
            fresh();
            start(lib, k.record);
            // This has to come after start(), which sets the three fields to 0. A field the record
            // does not write then stays NaN, where a leftover 0 could pass for a computed value.
            st.xtmp = st.ytmp = st.ztmp = n;
            // Iteration 5 is the earliest at which the records of render02 are all past their
            // guards.
            step(lib, k.record, 5, 0.5, -0.25);
            const std::string where = libraryFile(lib) + " record " + std::to_string(k.record);
            // NaN never equals itself, so an expected NaN needs its own test. The other values are
            // compared exactly.
            auto same = [](double want, double got) { return std::isnan(want) ? std::isnan(got) : want == got; };
            EXPECT_TRUE(same(k.xtmp, st.xtmp)) << where << " xtmp " << st.xtmp;
            EXPECT_TRUE(same(k.ytmp, st.ytmp)) << where << " ytmp " << st.ytmp;
            EXPECT_TRUE(same(k.ztmp, st.ztmp)) << where << " ztmp " << st.ztmp;
        }
    }
}

// render04 divides by the floored magnitudes; render02 by the parts, where a
// zero gives an infinite or NaN criterion: a miss.
TEST_F(SamplesTest, FloorsAndZeroDivisors) {
    struct Case {
        int lib, record;
        double zx, zy;
        double xtmp, ytmp, ztmp, xtot, ytot;
        int done;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For record 2 at z = (0.5, 0), x is 0.5 / 1e-24 or infinity, a miss with sample 1 either way,
    // and y is 0 / 0.5 = 0, a full hit of 100. At z = (0, 0) the results part: render04 gets 0 /
    // 1e-24 = 0 and hits on both sides, while render02 gets NaN, for which the comparison with
    // epsilon is false, so both samples are 1 and done stays 0.
    const Case cases[] = {
        {4, 2, 0.5, 0.0, 0.5 / 1e-24, 0.0, 0.0, 1.0, 100.0, 1},
        {2, 2, 0.5, 0.0, inf, 0.0, 0.0, 1.0, 100.0, 1},
        {4, 2, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 100.0, 1},
        {2, 2, 0.0, 0.0, nan, nan, 0.0, 1.0, 1.0, 0},
        {4, 10, 0.0, 0.0, 0.0, 0.0, 1.0 / 2e-24, 1.0, 1.0, 0},
        {2, 10, 0.0, 0.0, 0.0, 0.0, inf, 1.0, 1.0, 0},
        {4, 16, 0.5, 0.0, 0.5 / 1e-24, 0.0, 0.0, 1.0, 100.0, 0},
        {2, 16, 0.5, 0.0, inf, 0.0, 0.0, 1.0, 100.0, 0},
    };
    for (const Case& k : cases) {
        fresh();
        start(k.lib, k.record);
        step(k.lib, k.record, 5, k.zx, k.zy);
        const std::string where = libraryFile(k.lib) + " record " + std::to_string(k.record);
        auto same = [](double want, double got) { return std::isnan(want) ? std::isnan(got) : want == got; };
        EXPECT_TRUE(same(k.xtmp, st.xtmp)) << where << " xtmp " << st.xtmp;
        EXPECT_TRUE(same(k.ytmp, st.ytmp)) << where << " ytmp " << st.ytmp;
        EXPECT_TRUE(same(k.ztmp, st.ztmp)) << where << " ztmp " << st.ztmp;
        EXPECT_EQ(k.xtot, st.xtot) << where;
        EXPECT_EQ(k.ytot, st.ytot) << where;
        EXPECT_EQ(k.done, st.done) << where;
    }
}

// One input point with the state expected after a single step. A sample of 1.0 means a miss on
// that side, and the previous sample does not carry over into it.
struct Update {
    int record;
    double zx, zy;
    double xtot, ytot;  // samples after one step
    int done;
    // render02's bookkeeping after the step (render04 leaves 0)
    int xiter, yiter;
    double xaux, yaux;
};

// One step at iteration 5 with scale 2, epsilon 0.5, previous samples 3 (x)
// and 5 (y), and no earlier hit.
class UpdateTest : public SamplesTest {
protected:
    void check(int lib, std::initializer_list<Update> cases) {
        for (const Update& k : cases) {
            fresh();
            start(lib, k.record);
            // Scale and the previous samples are set after start(), because the reset would clear
            // the samples. 3 and 5 differ so that a carried term shows which side it came from.
            st.scale = 2.0;
            st.xtot = 3.0;
            st.ytot = 5.0;
            step(lib, k.record, 5, k.zx, k.zy);
            const std::string where = libraryFile(lib) + " record " + std::to_string(k.record);
            // The samples are compared with a relative tolerance because the band values go
            // through a square root. The bookkeeping below is copied, not rounded, and has to
            // match exactly.
            EXPECT_NEAR(k.xtot, st.xtot, 1e-12 * std::fabs(k.xtot)) << where;
            EXPECT_NEAR(k.ytot, st.ytot, 1e-12 * std::fabs(k.ytot)) << where;
            EXPECT_EQ(k.done, st.done) << where;
            EXPECT_EQ(k.xiter, st.xiter) << where;
            EXPECT_EQ(k.yiter, st.yiter) << where;
            EXPECT_EQ(k.xaux, st.xaux) << where;
            EXPECT_EQ(k.yaux, st.yaux) << where;
        }
    }
};

TEST_F(UpdateTest, Render02GuardedSamplesAndBookkeeping) {
    // Band samples measure the distance of the criterion from abs(c): abs(1 - distance / epsilon)
    // * scale * 100. For criterion 1.25 the distance is about 0.4897 and b9 about 4.14; criterion
    // 1 gives b1 about 104.14 and criterion 0.5 gives bh about 95.86.
    const double b9 = std::fabs(1.0 - std::fabs(kLimit - 1.25) / 0.5) * 2.0 * 100.0;
    const double b1 = std::fabs(1.0 - std::fabs(kLimit - 1.0) / 0.5) * 2.0 * 100.0;
    const double bh = std::fabs(1.0 - std::fabs(kLimit - 0.5) / 0.5) * 2.0 * 100.0;
    // This is 1.2, the share of the previous x sample that some records add to a new hit. Record
    // 4, for example, has criterion 0.25 / 2 = 0.125, so (1 - 0.125 / 0.5) * 100 = 75 and a sample
    // of 76.2.
    const double d = 3.0 * 2.0 * 0.2;  // t * scale * 0.2 of the x side
    // A hit stores the iteration in xiter or yiter and a value in xaux or yaux. That value differs
    // by record: record 9 keeps its criterion 1.25, record 15 the magnitude of zx, and record 16
    // zx with its sign. Record 13 adds the previous y sample, 5, to both sides.
    check(2, {
        {1, 0.25, 2.0, 100.0, 1.0, 0, 5, 0, 0.25, 0.0},
        {2, 0.25, 2.0, 75.0, 1.0, 1, 5, 0, 0.25, 0.0},
        {3, 0.25, 2.0, d + 93.75, 1.0, 0, 5, 0, 0.25, 0.0},
        {4, 0.25, 2.0, d + 75.0, 1.0, 0, 5, 0, 0.25, 0.0},
        {5, 0.03125, 2.0, d + 50.0, 1.0, 0, 5, 0, 0.03125, 0.0},
        {6, 0.25, 2.0, d + 96.875, 1.0, 0, 5, 0, 0.25, 0.0},
        {7, 0.0625, 0.5, 499.51171875 + 3.0, 1.0, 0, 5, 0, 0.0625, 0.0},
        {8, 0.0625, 0.5, d + 24.21875, 1.0, 0, 5, 0, 0.0625, 0.0},
        {9, 0.5, 0.5, b9 + 3.0, b9 + 5.0, 0, 5, 5, 1.25, 1.25},
        {10, 0.5, 0.5, b1, b1, 0, 5, 5, 0.5, 0.5},
        {11, 0.5, 0.5, 62.5, 62.5, 0, 5, 5, 0.5, 0.5},
        {12, 1.0, 1.0, b1, b1, 0, 5, 5, 1.0, 1.0},
        {13, 1.0, 1.0, bh + 5.0, bh + 5.0, 0, 5, 5, 1.0, 1.0},
        {15, -0.125, 0.5, d + 72.607421875, 1.0, 0, 5, 0, 0.125, 0.0},
        {16, -0.125, 0.5, d + 25.0, 1.0, 0, 5, 0, -0.125, 0.0},
    });
}

// The points are mostly those of the render02 test, but the carried term d remains only in records
// 6, 15 and 16, and record 12 halves its band sample. Record 4 hits on both sides with 0.140625,
// giving (1 - 0.28125) * 100 = 71.875. The bookkeeping stays 0 throughout.
TEST_F(UpdateTest, Render04RunningSamples) {
    const double b9 = std::fabs(1.0 - std::fabs(kLimit - 1.25) / 0.5) * 2.0 * 100.0;
    const double b1 = std::fabs(1.0 - std::fabs(kLimit - 1.0) / 0.5) * 2.0 * 100.0;
    const double bh = std::fabs(1.0 - std::fabs(kLimit - 0.5) / 0.5) * 2.0 * 100.0;
    const double d = 3.0 * 2.0 * 0.2;
    // An initializer_list does not own its elements. Initialising a named local from the braces
    // keeps them alive for both calls of check().
    const std::initializer_list<Update> cases = {
        {1, 0.25, 2.0, 100.0, 1.0, 0, 0, 0, 0.0, 0.0},
        {2, 0.25, 2.0, 75.0, 1.0, 1, 0, 0, 0.0, 0.0},
        {3, 0.25, 2.0, 93.75, 1.0, 0, 0, 0, 0.0, 0.0},
        {4, 0.25, 0.5, 71.875, 71.875, 0, 0, 0, 0.0, 0.0},
        {5, 0.03125, 2.0, 50.0, 1.0, 0, 0, 0, 0.0, 0.0},
        {6, 0.25, 2.0, d + 96.875, 1.0, 0, 0, 0, 0.0, 0.0},
        {7, 0.0625, 0.5, 499.51171875, 1.0, 0, 0, 0, 0.0, 0.0},
        {8, 0.0625, 0.5, 24.21875, 1.0, 0, 0, 0, 0.0, 0.0},
        {9, 0.5, 0.5, b9, b9, 0, 0, 0, 0.0, 0.0},
        {10, 0.5, 0.5, b1, b1, 0, 0, 0, 0.0, 0.0},
        {11, 0.5, 0.5, 62.5, 62.5, 0, 0, 0, 0.0, 0.0},
        {12, 1.0, 1.0, b1 / 2.0, b1 / 2.0, 0, 0, 0, 0.0, 0.0},
        {13, 1.0, 1.0, bh + 5.0, bh + 5.0, 0, 0, 0, 0.0, 0.0},
        {15, 0.125, 0.5, d + 72.607421875, 1.0, 0, 0, 0, 0.0, 0.0},
        {16, 0.125, 0.5, d + 25.0, 1.0, 0, 0, 0, 0.0, 0.0},
    };
    for (int lib : {4, 5}) check(lib, cases);
}

// Records 1 and 2 note every hit, the others the first hit of a side (single
// records: the first hit of either); a miss leaves the bookkeeping.
TEST_F(SamplesTest, Render02FirstAndEveryHit) {
    for (int r = 1; r < kRecords; ++r) {
        if (r == 14) continue;
        fresh();
        start(2, r);
        // A nonzero mark stands for an earlier hit. Records 1 and 2 replace it with 6, the others
        // keep 3. The y marks stay for records 1 and 2 too, since zy = 2 misses there.
        st.xiter = st.yiter = 3;
        st.xaux = st.yaux = 9.0;
        // hits on the x side (and on both for rings and single records) as above
        const double zx = r == 5 ? 0.03125 : r == 7 || r == 8 ? 0.0625 : r >= 9 && r <= 11 ? 0.5 : r == 12 || r == 13 ? 1.0 : r >= 15 ? 0.125 : 0.25;
        const double zy = r == 7 || r == 8 || r == 15 || r == 16 ? 0.5 : r >= 9 && r <= 11 ? 0.5 : r == 12 || r == 13 ? 1.0 : 2.0;
        step(2, r, 6, zx, zy);
        const bool every = r == 1 || r == 2;
        EXPECT_EQ(every ? 6 : 3, st.xiter) << "record " << r;
        EXPECT_EQ(every ? zx : 9.0, st.xaux) << "record " << r;
        EXPECT_EQ(3, st.yiter) << "record " << r;
        EXPECT_EQ(9.0, st.yaux) << "record " << r;

        // a step that misses everywhere
        st.cx = st.cy = 3.0;
        // c becomes (3, 3) so that record 6 misses as well: with the fixture's cy its x criterion
        // would be 0.125 * 3 / 3.5, about 0.107, and hit. The marks go back to 0 so that a wrongly
        // noted first hit would show.
        st.xiter = st.yiter = 0;
        st.xaux = st.yaux = 9.0;
        step(2, r, 7, 3.0, 3.5);
        EXPECT_EQ(1.0, st.xtot) << "record " << r;
        EXPECT_EQ(1.0, st.ytot) << "record " << r;
        EXPECT_EQ(0, st.xiter) << "record " << r;
        EXPECT_EQ(9.0, st.xaux) << "record " << r;
    }
}

// Strict tests: a criterion equal to epsilon or to a band edge is no hit.
TEST_F(SamplesTest, BoundsAreNoHit) {
    struct Case {
        int record;
        double cx, cy, epsilon, zx, zy;
        bool hit;
    };
    // The inputs are chosen so that the edge is met without rounding. For record 10, 1 / (1 + 1)
    // is exactly 0.5 and misses, while 1 / 1.75, about 0.571, is inside the band. For record 13
    // the band starts at about 0.014 - 0.5, so a criterion near 0 still hits.
    const Case cases[] = {
        {1, 0.75, -0.125, 0.5, 0.5, 3.0, false},     // abs(zx) = epsilon
        {1, 0.75, -0.125, 0.5, 0.4375, 3.0, true},
        {9, 1.0, 0.0, 0.25, 0.5, 0.5, false},        // 1.25 = limit + epsilon
        {9, 1.0, 0.0, 0.25, 0.5, 0.46875, true},
        {10, 1.0, 0.0, 0.5, 1.0, 1.0, false},        // 0.5 = limit - epsilon
        {10, 1.0, 0.0, 0.5, 0.75, 1.0, true},
        {13, 0.01, 0.01, 0.5, 1024.0, 1024.0, true}, // limit < epsilon: the band starts below 0
        {11, 0.75, -0.125, 0.0, 0.0, 0.0, false},    // epsilon 0: nothing hits
    };
    for (const Case& k : cases) {
        for (int lib : kLibraries) {
            fresh();
            st.cx = k.cx;
            st.cy = k.cy;
            st.epsilon = k.epsilon;
            start(lib, k.record);
            step(lib, k.record, 5, k.zx, k.zy);
            const std::string where = libraryFile(lib) + " record " + std::to_string(k.record);
            // A miss writes exactly 1.0, so any other sample counts as a hit. None of the hits
            // chosen here yields 1; record 1 with 0.4375 gives 12.5.
            EXPECT_EQ(k.hit, st.xtot != 1.0) << where << " z " << k.zx << ", " << k.zy << " xtot " << st.xtot;
        }
    }
}

// The product 0.25 hits at iteration 0 and must give a finite sample. It differs from the 62.5 in
// the update tables, which belongs to iteration 5 with scale 2.
TEST_F(SamplesTest, Record11HitAtIterationZero) {
    start(4, 11);
    step(4, 11, 0, 0.5, 0.5);
    EXPECT_EQ(2000.0, st.xtot);
    EXPECT_EQ(2000.0, st.ytot);
}

// Sums of the hand-worked orbit below: x estimate 1.388918068044285 above the
// y estimate 1.3768836684065529 at n = 4.
void fillSums(IterState& st, bool xLarger) {
    st.xsum = 77.0;
    st.xsumsq = 3127.0;
    st.xhi = 50.0;
    st.xlo = 1.0;
    st.ysum = 127.0;
    st.ysumsq = 8127.0;
    st.yhi = 75.0;
    st.ylo = 1.0;
    if (!xLarger) {
        std::swap(st.xsum, st.ysum);
        std::swap(st.xsumsq, st.ysumsq);
        std::swap(st.xhi, st.yhi);
        std::swap(st.xlo, st.ylo);
    }
}
const double kEx = 1.388918068044285;
const double kEy = 1.3768836684065529;

TEST_F(SamplesTest, Render02FinishChoosesTheEstimate) {
    // Worked for x: the mean is 19.25, the variance 3127 / 4 - 19.25^2 = 411.1875 and its root
    // about 20.278. log(49 / 20.278) / -log(4) is about -0.636, and 2 - 1 / 1.636 gives about
    // 1.3889.
    ASSERT_NEAR(kEx, onePass(4, 77, 3127, 50, 1), 1e-14);
    ASSERT_NEAR(kEy, onePass(4, 127, 8127, 75, 1), 1e-14);
    struct Bookkeeping {
        int xiter, yiter;
        bool takesY;
    };
    // The y estimate is taken when yiter is at least xiter, so equal marks and no marks at all
    // both choose y. Only a later x mark chooses x.
    const Bookkeeping marks[] = {{7, 9, true}, {7, 0, false}, {7, 7, true}, {0, 0, true}, {9, 7, false}};
    for (int r = 1; r < kRecords; ++r) {
        if (r == 14) continue;
        // Records 1 and 9 to 13 ignore the marks and take the larger estimate. Running both orders
        // of the axes tells this rule apart from one that simply prefers x.
        const bool larger = r == 1 || (r >= 9 && r <= 13);
        for (bool xLarger : {true, false}) {
            for (const Bookkeeping& m : marks) {
                fresh();
                start(2, r);
                fillSums(st, xLarger);
                st.xiter = m.xiter;
                st.yiter = m.yiter;
                st.xaux = 0.3;
                st.yaux = 0.7;
                finish(4);
                const double ex = xLarger ? kEx : kEy, ey = xLarger ? kEy : kEx;
                const double want = larger ? kEx : (m.takesY ? ey : ex);
                const std::string where = "record " + std::to_string(r) + " marks " + std::to_string(m.xiter) +
                                          "/" + std::to_string(m.yiter);
                EXPECT_NEAR(want, st.xtot, 1e-14) << where;
                EXPECT_EQ(st.xtot, st.ytot) << where;
                EXPECT_EQ(0.3, st.xaux) << where;
                EXPECT_EQ(0.7, st.yaux) << where;
            }
        }
    }
    // record 11 scales the estimates before it takes the larger
    fresh();
    start(2, 11);
    fillSums(st, true);
    // With scale 2 the result is about 2.7778. The loop above runs at scale 1, where the factor
    // could not be seen.
    st.scale = 2.0;
    finish(4);
    EXPECT_NEAR(2.0 * kEx, st.xtot, 1e-14);
    EXPECT_NEAR(2.0 * kEx, st.ytot, 1e-14);
}

TEST_F(SamplesTest, Render04FinishKeepsBothEstimates) {
    for (int lib : {4, 5}) {
        for (int r = 1; r < kRecords; ++r) {
            if (r == 14) continue;
            fresh();
            start(lib, r);
            fillSums(st, true);
            // A mark on x alone would make most render02 records give both totals the x estimate.
            // Here it must have no effect: x and y keep their own values.
            st.xiter = 7;
            finish(4);
            EXPECT_NEAR(kEx, st.xtot, 1e-14) << libraryFile(lib) << " record " << r;
            EXPECT_NEAR(kEy, st.ytot, 1e-14) << libraryFile(lib) << " record " << r;
            EXPECT_EQ(0.0, st.xaux);
            EXPECT_EQ(0.0, st.yaux);
        }
    }
}

// With n <= 2 the finish yields 0.0 for both totals; render02's bookkeeping stays.
TEST_F(SamplesTest, FinishGuard) {
    for (int lib : kLibraries) {
        for (int r = 1; r < kRecords; ++r) {
            if (r == 14) continue;
            // 2 is the last count without an estimate. The sums are filled and the totals hold
            // leftovers of 40 and 60, so a zero can only come from the guard. Record 14 is left
            // out because its finish gives a value even for n = 0.
            for (int n : {0, 1, 2}) {
                fresh();
                start(lib, r);
                fillSums(st, true);
                st.xtot = 40.0;
                st.ytot = 60.0;
                st.xaux = 0.3;
                finish(n);
                EXPECT_EQ(0.0, st.xtot) << libraryFile(lib) << " record " << r << " n " << n;
                EXPECT_EQ(0.0, st.ytot) << libraryFile(lib) << " record " << r << " n " << n;
                EXPECT_EQ(0.3, st.xaux);
            }
        }
    }
}

TEST_F(SamplesTest, ExponentialSmoothing) {
    for (int lib : kLibraries) {
        const std::string where = libraryFile(lib);
        // no step: 0 + exp(0) = 1
        fresh();
        start(lib, 14);
        finish(0);
        EXPECT_EQ(1.0 / 231.0, st.xtot) << where;
        EXPECT_EQ(1.0 / 231.0, st.ytot) << where;
        EXPECT_EQ(1.0 / 231.0, st.avgtot) << where;

        // two steps from iteration 0 (render02 has no guard here)
        fresh();
        // Stale values are stored before start(), so the zeros checked after the finish show that
        // the reset cleared them and that this record never notes a hit.
        st.xaux = st.yaux = 7.0;
        st.xiter = st.yiter = 7;
        start(lib, 14);
        step(lib, 14, 0, 1.0, 0.0);
        step(lib, 14, 1, 0.0, -2.0);
        EXPECT_EQ(4.0, st.ztmp) << where;
        // About 0.3679 + 0.0183 = 0.3862. The finish adds exp(-0.3862), about 0.6796, and divides
        // by 231, which gives about 0.0046.
        const double sum = std::exp(-1.0) + std::exp(-4.0);
        EXPECT_EQ(sum, st.total) << where;
        finish(2);
        EXPECT_EQ((sum + std::exp(-sum)) / 231.0, st.xtot) << where;
        EXPECT_EQ(st.xtot, st.ytot) << where;
        EXPECT_EQ(st.xtot, st.avgtot) << where;
        EXPECT_EQ(0.0, st.xaux) << where;
        EXPECT_EQ(0.0, st.yaux) << where;
        EXPECT_EQ(0, st.xiter) << where;
        EXPECT_EQ(0, st.yiter) << where;

        // z = 0 adds exactly 1 a step: 230 wraps to 0, 231 to 1
        for (int steps : {229, 230, 231}) {
            fresh();
            start(lib, 14);
            for (int i = 0; i < steps; ++i) step(lib, 14, i, 0.0, 0.0);
            finish(steps);
            const double want = steps == 229 ? (229.0 + std::exp(-229.0)) / 231.0 : (steps - 230) / 231.0;
            EXPECT_EQ(want, st.xtot) << where << " steps " << steps;
        }
        fresh();
        start(lib, 14);
        // A fractional total just below the wrap must keep its fraction; a remainder taken on
        // whole numbers would give 229.
        st.total = 229.9;
        finish(0);
        EXPECT_EQ(229.9 / 231.0, st.xtot) << where;
    }
}

// Record 0 gives four zeros whatever the state held.
TEST_F(SamplesTest, RecordZeroGivesFourZeros) {
    for (int lib : kLibraries) {
        fresh();
        st.xtot = st.ytot = st.xaux = st.yaux = 5.0;
        start(lib, 0);
        // This point would hit in record 1, and the count of 6 passes the finish guard, so neither
        // a miss nor a short pixel explains the zeros.
        for (int i = 0; i < 6; ++i) step(lib, 0, i, 0.25, 0.125);
        st.xaux = st.yaux = 5.0;  // even what a step could have left
        finish(6);
        EXPECT_EQ(0.0, st.xtot) << libraryFile(lib);
        EXPECT_EQ(0.0, st.ytot) << libraryFile(lib);
        EXPECT_EQ(0.0, st.xaux) << libraryFile(lib);
        EXPECT_EQ(0.0, st.yaux) << libraryFile(lib);
        EXPECT_EQ(0, st.done) << libraryFile(lib);
    }
}

// Record 1 over an orbit worked out by hand (epsilon 0.5):
//   z        (0.25, 2)  (4, 0.125)  (0.375, 0.25)  (1, 1)
//   x sample    50          1           25           1
//   y sample     1         75           50           1
// render04 from iteration 0: seeds 50 / 1, n = 4.
TEST_F(SamplesTest, HandWorkedOrbitRender04) {
    const double orbit[4][2] = {{0.25, 2.0}, {4.0, 0.125}, {0.375, 0.25}, {1.0, 1.0}};
    for (int lib : {4, 5}) {
        fresh();
        start(lib, 1);
        // For (0.375, 0.25) the samples are (1 - 0.75) * 100 = 25 and (1 - 0.5) * 100 = 50. The
        // step at iteration 0 replaces the extremes that the reset left at 10 and -10, which is
        // why xlo ends at 1 and not at -10.
        for (int i = 0; i < 4; ++i) step(lib, 1, i, orbit[i][0], orbit[i][1]);
        EXPECT_EQ(77.0, st.xsum);
        EXPECT_EQ(3127.0, st.xsumsq);
        EXPECT_EQ(50.0, st.xhi);
        EXPECT_EQ(1.0, st.xlo);
        EXPECT_EQ(127.0, st.ysum);
        EXPECT_EQ(8127.0, st.ysumsq);
        EXPECT_EQ(75.0, st.yhi);
        EXPECT_EQ(1.0, st.ylo);
        finish(4);
        EXPECT_NEAR(1.388918068044285, st.xtot, 1e-14) << libraryFile(lib);
        EXPECT_NEAR(1.3768836684065529, st.ytot, 1e-14) << libraryFile(lib);
        EXPECT_EQ(0.0, st.xaux);
        EXPECT_EQ(0.0, st.yaux);
    }
}

// The same orbit at iterations 2 to 5 of render02 (the steps at 0 and 1,
// which would hit, do nothing): the seeds -10 / 10 stay below and above,
// n = 6, both take the larger x estimate; the last hits are at iteration 4.
TEST_F(SamplesTest, HandWorkedOrbitRender02) {
    const double orbit[4][2] = {{0.25, 2.0}, {4.0, 0.125}, {0.375, 0.25}, {1.0, 1.0}};
    // No fresh() is needed here, because the constructor has already prepared the state and the
    // test draws a single pixel.
    start(2, 1);
    step(2, 1, 0, 0.25, 0.25);
    step(2, 1, 1, 0.25, 0.25);
    for (int i = 0; i < 4; ++i) step(2, 1, i + 2, orbit[i][0], orbit[i][1]);
    EXPECT_EQ(77.0, st.xsum);
    EXPECT_EQ(50.0, st.xhi);
    EXPECT_EQ(-10.0, st.xlo);
    EXPECT_EQ(75.0, st.yhi);
    EXPECT_EQ(-10.0, st.ylo);
    // The count includes the two skipped iterations, so four samples are averaged over 6: the x
    // mean is 77 / 6, about 12.83, and the range is 50 - (-10) = 60. Both differences move the
    // estimates away from those of render04.
    finish(6);
    const double ex = 1.39220687448217, ey = 1.366786777010092;
    EXPECT_NEAR(ex, onePass(6, 77, 3127, 50, -10), 1e-14);
    EXPECT_NEAR(ey, onePass(6, 127, 8127, 75, -10), 1e-14);
    EXPECT_NEAR(ex, st.xtot, 1e-14);
    EXPECT_NEAR(ex, st.ytot, 1e-14);
    EXPECT_EQ(4, st.xiter);
    EXPECT_EQ(0.375, st.xaux);
    EXPECT_EQ(4, st.yiter);
    EXPECT_EQ(0.25, st.yaux);
}

// render05 is render04: the same state after every record's pixel.
TEST_F(SamplesTest, Render05MatchesRender04) {
    for (int r = 0; r < kRecords; ++r) {
        IterState after[2];
        int slot = 0;
        for (int lib : {4, 5}) {
            fresh();
            start(lib, r);
            // The path starts at (-0.05, 0.7) and swings through both signs on each axis. It stops
            // early once a record sets done, yet the finish still gets 40, the same for both
            // libraries.
            for (int i = 0; i < 40 && !st.done; ++i) {
                const double a = 0.1 * i;
                step(lib, r, i, 0.6 * std::sin(a) - 0.05, 0.7 * std::cos(1.3 * a));
            }
            finish(40);
            // The callback address depends on which library is loaded, so it is cleared before the
            // byte comparison.
            st.PixelDone = nullptr;
            std::memcpy(&after[slot++], &st, sizeof st);
        }
        // The history and orbit pointers are made equal so that only values are compared, not
        // addresses. The contents of those arrays are not part of this check. Comparing bytes also
        // treats equal NaN patterns as a match and tells 0.0 from -0.0.
        after[0].xhist = after[1].xhist;
        after[0].yhist = after[1].yhist;
        after[0].orbitx = after[1].orbitx;
        after[0].orbity = after[1].orbity;
        EXPECT_EQ(0, std::memcmp(&after[0], &after[1], sizeof(IterState))) << "record " << r;
    }
}

}  // namespace
}  // namespace samples_test
