// Pictures written a row at a time: what a row leaves in the picture, and the
// render loop's picture against the colour step of every pixel on its own.
#include <gtest/gtest.h>

#include <memory>

#include "app_title.h"
#include "colouring.h"
#include "coordinates.h"
#include "engine_api.h"
#include "fractal_document.h"
#include "scripted_platform.h"

using namespace volmar::viewer;

namespace {

constexpr QRgb kOld = 0xff102030;

QImage filled(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, format);
    img.fill(QColor(kOld));
    return img;
}

TEST(PictureRow, PixelsWithoutAColourKeepWhatThePictureHas) {
    QImage img = filled(5, 2);
    PictureRow row;
    row.begin(img, 1);
    row.set(1, pixelColour(255, 0, 0));
    row.set(3, pixelColour(0, 0, 255));
    row.set(7, pixelColour(1, 1, 1));  // outside: dropped
    row.set(-1, pixelColour(1, 1, 1));
    row.end(img);
    EXPECT_EQ(kOld, img.pixel(0, 1));
    EXPECT_EQ(qRgb(255, 0, 0), img.pixel(1, 1));
    EXPECT_EQ(kOld, img.pixel(2, 1));
    EXPECT_EQ(qRgb(0, 0, 255), img.pixel(3, 1));
    EXPECT_EQ(kOld, img.pixel(4, 1));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(kOld, img.pixel(x, 0));
}

TEST(PictureRow, AFullRowAndALaterColourOfTheSamePixel) {
    QImage img = filled(4, 1);
    PictureRow row;
    row.begin(img, 0);
    for (int x = 0; x < 4; ++x) row.set(x, pixelColour(x, 2 * x, 3 * x));
    row.set(2, pixelColour(9, 9, 9));
    row.end(img);
    EXPECT_EQ(qRgb(0, 0, 0), img.pixel(0, 0));
    EXPECT_EQ(qRgb(1, 2, 3), img.pixel(1, 0));
    EXPECT_EQ(qRgb(9, 9, 9), img.pixel(2, 0));
    EXPECT_EQ(qRgb(3, 6, 9), img.pixel(3, 0));
}

// The picture may be replaced while a row is computed (events are let through
// while a message is up): only what falls inside the present one is written.
TEST(PictureRow, APictureReplacedBySmallerOneTakesWhatFits) {
    QImage img = filled(6, 4);
    PictureRow row;
    row.begin(img, 1);
    for (int x = 0; x < 6; ++x) row.set(x, pixelColour(200, 100, 50));
    img = filled(3, 2);
    row.end(img);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(qRgb(200, 100, 50), img.pixel(x, 1));
    EXPECT_EQ(kOld, img.pixel(0, 0));

    PictureRow below;
    below.begin(filled(6, 4), 3);
    below.set(0, pixelColour(1, 2, 3));
    below.end(img);  // row 3 is not in the smaller picture
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_NE(qRgb(1, 2, 3), img.pixel(x, y));
}

// What does not fit into a narrower picture would run on into its next row.
TEST(PictureRow, ARowWiderThanThePictureLeavesTheRowsBelowAlone) {
    for (const bool full : {true, false}) {  // every pixel coloured, or all but the first
        QImage narrow = filled(3, 3);
        PictureRow top;
        top.begin(filled(6, 3), 0);
        for (int x = full ? 0 : 1; x < 6; ++x) top.set(x, pixelColour(9, 8, 7));
        top.end(narrow);
        EXPECT_EQ(full ? qRgb(9, 8, 7) : kOld, narrow.pixel(0, 0)) << full;
        for (int x = 1; x < 3; ++x) EXPECT_EQ(qRgb(9, 8, 7), narrow.pixel(x, 0)) << full;
        for (int y = 1; y < 3; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(kOld, narrow.pixel(x, y)) << "pixel " << x << "," << y << " " << full;
    }
}

TEST(PictureRow, OtherFormatsTakeTheColouredPixelsOnly) {
    QImage img = filled(3, 1, QImage::Format_RGB888);
    PictureRow row;
    row.begin(img, 0);
    row.set(1, pixelColour(10, 20, 30));
    row.end(img);
    EXPECT_EQ(kOld, img.pixel(0, 0));
    EXPECT_EQ(qRgb(10, 20, 30), img.pixel(1, 0));
    EXPECT_EQ(kOld, img.pixel(2, 0));
}

// The render loop writes a row at a time; each of its pixels must be what the
// colour step of that pixel sets on its own, with the same carried state.
class LoopPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        setEngineLibraryPath(binPath("VolmarDLL.so"));
        setApplicationTitle(kProgramName);
        formula = testPluginPath("test_formula.fll");
        render = testPluginPath("test_render.rll");
    }
    void TearDown() override { setEngineLibraryPath(std::string()); }

    std::shared_ptr<FractalDocument> draw(int blend, int order, int w = 48, int h = 36) {
        auto d = std::make_shared<FractalDocument>();
        SetNewDefaults(&d->rec);
        d->rec.imageWidth = w;
        d->rec.imageHeight = h;
        d->rec.formulaFile = formula.c_str();
        d->rec.renderFile = render.c_str();
        d->rec.formulaIndex = 0;  // z := z*z + c
        d->rec.renderIndex = 0;   // counts the steps
        d->rec.fractalType = 0;
        d->rec.blendMethod = blend;
        d->rec.rgbOrder = order;
        d->rec.dFactor4 = 0.75;
        d->rec.RedStep = 3.3;
        d->lastFormulaIndex = 0;
        EXPECT_TRUE(InitializeMainDLL(&d->rec, d->entries));
        EXPECT_TRUE(d->makePicture(w, h));
        d->picture.fill(QColor(kOld));
        EXPECT_EQ(RenderResult::Finished, d->UpdateFractal());
        return d;
    }

    // Every pixel coloured on its own from the stored results, in the loop's order.
    static QImage reference(const FractalDocument& d, FractalParams rec) {
        QImage img = filled(rec.imageWidth, rec.imageHeight);
        ColourState state;
        for (int y = 0; y < rec.imageHeight; ++y) {
            for (int x = 0; x < rec.imageWidth; ++x) {
                const size_t i = FractalDocument::storeIndex(x, y);
                rec.renderX = d.storedRenderX[i];
                rec.renderY = d.storedRenderY[i];
                rec.fdimX = d.storedFdimX[i];
                rec.fdimY = d.storedFdimY[i];
                rec.zx = x * d.stepX + d.planeXMin;
                rec.zy = y * d.stepY + d.planeYMin;
                rec.cx = rec.zx;
                rec.cy = rec.zy;
                EXPECT_TRUE(ColourStep(rec, state, img, x, y));
            }
        }
        return img;
    }

    std::string formula, render;
};

TEST_F(LoopPicture, EveryBlendAndOrderGivesThePixelsOfTheColourStep) {
    for (int blend = 1; blend <= 9; ++blend) {
        for (int order : {1, 4, 6, 7}) {  // 7: no order, the pixels keep the old picture
            auto d = draw(blend, order);
            const QImage want = reference(*d, d->rec);
            for (int y = 0; y < want.height(); ++y) {
                for (int x = 0; x < want.width(); ++x) {
                    ASSERT_EQ(want.pixel(x, y), d->picture.pixel(x, y))
                        << "blend " << blend << " order " << order << " pixel " << x << "," << y;
                }
            }
            if (order == 7) {
                EXPECT_EQ(kOld, d->picture.pixel(10, 10));
            }
        }
    }
}

}  // namespace
