// Shared pieces of the render06/13/14 tests: the libraries loaded directly
// with an IterState of the test's own, and pixels through the real engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "scripted_platform.h"

inline const char* const kRender06 = "render06.rll";
inline const char* const kRender13 = "render13.rll";
inline const char* const kRender14 = "render14.rll";

struct LibraryCase {
    const char* file;
    int total;
};
inline const LibraryCase kLibraries[] = {{kRender06, 15}, {kRender13, 9}, {kRender14, 9}};

// One library per file for the whole test program.
inline PluginLibrary& renderLibrary(const std::string& file) { return loadedOnce(binPath(file)); }

struct Point {
    double zx, zy;
};

// The four results and the last-hit fields of a pixel.
struct Results {
    double xtot, ytot, xaux, yaux;
    int xiter, yiter;
    double avgtot;
};

// Direct calls: ImageInit, PixelInit, steps with z set by the test, finish.
class RenderTest : public ::testing::Test, protected DirectPixel {
protected:
    RenderTest() {
        st.epsilon = 0.5;
        st.scale = 1.0;
        st.scale2 = 1.0;
        st.maxit = 100;
        st.cx = 2.0;
        st.cy = 1.0;
    }

    void start(const char* file, int record) {
        PluginLibrary& lib = renderLibrary(file);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        entry = &lib.entry(record);
        DirectPixel::start(*entry);
    }
    void step(int iter, double zx, double zy) { DirectPixel::step(*entry, iter, zx, zy); }
    // A whole pixel: the orbit's points at iterations 0, 1, ..., then the
    // finish with count n.
    Results run(const char* file, int record, const std::vector<Point>& orbit, int n) {
        start(file, record);
        for (size_t i = 0; i < orbit.size(); ++i) step(static_cast<int>(i), orbit[i].zx, orbit[i].zy);
        finish(n);
        return {st.xtot, st.ytot, st.xaux, st.yaux, st.xiter, st.yiter, st.avgtot};
    }

    const PluginEntry* entry = nullptr;
};

// Formula records of the tests' own formula library.
enum : int { kStateQuadratic = 0, kHugeRealPart = 1 };

inline std::string testFormulaPath() { return testPluginPath("test_r061314_formula.fll"); }

// The quadratic map of a real formula library when the build has one, else
// the tests' own.
inline std::pair<std::string, int> quadraticFormula() {
    const std::string dated = binPath("formula03.fll");
    if (std::filesystem::exists(dated)) return {dated, 0};
    return {testFormulaPath(), kStateQuadratic};
}

// A window record bound to a formula and a render record through the engine.
class EngineRun {
public:
    EngineRun(const std::string& formula, int formulaIndex, const char* render, int renderIndex, int mode,
              int maxit, double epsilon)
        : formula_(formula), render_(binPath(render)) {
        rec = newRecord();
        choosePlugins(rec, formula_, formulaIndex, render_, renderIndex, mode, maxit);
        rec.epsilon = epsilon;
        EngineApi& api = EngineApi::get();
        api.Load_DLLFiles(&rec);
        api.Formula_Total();
        api.Init_Image(&rec);
    }
    ~EngineRun() { EngineApi::get().Free_DLLFiles(&rec); }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // One pixel; point and constant given as the viewer hands them over (the
    // engine swaps the parts).
    void draw(double zx, double zy, double cx, double cy) {
        rec.zx = zx;
        rec.zy = zy;
        rec.cx = cx;
        rec.cy = cy;
        rec.iterationCount = 0;
        EngineApi::get().DLLDraw(&rec);
    }

    FractalParams rec{};

private:
    std::string formula_, render_;
};
