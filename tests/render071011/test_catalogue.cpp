// The tables of render07, render10 and render11: counts, split texts byte for
// byte, the finish each record installs, and each library's reset.
#include <string>
#include <vector>

#include "split_fixture.h"

namespace {

struct Texts {
    std::string description, note;
};

// The index is the record number and the size is the total that the library must report, here 17.
// Trailing blanks count in the comparison; the inner runs of blanks are built with std::string(n,
// ' '), which keeps their length readable.
const std::vector<Texts> kRender07 = {
    {"none ", " "},
    {"stalks bailout ", "fabs(zx) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) active method"},
    {"stalks bailout ", "fabs((zx*zx)/zy) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) "},
    {"stalks bailout ", "fabs(zx)/fabs(cy) "},
    {"stalks bailout ", "fabs(cy*zx)/fabs(zy) "},
    {"stalks bailout extension I ", "ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp "},
    {"stalks bailout extension II",
     "ztmp = fabs(zx*zx)" + std::string(4, ' ') + "+ fabs(zy*zy)" + std::string(3, ' ') + "; fabs(zx/zy)+ztmp "},
    {"rings", "orbit trap "},
    {"v->ztmp = 1/(fabs(x) + fabs(y));", "inverse rectangles"},
    {"stalks, x*y ", "orbit trap"},
    {"stalks, 2/sum_sqrs ", "Inverse Rings, orbit trap"},
    {"stalks, 1/sum_sqrs ", "Inverse Rings, orbit trap"},
    {"exponential smoothing ", "by Quenstrel"},
    {"square bubbles 1", "orbit trap "},
    {"square bubbles 2", "orbit trap "},
};

// render10 and render11 must both match this one list of 13 records. The spelling "continous" is
// part of the compared bytes, so correcting it here breaks the match.
const std::vector<Texts> kRender1011 = {
    {"none ", " "},
    {"stalks counting ", "fabs(zx) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) active method"},
    {"stalks counting ", "fabs((zx*zx)/zy) "},
    {"stalks counting ", "Pellio fabs(zx/zy) "},
    {"stalks counting ", "fabs(zx)/fabs(cy) "},
    {"stalks counting ", "fabs(cy*zx)/fabs(zy) "},
    {"stalks counting extension I ", "ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp "},
    {"stalks counting extension II",
     "ztmp = fabs(zx*zx)" + std::string(4, ' ') + "+ fabs(zy*zy)" + std::string(3, ' ') + "; fabs(zx/zy)+ztmp "},
    {"continous potential", "From an explanation by Dorvanek "},
    {"log(log(...)...)", "From an explanation by Ilmaret "},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 1/sum_sqrs ", "From vellan"},
};

// Holds a pointer to the table, so render10 and render11 can share one; the tables have static
// storage and outlive the tests.
struct Catalogue {
    const char* file;
    const std::vector<Texts>* texts;
};

class SplitCatalogue : public ::testing::TestWithParam<Catalogue> {};

TEST_P(SplitCatalogue, TotalAndTextsByteForByte) {
    const Catalogue& c = GetParam();
    PluginLibrary lib(binPath(c.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // The assertion ends the test when the counts differ, so the loop asks for no record that the
    // library lacks.
    ASSERT_EQ(static_cast<int32_t>(c.texts->size()), lib.total());
    for (size_t r = 0; r < c.texts->size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        EXPECT_EQ((*c.texts)[r].description, lib.entry(r).description);
        EXPECT_EQ((*c.texts)[r].note, lib.entry(r).note);
        // At most 99 characters, so a description with its terminating zero fits in 100 bytes; the
        // note has no such check.
        EXPECT_LT(std::string(lib.entry(r).description).size(), 100u);
    }
}

// Every record installs its own finish and runs the reset: a record's
// ImageInit changes PixelDone and nothing else, and PixelInit leaves xtot 0.
TEST_P(SplitCatalogue, ImageInitInstallsAndPixelInitResets) {
    const Catalogue& c = GetParam();
    PluginLibrary lib(binPath(c.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    IterState st;
    for (int r = 0; r < lib.total(); ++r) {
        // The fill is renewed for each record, so a finish installed by the previous one cannot
        // pass for this one's. The pattern leaves no field zero, so PixelDone has to be written to
        // differ and xtot has to be cleared to read 0.
        std::memset(&st, 0x5a, sizeof st);
        IterState before = st;
        lib.entry(r).ImageInit(&st);
        EXPECT_NE(before.PixelDone, st.PixelDone) << "record " << r;
        before.PixelDone = st.PixelDone;
        EXPECT_EQ(0, std::memcmp(&before, &st, sizeof st)) << "record " << r;
        st.cx = 3.0;
        st.cy = 4.0;
        st.epsilon = 0.5;
        lib.entry(r).PixelInit(&st);
        EXPECT_EQ(0.0, st.xtot) << "record " << r;
    }
}

// The test name keeps "render07" and drops ".rll", as a dot is not allowed there.
INSTANTIATE_TEST_SUITE_P(Split, SplitCatalogue,
                         ::testing::Values(Catalogue{"render07.rll", &kRender07},
                                           Catalogue{"render10.rll", &kRender1011},
                                           Catalogue{"render11.rll", &kRender1011}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

// The reset of each library: render07 clears the criterion fields (variant B),
// render10 and render11 keep them (D, E); only render11 clears zx_last and
// zy_last. All three seed the sample extremes with +-10 and clear the sums.
TEST(SplitReset, VariantsBDE) {
    // render10 has both flags false, so it must leave alone what each of the other two clears.
    struct Case {
        const char* file;
        bool clearsWork;
        bool clearsLast;
    } cases[] = {{"render07.rll", true, false}, {"render10.rll", false, false}, {"render11.rll", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PluginLibrary lib(binPath(c.file));
        ASSERT_TRUE(lib.loaded()) << lib.error();
        IterState st;
        std::memset(&st, 0, sizeof st);
        // 7 is neither 0 nor +-10, so a field checked below shows whether it was cleared, seeded
        // or left alone. The values have to be in place before PixelInit runs.
        st.xtmp = st.ytmp = st.ztmp = 7.0;
        st.zx_last = st.zy_last = 7.0;
        st.xmax = st.xdim = st.xmean = st.xdev = 7.0;
        st.xsum = st.ysumsq = st.total = st.yaux = st.avgtot = 7.0;
        st.xiter = st.yiter = st.ziter = 7;
        st.xhi = st.ylo = 7.0;
        // Only record 1 is run, and without ImageInit before it: PixelDone is still null from the
        // memset, so the reset has to do its work without an installed finish.
        lib.entry(1).PixelInit(&st);
        EXPECT_EQ(c.clearsWork ? 0.0 : 7.0, st.xtmp);
        EXPECT_EQ(c.clearsWork ? 0.0 : 7.0, st.ztmp);
        EXPECT_EQ(c.clearsLast ? 0.0 : 7.0, st.zx_last);
        EXPECT_EQ(c.clearsLast ? 0.0 : 7.0, st.zy_last);
        // These four keep their 7 in all three libraries, so they take no flag from the case.
        EXPECT_EQ(7.0, st.xmax);
        EXPECT_EQ(7.0, st.xdim);
        EXPECT_EQ(7.0, st.xmean);
        EXPECT_EQ(7.0, st.xdev);
        EXPECT_EQ(0.0, st.xsum);
        EXPECT_EQ(0.0, st.ysumsq);
        EXPECT_EQ(0.0, st.total);
        EXPECT_EQ(0.0, st.yaux);
        EXPECT_EQ(0.0, st.avgtot);
        EXPECT_EQ(0, st.xiter);
        EXPECT_EQ(0, st.ziter);
        EXPECT_EQ(10.0, st.xhi);
        EXPECT_EQ(-10.0, st.ylo);
    }
}

}  // namespace
