// Pictures, the stretch of the reductions and the palette reduction.
#include <gtest/gtest.h>

#include <set>

#include "palette.h"
#include "picture.h"
#include "resample.h"
#include "sample_files.h"

using namespace volmar::imaging;

namespace {

// Fills row by row from the top left. The iterator is not checked against the end of the list, so
// a call must give at least w * h colours.
Picture filled(int w, int h, std::initializer_list<Colour> colours) {
    Picture p(w, h);
    auto it = colours.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setPixel(x, y, *it++);
    return p;
}

Colour grey(int v) { return makeColour(v, v, v); }

}  // namespace

TEST(Picture, WritesOutsideThePictureAreDropped) {
    Picture p(3, 2);
    const struct {
        int x, y;
    } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}, {-5, -5}, {INT32_MAX, 0}, {0, INT32_MIN}};
    // The points lie one step beyond each side, past the corners and at the ends of the int range.
    // Reading them back must give 0 as well, so a caller can't tell an outside pixel from a black
    // one.
    for (const auto& at : outside) {
        p.setPixel(at.x, at.y, makeColour(255, 255, 255));
        EXPECT_EQ(p.pixel(at.x, at.y), 0u) << at.x << "," << at.y;
    }
    // A dropped write must not land elsewhere: with plain row arithmetic, (3, 0) in a picture 3
    // wide would be (0, 1).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(p.pixel(x, y), 0u);
    p.setPixel(2, 1, makeColour(1, 2, 3));
    EXPECT_EQ(p.pixel(2, 1), makeColour(1, 2, 3));
    // The picture's image keeps Qt's order, red in the high byte of the three, while a Colour has
    // it in the low one.
    EXPECT_EQ(p.image().pixel(2, 1), qRgb(1, 2, 3));
}

TEST(Picture, ColoursHoldRedInTheLowByte) {
    EXPECT_EQ(makeColour(1, 2, 3), 0x030201u);
    EXPECT_EQ(redOf(0x030201u), 1);
    EXPECT_EQ(blueOf(0x030201u), 3);
    EXPECT_EQ(luminanceOf(makeColour(255, 255, 255)), 255);
}

TEST(Picture, EightBitPictureTakesTheNearestPaletteEntry) {
    Picture p(2, 2, QList<QRgb>{qRgb(0, 0, 0), qRgb(200, 0, 0), qRgb(0, 0, 200)});
    // By squared distance this is 900 from the red entry (20² + 20² + 10²), 32900 from black and
    // 68900 from blue, so index 1 is stored.
    p.setPixel(0, 0, makeColour(180, 20, 10));
    p.setPixel(1, 0, makeColour(10, 10, 250));
    p.setPixel(5, 5, makeColour(200, 0, 0));
    p.setIndex(0, 1, 7);  // not in the palette: ignored
    EXPECT_EQ(p.index(0, 0), 1);
    EXPECT_EQ(p.index(1, 0), 2);
    EXPECT_EQ(p.index(0, 1), 0);
    EXPECT_EQ(p.pixel(1, 0), makeColour(0, 0, 200));
}

TEST(Picture, FromImageCoversEveryIndexAndKeepsDepths) {
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 9, 9)});
    indexed.scanLine(0)[0] = 0;
    indexed.scanLine(0)[1] = 200;  // beyond the table
    const Picture p = Picture::fromImage(indexed);
    EXPECT_TRUE(p.is8Bit());
    // Index 200 needs an entry of its own, so the table of one colour has to grow to at least 201,
    // and the added entry reads as black.
    EXPECT_GE(p.paletteSize(), 201);
    EXPECT_EQ(p.pixel(0, 0), makeColour(9, 9, 9));
    EXPECT_EQ(p.pixel(1, 0), 0u);

    QImage argb(1, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(10, 20, 30, 255));
    const Picture q = Picture::fromImage(argb);
    EXPECT_FALSE(q.is8Bit());
    EXPECT_EQ(q.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(q.pixel(0, 0), makeColour(10, 20, 30));

    // A new QImage leaves its pixels unset, so only the one written here is compared.
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.setPixel(1, 0, qRgb(77, 77, 77));
    EXPECT_EQ(Picture::fromImage(grey).pixel(1, 0), makeColour(77, 77, 77));
}

