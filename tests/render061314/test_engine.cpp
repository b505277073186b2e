// render06, render13 and render14 through the real engine: a pixel worked out
// by hand, the lifts reaching the formula's next step, the fault catch for an
// overflowing criterion, and whole small pictures of every record.
#include <cmath>
#include <map>

#include "render_fixture.h"

namespace {

class RenderEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedPlatform::install(); }
};

// ---- A pixel worked out by hand ----
//
// z := z*z + c with z0 = c = (0.5, 0.25) (handed over as (0.25, 0.5): the
// engine swaps the parts), Maxit 2, so the loop makes three steps and ends at
// the limit with n = 3:
//   z1 = (0.25 - 0.0625 + 0.5, 0.125 + 0.125 + 0.25) = (0.6875, 0.5)
//   z2 = (0.47265625 - 0.25 + 0.5, 0.34375 + 0.34375 + 0.25) = (0.72265625, 0.9375)
//   z3 = (0.5222320556640625 - 0.87890625 + 0.5, 2 * 0.677490234375 + 0.25)
//      = (0.1433258056640625, 1.60498046875)
// epsilon 0.5: the only part within it is zx of z3 (zy of z1 equals it: no hit).
//   render06 record 1: x samples 1, 1, 3 * (1 - 0.28665...) = 2.14004...; y
//     samples 1, 1, 1 (spread floored); both take the x spread.
//   render06 record 3: x adds 0.2 * (1 - |zx*zx*zy| / 0.5) at z3 (0.03297...),
//     y adds at z1 (|0.25 * 0.6875| = 0.171875) and z3 (0.03686...).
//   render06 record 9: zx samples 0.6875, 0.72265625, 0.1433...: sum 1.5535...,
//     squares 1.0172..., spread sqrt(squares/3 - (sum/3)^2)/3.
struct PixelCase {
    const char* file;
    int record;
    double renderX, renderY, fdimX, fdimY;
};

std::ostream& operator<<(std::ostream& os, const PixelCase& c) { return os << c.file << " record " << c.record; }

const PixelCase kPixelCases[] = {
    {kRender06, 1, 0.1791408150552425, 0.1791408150552425, 0.1433258056640625, 0.0},
    {kRender06, 2, 0.025814070446267847, 0.025814070446267847, 0.1433258056640625, 0.0},
    {kRender06, 3, 0.2964437416351302, 0.2964437416351302, 0.1433258056640625, 1.60498046875},
    {kRender06, 4, 0.02968715602123509, 0.02968715602123509, 0.1433258056640625, 1.60498046875},
    {kRender06, 5, 0.0, 0.0, 0.0, 0.0},
    {kRender06, 6, 0.376486601257479, 0.376486601257479, 0.1433258056640625, 0.5},
    {kRender06, 7, 0.0, 0.0, 0.0, 0.0},
    {kRender06, 8, 0.0, 0.0, 0.0, 0.0},
    {kRender06, 9, 0.08840041334393783, 0.15145052822547023, 0.1433258056640625, 1.60498046875},
    {kRender06, 10, 0.08840041334393783, 0.15145052822547023, 0.1433258056640625, 1.60498046875},
    {kRender06, 11, 0.08840041334393783, 0.15145052822547023, 0.1433258056640625, 1.60498046875},
    {kRender06, 12, 0.018032018238973036, 0.08884426087913391, 0.1433258056640625, 1.60498046875},
    {kRender06, 13, 2.3657360559705074, 1.6035696865184699, 0.1433258056640625, 1.60498046875},
    {kRender06, 14, 0.08840041334393783, 0.15145052822547023, 0.1433258056640625, 1.60498046875},
    {kRender13, 1, 0.1791408150552425, 0.1791408150552425, 0.1433258056640625, 0.0},
    {kRender13, 2, 0.025814070446267847, 0.025814070446267847, 0.0, 0.0},
    {kRender13, 3, 0.4553150593598945, 0.4553150593598945, 0.0, 0.0},
    {kRender13, 4, 0.02968715602123509, 0.02968715602123509, 0.1433258056640625, 1.60498046875},
    {kRender13, 6, 0.376486601257479, 0.376486601257479, 0.1433258056640625, 0.5},
    {kRender14, 1, 1.40636441103591, 1.9744840889840978, 0.0, 0.0},
    {kRender14, 2, 1.9744840889840978, 1.9744840889840978, 0.0, 0.0},
    {kRender14, 3, 0.19488036472238157, 0.05454545454545454, 0.0, 0.0},
    {kRender14, 4, 0.2964437416351302, 0.18356925090629375, 0.0, 0.0},
    {kRender14, 6, 0.376486601257479, 0.376486601257479, 0.1433258056640625, 0.5},
};

