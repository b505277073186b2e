#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin_library.h"
#include "engine_api.h"
#include "scripted_platform.h"
#include "stats_records.h"

// The statistics library loaded directly, an IterState of our own and four
// history arrays longer than the engine's 4000 entries, so that a write at an
// index of 4000 or more shows.
class StatsTest : public ::testing::Test {
protected:
    static constexpr int kCapacity = 4000;
    static constexpr int kLength = 5000;
    static constexpr double kUntouched = 42.0;

    StatsTest() : lib(testPluginPath("test_stats.rll")) {
        std::memset(&st, 0, sizeof st);
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) a->assign(kLength, kUntouched);
        st.xhist = xhist.data();
        st.yhist = yhist.data();
        st.orbitx = orbitx.data();
        st.orbity = orbity.data();
        st.epsilon = 0.05;
        st.cx = st.cy = 0.01;
    }

    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }

    const PluginEntry& rec(int r) const { return lib.entry(r); }
    // ImageInit then PixelInit of a record, as the engine starts a pixel.
    void start(int r) {
        rec(r).ImageInit(&st);
        st.iter = -1;
        rec(r).PixelInit(&st);
    }
    void step(int r, int iter) {
        st.iter = iter;
        rec(r).Iterate(&st);
    }
    void finish(int iter) {
        st.iter = iter;
        st.PixelDone(&st);
    }
    static void fill(std::vector<double>& a, std::initializer_list<double> values) {
        int i = 0;
        for (double d : values) a[i++] = d;
    }

    // One pixel of the statistics library through the real engine, with a
    // formula record of the engine tests' library; the window record ends in
    // `result`.
    void draw(int renderIndex, int formulaIndex, int mode, int maxit, double z, double c) {
        ScriptedPlatform::install();
        const std::string formula = testPluginPath("test_formula.fll");
        const std::string render = testPluginPath("test_stats.rll");
        FractalParams p = newRecord();
        p.formulaFile = formula.c_str();
        p.renderFile = render.c_str();
        p.formulaIndex = formulaIndex;
        p.renderIndex = renderIndex;
        p.fractalType = mode;
        p.Maxit = maxit;
        EngineApi& api = EngineApi::get();
        ASSERT_EQ(1, api.Load_DLLFiles(&p));
        ASSERT_EQ(1, api.Formula_Total());
        ASSERT_EQ(1, api.Init_Image(&p));
        p.zx = p.zy = z;
        p.cx = p.cy = c;
        ASSERT_EQ(1, api.DLLDraw(&p));
        result = p;
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
    }
    enum { kQuadFormula = 0, kStillFormula = 1 };

    FractalParams result{};
    PluginLibrary lib;
    IterState st;
    std::vector<double> xhist, yhist, orbitx, orbity;
};
