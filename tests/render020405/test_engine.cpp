// render02, render04 and render05 through the real engine: pixels worked out
// by hand, the bailout record ending the loop, record 0, and whole small
// pictures of every record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine_api.h"
#include "scripted_platform.h"
#include "samples_fixture.h"

namespace samples_test {
namespace {

enum : int { kQuadFormula = 0, kStillFormula = 1, kEdgeFormula = 5 };  // records of test_formula.fll

class SamplesEngine : public ::testing::Test {
protected:
    void SetUp() override { ScriptedPlatform::install(); }
    void TearDown() override { unbind(); }

    void bind(const std::string& formula, int formulaIndex, int lib, int record, int mode, int maxit) {
        unbind();
        formulaPath = formula;
        renderPath = binPath(libraryFile(lib));
        rec = newRecord();
        rec.epsilon = 0.5;
        loaded = true;  // freeing a record that holds no module is harmless
        ASSERT_NO_FATAL_FAILURE(bindPicture(rec, formulaPath, formulaIndex, renderPath, record, mode, maxit));
        ASSERT_EQ(17, rec.renderTotal);
        ASSERT_TRUE(ScriptedPlatform::messages.empty()) << ScriptedPlatform::messages[0].text;
    }
    void unbind() {
        if (loaded) api().Free_DLLFiles(&rec);
        loaded = false;
    }
    // The viewer's pixel point; the plug-ins see its parts exchanged.
    void draw(double px, double py) {
        rec.iterationCount = -7;
        drawPixel(rec, px, py, px, py);
    }
    static EngineApi& api() { return EngineApi::get(); }

