#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine_api.h"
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
        rec.formulaFile = formulaPath.c_str();
        rec.renderFile = renderPath.c_str();
        rec.formulaIndex = formulaIndex;
        rec.renderIndex = renderIndex;
        rec.fractalType = fractalType;
        rec.Maxit = maxit;
        ASSERT_EQ(1, api().Load_DLLFiles(&rec));
        ASSERT_EQ(1, api().Formula_Total());
        ASSERT_EQ(1, api().Init_Image(&rec));
        ScriptedPlatform::messages.clear();
    }

    void draw(double zx, double zy, double cx, double cy) {
        rec.zx = zx;
        rec.zy = zy;
        rec.cx = cx;
        rec.cy = cy;
        rec.iterationCount = 0;
        ASSERT_EQ(1, api().DLLDraw(&rec));
    }

    static EngineApi& api() { return EngineApi::get(); }

    std::string formulaPath, renderPath;
    FractalParams rec{};
};

// Test formula records.
enum : int { kQuad = 0, kStill, kDivide, kOverflow, kNullWrite, kEdge, kGrow, kInvalid };
// Test render records.
enum : int { kCount = 0, kProbe, kBadReset, kStop, kEarly, kRecord, kFirst };
