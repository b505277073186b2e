// The per-pixel reset variants of the render frame: what each writes, the
// seeds, the library values, and what it leaves alone.
#include <cmath>
#include <string>
#include <vector>

#include "stats_fixture.h"

namespace {

constexpr double kOld = 777.0;  // what the previous pixel left
constexpr int kOldInt = 777;

struct DoubleGroup {
    int group;
    std::vector<double IterState::*> fields;
};

// Fields of IterState by reset group (groups 8 and 9 are the seeds; 11 and 12
// are library values).
const std::vector<DoubleGroup> kZeroGroups = {
    {2, {&IterState::total, &IterState::ytot, &IterState::xtot}},
    {3, {&IterState::scratch, &IterState::yaux, &IterState::xaux}},
    {4, {&IterState::ztmp, &IterState::ytmp, &IterState::xtmp}},
    {5, {&IterState::avgtot}},
    {6, {&IterState::xsumsq, &IterState::ysumsq, &IterState::xsum, &IterState::ysum}},
    {7, {&IterState::xdev, &IterState::ydev, &IterState::xmean, &IterState::ymean}},
    {10, {&IterState::zx_last, &IterState::zy_last}},
};

struct VariantCase {
    const char* name;
    int probe;
    std::vector<int> groups;
    double hi, lo;  // seeds of groups 8 and 9
};

const VariantCase kVariants[] = {
    {"A", kProbeA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, 10.0, -10.0},
    {"APrime", kProbeAPrime, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, 1000.0, 0.0},
    {"B", kProbeB, {1, 2, 3, 4, 5, 6, 8, 11}, 10.0, -10.0},
    {"C", kProbeC, {1, 2, 3, 4, 5, 6, 8, 11, 12}, 10.0, -10.0},
    {"D", kProbeD, {1, 2, 3, 5, 6, 8, 11}, 10.0, -10.0},
    {"E", kProbeE, {1, 2, 3, 5, 6, 8, 10, 11}, 10.0, -10.0},
    {"F", kProbeF, {1, 2, 3, 5, 6, 8}, 10.0, -10.0},
};

class ResetTable : public StatsTest, public ::testing::WithParamInterface<VariantCase> {
protected:
    bool writes(int group) const {
        for (int g : GetParam().groups)
            if (g == group) return true;
        return false;
    }
    void expectGroup(int group, double IterState::*field, double written) {
        EXPECT_EQ(writes(group) ? written : kOld, st.*field) << "group " << group;
    }
};

TEST_P(ResetTable, WritesItsGroupsAndKeepsTheRest) {
    const VariantCase& c = GetParam();

    // A previous pixel: library values of c = (0.01, 0.01), then a finish that
    // leaves xstat = ystat = 0.0.
    start(kProbeA);
    const double oldLimit = std::sqrt(0.01 * 0.01 + 0.01 * 0.01);
    start(kStats);
    finish(0);

    // Every field the reset may write holds an old value.
    for (const DoubleGroup& g : kZeroGroups)
        for (auto f : g.fields) st.*f = kOld;
    for (auto f : {&IterState::xhi, &IterState::xlo, &IterState::yhi, &IterState::ylo, &IterState::xmax,
                   &IterState::xmin, &IterState::ymax, &IterState::ymin, &IterState::xdim, &IterState::ydim})
        st.*f = kOld;
    st.xiter = st.yiter = st.ziter = kOldInt;
    st.cx = 3.0;
    st.cy = 4.0;
    st.epsilon = 0.5;
    st.zx = 0.25;
    st.zy = -0.5;

    start(c.probe);
    const int ints = writes(1) ? 0 : kOldInt;
    EXPECT_EQ(ints, st.xiter);
    EXPECT_EQ(ints, st.yiter);
    EXPECT_EQ(ints, st.ziter);
    for (const DoubleGroup& g : kZeroGroups)
        for (auto f : g.fields) expectGroup(g.group, f, 0.0);
    expectGroup(8, &IterState::xhi, c.hi);
    expectGroup(8, &IterState::yhi, c.hi);
    expectGroup(8, &IterState::xlo, c.lo);
    expectGroup(8, &IterState::ylo, c.lo);
    expectGroup(9, &IterState::xmax, c.hi);
    expectGroup(9, &IterState::ymax, c.hi);
    expectGroup(9, &IterState::xmin, c.lo);
    expectGroup(9, &IterState::ymin, c.lo);
    expectGroup(13, &IterState::xdim, 1e-24);
    expectGroup(13, &IterState::ydim, 1e-24);
    // z, c and epsilon are read, never written.
    EXPECT_EQ(0.25, st.zx);
    EXPECT_EQ(-0.5, st.zy);
    EXPECT_EQ(3.0, st.cx);
    EXPECT_EQ(4.0, st.cy);
    EXPECT_EQ(0.5, st.epsilon);

    // The probe's finish reports the library values.
    finish(3);
    const double limit = writes(11) ? 5.0 : oldLimit;
    const double epsilon = writes(11) ? 0.5 : 0.05;
    EXPECT_EQ(limit, st.xtot);
    EXPECT_EQ(limit + epsilon, st.ytot);
    EXPECT_EQ(limit - epsilon, st.xaux);
    EXPECT_EQ(writes(12) ? 1e-24 : 0.0, st.yaux);
    EXPECT_EQ(writes(12) ? 1e-24 : 0.0, st.total);
}

INSTANTIATE_TEST_SUITE_P(Variants, ResetTable, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatsTest, ImageInitInstallsOnlyTheFinishRoutine) {
    st.xtot = 5.0;
    st.iter = 9;
    rec(kOrbit).ImageInit(&st);
    EXPECT_EQ(5.0, st.xtot);
    EXPECT_EQ(9, st.iter);
    ASSERT_NE(nullptr, st.PixelDone);
    rec(kStats).ImageInit(&st);
    const PluginRoutine statsDone = st.PixelDone;
    rec(kOrbit).ImageInit(&st);
    EXPECT_NE(statsDone, st.PixelDone);
}

TEST_F(StatsTest, RecordZeroGivesFourZeros) {
    EXPECT_STREQ("none ", rec(kNone).description);
    EXPECT_STREQ(" ", rec(kNone).note);
    start(kNone);
    st.zx = st.zy = 0.5;
    for (int i = 0; i < 5; ++i) step(kNone, i);
    st.xaux = 3.0;  // the finish stores the zeros once more
    finish(5);
    EXPECT_EQ(0.0, st.xtot);
    EXPECT_EQ(0.0, st.ytot);
    EXPECT_EQ(0.0, st.xaux);
    EXPECT_EQ(0.0, st.yaux);
    EXPECT_EQ(0.0, st.avgtot);
}

TEST_F(StatsTest, LibraryValuesAtTheOriginThroughTheEngine) {
    // Pixel point and c (0, 0) reach the reset as c = (0.01, 0.01).
    draw(kProbeA, kStillFormula, 1, 10, 0.0, 0.0);
    const double limit = std::sqrt(0.0002);
    EXPECT_NEAR(0.0141421356, result.renderX, 1e-10);
    EXPECT_DOUBLE_EQ(limit, result.renderX);
    EXPECT_EQ(result.renderX + 0.05, result.renderY);   // dStrands_HI
    EXPECT_EQ(result.renderX - 0.05, result.fdimX);     // dStrands_LO, negative
    EXPECT_LT(result.fdimX, 0.0);
    EXPECT_EQ(1e-24, result.fdimY);                     // xstat of the reset
}

}  // namespace
