// One window's picture never depends on what another window's record did in
// the engine between two of its pictures: a load, a failed load, a cancelled
// dialog, a refused picture, or a picture drawn with any render record.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "scripted_platform.h"

namespace {

EngineApi& api() { return EngineApi::get(); }

// The engine's results of every pixel of a small picture, drawn as a window
// draws it: one set-up, then the pixels row by row (c is the pixel's point).
struct Results {
    std::vector<double> values;
};

// A failure names the first pixel that differs.
void PrintTo(const Results& r, std::ostream* os) {
    *os << r.values.size() / 5 << " pixels";
}

::testing::AssertionResult samePicture(const Results& expected, const Results& actual) {
    if (expected.values.size() != actual.values.size())
        return ::testing::AssertionFailure() << expected.values.size() / 5 << " pixels against "
                                             << actual.values.size() / 5;
    for (size_t i = 0; i < expected.values.size(); i += 5) {
        if (std::memcmp(&expected.values[i], &actual.values[i], 5 * sizeof(double)) != 0) {
            ::testing::AssertionResult f = ::testing::AssertionFailure();
            f << "pixel " << i / 5 << " differs: renderX, renderY, fdimX, fdimY, count";
            for (int k = 0; k < 5; ++k) f << (k ? ", " : " ") << expected.values[i + k] << " -> " << actual.values[i + k];
            return f;
        }
    }
    return ::testing::AssertionSuccess();
}

Results drawPicture(FractalParams& rec, int width = 24, int height = 18) {
    Results r;
    api().Init_Image(&rec);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rec.zx = -2.1 + 3.0 * x / width;
            rec.zy = -1.2 + 2.4 * y / height;
            rec.cx = rec.zx;
            rec.cy = rec.zy;
            rec.renderX = rec.renderY = rec.fdimX = rec.fdimY = -7.0;
            rec.iterationCount = -7;
            api().DLLDraw(&rec);
            r.values.insert(r.values.end(),
                            {rec.renderX, rec.renderY, rec.fdimX, rec.fdimY, double(rec.iterationCount)});
        }
    }
    return r;
}

std::string fll(int n) { return binPath((n < 10 ? "formula0" : "formula1") + std::to_string(n % 10) + ".fll"); }
std::string rll(int n) { return binPath((n < 10 ? "render0" : "render1") + std::to_string(n % 10) + ".rll"); }

// A second window's record, bound through the real engine by name.
struct Other {
    std::string formula, render;
    FractalParams rec = newRecord();
    void load(const std::string& f, int fi, const std::string& r, int ri, std::deque<std::optional<std::string>> answers = {}) {
        formula = f;
        render = r;
        choosePlugins(rec, formula, fi, render, ri, 0, 200);
        ScriptedPlatform::answers = std::move(answers);
        api().Load_DLLFiles(&rec);
        api().Formula_Total();
    }
};

class OtherRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        // Window B: formula03 record 0 with render05 record 3 (a method with a
        // finish routine of its own), Mandelbrot, 300 iterations.
        formulaB = fll(3);
        renderB = rll(5);
        b = newRecord();
        ASSERT_NO_FATAL_FAILURE(bindPicture(b, formulaB, 0, renderB, 3, 0, 300));
        b.epsilon = 0.05;
        drawPicture(b);
        alone = drawPicture(b);
        ASSERT_TRUE(samePicture(alone, drawPicture(b))) << "a picture drawn twice in a row";
        ScriptedPlatform::reset();
    }

    std::string formulaB, renderB;
    FractalParams b{};
    Results alone;
};

struct Between {
    const char* name;
    std::function<void()> act;
};

