// Fixtures for render07, render10 and render11: direct calls on an IterState
// of our own, and pixels through the real engine with a scripted orbit.
#pragma once

#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"
#include "scripted_orbit.h"
#include "scripted_platform.h"

inline const char* const kSplitLibraries[] = {"render07.rll", "render10.rll", "render11.rll"};

using Orbit = std::vector<std::pair<double, double>>;

// Flags that the engine turns into a fault while a pixel is computed.
constexpr int kTrapFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// One render library loaded directly; the test drives the pixel itself.
class SplitDirectFixture : public ::testing::Test, protected DirectPixel {
protected:
    explicit SplitDirectFixture(const char* file) : lib(binPath(file)) {
        st.epsilon = 0.05;
        st.scale = 1.0;
        st.scale2 = 1.0;
        st.bailout = 4.0;
        st.maxit = 100;
        st.cx = 1.5;  // abs(c) = 2.5, the band (2.45, 2.55)
        st.cy = 2.0;
    }

    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }

    const PluginEntry& rec(int r) const { return lib.entry(r); }

    // ImageInit and PixelInit of record r, as the engine starts a pixel.
    void start(int r) {
        record = r;
        DirectPixel::start(rec(r));
    }
    // The formula has left z at (zx, zy); the render step of iteration `iter`.
    void step(int iter, double zx, double zy) { DirectPixel::step(rec(record), iter, zx, zy); }

    PluginLibrary lib;
    int record = 0;
};

// Pixels through the engine, with the scripted formula or another formula
// library.
class SplitEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        ASSERT_TRUE(scriptLib().loaded()) << scriptLib().error();
        script() = ScriptedOrbit{};
        rec = newRecord();
        rec.fractalType = 0;
        rec.epsilon = 0.05;
        rec.Bailout = 4;
    }

    // The scripted formula stays loaded for the whole process, so the orbit
    // written here is the one the engine's copy follows.
    static PluginLibrary& scriptLib() {
        static PluginLibrary lib(testPluginPath("scripted_formula.fll"));
        return lib;
    }
    static ScriptedOrbit& script() {
        return *static_cast<ScriptedOrbit*>(dlsym(scriptLib().module(), "scripted_orbit"));
    }
    static void setOrbit(const Orbit& orbit) {
        ScriptedOrbit& s = script();
        s.length = static_cast<int32_t>(orbit.size());
        for (size_t k = 0; k < orbit.size(); ++k) {
            s.z[k][0] = orbit[k].first;
            s.z[k][1] = orbit[k].second;
        }
    }
    static void setC(double cx, double cy) {
        script().setC = 1;
        script().cx = cx;
        script().cy = cy;
    }

    // Loads the plug-ins and sets up a picture.
    void bind(const std::string& formula, int formulaIndex, const std::string& render, int renderIndex, int mode,
              int maxit) {
        formulaPath = formula;
        renderPath = render;
        bindPicture(rec, formulaPath, formulaIndex, renderPath, renderIndex, mode, maxit);
    }
    void bindScripted(const char* renderFile, int renderIndex, int mode = 0, int maxit = 20) {
        bind(testPluginPath("scripted_formula.fll"), 0, binPath(renderFile), renderIndex, mode, maxit);
    }
    // One pixel: z = c = the pixel point (px, py), as the viewer sets it in a
    // Mandelbrot picture.
    void draw(double px, double py) {
        rec.renderX = rec.renderY = rec.fdimX = rec.fdimY = -99.0;
        rec.iterationCount = -99;
        drawPixel(rec, px, py, px, py);
    }

    std::string formulaPath, renderPath;
    FractalParams rec{};
};