    std::string formulaPath, renderPath;
    FractalParams rec{};
    bool loaded = false;
};

// z*z + c from z = c = (0.5, 0.5), epsilon 0.5, Mandelbrot mode:
//   iter 0: z = (0.5, 1)       iter 1: z = (-0.25, 1.5)
//   iter 2: z = (-1.6875, -0.25)   iter 3: z = (3.28515625, 1.34375), escapes
// so the finish sees n = 3.
// render04 record 1: x samples 1, 50, 1, 1 (0.5 is no hit), y 1, 1, 50, 1;
// sums 53 and 2503, extremes 50 and 1 on both axes.
// render02 record 1 steps at iterations 2 and 3 only: x samples 1, 1, y 50, 1,
// extremes from the seeds; the y hit at iteration 2 notes zy = -0.25.
TEST_F(SamplesEngine, HandWorkedPixelOfRecord1) {
    struct Case {
        int lib;
        double renderX, renderY, fdimX, fdimY;
    };
    const double r04 = 1.4097880291732476;
    const double r02 = 1.7733129573970638;
    ASSERT_NEAR(r04, onePass(3, 53, 2503, 50, 1), 1e-14);
    ASSERT_NEAR(r02, onePass(3, 2, 2, 10, -10), 1e-14);
    ASSERT_LT(onePass(3, 51, 2501, 50, -10), r02);
    const Case cases[] = {{4, r04, r04, 0.0, 0.0}, {5, r04, r04, 0.0, 0.0}, {2, r02, r02, 0.0, -0.25}};
    for (const Case& k : cases) {
        bind(testPluginPath("test_formula.fll"), kQuadFormula, k.lib, 1, 0, 50);
        draw(0.5, 0.5);
        const std::string where = libraryFile(k.lib);
        EXPECT_TRUE(ScriptedPlatform::messages.empty()) << where;
        EXPECT_EQ(3, rec.iterationCount) << where;
        EXPECT_NEAR(k.renderX, rec.renderX, 1e-14) << where;
        EXPECT_NEAR(k.renderY, rec.renderY, 1e-14) << where;
        EXPECT_EQ(k.fdimX, rec.fdimX) << where;
        EXPECT_EQ(k.fdimY, rec.fdimY) << where;
    }
}

// Record 2 sets done at its first hit, and the engine ends the loop after that
// step: render04 at the first hit, render02 not before iteration 5.
TEST_F(SamplesEngine, BailoutRecordEndsTheLoop) {
    struct Case {
        int lib, formula;
        double px, py;  // plug-ins see z = (py, px)
        int count;
        double renderX, fdimX;
    };
    // still z = (0.125, 0.5): x criterion 0.25 hits every step.
    // render02: the hit at iteration 5 ends the loop (count 6); x sample 50,
    // y 1 at n = 6; y never hit, so both take the x estimate; xaux = zx.
    const double still02 = 1.3949051244235071;
    ASSERT_NEAR(still02, onePass(6, 50, 2500, 50, -10), 1e-14);
    const Case cases[] = {
        {2, kStillFormula, 0.5, 0.125, 6, still02, 0.125},
        {4, kStillFormula, 0.5, 0.125, 1, 0.0, 0.0},  // hit at iteration 0; n = 1 gives no estimate
        {5, kStillFormula, 0.5, 0.125, 1, 0.0, 0.0},
        // z*z + c from (0.5, 0.5): abs(zx / ytemp) = 0.25 / 1.5 at iteration 1
        {4, kQuadFormula, 0.5, 0.5, 2, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        bind(testPluginPath("test_formula.fll"), k.formula, k.lib, 2, 0, 50);
        draw(k.px, k.py);
        const std::string where = libraryFile(k.lib) + " formula " + std::to_string(k.formula);
        EXPECT_TRUE(ScriptedPlatform::messages.empty()) << where;
        EXPECT_EQ(k.count, rec.iterationCount) << where;
        EXPECT_NEAR(k.renderX, rec.renderX, 1e-14) << where;
        EXPECT_EQ(rec.renderX, rec.renderY) << where;
        EXPECT_EQ(k.fdimX, rec.fdimX) << where;
        EXPECT_EQ(0.0, rec.fdimY) << where;
    }
}

TEST_F(SamplesEngine, RecordZeroAfterAnotherRecord) {
    for (int lib : kLibraries) {
        bind(testPluginPath("test_formula.fll"), kQuadFormula, lib, 14, 0, 50);
        draw(0.5, 0.5);
        ASSERT_NE(0.0, rec.renderX);
        rec.renderIndex = 0;
        ASSERT_EQ(1, api().Init_Image(&rec));
        draw(0.5, 0.5);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(0.0, rec.renderX) << libraryFile(lib);
        EXPECT_EQ(0.0, rec.renderY) << libraryFile(lib);
        EXPECT_EQ(0.0, rec.fdimX) << libraryFile(lib);
        EXPECT_EQ(0.0, rec.fdimY) << libraryFile(lib);
    }
}

// Exponential smoothing of the hand-worked pixel: the four steps add
// exp(-1.25), exp(-2.3125), exp(-2.91015625) and exp(-(3.28515625^2 + 1.34375^2)).
TEST_F(SamplesEngine, ExponentialSmoothingPixel) {
    const double z4 = 3.28515625 * 3.28515625 + 1.34375 * 1.34375;
    double total = std::exp(-1.25) + std::exp(-2.3125) + std::exp(-2.91015625) + std::exp(-z4);
    total = total + std::exp(-total);
    for (int lib : kLibraries) {
        bind(testPluginPath("test_formula.fll"), kQuadFormula, lib, 14, 0, 50);
        draw(0.5, 0.5);
        EXPECT_EQ(3, rec.iterationCount);
        EXPECT_DOUBLE_EQ(total / 231.0, rec.renderX) << libraryFile(lib);
        EXPECT_EQ(rec.renderX, rec.renderY) << libraryFile(lib);
        EXPECT_EQ(0.0, rec.fdimX);
        EXPECT_EQ(0.0, rec.fdimY);
    }
}

// z = (2, 0), then (3, 0) for good: in Newton mode the steps run at
// iterations 0 to 2. render02's square bubbles divide by zy = 0 at iteration
// 2, a fault that the engine reports; render04 divides by the floored 1e-24.
TEST_F(SamplesEngine, ZeroDivisorOfRender02IsTheEnginesFault) {
    for (int lib : kLibraries) {
        for (int r : {15, 16}) {
            ScriptedPlatform::messages.clear();
            bind(testPluginPath("test_formula.fll"), kEdgeFormula, lib, r, 1, 50);
            rec.renderX = 123.0;
            draw(0.5, 0.5);
            const std::string where = libraryFile(lib) + " record " + std::to_string(r);
            if (lib == 2) {
                ASSERT_EQ(1u, ScriptedPlatform::messages.size()) << where;
                EXPECT_EQ("exception", ScriptedPlatform::messages[0].text) << where;
                EXPECT_EQ(123.0, rec.renderX) << where;
            } else {
                EXPECT_TRUE(ScriptedPlatform::messages.empty()) << where;
                EXPECT_EQ(3, rec.iterationCount) << where;
                // The x criterion (zx / 1e-24 and more) misses: samples 1, 1, 1.
                // y: record 15 (0 + 4) * 4 misses; record 16 0 + 0 hits with
                // samples 100, 120, 124.
                EXPECT_NEAR(onePass(3, 3, 3, 1, 1), rec.renderX, 1e-14) << where;
                const double y = r == 15 ? onePass(3, 3, 3, 1, 1) : onePass(3, 344, 39776, 124, 100);
                EXPECT_NEAR(y, rec.renderY, 1e-14) << where;
            }
        }
    }
}

struct PixelResult {
    double renderX, renderY, fdimX, fdimY;
    int count;
};

// A whole 16x12 picture over [-2, 2] x [-1.5, 1.5] with Maxit 50.
std::string pictureFormula() {
    const std::string real = binPath("formula03.fll");
    return access(real.c_str(), R_OK) == 0 ? real : testPluginPath("test_formula.fll");
}

class SamplesPicture : public SamplesEngine {
protected:
    std::vector<PixelResult> picture(int lib, int record, int mode) {
        std::vector<PixelResult> out;
        bind(pictureFormula(), 0, lib, record, mode, 50);
        if (HasFatalFailure()) return out;
        for (int j = 0; j < 12; ++j) {
            for (int i = 0; i < 16; ++i) {
                draw(-2.0 + 0.25 * (i + 0.5), -1.5 + 0.25 * (j + 0.5));
                out.push_back({rec.renderX, rec.renderY, rec.fdimX, rec.fdimY, rec.iterationCount});
            }
        }
        return out;
    }
};

TEST_F(SamplesPicture, EveryRecordDrawsAWholePicture) {
    if (pictureFormula() == binPath("formula03.fll")) {
        bind(pictureFormula(), 0, 4, 0, 0, 50);
        ASSERT_STREQ("z^2+c ", rec.formulaDescription);
    }
    for (int mode : {0, 1}) {
        for (int r = 0; r < kRecords; ++r) {
            std::vector<PixelResult> four;
            for (int lib : kLibraries) {
                ScriptedPlatform::messages.clear();
                std::vector<PixelResult> got = picture(lib, r, mode);
                const std::string where =
                    libraryFile(lib) + " record " + std::to_string(r) + " mode " + std::to_string(mode);
                ASSERT_EQ(192u, got.size()) << where;
                EXPECT_TRUE(ScriptedPlatform::messages.empty())
                    << where << ": " << ScriptedPlatform::messages.size() << " messages, first "
                    << ScriptedPlatform::messages[0].text;
                if (lib == 4) four = got;
                if (lib == 5) {
                    for (size_t p = 0; p < got.size(); ++p) {
                        const PixelResult& a = four[p];
                        const PixelResult& b = got[p];
                        const bool same = std::memcmp(&a.renderX, &b.renderX, sizeof a.renderX) == 0 &&
                                          std::memcmp(&a.renderY, &b.renderY, sizeof a.renderY) == 0 &&
                                          std::memcmp(&a.fdimX, &b.fdimX, sizeof a.fdimX) == 0 &&
                                          std::memcmp(&a.fdimY, &b.fdimY, sizeof a.fdimY) == 0 && a.count == b.count;
                        EXPECT_TRUE(same) << where << " pixel " << p;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace samples_test
