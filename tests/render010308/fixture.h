// render01, render03 and render08 loaded directly, an IterState of the test's
// own and four history arrays longer than the engine's 4000 entries, so that a
// write at an index of 4000 or more shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "scripted_platform.h"

namespace r010308_test {

struct Library {
    const char* file;
    int number;
};
inline const Library kLibraries[] = {{"render01.rll", 1}, {"render03.rll", 3}, {"render08.rll", 8}};
inline void PrintTo(const Library& l, std::ostream* os) { *os << l.file; }

class R010308Direct : public ::testing::Test, protected DirectPixel {
protected:
    static constexpr int kCapacity = 4000;
    static constexpr int kLength = 5000;
    static constexpr double kUntouched = 42.0;

    R010308Direct() : DirectPixel(kLength, kUntouched) {
        st.epsilon = 0.05;
        st.scale = st.scale2 = 1.0;
        st.cx = st.cy = 0.01;
    }

    void use(int number) {
        for (const Library& l : kLibraries)
            if (l.number == number) lib = std::make_unique<PluginLibrary>(binPath(l.file));
        ASSERT_TRUE(lib && lib->loaded()) << "render0" << number;
    }
    const PluginEntry& rec(int r) const { return lib->entry(r); }

    void start(int r) { DirectPixel::start(rec(r)); }
    void step(int r, int iter, double zx, double zy) { DirectPixel::step(rec(r), iter, zx, zy); }

    std::unique_ptr<PluginLibrary> lib;
};

// The real engine with one of the three libraries and a formula library.
struct Engine {
    std::string formula, render;
    FractalParams p{};
    bool loaded = false;

    Engine(const std::string& formulaPath, const std::string& renderFile)
        : formula(formulaPath), render(binPath(renderFile)) {
        ScriptedPlatform::install();
        p = newRecord();
        p.formulaFile = formula.c_str();
        p.renderFile = render.c_str();
        EngineApi& api = EngineApi::get();
        loaded = api.Load_DLLFiles(&p) == 1 && api.Formula_Total() == 1 && ScriptedPlatform::messages.empty();
    }
    ~Engine() {
        if (loaded) EngineApi::get().Free_DLLFiles(&p);
    }
    void setUp(int renderIndex, int formulaIndex, int mode, int maxit) {
        p.renderIndex = renderIndex;
        p.formulaIndex = formulaIndex;
        p.fractalType = mode;
        p.Maxit = maxit;
        EngineApi::get().Init_Image(&p);
    }
    // One pixel of a Mandelbrot-style picture: z and c both the pixel point.
    void draw(double x, double y) {
        p.zx = p.cx = x;
        p.zy = p.cy = y;
        EngineApi::get().DLLDraw(&p);
    }
};

// Records of the engine tests' formula library.
enum : int { kQuadFormula = 0, kStillFormula = 1, kEdgeFormula = 5 };

}  // namespace r010308_test