class HandPixel : public RenderEngineTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(HandPixel, ResultsMatchTheWorkedOrbit) {
    const PixelCase& c = GetParam();
    EngineRun run(testFormulaPath(), kStateQuadratic, c.file, c.record, 0, 2, 0.5);
    run.draw(0.25, 0.5, 0.25, 0.5);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(3, run.rec.iterationCount);
    EXPECT_DOUBLE_EQ(c.renderX, run.rec.renderX);
    EXPECT_DOUBLE_EQ(c.renderY, run.rec.renderY);
    EXPECT_EQ(c.fdimX, run.rec.fdimX);
    EXPECT_EQ(c.fdimY, run.rec.fdimY);
}

INSTANTIATE_TEST_SUITE_P(Records, HandPixel, ::testing::ValuesIn(kPixelCases), [](const auto& info) {
    return std::string(info.param.file).substr(0, 8) + "_" + std::to_string(info.param.record);
});

TEST_F(RenderEngineTest, HandPixelSpreadOfRender06Record1) {
    EngineRun run(testFormulaPath(), kStateQuadratic, kRender06, 1, 0, 2, 0.5);
    run.draw(0.25, 0.5, 0.25, 0.5);
    const double hit = 3.0 * (1.0 - 0.1433258056640625 / 0.5);
    const double sum = 2.0 + hit, squares = 2.0 + hit * hit;
    EXPECT_DOUBLE_EQ(std::sqrt(squares / 3 - (sum / 3) * (sum / 3)) / 3, run.rec.renderX);
}

// ---- The lifts reach the formula's next step ----
//
// z0 = (0.5, 1e-24), c = (0.25, -1e-24) (the engine keeps parts of exactly
// 1e-24). Each step of z*z + c gives zy = 2 * 0.5 * zy + (-1e-24): from a lifted
// 1e-24 that is 0 again, lifted again, so the last hit of a z-floor record is
// +1e-24. Without a floor zy drifts to 0, -1e-24, -2e-24, ...
TEST_F(RenderEngineTest, LiftedZIsWhatTheFormulaIteratesWith) {
    struct Case {
        const char* file;
        int record;
        bool lifts;
    } cases[] = {{kRender06, 1, false}, {kRender06, 2, true}, {kRender06, 6, true}, {kRender06, 9, true},
                 {kRender13, 1, false}, {kRender13, 6, true}, {kRender14, 6, true}};
    for (const Case& c : cases) {
        EngineRun run(testFormulaPath(), kStateQuadratic, c.file, c.record, 0, 10, 0.05);
        run.draw(1e-24, 0.5, -1e-24, 0.25);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        EXPECT_EQ(11, run.rec.iterationCount) << c.file << " " << c.record;
        if (c.lifts)
            EXPECT_EQ(1e-24, run.rec.fdimY) << c.file << " " << c.record;
        else
            EXPECT_LT(run.rec.fdimY, -5e-24) << c.file << " " << c.record;
    }
}

// ---- Divisions and products with no guard ----
//
// The divisors are floored or the division happens only on a hit, so nothing
// divides by zero; a quotient or product that overflows raises the engine's
// fault catch, which keeps the previous results.
TEST_F(RenderEngineTest, OverflowingCriterionIsCaughtByTheEngine) {
    struct Case {
        const char* file;
        int record;
        bool faults;
    } cases[] = {
        {kRender13, 3, true},   // (1e145)^2 / 1e-24
        {kRender14, 3, true},   // the same criterion
        {kRender06, 7, true},   // (1e145)^3
        {kRender06, 3, false},  // (1e145)^2 * 1e-30
        {kRender06, 2, false},  // 1e145 / 1e-24
        {kRender06, 13, false}, // atan of 1e-24 / 1e145 and 1e145 / 1e-24
    };
    for (const Case& c : cases) {
        ScriptedPlatform::install();
        EngineRun run(testFormulaPath(), kHugeRealPart, c.file, c.record, 0, 50, 0.05);
        run.rec.renderX = 123.0;
        run.draw(0.3, 0.4, 0.3, 0.4);
        if (c.faults) {
            ASSERT_EQ(1u, ScriptedPlatform::messages.size()) << c.file << " " << c.record;
            EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
            EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
            EXPECT_EQ(123.0, run.rec.renderX) << c.file << " " << c.record;
        } else {
            EXPECT_TRUE(ScriptedPlatform::messages.empty()) << c.file << " " << c.record;
            EXPECT_NE(123.0, run.rec.renderX) << c.file << " " << c.record;
            EXPECT_TRUE(std::isfinite(run.rec.renderX));
            EXPECT_EQ(0, run.rec.iterationCount);
        }
    }
}

