#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine_api.h"
#include "plugin_harness.h"
#include "scripted_platform.h"

// A window record bound to the test plug-ins through the real engine.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        formulaPath = testPluginPath("test_formula.fll");
        renderPath = testPluginPath("test_render.rll");
        rec = newRecord();
    }

    // Loads the test plug-ins by name and sets up a picture.
    void bind(int formulaIndex, int renderIndex, int fractalType = 0, int maxit = 100) {
        ASSERT_NO_FATAL_FAILURE(
            bindPicture(rec, formulaPath, formulaIndex, renderPath, renderIndex, fractalType, maxit));
        ScriptedPlatform::messages.clear();
    }

    void draw(double zx, double zy, double cx, double cy) {
        rec.iterationCount = 0;
        drawPixel(rec, zx, zy, cx, cy);
    }

    static EngineApi& api() { return EngineApi::get(); }

    std::string formulaPath, renderPath;
    FractalParams rec{};
};

// Test formula records.
enum : int { kQuad = 0, kStill, kDivide, kOverflow, kNullWrite, kEdge, kGrow, kInvalid };
// Test render records.
enum : int { kCount = 0, kProbe, kBadReset, kStop, kEarly, kRecord, kFirst };
