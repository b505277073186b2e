// The render loop at pixels whose computation faults: the engine reports the
// fault once a picture and leaves the record's results as they were; such a
// pixel takes the results of the pixel before, weighted once like any other.
#include <gtest/gtest.h>

#include <memory>

#include "app_title.h"
#include "coordinates.h"
#include "engine_api.h"
#include "fractal_document.h"
#include "scripted_platform.h"

namespace volmar::viewer {
namespace {

// Records of the test plug-ins: the quadratic map, a step that divides by
// zero, and the counting render.
enum : int { kQuad = 0, kDivide = 2 };
enum : int { kCount = 0 };

class FaultedPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        setEngineLibraryPath(binPath("VolmarDLL.so"));
        setApplicationTitle(kProgramName);
        formula = testPluginPath("test_formula.fll");
        render = testPluginPath("test_render.rll");
        doc = std::make_shared<FractalDocument>();
        SetNewDefaults(&doc->rec);
        doc->rec.formulaFile = formula.c_str();
        doc->rec.renderFile = render.c_str();
        doc->rec.formulaIndex = kQuad;
        doc->rec.renderIndex = kCount;
        doc->rec.fractalType = 0;
        doc->lastFormulaIndex = kQuad;
        ASSERT_TRUE(InitializeMainDLL(&doc->rec, doc->entries));
        ASSERT_TRUE(doc->makePicture(160, 120));
    }
    void TearDown() override { setEngineLibraryPath(std::string()); }

    std::string formula, render;
    std::shared_ptr<FractalDocument> doc;
};

TEST_F(FaultedPixels, TakeTheResultsOfThePixelBeforeWeightedOnce) {
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());

    // Every pixel of the next picture faults. The record holds what the colour
    // step of the last pixel left; weighted again at every pixel it would
    // leave the channels' integer range within a few pixels.
    doc->rec.formulaIndex = kDivide;
    doc->lastFormulaIndex = kDivide;
    const double heldX = doc->rec.renderX, heldY = doc->rec.renderY;
    const double heldFdimX = doc->rec.fdimX, heldFdimY = doc->rec.fdimY;
    const QRgb kUnset = qRgb(1, 2, 3);
    doc->picture.fill(kUnset);
    ScriptedPlatform::messages.clear();

    EXPECT_EQ(RenderResult::Finished, doc->UpdateFractal());
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);

    // One colour everywhere, from the results the record held, stored as such.
    const QRgb first = doc->picture.pixel(0, 0);
    EXPECT_NE(kUnset, first | 0xFF000000u);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            ASSERT_EQ(first, doc->picture.pixel(x, y)) << "pixel " << x << ", " << y;
            const size_t i = FractalDocument::storeIndex(x, y);
            ASSERT_EQ(heldX, doc->storedRenderX[i]);
            ASSERT_EQ(heldY, doc->storedRenderY[i]);
            ASSERT_EQ(heldFdimX, doc->storedFdimX[i]);
            ASSERT_EQ(heldFdimY, doc->storedFdimY[i]);
        }
    }
}

}  // namespace
}  // namespace volmar::viewer
