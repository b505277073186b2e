// formula09 and formula10 through the real engine: the start and the first
// step of every record as the engine hands them z and c, and whole small
// pictures of every record in the Mandelbrot and Newton modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "reference.h"
#include "scripted_platform.h"

namespace {

using ref::Z;

// Records of the test render library.
constexpr int kCountRender = 0;  // counts the steps
constexpr int kProbeRender = 1;  // z after the formula's start in fdim, c at the finish in render
constexpr int kFirstRender = 6;  // z after the first step in fdim

constexpr int kUntouched = -77;  // iteration count left by a pixel whose copy-out was skipped

const char* libraryFile(int lib) { return lib == 9 ? "formula09.fll" : "formula10.fll"; }

class EngineBinding {
public:
    explicit EngineBinding(int lib)
        : formulaPath_(binPath(libraryFile(lib))), renderPath_(testPluginPath("test_render.rll")) {
        ScriptedPlatform::install();
        rec = newRecord();
    }
    ~EngineBinding() {
        if (rec.formulaModule || rec.renderModule) EngineApi::get().Free_DLLFiles(&rec);
    }

    void bind(int record, int render, int mode, int julia, int maxit) {
        rec.juliaMode = julia;
        rec.juliaFixed = julia;
        rec.Bailout = 4;
        ASSERT_NO_FATAL_FAILURE(bindPicture(rec, formulaPath_, record, renderPath_, render, mode, maxit));
        ASSERT_EQ(21, rec.formulaTotal);
        ASSERT_TRUE(ScriptedPlatform::messages.empty());
    }

    void draw(double zx, double zy, double cx, double cy) {
        rec.iterationCount = kUntouched;
        drawPixel(rec, zx, zy, cx, cy);
    }

