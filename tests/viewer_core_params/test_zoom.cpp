// Mouse texts, selection, zoom in place and into a new view, Julia picking.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "zoom.h"

using namespace volmar::viewer;

namespace {

// Both locales are fixed here, so the expected texts don't depend on the machine's own locale; the
// German one writes a comma as the decimal separator.
const QLocale kPoint = QLocale::c();
const QLocale kComma(QLocale::German, QLocale::Germany);

// A 160 by 120 picture at magnification 1 around (0, 0): the plane runs from
// -7/3 to 7/3 across and from -1.75 to 1.75 down.
FractalParams defaultView() {
    // The tests that toggle Julia mode and inside-out rely on juliaMode and insideOut being 0
    // here, though neither is set below.
    FractalParams r{};
    r.imageWidth = 160;
    r.imageHeight = 120;
    r.magnification = 1.0;
    r.newMagnification = 1.0;
    // Together with the image size these edges give square pixels: (14/3) / 160 and 3.5 / 120 are
    // both 7/240. Changing one edge or the image size alone breaks the worked numbers in the tests
    // below.
    r.xmin = -7.0 / 3.0;
    r.xmax = 7.0 / 3.0;
    r.ymin = -1.75;
    r.ymax = 1.75;
    r.zoomX1 = r.zoomY1 = -2.0;
    r.zoomX2 = r.zoomY2 = 2.0;
    return r;
}

// Compares bits, not values: a NaN equals an identical NaN, which a comparison with == would deny,
// while 0.0 and -0.0 differ. Text members are compared by address, not by their characters.
bool sameBytes(const FractalParams& a, const FractalParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(MouseTexts, PlanePointAndStatusTexts) {
    FractalParams rec = defaultView();
    // Pixel 40 of 160 lies a quarter of the way across, so cx = -7/3 + (14/3)/4 = -7/6; pixel 30
    // of 120 lies a quarter of the way down, so cy = -1.75 + 3.5/4 = -0.875.
    auto p = planePointAt(rec, planeEdgesOf(rec), 40, 30);
    ASSERT_TRUE(p.has_value());
    EXPECT_DOUBLE_EQ((14.0 / 3.0) / 160.0, p->stepX);
    EXPECT_DOUBLE_EQ(3.5 / 120.0, p->stepY);
    EXPECT_NEAR(-7.0 / 6.0, p->cx, 1e-15);
    EXPECT_NEAR(-0.875, p->cy, 1e-15);
    EXPECT_EQ("cx=-1.1666666666667", mouseTextX(p->cx, kPoint).toStdString());
    EXPECT_EQ("cy=-0.8750000000000", mouseTextY(p->cy, kPoint).toStdString());
    EXPECT_EQ("cx=-1,1666666666667", mouseTextX(p->cx, kComma).toStdString());
    EXPECT_EQ("cy=-0,8750000000000", mouseTextY(p->cy, kComma).toStdString());
    // A tiny negative value rounds to zero at 13 decimals, and the text must then carry no minus
    // sign.
    EXPECT_EQ("cx=0.0000000000000", mouseTextX(-1e-17, kPoint).toStdString());

    // 24/7 is 3.42857..., shown with two decimals as 3.43. Only the decimal separators follow the
    // locale; the comma between the two parts stays.
    rec.newMagnification = 24.0 / 7.0;
    EXPECT_EQ("magnification=1.00, new magnification=3.43", magnificationText(rec, kPoint).toStdString());
    EXPECT_EQ("magnification=1,00, new magnification=3,43", magnificationText(rec, kComma).toStdString());

    // The texts use the edges the render started with, not the record's.
    PlaneEdges started = planeEdgesOf(rec);
    // With this edge taken from the record, cx would come out near 75.58 instead of -7/6.
    rec.xmin = 100.0;
    EXPECT_NEAR(-7.0 / 6.0, planePointAt(rec, started, 40, 30)->cx, 1e-15);

    // The step is the plane's width divided by the image width, so a width of 0 has no answer. The
    // image size is read from the record, even though the edges are passed separately.
    rec.imageWidth = 0;
    EXPECT_FALSE(planePointAt(rec, started, 40, 30).has_value());
}

TEST(Selection, ReshapedToThePictureAspect) {
    // The expected rectangles keep the sum of width and height, share it out in the picture's
    // aspect and keep the centre. For the first case the sum is 80: 80 * 160/280 = 45.71 gives 46
    // and 80 * 120/280 = 34.29 gives 34. Around the centre (40, 30) the corner is 40 - 22.86 =
    // 17.14 and 30 - 17.14 = 12.86, rounded to 17 and 13.
    struct Case {
        SelectionRect in;
        int width, height;
        SelectionRect out;
    } cases[] = {
        {{20, 10, 40, 40}, 160, 120, {17, 13, 46, 34}},
        {{0, 0, 2, 3}, 100, 100, {0, 0, 2, 2}},    // 2.5 goes to the even 2
        {{0, 0, 4, 3}, 100, 100, {0, 0, 4, 4}},    // 3.5 goes to the even 4
        {{1, 1, 2, 3}, 100, 100, {1, 1, 2, 2}},
        {{0, 0, 3, 0}, 100, 100, {1, -1, 2, 2}},   // may leave the picture
        {{5, 5, 0, 0}, 160, 120, {5, 5, 0, 0}},
        {{0, 0, 20, 80}, 320, 80, {-30, 30, 80, 20}},
    };
    for (const auto& c : cases) {
        // The expected corners follow from the unrounded size. For {0, 0, 3, 0} both sides are
        // 1.5, rounded to 2, and the left edge is 1.5 - 0.75 = 0.75, rounded to 1; starting from
        // the rounded side would give 0.5, which goes to the even 0.
        SelectionRect got = reshapeSelection(c.in, c.width, c.height);
        EXPECT_EQ(c.out, got) << c.in.left << "," << c.in.top << " " << c.in.width << "x" << c.in.height
                              << " -> " << got.left << "," << got.top << " " << got.width << "x" << got.height;
    }
}

TEST(Selection, EndGivesZoomRectangleAndNewMagnification) {
    FractalParams rec = defaultView();
    auto r = endSelection(rec, {20, 10, 40, 40});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((SelectionRect{17, 13, 46, 34}), *r);
    // Fractions 17/160, 63/160 across and 13/120, 47/120 down of 14/3 by 3.5.
    EXPECT_NEAR(-1.8375, rec.zoomX1, 1e-14);
    // The far edge is left plus width, 17 + 46 = 63. An inclusive right edge of 62 would move this
    // value by one pixel step, 7/240.
    EXPECT_NEAR(-0.4958333333333333, rec.zoomX2, 1e-14);
    EXPECT_NEAR(-1.3708333333333333, rec.zoomY1, 1e-14);
    EXPECT_NEAR(-0.3791666666666667, rec.zoomY2, 1e-14);
    // m = (1.341666.../2 + 0.991666.../2) / 2 = 7/12, so 2 / m = 24/7.
    EXPECT_NEAR(24.0 / 7.0, rec.newMagnification, 1e-13);
    // Ending a selection only prepares the zoom: the new value waits in newMagnification until a
    // zoom takes it over.
    EXPECT_EQ(1.0, rec.magnification);
    EXPECT_EQ(-7.0 / 3.0, rec.xmin);  // the view is not touched

    FractalParams none = defaultView();
    none.imageWidth = 0;
    // A refused selection must leave the record as it was, so a copy is kept for the byte
    // comparison.
    FractalParams before = none;
    EXPECT_FALSE(endSelection(none, {20, 10, 40, 40}).has_value());
    EXPECT_TRUE(sameBytes(before, none));
}

TEST(Zoom, InPlaceCentresOnTheRectangle) {
    FractalParams rec = defaultView();
    // This must come first: it fills the zoom rectangle and newMagnification, which zoomInPlace
    // turns into the view.
    ASSERT_TRUE(endSelection(rec, {20, 10, 40, 40}));
    EXPECT_EQ(ZoomStatus::Ready, checkZoom(rec, true));
    EXPECT_EQ(ZoomStatus::Ready, zoomInPlace(rec));
    EXPECT_NEAR(-7.0 / 6.0, rec.xcenter, 1e-14);
    EXPECT_NEAR(-0.875, rec.ycenter, 1e-14);
    EXPECT_NEAR(24.0 / 7.0, rec.magnification, 1e-13);
    // Exact equality holds because the edges are taken over unchanged; the centre is computed,
    // hence the tolerance above.
    EXPECT_EQ(rec.zoomX1, rec.xmin);
    EXPECT_EQ(rec.zoomX2, rec.xmax);
    EXPECT_EQ(rec.zoomY1, rec.ymin);
    EXPECT_EQ(rec.zoomY2, rec.ymax);

    // Whatever the rectangle's aspect: centre its midpoint, magnification 2 / m.
    FractalParams wide = defaultView();
    wide.zoomX1 = 1.0;
    wide.zoomX2 = 4.0;
    wide.zoomY1 = -0.5;
    wide.zoomY2 = 0.5;
    // The half extents are 1.5 and 0.5, their mean m is 1, and 2 / m is 2. These numbers are exact
    // in binary, so the results can be compared without a tolerance.
    wide.newMagnification = 2.0 / ((3.0 * 0.5 + 1.0 * 0.5) * 0.5);
    EXPECT_EQ(ZoomStatus::Ready, zoomInPlace(wide));
    EXPECT_EQ(2.5, wide.xcenter);
    EXPECT_EQ(0.0, wide.ycenter);
    EXPECT_EQ(2.0, wide.magnification);
}

TEST(Zoom, ChecksBeforeZooming) {
    FractalParams rec = defaultView();
    // The record already holds a usable rectangle and magnification, so it is the flag that
    // decides here.
    EXPECT_EQ(ZoomStatus::NothingSelected, checkZoom(rec, false));
    EXPECT_STREQ("there is nothing selected", zoomMessage(ZoomStatus::NothingSelected));
    rec.imageWidth = 0;
    EXPECT_EQ(ZoomStatus::NoPicture, checkZoom(rec, true));
    // A missing picture is refused without a text, so a caller must expect a null pointer for a
    // status other than Ready too.
    EXPECT_EQ(nullptr, zoomMessage(ZoomStatus::NoPicture));
    EXPECT_EQ(nullptr, zoomMessage(ZoomStatus::Ready));
}

// A selection of no extent gives newMagnification 0; zooming to it would put
// an infinite half extent into the plane. It is refused and the view is kept.
TEST(Zoom, SelectionOfNoExtentIsRefused) {
    struct Case {
        const char* name;
        FractalParams rec;
    };
    FractalParams point = defaultView();
    // An empty selection still ends successfully; the refusal comes later, from the zoom checks.
    ASSERT_TRUE(endSelection(point, {30, 30, 0, 0}));
    FractalParams flatPlane = defaultView();
    // Here the selection has pixels, but the plane beneath it has no extent, so the rectangle
    // collapses to a point.
    flatPlane.xmin = flatPlane.xmax = 0.5;
    flatPlane.ymin = flatPlane.ymax = -0.5;
    ASSERT_TRUE(endSelection(flatPlane, {20, 10, 40, 40}));
    FractalParams noHeight = defaultView();
    // Unlike a width of 0, a height of 0 passes endSelection and is reported as NoExtent, not as
    // NoPicture.
    noHeight.imageHeight = 0;
    ASSERT_TRUE(endSelection(noHeight, {20, 10, 40, 40}));
    FractalParams infinite = defaultView();
    infinite.newMagnification = std::numeric_limits<double>::infinity();
    FractalParams nan = defaultView();
    // NaN compares false with everything, so a test for "zero or less" alone would let it through.
    nan.newMagnification = std::nan("");
    FractalParams badRectangle = defaultView();
    // newMagnification is still a valid 1 here, so the check has to look at the rectangle's edges
    // as well.
    badRectangle.zoomX1 = std::nan("");  // "Clear Rectangle" kept the magnification

    const Case cases[] = {{"point", point},       {"flat plane", flatPlane}, {"no height", noHeight},
                          {"infinite", infinite}, {"nan", nan},              {"bad rectangle", badRectangle}};
    EXPECT_EQ(0.0, point.newMagnification);
    EXPECT_EQ(0.0, flatPlane.newMagnification);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FractalParams rec = c.rec;
        EXPECT_EQ(ZoomStatus::NoExtent, checkZoom(rec, true));
        EXPECT_EQ(ZoomStatus::NoExtent, zoomInPlace(rec));
        EXPECT_TRUE(sameBytes(c.rec, rec));

        ZoomHandOver handOver;
        // A recognisable value that a partly done hand-over would overwrite; a refusal must leave
        // the receiving object alone too.
        handOver.rec.magnification = 5.0;
        ZoomHandOver before = handOver;
        EXPECT_EQ(ZoomStatus::NoExtent, fillZoomHandOver(handOver, rec));
        EXPECT_EQ(0, std::memcmp(&before, &handOver, sizeof handOver));
    }
    EXPECT_STREQ("the selected rectangle is too small to zoom into", zoomMessage(ZoomStatus::NoExtent));
}

TEST(Zoom, PreviewGeometry) {
    auto g = zoomPreviewGeometry({17, 13, 46, 34}, 160, 120);
    EXPECT_EQ(QRect(17, 13, 46, 34), g.source);
    EXPECT_EQ(QRectF(0, 0, 160, 120), g.target);

    // A selection hanging over the left edge: the part inside is drawn to the right.
    g = zoomPreviewGeometry({-10, 0, 40, 30}, 160, 120);
    EXPECT_EQ(QRect(0, 0, 30, 30), g.source);
    // The scale is 160/40 = 4 across. The 10 columns outside the picture leave 40 pixels empty at
    // the left, and the 30 inside fill the other 120.
    EXPECT_EQ(QRectF(40, 0, 120, 120), g.target);

    EXPECT_TRUE(zoomPreviewGeometry({5, 5, 0, 0}, 160, 120).source.isEmpty());
    EXPECT_TRUE(zoomPreviewGeometry({200, 5, 10, 10}, 160, 120).source.isEmpty());
}

TEST(ZoomHandOverTest, CarriesSettingsAndCutTexts) {
    // 159 characters, longer than the 99 that the hand-over keeps of a text.
    const std::string longPath = "/opt/" + std::string(150, 'f') + ".fll";
    FractalParams rec = defaultView();
    // Deliberately unlike the 160 by 120 of the receiving record below, which must keep its own
    // size.
    rec.imageWidth = 640;
    rec.imageHeight = 480;
    rec.zoomX1 = -1.0;
    rec.zoomX2 = 0.5;
    rec.zoomY1 = 0.25;
    rec.zoomY2 = 1.25;
    // Differs from magnification, so the test can tell which of the two becomes the new view's
    // magnification.
    rec.newMagnification = 3.2;
    rec.magnification = 1.5;
    rec.RedStep = 1.5;
    rec.GrnStep = 2.5;
    rec.BluStep = 3.5;
    rec.RedStart = 10;
    rec.GrnStart = 20;
    rec.BluStart = 30;
    rec.Maxit = 321;
    rec.Bailout = 16;
    rec.epsilon = 0.125;
    rec.formulaIndex = 5;
    rec.renderIndex = 6;
    rec.fractalType = 3;
    rec.blendMethod = 7;
    rec.rgbOrder = 4;
    rec.formulaTotal = 21;
    rec.renderTotal = 17;
    rec.dFactor3 = 1.25;
    rec.dFactor4 = 2.25;
    rec.dFactor5 = 3.25;
    rec.juliaMode = 1;
    rec.juliaFixed = 1;
    rec.insideOut = 1;
    rec.JuliaX = -0.8;
    rec.JuliaY = 0.156;
    rec.cx = 0.3;
    rec.cy = -0.4;
    rec.formulaFile = longPath.c_str();
    rec.renderFile = "render03.rll";
    rec.formulaDescription = "Nova";
    rec.renderDescription = nullptr;
    int moduleDummy = 0;
    // Any non-null address will do: it shows that the module pointers are dropped from the
    // hand-over rather than having been null from the start.
    rec.engineModule = rec.formulaModule = rec.renderModule = &moduleDummy;

    ZoomHandOver h;
    ASSERT_EQ(ZoomStatus::Ready, fillZoomHandOver(h, rec));
    EXPECT_EQ(-1.0, h.rec.xmin);
    EXPECT_EQ(0.5, h.rec.xmax);
    EXPECT_EQ(0.25, h.rec.ymin);
    EXPECT_EQ(1.25, h.rec.ymax);
    EXPECT_EQ(-0.25, h.rec.xcenter);
    EXPECT_EQ(0.75, h.rec.ycenter);
    EXPECT_EQ(3.2, h.rec.magnification);
    EXPECT_EQ(longPath.substr(0, 99), h.texts.formulaFile);
    EXPECT_STREQ("render03.rll", h.texts.renderFile);
    EXPECT_STREQ("Nova", h.texts.formulaDescription);
    EXPECT_STREQ("", h.texts.renderDescription);
    EXPECT_EQ(nullptr, h.rec.engineModule);

    FractalParams fresh{};
    fresh.imageWidth = 160;
    fresh.imageHeight = 120;
    takeZoomHandOver(fresh, h);
    EXPECT_EQ(-0.25, fresh.xcenter);
    EXPECT_EQ(0.75, fresh.ycenter);
    EXPECT_EQ(3.2, fresh.magnification);
    // The 3.2 has become the magnification, and no zoom is pending in the new record.
    EXPECT_EQ(0.0, fresh.newMagnification);
    EXPECT_EQ(0.0, fresh.xmin);  // derived again by the first render
    EXPECT_EQ(0.0, fresh.zoomX2);
    EXPECT_EQ(160, fresh.imageWidth);
    EXPECT_EQ(120, fresh.imageHeight);
    EXPECT_EQ(nullptr, fresh.engineModule);
    EXPECT_EQ(nullptr, fresh.formulaModule);
    EXPECT_EQ(nullptr, fresh.renderModule);
    // Member pointers let one loop compare each setting with its source. A setting newly carried
    // by the hand-over needs an entry in the list of its type, or its loss goes unnoticed.
    const double FractalParams::*reals[] = {
        &FractalParams::RedStep,  &FractalParams::GrnStep,  &FractalParams::BluStep,  &FractalParams::RedStart,
        &FractalParams::GrnStart, &FractalParams::BluStart, &FractalParams::epsilon,  &FractalParams::dFactor3,
        &FractalParams::dFactor4, &FractalParams::dFactor5, &FractalParams::JuliaX,   &FractalParams::JuliaY,
        &FractalParams::cx,       &FractalParams::cy};
    for (auto f : reals) EXPECT_EQ(rec.*f, fresh.*f);
    const int32_t FractalParams::*ints[] = {
        &FractalParams::Maxit,        &FractalParams::Bailout,    &FractalParams::formulaIndex,
        &FractalParams::renderIndex,  &FractalParams::fractalType, &FractalParams::blendMethod,
        &FractalParams::rgbOrder,     &FractalParams::formulaTotal, &FractalParams::renderTotal,
        &FractalParams::juliaMode,    &FractalParams::juliaFixed, &FractalParams::insideOut};
    for (auto f : ints) EXPECT_EQ(rec.*f, fresh.*f);
    // These compare addresses, not characters: the record borrows the hand-over's buffers, so the
    // hand-over must outlive every record that took from it.
    EXPECT_EQ(h.texts.formulaFile, fresh.formulaFile);
    EXPECT_EQ(h.texts.renderFile, fresh.renderFile);
    EXPECT_EQ(h.texts.formulaDescription, fresh.formulaDescription);
    EXPECT_EQ(h.texts.renderDescription, fresh.renderDescription);

    // The new window zooms again into a newer view: its texts point into the
    // very buffers being filled, and come through whole.
    fresh.zoomX1 = 0.0;
    fresh.zoomX2 = 0.1;
    fresh.zoomY1 = 0.0;
    fresh.zoomY2 = 0.1;
    fresh.newMagnification = 40.0;
    // Source and destination texts are the same memory here, so clearing the buffers before
    // copying would lose them.
    ASSERT_EQ(ZoomStatus::Ready, fillZoomHandOver(h, fresh));
    EXPECT_EQ(longPath.substr(0, 99), h.texts.formulaFile);
    EXPECT_STREQ("Nova", h.texts.formulaDescription);

    // Windows made by zooms share the buffers: a later zoom from another
    // window shows its files in every one of them.
    FractalParams other = defaultView();
    other.formulaFile = "formula09.fll";
    ASSERT_EQ(ZoomStatus::Ready, fillZoomHandOver(h, other));
    FractalParams second{};
    takeZoomHandOver(second, h);
    EXPECT_STREQ("formula09.fll", second.formulaFile);
    EXPECT_STREQ("formula09.fll", fresh.formulaFile);

    EXPECT_EQ(&programZoomHandOver(), &programZoomHandOver());
    // The index counts from 0, the caption from 1.
    EXPECT_EQ("Volmar-3", zoomWindowCaption(2).toStdString());
}

TEST(Julia, ModeAndPick) {
    FractalParams rec = defaultView();
    // Moves the view away from the default, so that the reset done by a pick can be seen.
    rec.xcenter = 0.7;
    rec.magnification = 8.0;
    EXPECT_FALSE(juliaPickAllowed(rec));
    EXPECT_EQ(JuliaPick::Ignored, pickJulia(rec, true, 0.3, -0.5));

    EXPECT_TRUE(toggleJuliaMode(rec));
    EXPECT_EQ(1, rec.juliaMode);
    EXPECT_EQ(0, rec.juliaFixed);
    EXPECT_TRUE(juliaPickAllowed(rec));

    FractalParams before = rec;
    // The flag is false for a click that isn't a plain pick; the caller then goes on to select,
    // and the record stays unchanged.
    EXPECT_EQ(JuliaPick::SelectionMode, pickJulia(rec, false, 0.3, -0.5));  // Shift or another button
    EXPECT_TRUE(sameBytes(before, rec));

    EXPECT_EQ(JuliaPick::Picked, pickJulia(rec, true, 0.3, -0.5));
    EXPECT_EQ(0.3, rec.JuliaX);
    EXPECT_EQ(-0.5, rec.JuliaY);
    EXPECT_EQ(1.0, rec.magnification);  // the default view
    EXPECT_EQ(1.0, rec.newMagnification);
    EXPECT_EQ(0.0, rec.xcenter);
    EXPECT_EQ(-2.0, rec.zoomX1);
    EXPECT_EQ(2.0, rec.zoomY2);

    // The hand-over of a pick into a new view gives the default view.
    ZoomHandOver h;
    // This is Ready without any selection because the pick reset the zoom fields as well: the
    // rectangle from -2 to 2 has its centre at 0, and newMagnification is 1.
    EXPECT_EQ(ZoomStatus::Ready, fillZoomHandOver(h, rec));
    EXPECT_EQ(1.0, h.rec.magnification);
    EXPECT_EQ(0.0, h.rec.xcenter);
    EXPECT_EQ(0.3, h.rec.JuliaX);
    EXPECT_EQ(1, h.rec.juliaMode);

    // Once fixed, the constant can't be picked again, even though Julia mode is still on.
    rec.juliaFixed = 1;  // after the first Julia render
    EXPECT_FALSE(juliaPickAllowed(rec));
    EXPECT_EQ(JuliaPick::Ignored, pickJulia(rec, true, 0.9, 0.9));
    EXPECT_EQ(0.3, rec.JuliaX);

    // Leaving the mode also clears juliaFixed; if it stayed set, picking would remain blocked when
    // the mode is next switched on.
    EXPECT_FALSE(toggleJuliaMode(rec));
    EXPECT_EQ(0, rec.juliaMode);
    EXPECT_EQ(0, rec.juliaFixed);
}

TEST(ViewCommands, ClearRectangleAndInsideOut) {
    FractalParams rec = defaultView();
    rec.magnification = 6.5;
    // A pending magnification of 0, as an empty selection leaves it; clearing replaces it with the
    // current one.
    rec.newMagnification = 0.0;
    clearRectangleKeepMagnification(rec);
    EXPECT_EQ(6.5, rec.newMagnification);

    toggleInsideOut(rec);
    EXPECT_EQ(1, rec.insideOut);
    toggleInsideOut(rec);
    EXPECT_EQ(0, rec.insideOut);
}