TEST_F(OtherRecordTest, APictureIsTheSameWhateverAnotherRecordDidBeforeIt) {
    const std::string missing = binPath("no_such_formula.fll");
    const std::string noInfo = testPluginPath("test_noinfo.fll");
    const std::vector<Between> cases = {
        {"a load of other plug-ins", [] { Other().load(fll(1), 5, rll(1), 4); }},
        {"a load of the same plug-ins with other records", [] { Other().load(fll(3), 7, rll(5), 0); }},
        {"a failed load", [&] { Other().load(missing, 0, rll(1), 4); }},
        {"a load of a library without Info", [&] { Other().load(noInfo, 0, rll(2), 1); }},
        {"a cancelled formula dialog", [] { Other().load("", 0, rll(1), 4, {std::nullopt}); }},
        {"a cancelled render dialog", [] { Other().load(fll(1), 5, "", 4, {std::nullopt}); }},
        {"a draw, then a cancelled render dialog (the viewer's Open New Render File)",
         [] {
             Other o;
             o.load(fll(1), 5, rll(1), 4);
             drawPicture(o.rec, 6, 4);
             o.render = "";
             o.rec.renderFile = o.render.c_str();
             ScriptedPlatform::answers = {std::nullopt};
             api().Load_DLLFiles(&o.rec);
             api().Formula_Total();
         }},
        {"a refused Max Iterations",
         [] {
             Other o;
             o.load(fll(1), 5, rll(1), 4);
             o.rec.Maxit = 5000;
             drawPicture(o.rec, 6, 4);
         }},
        {"a picture of a fractal type that is not implemented",
         [] {
             Other o;
             o.load(fll(1), 5, rll(1), 4);
             o.rec.fractalType = 7;
             drawPicture(o.rec, 6, 4);
         }},
        {"a Newton picture", [] {
             Other o;
             o.load(fll(2), 3, rll(9), 2);
             o.rec.fractalType = 1;
             drawPicture(o.rec, 6, 4);
         }},
    };
    for (const Between& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(samePicture(alone, drawPicture(b))) << "after " << c.name;
        ScriptedPlatform::reset();
    }
}

// Every record of every render library drawn in another window, with the
// other window's own formula (some of them fault on its points, which the
// engine reports and goes on); then B again.
TEST_F(OtherRecordTest, APictureIsTheSameAfterAnotherRecordDrewWithAnyRenderRecord) {
    for (int lib = 1; lib <= 15; ++lib) {
        Other o;
        o.load(fll(1), 5, rll(lib), 0);
        ASSERT_GT(o.rec.renderTotal, 0) << rll(lib);
        const int total = o.rec.renderTotal;
        for (int entry = 0; entry < total; ++entry) {
            SCOPED_TRACE(rll(lib) + " record " + std::to_string(entry));
            o.rec.renderIndex = entry;
            o.rec.epsilon = 0.3;
            drawPicture(o.rec, 8, 6);
            ASSERT_TRUE(samePicture(alone, drawPicture(b))) << rll(lib) << " record " << entry;
        }
    }
}

}  // namespace

// Every render record as B's own, each after a picture of another window with
// a record of another render library: what the other method left in the
// engine's state or in a library they share never reaches B's picture.
TEST(OtherRecordSweep, EveryRenderRecordDrawsAlikeAfterAnotherWindowsPicture) {
    ScriptedPlatform::install();
    for (int lib = 1; lib <= 15; ++lib) {
        std::string f = fll(1), r = rll(lib);
        FractalParams own = newRecord();
        ASSERT_NO_FATAL_FAILURE(bindPicture(own, f, 0, r, 0, 0, 100));
        for (int entry = 0; entry < own.renderTotal; ++entry) {
            SCOPED_TRACE(r + " record " + std::to_string(entry));
            own.renderIndex = entry;
            own.epsilon = 0.05;
            drawPicture(own, 12, 9);
            const Results alone = drawPicture(own, 12, 9);
            Other o;
            const int otherLib = lib % 15 + 1;
            o.load(fll(3), entry % 21, rll(otherLib), 0);
            o.rec.renderIndex = (entry * 7 + 3) % o.rec.renderTotal;
            o.rec.epsilon = 0.7;
            o.rec.fractalType = entry % 2;
            drawPicture(o.rec, 12, 9);
            EXPECT_TRUE(samePicture(alone, drawPicture(own, 12, 9)))
                << "after " << rll(otherLib) << " record " << o.rec.renderIndex;
        }
    }
    ScriptedPlatform::reset();
}