    FractalParams rec{};

private:
    std::string formulaPath_, renderPath_;
};

double lifted(double part) { return std::fabs(part) < 1e-24 ? 0.01 : part; }

// What the engine hands a formula for pixel point P and constant C.
struct Handed {
    Z z, c;
};
Handed handed(double px, double py, double qx, double qy) {
    return {{lifted(py), lifted(px)}, {lifted(qy), lifted(qx)}};
}

// The start and one step of a record in the tests' own arithmetic; the
// engine's lift of tiny parts of z comes between them.
struct Expected {
    Z startZ, startC, firstZ;
};
Expected expected(int lib, int r, int julia, Handed h) {
    Expected e;
    if (lib == 9) {
        ref::F09 s{h.z, h.c, {}};
        ref::start09(r, s, julia != 0);
        e.startZ = s.z;
        e.startC = s.c;
        s.z = {lifted(s.z.re), lifted(s.z.im)};
        ref::step09(r, s);
        e.firstZ = s.z;
    } else {
        ref::F10 s{h.z, h.c, {}, {}};
        ref::start10(r, s, julia != 0);
        e.startZ = s.z;
        e.startC = s.c;
        s.z = {lifted(s.z.re), lifted(s.z.im)};
        ref::step10(r, s);
        e.firstZ = s.z;
    }
    return e;
}

class EngineRecords : public ::testing::TestWithParam<int> {};

TEST_P(EngineRecords, StartReplacedCAndFirstStepOfEveryRecordInBothModes) {
    const int lib = GetParam();
    EngineBinding eng(lib);
    struct Pixel {
        double px, py, qx, qy;
    } pixels[] = {{0.6, -0.4, 0.3, 0.7}, {-1.2, 0.0, -1.2, 0.0}, {0.25, 1.5, -0.8, 0.15}};
    for (int r = 0; r < 21; ++r) {
        for (int julia : {0, 1}) {
            for (const Pixel& p : pixels) {
                const Handed h = handed(p.px, p.py, p.qx, p.qy);
                const Expected e = expected(lib, r, julia, h);
                const std::string at = "formula" + std::to_string(lib) + " record " + std::to_string(r) +
                                       " julia " + std::to_string(julia) + " pixel " + ref::show({p.px, p.py});

                eng.bind(r, kProbeRender, 0, julia, 0);
                for (int again = 0; again < 2; ++again) {
                    eng.draw(p.px, p.py, p.qx, p.qy);
                    EXPECT_EQ(e.startZ.re, eng.rec.fdimX) << at << " start z";
                    EXPECT_EQ(e.startZ.im, eng.rec.fdimY) << at << " start z";
                    EXPECT_EQ(e.startC.re, eng.rec.renderX) << at << " c of the pixel";
                    EXPECT_EQ(e.startC.im, eng.rec.renderY) << at << " c of the pixel";
                }

                eng.bind(r, kFirstRender, 0, julia, 0);
                eng.draw(p.px, p.py, p.qx, p.qy);
                EXPECT_EQ(e.firstZ.re, eng.rec.fdimX) << at << " first step";
                EXPECT_EQ(e.firstZ.im, eng.rec.fdimY) << at << " first step";
                EXPECT_TRUE(ScriptedPlatform::messages.empty()) << at;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formula0910, EngineRecords, ::testing::Values(9, 10),
                         [](const auto& info) { return "formula" + std::to_string(info.param); });

class Pictures : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

// A 16 x 12 picture of every record with at most 50 iterations: no crash, the
// only message is the engine's "exception", and it comes exactly for the
// pixels whose arithmetic really fails; every other pixel ends as the
// routines called directly end it.
TEST_P(Pictures, EveryRecordDrawsASmallPicture) {
    const auto [lib, mode, julia] = GetParam();
    constexpr int kWidth = 16, kHeight = 12, kMaxit = 50;
    constexpr double kJuliaX = -0.4, kJuliaY = 0.6;
    EngineBinding eng(lib);
    PluginLibrary direct(binPath(libraryFile(lib)));
    ASSERT_TRUE(direct.loaded()) << direct.error();

    std::string summary;
    for (int r = 0; r < 21; ++r) {
        eng.bind(r, kCountRender, mode, julia, kMaxit);
        int faults = 0;
        for (int row = 0; row < kHeight; ++row) {
            for (int col = 0; col < kWidth; ++col) {
                const double px = -2.0 + col * (4.0 / kWidth), py = -1.5 + row * (3.0 / kHeight);
                const double qx = julia ? kJuliaX : px, qy = julia ? kJuliaY : py;
                eng.draw(px, py, qx, qy);
                const bool faulted = eng.rec.iterationCount == kUntouched;
                const EmulatedPixel rp = emulatePixel(direct.entry(r), mode, julia, px, py, qx, qy, kMaxit, 4.0);
                ASSERT_EQ(rp.raised, faulted) << "record " << r << " pixel " << col << "," << row;
                if (faulted) {
                    ++faults;
                } else {
                    EXPECT_EQ(rp.iter, eng.rec.iterationCount) << "record " << r << " pixel " << col << "," << row;
                    EXPECT_GE(eng.rec.iterationCount, 0);
                    EXPECT_LE(eng.rec.iterationCount, kMaxit + 1);
                }
            }
        }
        for (const ShownMessage& m : ScriptedPlatform::messages) {
            EXPECT_EQ("exception", m.text) << "record " << r;
            EXPECT_EQ("floating point failure", m.caption) << "record " << r;
        }
        EXPECT_EQ(faults > 0, !ScriptedPlatform::messages.empty()) << "record " << r;
        if (faults > 0) summary += " " + std::to_string(r) + "(" + std::to_string(faults) + ")";
    }
    std::printf("[ faults   ] formula%02d %s %s: %s\n", lib, mode == 0 ? "Mandelbrot" : "Newton",
                julia ? "Julia" : "plane", summary.empty() ? "none" : ("records(pixels)" + summary).c_str());
}

INSTANTIATE_TEST_SUITE_P(Formula0910, Pictures,
                         ::testing::Combine(::testing::Values(9, 10), ::testing::Values(0, 1),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return "formula" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == 0 ? "_Mandelbrot" : "_Newton") +
                                    (std::get<2>(info.param) == 0 ? "" : "_Julia");
                         });

}  // namespace
