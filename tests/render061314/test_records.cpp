// Tables, texts, the per-pixel reset and each record's results on an orbit
// worked out by hand.
#include <cmath>
#include <cstring>

#include "render_fixture.h"

namespace {

// ---- Tables and texts ----

const char* const kTexts[15] = {
    "none ",
    "stalks std deviation fabs(zx) ",
    "stalks std deviation, Pellio fabs(zx/zy)",
    "stalks counting, fabs(zx*zx*zy) ",
    "stalks counting, Pellio fabs(zx/zy) ",
    "stalks counting, fabs(zx)/fabs(cy) ",
    "stalks counting, fabs(cy*zx)/fabs(zy) ",
    "stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ",
    "stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ",
    "iterations dimension, dFDx_0, dFDy_0 ",
    "iterations dimension, 1/dFDx_0, 1/dFDy_0 ",
    "iterations dimension, dFDx_0*dFDx_0, dFDy_0*dFDy_0 ",
    "iterations dimension, sin(zx*zx*10)*dFDx_0, sin(zy*zy*10)*dFDy_0 ",
    "iterations dimension, atan(fabs(zy/zx))+(dFDx_0*10), atan(fabs(zx/zy))+(dFDy_0*10); ",
    "iterations dimension, dFDx, dFDy ",
};

// The libraries in kLibraries share one text list: a library with fewer records matches its first
// l.total entries. kTexts holds 15 texts, so no total in kLibraries may exceed 15, or the loop
// would read past the array.
TEST(Render061314Table, TotalsAndTextsByteForByte) {
    for (const LibraryCase& l : kLibraries) {
        PluginLibrary& lib = renderLibrary(l.file);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        ASSERT_EQ(l.total, lib.total()) << l.file;
        for (int r = 0; r < l.total; ++r) {
            const PluginEntry& e = lib.entry(r);
            EXPECT_STREQ(kTexts[r], e.description) << l.file << " record " << r;
            // Record 0 carries a note of one space, the others an empty string; a null note would
            // fail too, because EXPECT_STREQ tells null from empty.
            EXPECT_STREQ(r == 0 ? " " : "", e.note) << l.file << " record " << r;
            EXPECT_TRUE(e.ImageInit && e.PixelInit && e.Iterate) << l.file << " record " << r;
        }
    }
}

// ---- Reset variant F and ImageInit ----

// Fills every byte of the state with a pattern, so that any field a routine
// writes shows.
void fillPattern(IterState& s) {
    // Byte i becomes (i * 37 + 11) mod 256: 11, 48, 85, and 14 at i = 7, where 270 wraps. As 37 is
    // odd, a value comes back only after 256 bytes, so no field of two or more bytes is all zeros
    // before a reset clears it. Pointers are overwritten too and must not be called while they
    // hold the pattern.
    auto* bytes = reinterpret_cast<unsigned char*>(&s);
    for (size_t i = 0; i < sizeof s; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
}

// Runs PixelInit alone on a patterned state and compares the entire struct with a hand-built
// expectation. A field that the reset misses keeps its pattern, and one that it should leave alone
// loses it; either way the bytes differ. One expectation serves all records of all the libraries
// in kLibraries.
TEST(Render061314Reset, PixelInitWritesOnlyTheGroupsOfVariantF) {
    for (const LibraryCase& l : kLibraries) {
        PluginLibrary& lib = renderLibrary(l.file);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        for (int r = 0; r < l.total; ++r) {
            IterState before, after, expected;
            fillPattern(before);
            after = before;
            lib.entry(r).PixelInit(&after);

            // Starting from the pattern means that any field not assigned below must come through
            // PixelInit unchanged; a field added to the reset needs a line here.
            expected = before;
            expected.xiter = expected.yiter = expected.ziter = 0;
            expected.total = expected.ytot = expected.xtot = 0.0;
            expected.scratch = expected.yaux = expected.xaux = 0.0;
            expected.avgtot = 0.0;
            expected.xsumsq = expected.ysumsq = expected.xsum = expected.ysum = 0.0;
            expected.xhi = 10.0;
            expected.xlo = -10.0;
            expected.yhi = 10.0;
            expected.ylo = -10.0;
            EXPECT_EQ(0, std::memcmp(&expected, &after, sizeof after)) << l.file << " record " << r;
            // Named here because the variants of the other libraries clear them.
            EXPECT_EQ(0, std::memcmp(&before.xtmp, &after.xtmp, 3 * sizeof(double))) << l.file << " record " << r;
        }
    }
}

// Same method as above for ImageInit, with PixelDone as the one field allowed to change. PixelInit
// is not called, so its clearing cannot hide a stray write.
TEST(Render061314Reset, ImageInitInstallsTheFinishAndNothingElse) {
    for (const LibraryCase& l : kLibraries) {
        PluginLibrary& lib = renderLibrary(l.file);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        for (int r = 0; r < l.total; ++r) {
            IterState before, after;
            fillPattern(before);
            after = before;
            lib.entry(r).ImageInit(&after);
            ASSERT_NE(nullptr, after.PixelDone);
            // Puts the pattern's pointer back so that the comparison of the whole struct judges
            // the other fields only; without this it would fail for each record that installs a
            // finish.
            after.PixelDone = before.PixelDone;
            EXPECT_EQ(0, std::memcmp(&before, &after, sizeof after)) << l.file << " record " << r;
        }
    }
}

TEST_F(RenderTest, RecordZeroGivesFourZeros) {
    for (const LibraryCase& l : kLibraries) {
        const Results r = run(l.file, 0, {{0.25, 2.0}, {-0.125, 0.375}, {1.0, -0.25}}, 3);
        EXPECT_EQ(0.0, r.xtot);
        EXPECT_EQ(0.0, r.ytot);
        EXPECT_EQ(0.0, r.xaux);
        EXPECT_EQ(0.0, r.yaux);
        EXPECT_EQ(0.0, r.avgtot);
    }
}

// ---- Every record on one orbit ----
//
// Orbit: z = (0.25, 2), (-0.125, 0.375), (1, -0.25) at iterations 0, 1, 2;
// c = (2, 1), epsilon 0.5, scale 1. Worked out step by step from the method
// tables, e.g.
//  render06 record 1 (abs, 3.0, miss 1.0): x samples 1.5, 2.25, 1.0 (sum 4.75,
//    squares 8.3125), y samples 1.0, 0.75, 1.5 (sum 3.25, squares 3.8125);
//    n = 3: spread x = sqrt(8.3125/3 - (4.75/3)^2)/3 = 0.17123..., y 0.10393...;
//    both take the larger; last hits x at 1 (z -0.125), y at 2 (z -0.25).
//  render06 record 3 (square-times, add 0.2): x criteria 0.125, 0.005859375,
//    0.25 add 0.15 + 0.19765625 + 0.1 = 0.44765625; y criteria 1 (miss),
//    0.017578125, 0.0625 add 0.19296875 + 0.175 = 0.36796875; both take
//    0.44765625, and so does avgtot. render14 record 4 adds the same, without
//    the larger rule, average or last hit.
//  render06 record 5 (over-c): x |zx|/1 = 0.25, 0.125, 1 adds 0.1 + 0.15;
//    y |zy|/2 = 1, 0.1875, 0.125 adds 0.125 + 0.15; both 0.275.
//  render06 record 9: zx sums 1.125, squares 1.078125, n = 3:
//    sqrt(1.078125/3 - 0.375^2)/3 = 0.155902...
//  With n = 2 the finisher changes nothing: the deviation records give the
//  plain sums of squares (8.3125 for render06 record 1), render14 records 1
//  and 2 the last step's results.
const std::vector<Point> kOrbit = {{0.25, 2.0}, {-0.125, 0.375}, {1.0, -0.25}};

// One row of the table. n is the count that the finisher works with, not the number of steps: all
// three points of kOrbit are run in each case, so the sums for n = 2 still hold three samples
// (8.3125 = 1.5^2 + 2.25^2 + 1.0^2).
struct OrbitCase {
    const char* file;
    int record;
    int n;
    Results expected;
};

// GoogleTest prints a parameter with this operator when a case fails; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const OrbitCase& c) {
    return os << c.file << " record " << c.record << " n " << c.n;
}

// Expected values stand in the order xtot, ytot, xaux, yaux, xiter, yiter, avgtot. In render06
// records 9 to 14 xiter and yiter equal n, and avgtot is the mean of the two totals. For record 9
// the signed y sum is 2 + 0.375 - 0.25 = 2.125 with squares 4.203125, so ytot is sqrt(4.203125/3 -
// (2.125/3)^2)/3 = 0.3161..., and avgtot is (0.1559... + 0.3161...)/2 = 0.2360...
const OrbitCase kOrbitCases[] = {
    {kRender06, 1, 3, {0.1712337223046939, 0.1712337223046939, -0.125, -0.25, 1, 2, 0.0}},
    {kRender06, 2, 3, {0.015713484026367724, 0.015713484026367724, -0.125, -0.25, 1, 2, 0.0}},
    {kRender06, 3, 3, {0.44765625, 0.44765625, 1.0, -0.25, 2, 2, 0.44765625}},
    {kRender06, 4, 3, {0.05009410150500892, 0.05009410150500892, 1.0, -0.25, 2, 2, 0.05009410150500892}},
    {kRender06, 5, 3, {0.275, 0.275, -0.125, -0.25, 1, 2, 0.275}},
    {kRender06, 6, 3, {0.2166666666666667, 0.2166666666666667, -0.125, 0.0, 1, 0, 0.2166666666666667}},
    {kRender06, 7, 3, {0.044791666666666674, 0.044791666666666674, -0.125, 0.0, 1, 0, 0.044791666666666674}},
    {kRender06, 8, 3, {0.006250000000000011, 0.006250000000000011, -0.125, 0.0, 1, 0, 0.006250000000000011}},
    {kRender06, 9, 3, {0.15590239111558088, 0.3161057410205845, 1.0, -0.25, 3, 3, 0.23600406606808266}},
    {kRender06, 10, 3, {0.15590239111558088, 0.3161057410205845, 1.0, -0.25, 3, 3, 0.23600406606808266}},
    {kRender06, 11, 3, {0.15590239111558088, 0.3161057410205845, 1.0, -0.25, 3, 3, 0.23600406606808266}},
    {kRender06, 12, 3, {-0.08481419200500732, 0.18495260703196797, 1.0, -0.25, 3, 3, 0.050069207513480325}},
    {kRender06, 13, 3, {1.804002574282673, 4.486875073873877, 1.0, -0.25, 3, 3, 3.1454388240782754}},
    {kRender06, 14, 3, {0.15590239111558088, 0.3161057410205845, 1.0, -0.25, 3, 3, 0.23600406606808266}},
    {kRender13, 1, 3, {0.1712337223046939, 0.1712337223046939, -0.125, -0.25, 1, 2, 0.0}},
    {kRender13, 2, 3, {0.015713484026367724, 0.015713484026367724, 0.0, 0.0, 0, 0, 0.0}},
    {kRender13, 3, 3, {0.42572459009528346, 0.42572459009528346, 0.0, 0.0, 0, 0, 0.42572459009528346}},
    {kRender13, 4, 3, {0.05009410150500892, 0.05009410150500892, 1.0, -0.25, 2, 2, 0.05009410150500892}},
    {kRender13, 5, 3, {0.275, 0.275, -0.125, -0.25, 1, 2, 0.275}},
    {kRender13, 6, 3, {0.2166666666666667, 0.2166666666666667, -0.125, 0.0, 1, 0, 0.2166666666666667}},
    {kRender13, 7, 3, {0.044791666666666674, 0.044791666666666674, -0.125, 0.0, 1, 0, 0.044791666666666674}},
    {kRender13, 8, 3, {0.006250000000000011, 0.006250000000000011, -0.125, 0.0, 1, 0, 0.006250000000000011}},
    {kRender14, 1, 3, {1.406364411035911, 1.4491768952476267, 0.0, 0.0, 0, 0, 0.0}},
    {kRender14, 2, 3, {1.4063644110359101, 1.4063644110359101, 0.0, 0.0, 0, 0, 1.4063644110359101}},
    {kRender14, 3, 3, {0.37083333333333335, 0.17500000000000002, 0.0, 0.0, 0, 0, 0.0}},
    {kRender14, 4, 3, {0.44765625, 0.36796875000000007, 0.0, 0.0, 0, 0, 0.0}},
    {kRender14, 5, 3, {0.275, 0.275, -0.125, -0.25, 1, 2, 0.275}},
    {kRender14, 6, 3, {0.2166666666666667, 0.2166666666666667, -0.125, 0.0, 1, 0, 0.2166666666666667}},
    {kRender14, 7, 3, {0.044791666666666674, 0.044791666666666674, -0.125, 0.0, 1, 0, 0.044791666666666674}},
    {kRender14, 8, 3, {0.006250000000000011, 0.006250000000000011, -0.125, 0.0, 1, 0, 0.006250000000000011}},
    // n = 2: the finisher's guard fails.
    {kRender06, 1, 2, {8.3125, 8.3125, -0.125, -0.25, 1, 2, 0.0}},
    {kRender06, 2, 2, {0.0313888888888889, 0.0313888888888889, -0.125, -0.25, 1, 2, 0.0}},
    {kRender06, 4, 2, {0.343760986328125, 0.343760986328125, 1.0, -0.25, 2, 2, 0.343760986328125}},
    {kRender06, 9, 2, {1.078125, 4.203125, 1.0, -0.25, 2, 2, 2.640625}},
    {kRender06, 12, 2, {-0.5865227601776017, 2.4592369753278804, 1.0, -0.25, 2, 2, 0.9363571075751393}},
    {kRender06, 13, 2, {11.026228663126863, 43.35706766366803, 1.0, -0.25, 2, 2, 27.19164816339745}},
    {kRender06, 14, 2, {1.078125, 4.203125, 1.0, -0.25, 2, 2, 2.640625}},
    {kRender13, 2, 2, {0.0313888888888889, 0.0313888888888889, 0.0, 0.0, 0, 0, 0.0}},
    {kRender13, 3, 2, {28.506944444444443, 28.506944444444443, 0.0, 0.0, 0, 0, 28.506944444444443}},
    {kRender14, 1, 2, {150.0, 100.0, 0.0, 0.0, 0, 0, 0.0}},
    {kRender14, 2, 2, {100.0, 100.0, 0.0, 0.0, 0, 0, 100.0}},
};

// RenderTest is itself a plain test fixture, so the parameter comes in through the interface
// class; TestWithParam would bring a second ::testing::Test base.
class OrbitTable : public RenderTest, public ::testing::WithParamInterface<OrbitCase> {};

TEST_P(OrbitTable, ResultsMatchTheWorkedOrbit) {
    const OrbitCase& c = GetParam();
    const Results r = run(c.file, c.record, kOrbit, c.n);
    // Totals pass through steps that round, so a few units in the last place are allowed: render14
    // record 4 lists 0.36796875000000007 where the hand sum is 0.36796875. The last hits below are
    // compared exactly, being 0 or coordinates of the orbit that binary holds exactly.
    EXPECT_DOUBLE_EQ(c.expected.xtot, r.xtot);
    EXPECT_DOUBLE_EQ(c.expected.ytot, r.ytot);
    EXPECT_EQ(c.expected.xaux, r.xaux);
    EXPECT_EQ(c.expected.yaux, r.yaux);
    EXPECT_EQ(c.expected.xiter, r.xiter);
    EXPECT_EQ(c.expected.yiter, r.yiter);
    EXPECT_DOUBLE_EQ(c.expected.avgtot, r.avgtot);
}

// Test names may hold only letters, digits and underscores and must be unique, so the file name is
// cut to eight characters and n is appended: render06 record 12 occurs with both counts and ends
// in _12_n3 and _12_n2.
INSTANTIATE_TEST_SUITE_P(Records, OrbitTable, ::testing::ValuesIn(kOrbitCases), [](const auto& info) {
    const OrbitCase& c = info.param;
    return std::string(c.file).substr(0, 8) + "_" + std::to_string(c.record) + "_n" + std::to_string(c.n);
});

// Checks one table row from the formula instead of a stored decimal: the mean of the squares less
// the square of the mean, rooted, then divided by n once more. For x: 2.770833 - 2.506944 =
// 0.263889, root 0.513701, over 3 gives 0.171234.
TEST_F(RenderTest, HandWorkedDeviationOfRender06Record1) {
    const Results r = run(kRender06, 1, kOrbit, 3);
    const double spreadX = std::sqrt(8.3125 / 3 - (4.75 / 3) * (4.75 / 3)) / 3;
    const double spreadY = std::sqrt(3.8125 / 3 - (3.25 / 3) * (3.25 / 3)) / 3;
    // Both totals take the larger spread, so the two checks below may name spreadX only while it
    // exceeds spreadY.
    ASSERT_GT(spreadX, spreadY);
    EXPECT_DOUBLE_EQ(spreadX, r.xtot);
    EXPECT_DOUBLE_EQ(spreadX, r.ytot);
    EXPECT_EQ(4.75 / 3, st.xsum);  // the finisher leaves the mean
}

}  // namespace
