// formula01 and formula02 driven by the real engine: whole small pictures in
// the four iteration modes, and the first step of single pixels as the engine
// hands z and c over (parts exchanged, tiny parts lifted to 0.01).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "expect.h"
#include "plugin_harness.h"
#include "scripted_platform.h"

namespace {

using namespace f0102;

constexpr int kCountRender = 0;  // test_render: counts the steps, finish puts iter in ytot
constexpr int kFirstRender = 6;  // test_render: keeps z after the first step in xaux, yaux

class F0102Engine : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        rec = newRecord();
    }
    void TearDown() override {
        // The engine never frees what it loads; free it here so that every
        // test leaves the libraries as it found them.
        if (bound) EngineApi::get().Free_DLLFiles(&rec);
    }

    void bind(int library, int record, int render, int mode, int julia, int maxit) {
        formulaPath = libraryPath(library);
        renderPath = testPluginPath("test_render.rll");
        rec.juliaMode = julia;
        bound = true;  // freeing a record that holds no module is harmless
        ASSERT_NO_FATAL_FAILURE(bindPicture(rec, formulaPath, record, renderPath, render, mode, maxit));
        ASSERT_NE(nullptr, rec.formulaModule);
        ASSERT_EQ(20, rec.formulaTotal);
        ASSERT_TRUE(ScriptedPlatform::messages.empty()) << ScriptedPlatform::messages[0].text;
    }

    // One pixel, with the point and c in the viewer's plane.
    void draw(double px, double py, double cx, double cy) { drawPixel(rec, px, py, cx, cy); }

    std::string messagesText() const {
        std::string all;
        for (const ShownMessage& m : ScriptedPlatform::messages) all += m.caption + ": " + m.text + "; ";
        return all;
    }

    FractalParams rec{};
    std::string formulaPath, renderPath;
    bool bound = false;
};

// library, mode, julia
class F0102Picture : public F0102Engine, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

// For every record of the library: 16 x 12 pixels over [-2, 2] x [-1.5, 1.5],
// rows outer, columns inner, as the viewer draws; c is the pixel in a
// Mandelbrot picture and the Julia point otherwise.
TEST_P(F0102Picture, EveryRecordDrawsWithoutAFault) {
    const auto [library, mode, julia] = GetParam();
    constexpr int kW = 16, kH = 12, kMaxit = 50;
    ASSERT_NO_FATAL_FAILURE(bind(library, 0, kCountRender, mode, julia, kMaxit));
    rec.imageWidth = kW;
    rec.imageHeight = kH;
    // One loaded library, one picture per record, as the formula list switches them.
    for (int record = 0; record < 20; ++record) {
        SCOPED_TRACE("formula " + std::to_string(20 * library + 1 + record));
        rec.formulaIndex = record;
        ASSERT_EQ(1, EngineApi::get().Init_Image(&rec));
        const double step = 4.0 / kW;
        for (int row = 0; row < kH; ++row) {
            for (int col = 0; col < kW; ++col) {
                const double x = -2.0 + (col + 0.5) * step;
                const double y = -1.5 + (row + 0.5) * step;
                rec.iterationCount = -7;
                if (julia)
                    ASSERT_NO_FATAL_FAILURE(draw(x, y, -0.4, 0.25));
                else
                    ASSERT_NO_FATAL_FAILURE(draw(x, y, x, y));
                ASSERT_TRUE(ScriptedPlatform::messages.empty())
                    << "pixel " << col << "," << row << ": " << messagesText();
                ASSERT_GE(rec.iterationCount, 0);
                ASSERT_LE(rec.iterationCount, kMaxit + 1);
                EXPECT_EQ(rec.iterationCount, rec.renderY);  // the finish routine saw the same count
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, F0102Picture,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return "formula0" + std::to_string(std::get<0>(info.param)) + "_Mode" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_Julia" : "_Mandelbrot");
                         });

// Nothing in the routines guards against overflow: z^48 of a far pixel raises
// the fault that the engine catches and reports.
TEST_F(F0102Engine, AnOverflowInAStepIsTheEnginesFaultMessage) {
    ASSERT_NO_FATAL_FAILURE(bind(2, 17, kCountRender, 1, 0, 10));
    draw(1e7, 1e7, 0.1, 0.1);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size()) << messagesText();
    EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
}

// The first step of one pixel through the engine. The pixel point (-0.7, 0.3)
// and c = (0.25, -0.4) in the plane reach the formula as z = 0.3 - 0.7i and
// c = -0.4 + 0.25i.
struct FirstCase {
    const char* name;
    int library, record, mode, julia;
    Z (*want)();
};

Z formula22Step(Z z) {
    const Z c = kC0;
    return z - (pw(z, 4) * c + pw(z, 3) * c + z + c) / (4.0 * pw(z, 3) * c + 3.0 * pw(z, 2) * c + 1.0);
}

const FirstCase kFirst[] = {
    {"Formula21Newton", 1, 0, 1, 0, [] { return Z{0.143843, 0.0825249}; }},
    {"Formula21NewtonJulia", 1, 0, 1, 1, [] { return Z{0.251875, -0.29184}; }},
    // The start -0.5 enters the loop with its zero part lifted to 0.01.
    {"Formula22Mandelbrot", 1, 1, 0, 0, [] { return formula22Step({-0.5, 0.01}); }},
    // Warped M starts every pixel at (0.01, 0.01), whatever the formula's start.
    {"Formula22WarpedM", 1, 1, 2, 0, [] { return formula22Step({0.01, 0.01}); }},
    {"Formula50WarpedNJulia", 2, 9, 3, 1, [] { return Z{0.42367, -0.651975}; }},
    {"Formula60Newton", 2, 19, 1, 0, [] { return Z{-0.410164, -0.958348}; }},
};

class F0102FirstStep : public F0102Engine, public ::testing::WithParamInterface<FirstCase> {};

TEST_P(F0102FirstStep, MatchesTheFormulaOnTheEnginesValues) {
    const FirstCase& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(bind(f.library, f.record, kFirstRender, f.mode, f.julia, 10));
    draw(kZ0.im, kZ0.re, kC0.im, kC0.re);
    EXPECT_TRUE(ScriptedPlatform::messages.empty()) << messagesText();
    EXPECT_TRUE(sixDigits({rec.fdimX, rec.fdimY}, f.want()));
}

INSTANTIATE_TEST_SUITE_P(EdgePoint, F0102FirstStep, ::testing::ValuesIn(kFirst),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
