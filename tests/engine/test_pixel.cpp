// The per-pixel driver: lifts, Inside Out, swap, the four modes and the counts.
#include <climits>
#include <cmath>
#include <string>

#include "child_run.h"
#include "engine_fixture.h"

namespace {

// Draws single pixels and checks the record afterwards. The bind call selects formula, render
// record, mode and limit and sets up a picture; draw then takes the point z followed by the
// constant c. The test render records report what they saw through renderX, renderY, fdimX and
// fdimY, which is how values inside the driver become visible. Messages are limited to one per
// picture, and Init_Image starts a new picture.
class PixelTest : public EngineTest {};

TEST_F(PixelTest, OriginIsLiftedToOneHundredth) {
    bind(kStill, kProbe, /*Newton*/ 1);
    draw(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(0.01, rec.fdimX);  // z seen by the render start
    EXPECT_EQ(0.01, rec.fdimY);
    EXPECT_EQ(0.01, rec.renderX);  // c at the end
    EXPECT_EQ(0.01, rec.renderY);
    EXPECT_EQ(1, rec.iterationCount);  // unchanged z converges after the first pass
}

// For z the tiny 1e-30 becomes 0.01, and the swap turns (0.5, 0.01) into (0.01, 0.5). For c the
// part at the threshold stays, and (0.25, -1e-24) is only swapped.
TEST_F(PixelTest, TinyPartIsLiftedThenPartsAreSwapped) {
    bind(kStill, kProbe, 1);
    draw(0.5, 1e-30, 0.25, -1e-24);  // exactly 1e-24 is not lifted
    EXPECT_EQ(0.01, rec.fdimX);
    EXPECT_EQ(0.5, rec.fdimY);
    EXPECT_EQ(-1e-24, rec.renderX);
    EXPECT_EQ(0.25, rec.renderY);
}

TEST_F(PixelTest, InsideOutInvertsConstantThenPoint) {
    bind(kStill, kProbe, 1);
    rec.insideOut = 1;
    draw(1.0, 1.0, 2.0, 0.0);
    // The constant (2, 0) is lifted to (2, 0.01) and swapped to (0.01, 2), then divided by its
    // squared modulus 4.0001. The point (1, 1) is divided by 2, which gives 0.5 twice.
    const double d = 0.01 * 0.01 + 2.0 * 2.0;
    EXPECT_EQ(0.01 / d, rec.renderX);
    EXPECT_EQ(2.0 / d, rec.renderY);
    EXPECT_EQ(0.5, rec.fdimX);
    EXPECT_EQ(0.5, rec.fdimY);
}

// Point and constant start equal, so the different results show that only z is inverted when the
// Julia constant is fixed.
TEST_F(PixelTest, InsideOutOfAFixedJuliaPictureInvertsOnlyThePoint) {
    bind(kStill, kProbe, 1);
    rec.insideOut = 1;
    rec.juliaMode = 1;
    rec.juliaFixed = 1;
    draw(2.0, 0.0, 2.0, 0.0);
    EXPECT_EQ(0.01, rec.renderX);  // c lifted and swapped, not inverted
    EXPECT_EQ(2.0, rec.renderY);
    const double d = 0.01 * 0.01 + 2.0 * 2.0;
    EXPECT_EQ(0.01 / d, rec.fdimX);
    EXPECT_EQ(2.0 / d, rec.fdimY);
}

struct CountCase {
    const char* name;
    int formula;
    int render;
    // 0 is Mandelbrot, 1 Newton, 2 and 3 their warped forms.
    int mode;
    int maxit;
    double zx, zy;
    int expectedIter;
    double expectedSteps;  // the count record's xtot, or -1 to skip
};

class CountTable : public EngineTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTable, IterationCountMatchesTheTable) {
    const CountCase& c = GetParam();
    bind(c.formula, c.render, c.mode, c.maxit);
    // The same point serves as z and as c in every row.
    draw(c.zx, c.zy, c.zx, c.zy);
    EXPECT_EQ(c.expectedIter, rec.iterationCount);
    // Rows with -1 use a render record other than the counting one, so renderX and renderY hold no
    // step count to compare.
    if (c.expectedSteps >= 0) {
        EXPECT_EQ(c.expectedSteps, rec.renderX);
        EXPECT_EQ(c.expectedIter, rec.renderY);  // the finish routine saw the same iter
    }
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// A pixel that reaches the limit ends at maxit + 1: 51 for 50, and 1 for 0. An escaping pixel
// reports one less than its passes, so 2 + 2i takes one step and counts 0. In mode 3 the parts
// change places on each pass: (0.3, 0.7) never settles and runs to 21, while equal parts look
// unchanged and converge after one.
const CountCase kCountCases[] = {
    {"LimitMandelbrot", kQuad, kCount, 0, 50, 0.0, 0.0, 51, 51},
    {"LimitNewtonRunsAllSteps", kQuad, kCount, 1, 30, 0.3, 0.3, 31, 31},
    {"LimitAt4000", kQuad, kCount, 0, 4000, 0.0, 0.0, 4001, 4001},
    {"MaxitZeroRunsOnePass", kQuad, kCount, 0, 0, 0.0, 0.0, 1, 1},
    {"MaxitNegativeRunsNone", kQuad, kCount, 0, -3, 0.0, 0.0, 0, 0},
    {"EscapeCountsOneLess", kQuad, kCount, 0, 100, 2.0, 2.0, 0, 1},
    {"BailoutEqualGoesOn", kEdge, kCount, 0, 100, 0.5, 0.5, 1, 2},
    {"BailoutEqualGoesOnWarped", kEdge, kCount, 2, 100, 0.5, 0.5, 1, 2},
    {"DoneByRenderMandelbrot", kQuad, kStop, 0, 100, 0.0, 0.0, 3, -1},
    {"DoneByRenderNewton", kQuad, kStop, 1, 100, 0.3, 0.3, 3, -1},
    {"DoneBeforeFirstPass", kQuad, kEarly, 0, 100, 0.0, 0.0, 0, -1},
    {"ConvergenceNewton", kStill, kCount, 1, 100, 0.3, 0.7, 1, 1},
    {"ConvergenceWarpedNOnTheDiagonal", kStill, kCount, 3, 100, 0.0, 0.0, 1, 1},
    {"WarpedNSwapsEveryPass", kStill, kCount, 3, 20, 0.3, 0.7, 21, 21},
    {"DivergenceNewton", kGrow, kCount, 1, 100, 0.3, 0.7, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Engine, CountTable, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative maximum: the set-up clears no entry of the arrays and the pixel
// runs no pass. In a child process, since a negative count of entries to
// clear would run over the arrays and may kill the process.
TEST_F(PixelTest, NegativeMaxitClearsNothingAndRunsNoPass) {
    for (const int maxit : {-1, INT32_MIN}) {
        SCOPED_TRACE(maxit);
        const volmar::testing::ChildRun run = volmar::testing::runInChild([&] {
            // The load and the set-up happen inside the child, because the set-up is the step that
            // clears the arrays.
            choosePlugins(rec, formulaPath, kQuad, renderPath, kCount, 0, maxit);
            api().Load_DLLFiles(&rec);
            api().Formula_Total();
            api().Init_Image(&rec);
            // The 5 is a marker; a reported count of 0 proves that the engine wrote the field.
            rec.iterationCount = 5;
            api().DLLDraw(&rec);
            std::string report = "count " + std::to_string(rec.iterationCount) + ", steps " +
                                 std::to_string(rec.renderX) + "\n";
            for (const ShownMessage& m : ScriptedPlatform::messages) report += "message " + m.text + "\n";
            return report;
        });
        ASSERT_TRUE(run.finished) << "the engine " << run.ending();
        EXPECT_EQ("count 0, steps 0.000000\n", run.text);
    }
}

TEST_F(PixelTest, WarpedMandelbrotStartsAtOneHundredth) {
    bind(kStill, kFirst, 2);
    // The point lies far from 0.01, so the result shows that the orbit does not start at the
    // pixel.
    draw(0.7, -0.3, 0.7, -0.3);
    EXPECT_EQ(0.01, rec.fdimX);
    EXPECT_EQ(0.01, rec.fdimY);
}

TEST_F(PixelTest, LimitOf4000WritesNothingOutsideTheArrays) {
    bind(kQuad, kRecord, 0, 4000);
    draw(0.0, 0.0, 0.0, 0.0);
    // The count passes the last index by two, yet the record's total below is 4000: the pass
    // beyond the limit adds no array entry.
    EXPECT_EQ(4001, rec.iterationCount);
    EXPECT_EQ(4000.0, rec.renderX);  // entries 0 to 3999 written once each
}

TEST_F(PixelTest, UnknownFractalTypeIsReportedOncePerPicture) {
    bind(kQuad, kCount, 7);
    for (int i = 0; i < 100; ++i) draw(0.1, 0.1, 0.1, 0.1);
    EXPECT_EQ(-1, rec.iterationCount);
    EXPECT_EQ(-1.0, rec.renderY);  // the finish routine still ran
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("Fractal type not implemented", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("bug", ScriptedPlatform::messages[0].caption);
    // A new set-up allows the message again, so the total rises from one to two although 101
    // pixels were drawn.
    api().Init_Image(&rec);
    draw(0.1, 0.1, 0.1, 0.1);
    EXPECT_EQ(2, ScriptedPlatform::count("Fractal type not implemented"));
}

TEST_F(PixelTest, MaxitAbove4000IsRefusedAtSetUpAndForEveryPixel) {
    bind(kQuad, kCount, 0, 4000);
    draw(0.0, 0.0, 0.0, 0.0);
    // The limit is raised only after a picture at 4000 has worked. The set-up refuses it with one
    // message, and the 50 draws add none and leave the result fields untouched.
    rec.Maxit = 4001;
    ScriptedPlatform::messages.clear();
    api().Init_Image(&rec);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("bug", ScriptedPlatform::messages[0].caption);
    rec.renderX = 123.0;
    rec.iterationCount = 9;
    for (int i = 0; i < 50; ++i) api().DLLDraw(&rec);
    EXPECT_EQ(123.0, rec.renderX);
    EXPECT_EQ(9, rec.iterationCount);
    EXPECT_EQ(1u, ScriptedPlatform::messages.size());  // once per picture
}

TEST_F(PixelTest, XtotLeftByTheResetIsReportedAndThePixelComputed) {
    bind(kQuad, kBadReset, 0);
    // Each of the 20 pixels meets the same leftover value, but only one message appears. The count
    // of 101 shows that the pixel still ran to its limit.
    for (int i = 0; i < 20; ++i) draw(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(1, ScriptedPlatform::count("xtot problem...."));
    EXPECT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ(7.0, rec.renderY);
    EXPECT_EQ(101, rec.iterationCount);
}

TEST_F(PixelTest, FinishRoutineIsTheOneInstalledLast) {
    bind(kStill, kCount, 1);
    // Changing the index without Init_Image does not replace the finish routine; with the probe's
    // finish, renderY would be 0.5, from c.
    rec.renderIndex = kProbe;  // no new picture: the count finish stays installed
    draw(0.3, 0.7, 0.5, 0.5);
    EXPECT_EQ(1.0, rec.renderY);  // iter, not c
}

// The count includes the pixel's own point: 3 is already outside and gives 1, 1 needs one step
// more and gives 2, and 0 never leaves and gives Maxit + 1 = 11.
TEST(GetInfo, EscapeCountOfThePixelPoint) {
    FractalParams r = newRecord();
    r.zx = 3.0;
    r.zy = 0.0;
    r.Maxit = 10;
    r.iterationCount = 0;
    EXPECT_EQ(1, EngineApi::get().Get_Info(&r));
    EXPECT_EQ(1, r.iterationCount);

    r.zx = 0.0;  // inside: the count runs to the limit
    r.iterationCount = 0;
    EngineApi::get().Get_Info(&r);
    EXPECT_EQ(11, r.iterationCount);

    r.zx = 1.0;  // 1 -> 2: |2|^2 = 4 is no longer below the bound
    r.iterationCount = 0;
    EngineApi::get().Get_Info(&r);
    EXPECT_EQ(2, r.iterationCount);
}

}  // namespace