TEST(Reduction, SizesTruncate) {
    const struct {
        int w, h, n, ew, eh;
    } cases[] = {{320, 240, 2, 160, 120}, {320, 240, 3, 106, 80}, {320, 240, 4, 80, 60},
                 {161, 121, 2, 80, 60},   {2, 5, 3, 0, 1},         {3, 2, 4, 0, 0}};
    // The division drops the remainder: 320 / 3 gives 106, and 2 / 3 gives a width of 0. Even such
    // an empty result has to be a valid 24-bit picture.
    for (const auto& c : cases) {
        const Picture r = reduce(samples::colourPicture(c.w, c.h), c.n);
        EXPECT_EQ(r.width(), c.ew) << c.w << "x" << c.h << " / " << c.n;
        EXPECT_EQ(r.height(), c.eh) << c.w << "x" << c.h << " / " << c.n;
        EXPECT_FALSE(r.is8Bit());
        EXPECT_TRUE(r.valid());
    }
}

TEST(Reduction, WholeFactorAveragesBlocks) {
    // 4 by 2 reduced 2:1: two blocks of four pixels.
    const Picture src = filled(4, 2, {grey(0), grey(10), makeColour(255, 0, 0), makeColour(0, 255, 0),  //
                                      grey(20), grey(31), makeColour(0, 0, 255), makeColour(1, 1, 1)});
    const Picture r = reduce(src, 2);
    ASSERT_EQ(r.width(), 2);
    ASSERT_EQ(r.height(), 1);
    EXPECT_EQ(r.pixel(0, 0), grey(15));  // 61 / 4 = 15.25
    EXPECT_EQ(r.pixel(1, 0), makeColour(64, 64, 64));  // 256 / 4 = 64, 256/4, 256/4
}

TEST(Reduction, HalvesRoundUp) {
    // The four pixels add up to 2, and 2 / 4 = 0.5 must become 1; truncation would give 0.
    const Picture r = reduce(filled(2, 2, {grey(1), grey(1), grey(0), grey(0)}), 2);
    EXPECT_EQ(r.pixel(0, 0), grey(1));  // 0.5
}

TEST(Reduction, ThreeToOneOfAWidthThatIsNoMultiple) {
    // 7 pixels onto 2: each covers 3.5 source pixels.
    Picture src(7, 3);
    // The three rows are alike, so averaging down the columns changes nothing and the results show
    // the horizontal weights alone. Source pixel 3 is shared, half to each result.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) src.setPixel(x, y, grey(x * 10));
    const Picture r = reduce(src, 3);
    ASSERT_EQ(r.width(), 2);
    ASSERT_EQ(r.height(), 1);
    EXPECT_EQ(r.pixel(0, 0), grey(13));  // (0 + 10 + 20 + 30 / 2) / 3.5 = 12.86
    EXPECT_EQ(r.pixel(1, 0), grey(47));  // (30 / 2 + 40 + 50 + 60) / 3.5 = 47.14
}

TEST(Stretch, FractionalCoverageIsWeighted) {
    // 3 pixels onto 2: (2a + b) / 3 and (b + 2c) / 3.
    const Picture r = stretch(filled(3, 1, {grey(0), grey(90), grey(255)}), 2, 1);
    // Each result covers 1.5 source pixels: (2 * 0 + 90) / 3 = 30, then (90 + 2 * 255) / 3 = 200.
    EXPECT_EQ(r.pixel(0, 0), grey(30));
    EXPECT_EQ(r.pixel(1, 0), grey(200));
}

TEST(Stretch, EnlargementRepeatsPixels) {
    // Each source pixel covers a block of 2 by 2, and no value between 7 and 200 may appear at the
    // boundary.
    const Picture r = stretch(filled(2, 1, {grey(7), grey(200)}), 4, 2);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(r.pixel(0, y), grey(7));
        EXPECT_EQ(r.pixel(1, y), grey(7));
        EXPECT_EQ(r.pixel(2, y), grey(200));
        EXPECT_EQ(r.pixel(3, y), grey(200));
    }
}

TEST(Stretch, PartOfThePictureAndClipping) {
    const Picture src = samples::colourPicture(8, 6);
    // The part has the size of the result, so its pixels come through one to one.
    const Picture part = stretch(src, QRect(2, 3, 2, 2), 2, 2);
    EXPECT_EQ(part.pixel(0, 0), src.pixel(2, 3));
    EXPECT_EQ(part.pixel(1, 1), src.pixel(3, 4));
    // A part reaching beyond the picture is cut to it.
    const Picture edge = stretch(src, QRect(6, 4, 10, 10), 2, 2);
    // The cut leaves columns 6 and 7 and rows 4 and 5, again 2 by 2, so the last result pixel is
    // the picture's last corner.
    EXPECT_EQ(edge.pixel(1, 1), src.pixel(7, 5));
    // A part outside the picture gives black.
    const Picture none = stretch(src, QRect(20, 20, 3, 3), 2, 2);
    EXPECT_EQ(none.pixel(1, 1), 0u);
}

