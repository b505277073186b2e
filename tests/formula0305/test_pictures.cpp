// formula03 and formula05 through the real engine: the starts as the engine
// hands them on, and a whole small picture for every record in the Mandelbrot
// and Newton modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "reference.h"
#include "scripted_platform.h"

namespace {

using ref::Z;

enum : int { kCountRender = 0, kProbeRender = 1 };

class DatedEngine : public ::testing::Test {
protected:
    void bind(int lib) {
        ScriptedPlatform::install();
        formulaPath = binPath(lib == 3 ? "formula03.fll" : "formula05.fll");
        renderPath = testPluginPath("test_render.rll");
        rec = newRecord();
        rec.formulaFile = formulaPath.c_str();
        rec.renderFile = renderPath.c_str();
        ASSERT_EQ(1, api().Load_DLLFiles(&rec));
        ASSERT_EQ(1, api().Formula_Total());
        loaded = true;
        ASSERT_EQ(21, rec.formulaTotal);
        ASSERT_STREQ("z^2+c ", rec.formulaDescription);
        ASSERT_TRUE(ScriptedPlatform::messages.empty());
    }
    void TearDown() override {
        if (loaded) api().Free_DLLFiles(&rec);
    }
    static EngineApi& api() { return EngineApi::get(); }

    std::string formulaPath, renderPath;
    FractalParams rec{};
    bool loaded = false;
};

// Probe render: fdimX, fdimY give z as the formula's start left it, renderX,
// renderY the c that the pixel ended with (no step writes c).
TEST_F(DatedEngine, StartsAndReplacedConstantsInBothModes) {
    struct Case {
        int lib, record, juliaMode;
    };
    std::vector<Case> cases;
    for (int lib : {3, 5})
        for (int r = 0; r < 21; ++r)
            for (int j : {0, 1}) cases.push_back({lib, r, j});

    const double px = 0.45, py = -0.35;  // pixel point in the viewer's plane
    const double jx = 0.3, jy = -0.2;    // Julia constant
    int bound = 0;
    for (const Case& k : cases) {
        if (k.lib != bound) {
            if (loaded) api().Free_DLLFiles(&rec);
            loaded = false;
            bind(k.lib);
            bound = k.lib;
        }
        rec.formulaIndex = k.record;
        rec.renderIndex = kProbeRender;
        rec.fractalType = 1;
        rec.Maxit = 0;
        rec.juliaMode = k.juliaMode;
        ASSERT_EQ(1, api().Init_Image(&rec));
        rec.zx = px;
        rec.zy = py;
        rec.cx = k.juliaMode ? jx : px;
        rec.cy = k.juliaMode ? jy : py;
        ASSERT_EQ(1, api().DLLDraw(&rec));
        ASSERT_TRUE(ScriptedPlatform::messages.empty()) << ScriptedPlatform::messages[0].text;

        // The plug-ins see the parts exchanged.
        const Z z{py, px};
        const Z c = k.juliaMode ? Z{jy, jx} : Z{py, px};
        const ref::Start want = ref::model(k.lib, k.record).start(z, c, k.juliaMode != 0);
        const std::string where = "formula0" + std::to_string(k.lib) + " record " + std::to_string(k.record) +
                                  (k.juliaMode ? " Julia" : " Mandelbrot");
        EXPECT_TRUE(ref::same(want.z, Z{rec.fdimX, rec.fdimY}))
            << where << ": z " << ref::show({rec.fdimX, rec.fdimY}) << " want " << ref::show(want.z);
        EXPECT_TRUE(ref::same(want.c, Z{rec.renderX, rec.renderY}))
            << where << ": c " << ref::show({rec.renderX, rec.renderY}) << " want " << ref::show(want.c);
    }
}

struct Plane {
    const char* name;
    double xmin, ymin, width, height;
};

class DatedPictures : public DatedEngine {
protected:
    static constexpr int kWidth = 16, kHeight = 12, kMaxit = 50;

    // Draws the plane with every record of the library in modes 0 and 1 and
    // returns the pictures that reported a caught fault.
    std::vector<std::string> drawAll(int lib, const Plane& plane) {
        std::vector<std::string> faulted;
        if (loaded) api().Free_DLLFiles(&rec);
        loaded = false;
        bind(lib);
        PluginLibrary direct(formulaPath);
        EXPECT_TRUE(direct.loaded());
        if (!direct.loaded()) return faulted;
        const double stepX = plane.width / kWidth, stepY = plane.height / kHeight;
        for (int r = 0; r < 21; ++r) {
            for (int mode : {0, 1}) {
                const std::string where = "formula0" + std::to_string(lib) + " record " + std::to_string(r) +
                                          " mode " + std::to_string(mode);
                rec.formulaIndex = r;
                rec.renderIndex = kCountRender;
                rec.fractalType = mode;
                rec.Maxit = kMaxit;
                rec.juliaMode = 0;
                EXPECT_EQ(1, api().Init_Image(&rec));
                ScriptedPlatform::messages.clear();
                bool anyRaised = false;
                int failedPixels = 0;
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        rec.zx = x * stepX + plane.xmin;
                        rec.zy = y * stepY + plane.ymin;
                        rec.cx = rec.zx;
                        rec.cy = rec.zy;
                        rec.iterationCount = -12345;
                        EXPECT_EQ(1, api().DLLDraw(&rec));
                        const EmulatedPixel e =
                            emulatePixel(direct.entry(r), mode, 0, rec.zx, rec.zy, rec.zx, rec.zy, kMaxit, rec.Bailout);
                        if (e.raised) {
                            anyRaised = true;
                            ++failedPixels;
                            continue;
                        }
                        EXPECT_EQ(e.iter, rec.iterationCount) << where << " pixel " << x << "," << y;
                        EXPECT_EQ(rec.renderY, rec.iterationCount) << where;
                    }
                }
                for (const ShownMessage& m : ScriptedPlatform::messages) {
                    EXPECT_EQ("exception", m.text) << where;
                    EXPECT_EQ("floating point failure", m.caption) << where;
                }
                const bool caught = ScriptedPlatform::count("exception") > 0;
                EXPECT_EQ(anyRaised, caught) << where;
                if (caught) faulted.push_back(where + " (" + std::to_string(failedPixels) + " pixels)");
            }
        }
        return faulted;
    }
};

// 16 by 12 pixels, Maxit 50, Bailout 4, over the usual plane and over a far
// one whose points overflow some steps: no crash, no message but a caught
// "exception", and that only where the arithmetic of a pixel really fails;
// the other pixels' counts are those of the engine's loop.
TEST_F(DatedPictures, EveryRecordDrawsASmallPictureInBothModes) {
    const Plane planes[] = {{"plane -2..2 x -1.5..1.5", -2.0, -1.5, 4.0, 3.0},
                            {"far plane -300..300 x -1.5e5..1.5e5", -300.0, -1.5e5, 600.0, 3e5}};
    for (const Plane& plane : planes) {
        std::vector<std::string> faulted;
        for (int lib : {3, 5}) {
            const std::vector<std::string> f = drawAll(lib, plane);
            faulted.insert(faulted.end(), f.begin(), f.end());
        }
        std::printf("%s: pictures with a caught floating-point fault: %zu\n", plane.name, faulted.size());
        for (const std::string& f : faulted) std::printf("  %s\n", f.c_str());
        if (plane.xmin < -100.0) {
            EXPECT_FALSE(faulted.empty()) << "the far plane should reach the fault path";
        }
    }
}

}  // namespace
