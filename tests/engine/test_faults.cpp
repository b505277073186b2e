// The fault catch around a pixel: traps and access faults inside the plug-ins.
#include <cfenv>
#include <cmath>
#include <csignal>

#include "engine_fixture.h"

namespace {

class FaultTest : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(FaultTest, EachFaultIsCaughtReportedOnceAndThePreviousResultsKept) {
    const int faulty = GetParam();
    bind(kQuad, kCount, 0);
    draw(0.0, 0.0, 0.0, 0.0);
    const double keptX = rec.renderX;
    ASSERT_EQ(101.0, keptX);

    rec.formulaIndex = faulty;
    for (int i = 0; i < 3000; ++i) {
        rec.iterationCount = 0;
        draw(0.1 * (i % 7), 0.2, 0.1, 0.2);
        ASSERT_EQ(keptX, rec.renderX) << "copy-out must be skipped, pixel " << i;
        ASSERT_EQ(0, rec.iterationCount);
    }
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);

    // Traps are off again for the caller, with a clean status.
    EXPECT_EQ(0, fetestexcept(FE_ALL_EXCEPT));
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero;
    EXPECT_TRUE(std::isinf(inf));
    feclearexcept(FE_ALL_EXCEPT);

    // The next pixel of a good formula is computed correctly.
    rec.formulaIndex = kQuad;
    draw(2.0, 2.0, 2.0, 2.0);
    EXPECT_EQ(0, rec.iterationCount);
    EXPECT_EQ(1.0, rec.renderX);

    // A new picture reports again.
    rec.formulaIndex = faulty;
    api().Init_Image(&rec);
    draw(0.1, 0.2, 0.1, 0.2);
    EXPECT_EQ(2, ScriptedPlatform::count("exception"));
}

INSTANTIATE_TEST_SUITE_P(Engine, FaultTest, ::testing::Values(kDivide, kOverflow, kInvalid, kNullWrite),
                         [](const auto& info) {
                             switch (info.param) {
                                 case kDivide: return std::string("DivideByZero");
                                 case kOverflow: return std::string("Overflow");
                                 case kInvalid: return std::string("InvalidOperation");
                                 default: return std::string("NullWrite");
                             }
                         });

// A fault stops the pixel where it happened, also when the faulting value
// would not end the loop by itself (a NaN passes neither test of the loop).
TEST_F(EngineTest, AFaultStopsThePixelAtTheFaultingStep) {
    formulaPath = testPluginPath("test_faultcourse.fll");
    bind(0, kProbe, 0, 100);
    draw(0.1, 0.2, 0.1, 0.2);
    EXPECT_EQ(1, ScriptedPlatform::count("exception"));
    // The next pixel's start reads how many steps the faulting pixel made.
    rec.formulaIndex = 1;
    draw(0.1, 0.2, 0.1, 0.2);
    EXPECT_EQ(4.0, rec.fdimX);
}

// A fault flag that the caller raised before the pixel is no fault of the
// pixel, and the caller finds it raised again afterwards.
TEST_F(EngineTest, AFlagRaisedBeforeThePixelIsNoFaultAndStaysRaised) {
    bind(kQuad, kCount, 0);
    feclearexcept(FE_ALL_EXCEPT);
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero;
    (void)inf;
    ASSERT_TRUE(fetestexcept(FE_DIVBYZERO));
    draw(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(0, ScriptedPlatform::count("exception"));
    EXPECT_EQ(101.0, rec.renderX);
    EXPECT_TRUE(fetestexcept(FE_DIVBYZERO));
    feclearexcept(FE_ALL_EXCEPT);
}

void drawThenFaultOutside() {
    ScriptedPlatform::install();
    FractalParams r = newRecord();
    std::string f = testPluginPath("test_formula.fll");
    std::string g = testPluginPath("test_render.rll");
    r.formulaFile = f.c_str();
    r.renderFile = g.c_str();
    EngineApi::get().Load_DLLFiles(&r);
    EngineApi::get().Init_Image(&r);
    EngineApi::get().DLLDraw(&r);  // the guard's handlers are installed now
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST(FaultOutsideTheEngine, IsNotSwallowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(drawThenFaultOutside(), "");
}

TEST(FaultOutsideTheEngine, CallerFloatingPointSettingsAreRestored) {
    ScriptedPlatform::install();
    FractalParams r = newRecord();
    std::string f = testPluginPath("test_formula.fll"), g = testPluginPath("test_render.rll");
    r.formulaFile = f.c_str();
    r.renderFile = g.c_str();
    r.renderIndex = 0;
    EngineApi::get().Load_DLLFiles(&r);
    EngineApi::get().Init_Image(&r);
    fesetround(FE_DOWNWARD);
    EngineApi::get().DLLDraw(&r);
    EXPECT_EQ(FE_DOWNWARD, fegetround());
    fesetround(FE_TONEAREST);
    EXPECT_EQ(0, fegetexcept());
}

}  // namespace