TEST(Stretch, EightBitSourceGivesTwentyFourBits) {
    const Picture src = samples::palettePicture(6, 6, 5);
    const Picture r = stretch(src, 6, 6);
    EXPECT_FALSE(r.is8Bit());
    // The two pictures differ in depth, so this compares colours, not stored indices.
    EXPECT_TRUE(r.samePixels(src));
}

TEST(Palette, ManyColoursBecomeAtMost252) {
    const Picture src = samples::colourPicture(120, 90);
    std::set<Colour> before;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) before.insert(src.pixel(x, y));
    // Guards the test itself: with few colours the reduction could keep them all and the limit
    // would prove nothing.
    ASSERT_GT(before.size(), 1000u);

    const Picture r = reduceToPalette(src);
    ASSERT_TRUE(r.is8Bit());
    EXPECT_EQ(r.width(), 120);
    EXPECT_EQ(r.height(), 90);
    EXPECT_LE(r.paletteSize(), 252);
    std::set<Colour> after;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) after.insert(r.pixel(x, y));
    EXPECT_LE(after.size(), 252u);
    // The standard colours take the first 16 entries whatever the picture holds. The OR sets full
    // alpha, so that only the colour channels can differ.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rgbFromColour(r.paletteColour(i)), standardColours()[i] | 0xff000000u);
}

TEST(Palette, SmoothPictureStaysClose) {
    Picture src(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) src.setPixel(x, y, makeColour(x, y * 4, 255 - x));
    // Each of the 16384 pixels has a colour of its own, far more than the palette can hold.
    const Picture r = reduceToPalette(src);
    EXPECT_LE(r.paletteSize(), 252);
    long total = 0;
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const Colour a = src.pixel(x, y), b = r.pixel(x, y);
            // The error of a pixel is that of its worst channel. The mean bounds the overall
            // shift, the maximum catches a single badly matched colour.
            const int d = std::max({std::abs(redOf(a) - redOf(b)), std::abs(greenOf(a) - greenOf(b)),
                                    std::abs(blueOf(a) - blueOf(b))});
            worst = std::max(worst, d);
            total += d;
        }
    EXPECT_LT(double(total) / (256 * 64), 8.0);
    EXPECT_LT(worst, 40);
}

TEST(Palette, FewColoursAreKeptExactly) {
    // The 24-bit copy has no palette, so the reduction has to find the colours from the pixels.
    const Picture src = samples::palettePicture(30, 20, 200).toDepth24();
    const Picture r = reduceToPalette(src);
    EXPECT_TRUE(r.samePixels(src));
    EXPECT_LE(r.paletteSize(), 252);
}

TEST(Palette, EmptyAndSingleColourPictures) {
    // No pixels at all, yet the result must be 8-bit and keep the height of 5.
    const Picture empty = reduceToPalette(Picture(0, 5));
    EXPECT_TRUE(empty.is8Bit());
    EXPECT_EQ(empty.height(), 5);
    Picture one(3, 3);
    one.fill(makeColour(12, 34, 56));
    const Picture r = reduceToPalette(one);
    // The 16 standard colours and the picture's one colour.
    EXPECT_EQ(r.paletteSize(), 17);
    EXPECT_TRUE(r.samePixels(one));
}

TEST(Palette, RecolouringAReducedPictureStaysInsideAndUsesThePalette) {
    Picture r = reduceToPalette(samples::colourPicture(40, 30));
    const int size = r.paletteSize();
    // Runs past all four sides of the 40 by 30 picture. Products such as 39 * 7 = 273 exceed a
    // channel's range, so the checks below look only at the indices, not at the colours.
    for (int y = -2; y < 34; ++y)
        for (int x = -2; x < 44; ++x) r.setPixel(x, y, makeColour(x * 7, y * 9, 100));
    // Writing a colour picks an existing entry and never adds one.
    EXPECT_EQ(r.paletteSize(), size);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_LT(r.index(x, y), size);
}
