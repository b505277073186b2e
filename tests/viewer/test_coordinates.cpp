// The view: plane edges fitted to the picture's aspect, the default view, the
// defaults of a new picture; and the translation of dialog filters.
#include <gtest/gtest.h>

#include <cstring>

#include "coordinates.h"
#include "dialog_filter.h"
#include "engine_api.h"

using namespace volmar::viewer;

namespace {

// Clearing the bytes, and not the fields one by one, also zeroes any padding, which the memcmp of
// whole records below depends on.
FractalParams zeroRecord() {
    FractalParams r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Each axis is stretched by the mean of width and height over its counterpart: 140 / 120 = 7/6 for
// x and 140 / 160 = 7/8 for y. Times the half extent 2 that gives 7/3 and 1.75. Both pixel steps
// come to about 0.02917, so pixels are square.
TEST(AdjustCoords, PictureOf160By120AtMagnificationOne) {
    FractalParams r = newRecord();
    AdjustCoords(&r);
    EXPECT_DOUBLE_EQ(7.0 / 6.0, r.aspectX);
    EXPECT_DOUBLE_EQ(7.0 / 8.0, r.aspectY);
    EXPECT_DOUBLE_EQ(-7.0 / 3.0, r.xmin);
    EXPECT_DOUBLE_EQ(7.0 / 3.0, r.xmax);
    EXPECT_DOUBLE_EQ(-1.75, r.ymin);
    EXPECT_DOUBLE_EQ(1.75, r.ymax);
    EXPECT_DOUBLE_EQ(2.0, r.halfExtentX);
    EXPECT_DOUBLE_EQ(2.0, r.halfExtentY);
    EXPECT_DOUBLE_EQ((14.0 / 3.0) / 160, (r.xmax - r.xmin) / r.imageWidth);
    EXPECT_DOUBLE_EQ(3.5 / 120, (r.ymax - r.ymin) / r.imageHeight);
}

TEST(AdjustCoords, AspectAroundTheCentre) {
    struct Case {
        int w, h;
        double magnification, xc, yc;
        double xmin, xmax, ymin, ymax;
    } cases[] = {
        {100, 100, 1.0, 0.0, 0.0, -2.0, 2.0, -2.0, 2.0},        // square: 2r by 2r
        {200, 100, 1.0, 0.0, 0.0, -3.0, 3.0, -1.5, 1.5},        // twice as wide: 3r by 1.5r
        {100, 100, 4.0, 1.0, -0.5, 0.5, 1.5, -1.0, 0.0},        // r = 0.5 around (1, -0.5)
        {120, 160, 2.0, 0.0, 0.0, -0.875, 0.875, -7.0 / 6, 7.0 / 6},
    };
    // The half extent is 2 / magnification. For 120 by 160 at 2 it is 1, so the edges are the
    // factors themselves: 140 / 160 = 0.875 and 140 / 120 = 7/6.
    for (const Case& c : cases) {
        FractalParams r = zeroRecord();
        r.imageWidth = c.w;
        r.imageHeight = c.h;
        r.magnification = c.magnification;
        r.xcenter = c.xc;
        r.ycenter = c.yc;
        AdjustCoords(&r);
        EXPECT_DOUBLE_EQ(c.xmin, r.xmin) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(c.xmax, r.xmax) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(c.ymin, r.ymin) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(c.ymax, r.ymax) << c.w << "x" << c.h;
    }
}

TEST(ResetCoordinates, DefaultView) {
    FractalParams r = zeroRecord();
    // Values away from the defaults, so that a field the reset leaves alone shows up.
    r.magnification = 17.0;
    r.xcenter = 3.0;
    r.zoomY2 = 9.0;
    ResetCoordinates(&r);
    EXPECT_EQ(1.0, r.magnification);
    EXPECT_EQ(1.0, r.newMagnification);
    EXPECT_EQ(-2.0, r.xmin);
    EXPECT_EQ(2.0, r.ymax);
    EXPECT_EQ(-2.0, r.zoomX1);
    EXPECT_EQ(2.0, r.zoomY2);
    EXPECT_EQ(0.0, r.xcenter);
    EXPECT_EQ(0.0, r.ycenter);
}

TEST(NewDefaults, AZeroRecordBecomesTheNewRecord) {
    FractalParams r = zeroRecord();
    SetNewDefaults(&r);
    const FractalParams expected = newRecord();
    // Compares every byte, so a field newly added to the record must get the same value on both
    // paths.
    EXPECT_EQ(0, std::memcmp(&expected, &r, sizeof r));
    EXPECT_EQ(nullptr, r.formulaFile);
    EXPECT_EQ(nullptr, r.renderFile);
}

TEST(DialogFilter, PlatformFiltersBecomeQtFilters) {
    // A pattern already present in the description is not added twice, "*.*" becomes "*", and the
    // closing bars add no empty entry.
    EXPECT_EQ(QStringLiteral("Fractal FLL Files (*.fll);;All Files (*)"),
              qtFileFilter(QStringLiteral("Fractal FLL Files (*.fll)|*.fll|All Files (*.*)|*.*||")));
    // A description without a pattern gets its own in parentheses; below, a list split by
    // semicolons becomes one split by spaces.
    EXPECT_EQ(QStringLiteral("Parameter files (*.lmr)"), qtFileFilter(QStringLiteral("Parameter files|*.lmr")));
    EXPECT_EQ(QStringLiteral("Image files (*.bmp *.png);;BMP - Bitmap (*.bmp)"),
              qtFileFilter(QStringLiteral("Image files|*.bmp; *.png|BMP - Bitmap|*.bmp|")));
}

}  // namespace
