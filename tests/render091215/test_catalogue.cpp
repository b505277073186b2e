// The tables of render09, render12 and render15: count, texts byte for byte,
// and record 0.
#include <cmath>

#include "strands_fixture.h"

namespace {

// Checks each strands library twice over: its record table as loaded, then the state that single
// pixels leave when StrandsPixel drives them through start, step and finish. The library name is
// the test parameter, and every test gets the one shared copy of that library. A text's index here
// is its record number, so the order matters as much as the spelling, trailing spaces included.
const char* const kDescriptions[9] = {
    "none ",
    "1/(x*x+y*y) < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon);",
    "x*x+y*y < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon)*100;",
    "x*x+y*y < epsilon, total = fabs(atan(fabs(xtemp/ytemp))*atan(fabs(ytemp/xtemp)))*2;",
    "x*x+y*y < epsilon, total += .1*fabs(atan(fabs(xtemp/ytemp))*atan(fabs(ytemp/xtemp)));",
    "x+y < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon);",
    "x*x+y*y < epsilon Hi/Lo, total = log(epsilon/(fabs(limit-ztmp)));",
    "x*y < epsilon Hi/Lo, total = log(epsilon/(fabs(limit-ztmp)));",
    "x/y < epsilon Hi/Lo, total += .2*log(epsilon/(fabs(limit-xtmp)));",
};

class Catalogue : public ::testing::TestWithParam<std::string> {};

TEST_P(Catalogue, NineRecordsWithTheirTexts) {
    const PluginLibrary& lib = strandsLibrary(GetParam());
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // Stops the test on a wrong count, since the loop below indexes both tables up to 8.
    ASSERT_EQ(9, lib.total());
    for (int r = 0; r < 9; ++r) {
        const PluginEntry& e = lib.entry(r);
        EXPECT_STREQ(kDescriptions[r], e.description) << "record " << r;
        EXPECT_STREQ(" ", e.note) << "record " << r;
        EXPECT_NE(nullptr, e.ImageInit);
        EXPECT_NE(nullptr, e.PixelInit);
        EXPECT_NE(nullptr, e.Iterate);
    }
}

TEST_P(Catalogue, RecordZeroGivesFourZeros) {
    StrandsPixel px(GetParam());
    ASSERT_TRUE(px.loaded());
    // Nonzero values beforehand, so that a zero afterwards must have been written.
    px.st.xtot = px.st.ytot = px.st.xaux = px.st.yaux = 5.0;
    px.start(0, 0.01, 0.01, 0.05);
    EXPECT_EQ(0.0, px.st.xtot);
    // Here abs(c) is about 0.0141, which puts the band at about (-0.036, 0.064). x+y = 0.01 and
    // x*x+y*y = 0.0001 lie inside it, so a working method would hit.
    for (int i = 0; i < 5; ++i) px.step(i, 0.01, 0.0);
    px.finish(5);
    EXPECT_EQ(0.0, px.st.xtot);
    EXPECT_EQ(0.0, px.st.ytot);
    EXPECT_EQ(0.0, px.st.xaux);
    EXPECT_EQ(0.0, px.st.yaux);
}

// render09 and render12 reset by variant A (orbit fields and seeds too),
// render15 by variant C (the orbit fields keep what the last pixel left).
TEST_P(Catalogue, ResetVariantOfTheLibrary) {
    StrandsPixel px(GetParam());
    ASSERT_TRUE(px.loaded());
    const bool variantA = GetParam() != "render15";
    for (int r = 0; r < 9; ++r) {
        // One pixel serves all nine records, so the marker is set again before each start; 777 is
        // no reset value and shows which fields were left alone.
        px.st.xmean = px.st.ydev = px.st.xdim = 777.0;
        px.st.xmax = px.st.ymin = 777.0;
        px.st.xhi = px.st.ylo = px.st.ztmp = px.st.xsum = 777.0;
        px.start(r, 0.01, 0.01, 0.05);
        EXPECT_EQ(0.0, px.st.xtot);
        EXPECT_EQ(10.0, px.st.xhi);
        EXPECT_EQ(-10.0, px.st.ylo);
        EXPECT_EQ(0.0, px.st.ztmp);
        EXPECT_EQ(0.0, px.st.xsum);
        EXPECT_EQ(variantA ? 0.0 : 777.0, px.st.xmean) << "record " << r;
        EXPECT_EQ(variantA ? 0.0 : 777.0, px.st.ydev) << "record " << r;
        EXPECT_EQ(variantA ? 1e-24 : 777.0, px.st.xdim) << "record " << r;
        EXPECT_EQ(variantA ? 10.0 : 777.0, px.st.xmax) << "record " << r;
        EXPECT_EQ(variantA ? -10.0 : 777.0, px.st.ymin) << "record " << r;
    }
}

// The library name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Strands, Catalogue, ::testing::ValuesIn(strandsLibraries()),
                         [](const auto& info) { return info.param; });

}  // namespace
