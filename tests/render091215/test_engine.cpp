// The three libraries through the real engine: whole small pictures of every
// record, and the quotients without guard, which divide by zero inside the
// engine's pixel work and end in its fault catch.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine_api.h"
#include "plugin_library.h"
#include "scripted_platform.h"
#include "strands_fixture.h"

namespace {

enum { kQuadFormula = 0, kStillFormula = 1 };  // records of the test formula library

class EngineStrands : public ::testing::Test {
protected:
    void SetUp() override { ScriptedPlatform::install(); }

    void bind(const std::string& formula, int formulaIndex, const std::string& library, int record, int mode,
              int maxit) {
        formulaPath = formula;
        renderPath = binPath(library + ".rll");
        rec = newRecord();
        rec.epsilon = 0.05;
        bindPicture(rec, formulaPath, formulaIndex, renderPath, record, mode, maxit);
    }

    // The viewer's pixel: z and c as the window sets them (the engine swaps
    // the parts, so the plug-ins see z = (zy, zx) and c = (cy, cx)).
    void draw(double zx, double zy, double cx, double cy) { drawPixel(rec, zx, zy, cx, cy); }

    std::string formulaPath, renderPath;
    FractalParams rec{};
};

// formula03's record 0 "z^2+c " when it is built, else the test formula's z*z + c.
std::string quadraticFormula() {
    const std::string dated = binPath("formula03.fll");
    if (std::filesystem::exists(dated)) {
        PluginLibrary lib(dated);
        if (lib.loaded() && lib.total() > 0 && std::string(lib.entry(0).description) == "z^2+c ") return dated;
    }
    return testPluginPath("test_formula.fll");
}

struct PictureMode {
    const char* name;
    int fractalType;
    bool julia;
};

const PictureMode kModes[] = {
    {"Mandelbrot", 0, false}, {"Newton", 1, false}, {"WarpedM", 2, false},
    {"WarpedN", 3, false},    {"Julia", 0, true},
};

class WholePicture : public EngineStrands, public ::testing::WithParamInterface<std::string> {};

// 16 x 12 pixels, Maxit 50, every record, every mode: no fault, no report, and
// finite results; in a Mandelbrot picture every method colours some pixels.
TEST_P(WholePicture, EveryRecordEveryMode) {
    const std::string formula = quadraticFormula();
    for (const PictureMode& m : kModes) {
        for (int record = 0; record < 9; ++record) {
            bind(formula, 0, GetParam(), record, m.fractalType, 50);
            rec.juliaMode = m.julia ? 1 : 0;
            int coloured = 0;
            for (int row = 0; row < 12; ++row) {
                for (int col = 0; col < 16; ++col) {
                    const double x = -2.2 + 0.2 * col + 0.013;
                    const double y = -1.2 + 0.2 * row + 0.007;
                    if (m.julia)
                        draw(x, y, -0.745, 0.113);
                    else
                        draw(x, y, x, y);
                    ASSERT_TRUE(std::isfinite(rec.renderX) && std::isfinite(rec.renderY) &&
                                std::isfinite(rec.fdimX) && std::isfinite(rec.fdimY))
                        << m.name << " record " << record << " pixel " << col << ", " << row;
                    if (rec.renderX != 0.0 || rec.renderY != 0.0 || rec.fdimX != 0.0) ++coloured;
                }
            }
            EXPECT_TRUE(ScriptedPlatform::messages.empty())
                << m.name << " record " << record << ": " << ScriptedPlatform::messages[0].text;
            ScriptedPlatform::messages.clear();
            if (record == 0) {
                EXPECT_EQ(0, coloured) << m.name;
            } else if (m.fractalType == 0 && !m.julia) {
                EXPECT_GT(coloured, 0) << "record " << record;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Strands, WholePicture, ::testing::ValuesIn(strandsLibraries()),
                         [](const auto& info) { return info.param; });

// A criterion value equal to limit in a quotient without guard: the engine's
// traps turn the division by zero into a fault, which it reports once
// ("exception", "floating point failure"); the record keeps its results.
struct UnguardedCase {
    const char* library;
    int record;
    double zx, zy;  // z as the plug-ins see it; c = (3, 4), limit 5
};

void PrintTo(const UnguardedCase& c, std::ostream* os) { *os << c.library << " record " << c.record; }

const UnguardedCase kUnguarded[] = {
    {"render09", 6, 1.0, 2.0},  // 1 + 4 = 5
    {"render09", 8, 5.0, 1.0},  // 5 / 1 = 5
    {"render12", 8, 5.0, 1.0},
    {"render15", 8, 1.0, 5.0},  // the y ratio
};

class Unguarded : public EngineStrands, public ::testing::WithParamInterface<UnguardedCase> {};

TEST_P(Unguarded, DivisionByZeroEndsInTheFaultCatch) {
    const UnguardedCase& c = GetParam();
    bind(testPluginPath("test_formula.fll"), kStillFormula, c.library, c.record, 0, 50);
    rec.Bailout = 100;  // z stays put and never escapes: the loop runs to the limit

    // A neighbour pixel inside the band, a little off limit: computed normally.
    draw(c.zy, c.zx * 1.004, 4.0, 3.0);
    ASSERT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_NE(0.0, rec.renderX + rec.renderY);
    EXPECT_EQ(51, rec.iterationCount);

    rec.renderX = rec.renderY = rec.fdimX = rec.fdimY = 123.0;
    rec.iterationCount = 77;
    draw(c.zy, c.zx, 4.0, 3.0);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
    EXPECT_EQ(123.0, rec.renderX);
    EXPECT_EQ(123.0, rec.renderY);
    EXPECT_EQ(123.0, rec.fdimX);
    EXPECT_EQ(77, rec.iterationCount);

    // The picture goes on: the next pixel is computed.
    draw(c.zy, c.zx * 1.004, 4.0, 3.0);
    EXPECT_EQ(51, rec.iterationCount);
    EXPECT_NE(123.0, rec.renderX);
}

INSTANTIATE_TEST_SUITE_P(Strands, Unguarded, ::testing::ValuesIn(kUnguarded), [](const auto& info) {
    return std::string(info.param.library) + "_record" + std::to_string(info.param.record);
});

// The guarded records at the same pixel neither hit nor fault.
TEST_F(EngineStrands, GuardedRecordsAtLimitNeitherHitNorFault) {
    for (const char* lib : {"render12", "render15"}) {
        bind(testPluginPath("test_formula.fll"), kStillFormula, lib, 6, 0, 50);
        draw(2.0, 1.0, 4.0, 3.0);  // z = (1, 2): 1 + 4 = limit
        EXPECT_TRUE(ScriptedPlatform::messages.empty()) << lib;
        EXPECT_EQ(0.0, rec.renderX) << lib;
    }
    bind(testPluginPath("test_formula.fll"), kStillFormula, "render09", 7, 0, 50);
    draw(5.0, 1.0, 4.0, 3.0);  // z = (1, 5): (1/5) * (5/(1/5)) = 5 = limit
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(0.0, rec.renderX);
}

// render12 record 3 through the engine: z stays at (0.15, 0.1), which hits the
// radius 0.05 at every step (0.0325); the loop runs to the limit; xtot = ytot = pi/2.
TEST_F(EngineStrands, Render12Record3GivesHalfPi) {
    bind(testPluginPath("test_formula.fll"), kStillFormula, "render12", 3, 0, 20);
    draw(0.1, 0.15, 0.3, 0.4);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(21, rec.iterationCount);
    EXPECT_NEAR(std::numbers::pi / 2, rec.renderX, 1e-15);
    EXPECT_EQ(rec.renderX, rec.renderY);
    // The one-pass orbit estimate of the constant orbit.
    EXPECT_TRUE(std::isfinite(rec.fdimX));
    EXPECT_NE(0.0, rec.fdimX);
}

}  // namespace
