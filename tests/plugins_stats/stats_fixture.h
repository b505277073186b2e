#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "plugin_library.h"
#include "engine_api.h"
#include "plugin_harness.h"
#include "scripted_platform.h"
#include "stats_records.h"

// The statistics library loaded directly, an IterState of our own and four
// history arrays longer than the engine's 4000 entries, so that a write at an
// index of 4000 or more shows.
class StatsTest : public ::testing::Test, protected DirectPixel {
protected:
    static constexpr int kCapacity = 4000;
    static constexpr int kLength = 5000;
    static constexpr double kUntouched = 42.0;

    StatsTest() : DirectPixel(kLength, kUntouched), lib(testPluginPath("test_stats.rll")) {
        st.epsilon = 0.05;
        st.cx = st.cy = 0.01;
    }

    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.error(); }

    const PluginEntry& rec(int r) const { return lib.entry(r); }
    // ImageInit then PixelInit of a record, as the engine starts a pixel.
    void start(int r) { DirectPixel::start(rec(r)); }
    // A step with the state as the test left it.
    void step(int r, int iter) {
        st.iter = iter;
        rec(r).Iterate(&st);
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
        ASSERT_NO_FATAL_FAILURE(bindPicture(p, formula, formulaIndex, render, renderIndex, mode, maxit));
        ASSERT_NO_FATAL_FAILURE(drawPixel(p, z, z, c, c));
        result = p;
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
    }
    enum { kQuadFormula = 0, kStillFormula = 1 };

    FractalParams result{};
    PluginLibrary lib;
};