// ---- Whole small pictures ----

struct Picture {
    std::vector<double> renderX, renderY, fdimX, fdimY;
    std::vector<int> count;
};

// 16 x 12 pixels over [-2, 2] x [-1.5, 1.5], c the pixel (Mandelbrot and the
// convergence mode alike).
Picture drawPicture(const std::string& formula, int formulaIndex, const char* file, int record, int mode,
                    double epsilon) {
    Picture p;
    EngineRun run(formula, formulaIndex, file, record, mode, 50, epsilon);
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 16; ++col) {
            const double x = -2.0 + 4.0 * col / 15.0, y = -1.5 + 3.0 * row / 11.0;
            run.draw(x, y, x, y);
            p.renderX.push_back(run.rec.renderX);
            p.renderY.push_back(run.rec.renderY);
            p.fdimX.push_back(run.rec.fdimX);
            p.fdimY.push_back(run.rec.fdimY);
            p.count.push_back(run.rec.iterationCount);
        }
    }
    return p;
}

void expectSame(const Picture& a, const Picture& b, const std::string& what) {
    EXPECT_EQ(a.renderX, b.renderX) << what;
    EXPECT_EQ(a.renderY, b.renderY) << what;
    EXPECT_EQ(a.fdimX, b.fdimX) << what;
    EXPECT_EQ(a.fdimY, b.fdimY) << what;
    EXPECT_EQ(a.count, b.count) << what;
}

TEST_F(RenderEngineTest, EveryRecordDrawsWholePicturesWithoutAFault) {
    const auto [formula, formulaIndex] = quadraticFormula();
    for (int mode : {0, 1}) {
        std::map<std::pair<std::string, int>, Picture> pictures;
        for (const LibraryCase& l : kLibraries) {
            for (int r = 0; r < l.total; ++r) {
                ScriptedPlatform::install();
                const Picture p = drawPicture(formula, formulaIndex, l.file, r, mode, 0.05);
                const std::string what = std::string(l.file) + " record " + std::to_string(r) + " mode " +
                                         std::to_string(mode);
                EXPECT_TRUE(ScriptedPlatform::messages.empty())
                    << what << ": " << ScriptedPlatform::messages.front().text;
                for (size_t i = 0; i < p.renderX.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(p.renderX[i]) && std::isfinite(p.renderY[i]) &&
                                std::isfinite(p.fdimX[i]) && std::isfinite(p.fdimY[i]))
                        << what << " pixel " << i;
                }
                pictures[{l.file, r}] = p;
            }
        }
        auto pic = [&](const char* file, int r) -> const Picture& { return pictures.at({file, r}); };
        const std::string m = " mode " + std::to_string(mode);
        for (int r : {10, 11, 14}) expectSame(pic(kRender06, 9), pic(kRender06, r), "record " + std::to_string(r) + m);
        for (int r = 5; r <= 8; ++r) {
            expectSame(pic(kRender06, r), pic(kRender13, r), "render13 record " + std::to_string(r) + m);
            expectSame(pic(kRender06, r), pic(kRender14, r), "render14 record " + std::to_string(r) + m);
        }
        for (int r : {1, 4}) expectSame(pic(kRender06, r), pic(kRender13, r), "render13 record " + std::to_string(r) + m);
        // Records 1 to 4 of render14 and 2, 3 of render13 are variants of their own.
        EXPECT_NE(pic(kRender06, 3).renderX, pic(kRender13, 3).renderX) << m;
        EXPECT_NE(pic(kRender06, 1).renderX, pic(kRender14, 1).renderX) << m;
    }
}

TEST_F(RenderEngineTest, EpsilonZeroDividesNothing) {
    const auto [formula, formulaIndex] = quadraticFormula();
    for (const LibraryCase& l : kLibraries) {
        for (int r = 1; r <= 8; ++r) {
            ScriptedPlatform::install();
            const Picture p = drawPicture(formula, formulaIndex, l.file, r, 0, 0.0);
            EXPECT_TRUE(ScriptedPlatform::messages.empty()) << l.file << " record " << r;
            for (size_t i = 0; i < p.fdimX.size(); ++i) {
                ASSERT_EQ(0.0, p.fdimX[i]) << l.file << " record " << r << " pixel " << i;  // no hit
                ASSERT_EQ(0.0, p.fdimY[i]) << l.file << " record " << r << " pixel " << i;
            }
        }
    }
}

}  // namespace
