// Colour and convolution filters on tiny pictures with values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "filters.h"
#include "sample_files.h"

using namespace volmar::imaging;

namespace {

// A picture one pixel high, with the colours from left to right, so the first is at (0, 0) and the
// second at (1, 0).
Picture row(std::initializer_list<Colour> colours) {
    Picture p(int(colours.size()), 1);
    int x = 0;
    for (Colour c : colours) p.setPixel(x++, 0, c);
    return p;
}

// Each channel takes every value from 0 to 255 once: red rises, green falls, and blue steps by 7
// modulo 256, which repeats nothing because 7 is odd. At v = 40 blue is 280 & 255 = 24.
Picture allLevels() {
    Picture p(256, 1);
    for (int v = 0; v < 256; ++v) p.setPixel(v, 0, makeColour(v, 255 - v, (v * 7) & 255));
    return p;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every colour filter, as a window runs it on a picture handed over and as it
// runs on a picture to keep.
struct ColourFilterCase {
    const char* name;
    // Must move its argument on: a named Picture&& is an lvalue, and without std::move the call
    // would choose the overload for a picture to keep.
    std::function<Picture(Picture&&)> handedOver;
    std::function<Picture(const Picture&)> kept;
};

// Both calls of an entry must use the same values, since the test compares their results pixel by
// pixel.
std::vector<ColourFilterCase> colourFilterCases() {
    return {
        {"RGB", [](Picture&& p) { return rgbFilter(std::move(p), 20, -10, 5); },
         [](const Picture& p) { return rgbFilter(p, 20, -10, 5); }},
        {"CMY", [](Picture&& p) { return cmyFilter(std::move(p), 7, 0, -40); },
         [](const Picture& p) { return cmyFilter(p, 7, 0, -40); }},
        {"YCbCr", [](Picture&& p) { return ycbcrFilter(std::move(p), 10, -5, 3); },
         [](const Picture& p) { return ycbcrFilter(p, 10, -5, 3); }},
        {"HLS", [](Picture&& p) { return hlsFilter(std::move(p), 30, 10, -20); },
         [](const Picture& p) { return hlsFilter(p, 30, 10, -20); }},
        {"HSV", [](Picture&& p) { return hsvFilter(std::move(p), -75, 15, 5); },
         [](const Picture& p) { return hsvFilter(p, -75, 15, 5); }},
        {"Brightness, contrast, gamma", [](Picture&& p) { return bcgFilter(std::move(p), {20, 1.2, 1.1}); },
         [](const Picture& p) { return bcgFilter(p, {20, 1.2, 1.1}); }},
        {"Grayscale", [](Picture&& p) { return grayscaleFilter(std::move(p)); },
         [](const Picture& p) { return grayscaleFilter(p); }},
        {"Negative", [](Picture&& p) { return negativeFilter(std::move(p)); },
         [](const Picture& p) { return negativeFilter(p); }},
    };
}

// A copy with pixels of its own.
Picture deepCopy(const Picture& p) { return Picture::fromImage(p.image().copy()); }

}  // namespace

// A picture handed over that owns its pixels is filtered in its own storage
// (as a window filters its picture in place); one whose pixels are shared is
// left as it was, and the result is new. Both give what the filter gives on a
// picture to keep, 24-bit (a row not a multiple of four long) and 8-bit.
TEST(ColourFilters, APictureHandedOverIsFilteredInPlaceUnlessShared) {
    // A row holds 67 * 3 = 201 bytes of colour, which leaves padding at its end when rows are
    // aligned to four bytes.
    Picture wide(67, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 67; ++x) wide.setPixel(x, y, makeColour(x * 3, 255 - x * y, (x * 41 + y * 7) & 255));
    for (const ColourFilterCase& c : colourFilterCases())
        for (const Picture& source : {wide, samples::palettePicture(5, 5, 7)}) {
            SCOPED_TRACE(::testing::Message() << c.name << (source.is8Bit() ? ", 8-bit" : ", 24-bit"));
            // Worked out through the const overload, which leaves the source as it is for the two
            // copies made from it below.
            const Picture expected = c.kept(source);
            ASSERT_TRUE(expected.valid());

            Picture own = deepCopy(source);
            ASSERT_TRUE(own.ownsPixels());
            // constBits gives the address without making the image detach. The address is only
            // compared later, never read through, as the picture is moved from in the next step.
            const uchar* storage = own.image().constBits();
            const Picture inPlace = c.handedOver(std::move(own));
            EXPECT_EQ(inPlace.image().constBits(), storage);
            EXPECT_TRUE(inPlace.samePixels(expected));
            EXPECT_EQ(inPlace.depth(), source.depth());
            EXPECT_EQ(inPlace.palette(), expected.palette());

            // The holder stays alive to the end of the pass. It keeps the pixels shared while the
            // filter runs, and its storage cannot be freed and used again for the result, which
            // would upset the comparison of addresses.
            const Picture holder = deepCopy(source);
            Picture shared = holder;
            EXPECT_FALSE(shared.ownsPixels());
            const Picture fresh = c.handedOver(std::move(shared));
            EXPECT_NE(fresh.image().constBits(), holder.image().constBits());
            EXPECT_TRUE(fresh.samePixels(expected));
            EXPECT_EQ(fresh.palette(), expected.palette());
            // A filter that wrote into shared storage would show here, as the holder would have
            // changed along with the result.
            EXPECT_TRUE(holder.samePixels(source));
            EXPECT_EQ(holder.palette(), source.palette());
        }
}

TEST(ColourFilters, ChannelOffsets) {
    const Picture src = row({makeColour(10, 20, 30), makeColour(250, 5, 128)});
    // Sums are held to 0 to 255: 20 - 30 gives 0 and 30 + 300 gives 255, while 250 + 5 reaches 255
    // exactly.
    const Picture rgb = rgbFilter(src, 5, -30, 300);
    EXPECT_EQ(rgb.pixel(0, 0), makeColour(15, 0, 255));
    EXPECT_EQ(rgb.pixel(1, 0), makeColour(255, 0, 255));
    // Offsets in CMY work against RGB: 10 more cyan takes red from 250 to 240, and 10 less magenta
    // takes green from 5 to 15.
    const Picture cmy = cmyFilter(src, 10, -10, 0);
    EXPECT_EQ(cmy.pixel(0, 0), makeColour(0, 30, 30));
    EXPECT_EQ(cmy.pixel(1, 0), makeColour(240, 15, 128));
}

TEST(ColourFilters, NegativeAndGrayscale) {
    const Picture src = row({makeColour(0, 128, 255), makeColour(255, 0, 0), makeColour(0, 255, 0), makeColour(0, 0, 255)});
    EXPECT_EQ(negativeFilter(src).pixel(0, 0), makeColour(255, 127, 0));
    const Picture g = grayscaleFilter(src);
    EXPECT_EQ(g.pixel(1, 0), makeColour(76, 76, 76));     // 0.299 * 255 = 76.2
    EXPECT_EQ(g.pixel(2, 0), makeColour(150, 150, 150));  // 0.587 * 255 = 149.7
    EXPECT_EQ(g.pixel(3, 0), makeColour(29, 29, 29));     // 0.114 * 255 = 29.1
    // Equal weights, and unusable weights falling back to the standard ones.
    EXPECT_EQ(grayscaleFilter(src, 1, 1, 1).pixel(0, 0), makeColour(128, 128, 128));  // 383 / 3 = 127.7
    EXPECT_TRUE(grayscaleFilter(src, -1, 0, 0).samePixels(g));
    EXPECT_TRUE(grayscaleFilter(src, kNaN, 1, 1).samePixels(g));
}

TEST(ColourFilters, BrightnessContrastGamma) {
    const Picture levels = allLevels();
    EXPECT_TRUE(bcgFilter(levels, {}).samePixels(levels));
    // The first pixel serves the contrast case, where 3 * 50 - 255 = -105 is held at 0 and 3 * 200
    // - 255 = 345 at 255. The second serves gamma, which leaves 0 and 255 where they are.
    const Picture src = row({makeColour(100, 50, 200), makeColour(64, 0, 255)});
    // Contrast 3: 255 * ((v / 255 - 0.5) * 3 + 0.5) = 3 v - 255.
    EXPECT_EQ(bcgFilter(src, {0, 3.0, 1.0}).pixel(0, 0), makeColour(45, 0, 255));
    // Gamma 2: 255 * sqrt(64 / 255) = 127.75.
    EXPECT_EQ(bcgFilter(src, {0, 1.0, 2.0}).pixel(1, 0), makeColour(128, 0, 255));
    EXPECT_EQ(bcgFilter(src, {10, 1.0, 1.0}).pixel(0, 0), makeColour(110, 60, 210));
    EXPECT_EQ(bcgFilter(src, {-300, 1.0, 1.0}).pixel(1, 0), 0u);
    // Unusable values are neutral.
    for (const BcgValues& v : {BcgValues{0, 1.0, 0.0}, BcgValues{0, 1.0, -2.0}, BcgValues{0, kNaN, kNaN},
                               BcgValues{0, 1.0, std::numeric_limits<double>::infinity()}})
        EXPECT_TRUE(bcgFilter(levels, v).samePixels(levels));
    // A huge contrast only pushes values to the ends.
    EXPECT_EQ(bcgFilter(src, {0, 1e300, 1.0}).pixel(0, 0), makeColour(0, 0, 255));
}

// The comparison is exact, so a rounding loss on the way into a colour space and back would fail
// it. A hue turned by 360 degrees comes back to itself, and NaN counts as no change.
TEST(ColourFilters, ColourSpacesWithoutChangeKeepEveryPixel) {
    const Picture src = samples::colourPicture(40, 40);
    EXPECT_TRUE(ycbcrFilter(src, 0, 0, 0).samePixels(src));
    EXPECT_TRUE(hlsFilter(src, 0, 0, 0).samePixels(src));
    EXPECT_TRUE(hsvFilter(src, 0, 0, 0).samePixels(src));
    EXPECT_TRUE(hsvFilter(src, 360, 0, 0).samePixels(src));
    EXPECT_TRUE(hsvFilter(src, kNaN, kNaN, kNaN).samePixels(src));
}

TEST(ColourFilters, ColourSpaceChanges) {
    const Picture src = row({makeColour(255, 0, 0), makeColour(100, 100, 100), makeColour(0, 0, 255)});
    // Hue wraps round the circle: red at 0 moves to 120, green, and blue at 240 moves to 360,
    // which is red again.
    const Picture hue = hsvFilter(src, 120, 0, 0);
    EXPECT_EQ(hue.pixel(0, 0), makeColour(0, 255, 0));
    EXPECT_EQ(hue.pixel(2, 0), makeColour(255, 0, 0));
    // Without saturation a colour of full value becomes white in HSV. In HLS, below, the same red
    // becomes a middle grey, because its lightness is only one half.
    EXPECT_EQ(hsvFilter(src, 0, -100, 0).pixel(0, 0), makeColour(255, 255, 255));
    EXPECT_EQ(hsvFilter(src, 0, 0, -100).pixel(0, 0), 0u);
    EXPECT_EQ(hlsFilter(src, 0, 100, 0).pixel(0, 0), makeColour(255, 255, 255));
    // The hue wraps downwards as well: 0 - 120 is taken as 240, blue.
    EXPECT_EQ(hlsFilter(src, -120, 0, 0).pixel(0, 0), makeColour(0, 0, 255));
    EXPECT_EQ(hlsFilter(src, 0, 0, -100).pixel(0, 0), makeColour(128, 128, 128));  // lightness 0.5
    // A change of luma alone moves all three channels by the same amount, so grey stays grey.
    EXPECT_EQ(ycbcrFilter(src, 10, 0, 0).pixel(1, 0), makeColour(110, 110, 110));
    EXPECT_EQ(ycbcrFilter(src, 0, 0, 50).pixel(1, 0), makeColour(170, 64, 100));  // +70.1, -35.7, 0
}

TEST(ColourFilters, NegativeTakesEachChannelFrom255) {
    // Every value of each channel, in a row whose width leaves a part of a
    // vector at its end.
    Picture src(259, 256);
    // Columns run through all reds and rows through all greens. Blue steps by 7 along a row, so
    // 256 neighbouring pixels show each of its values.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) src.setPixel(x, y, makeColour(x & 255, y, (x * 7 + y * 13) & 255));
    const Picture neg = negativeFilter(src);
    // Checked before the loops, which read the result at every position of the source.
    ASSERT_EQ(neg.width(), src.width());
    ASSERT_EQ(neg.height(), src.height());
    int wrong = 0;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const Colour c = src.pixel(x, y);
            // Wrong pixels are counted and reported once, as a broken filter could otherwise
            // report up to 259 * 256 = 66304 failures.
            wrong += neg.pixel(x, y) != makeColour(255 - redOf(c), 255 - greenOf(c), 255 - blueOf(c));
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ColourFilters, EightBitPictureChangesItsPalette) {
    const Picture src = samples::palettePicture(5, 5, 7);
    const Picture neg = negativeFilter(src);
    ASSERT_TRUE(neg.is8Bit());
    EXPECT_EQ(neg.paletteSize(), src.paletteSize());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The indices must stay as they were, so the new colours can only come from the
            // palette.
            EXPECT_EQ(neg.index(x, y), src.index(x, y));
            // Flipping all the bits of a channel equals taking it from 255: 100 is 0x64 and turns
            // into 0x9b, which is 155.
            EXPECT_EQ(neg.pixel(x, y), src.pixel(x, y) ^ 0xffffffu);
        }
}

TEST(Kernels, Shapes) {
    const ConvKernel g = gaussianKernel(0.75);
    // Three deviations are 2.25, rounded up to a radius of 3, and the side is 2 * 3 + 1 = 7.
    ASSERT_EQ(g.side, 7);  // 3 standard deviations rounded up
    double sum = 0;
    for (double w : g.weights) sum += w;
    // Weights that add up to 1 keep the brightness of an even area.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Weights lie row by row. With the centre at row 3, column 3, these are its left and its upper
    // neighbour, which are equally far away and so weigh the same.
    EXPECT_DOUBLE_EQ(g.weights[3 * 7 + 2], g.weights[2 * 7 + 3]);
    EXPECT_GT(g.weights[3 * 7 + 3], g.weights[3 * 7 + 2]);

    const ConvKernel b = blurKernel(kBlurRadius);
    ASSERT_EQ(b.side, 5);
    int used = 0;
    for (double w : b.weights)
        if (w > 0) {
            ++used;
            EXPECT_DOUBLE_EQ(w, 1.0 / 21);
        }
    EXPECT_EQ(used, 21);  // the 5 by 5 square less its four corners

    // These kernels too must add up to 1, or sharpening and smoothing would brighten or darken the
    // whole picture.
    for (const ConvKernel& k : {sharpenKernel(70, 0.75), detailKernel(100, 0.75), smoothKernel(1.3)}) {
        double s = 0;
        for (double w : k.weights) s += w;
        EXPECT_NEAR(s, 1.0, 1e-12);
    }
    // A deviation of zero or NaN gives a single weight, and a huge one is held to a side of 51,
    // which bounds the work for each pixel.
    EXPECT_EQ(gaussianKernel(0).side, 1);
    EXPECT_EQ(gaussianKernel(kNaN).side, 1);
    EXPECT_EQ(gaussianKernel(1e9).side, 51);
    EXPECT_EQ(blurKernel(-1).side, 1);
}

TEST(Convolution, EdgesRepeatTheEdgePixels) {
    // A 3 by 3 mean over a picture whose only bright pixel is the centre: with
    // the edges repeated, every pixel's window holds the centre exactly once.
    Picture src(3, 3);
    // Each channel is a multiple of 9, so the mean is a whole number: 90 / 9 = 10, 180 / 9 = 20
    // and 9 / 9 = 1. At the corner (0, 0) the window reads columns 0, 0, 1 and rows 0, 0, 1, and
    // so meets the centre once.
    src.setPixel(1, 1, makeColour(90, 180, 9));
    ConvKernel mean;
    mean.side = 3;
    mean.weights.assign(9, 1.0 / 9);
    const Picture out = convolve(src, mean);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.pixel(x, y), makeColour(10, 20, 1)) << x << "," << y;
}

TEST(Convolution, BiasAndClamping) {
    // Only one weight is set, so the test relies on a default side of 1.
    ConvKernel k;
    k.weights = {2.0};
    k.bias = -10;
    const Picture out = convolve(row({makeColour(3, 100, 200)}), k);
    // The bias is added before clamping: 2 * 3 - 10 = -4 gives 0, and 2 * 200 - 10 = 390 gives
    // 255. Clamping 400 first would leave 245.
    EXPECT_EQ(out.pixel(0, 0), makeColour(0, 190, 255));
}

TEST(Convolution, SharpenRaisesAnEdgeAndKeepsFlatAreas) {
    Picture flat(9, 9);
    flat.fill(makeColour(77, 77, 77));
    // Holds right up to the border, because the edge pixels are repeated there and the window sees
    // one colour everywhere.
    EXPECT_TRUE(sharpen(flat).samePixels(flat));

    Picture edge(10, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) edge.setPixel(x, y, x < 5 ? makeColour(50, 50, 50) : makeColour(200, 200, 200));
    const Picture s = sharpen(edge);
    // Sharpening overshoots on both sides of the step: column 4, the last dark one, gets darker
    // and column 5, the first bright one, brighter.
    EXPECT_LT(redOf(s.pixel(4, 2)), 50);
    EXPECT_GT(redOf(s.pixel(5, 2)), 200);
    // The outer columns lie five away from the nearest pixel of the other shade, beyond the reach
    // of a kernel with a radius of up to four.
    EXPECT_EQ(redOf(s.pixel(0, 2)), 50);
    EXPECT_EQ(redOf(s.pixel(9, 2)), 200);
}

TEST(Convolution, ContourIsWhiteOnFlatAreas) {
    Picture edge(10, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) edge.setPixel(x, y, x < 5 ? 0u : makeColour(255, 255, 255));
    const Picture c = convolve(edge, contourKernel(kContourDeviation));
    // This corner is black in the source and the opposite one white. Both come out white, so the
    // level of a flat area does not matter and only a change nearby darkens the result.
    EXPECT_EQ(c.pixel(0, 0), makeColour(255, 255, 255));
    EXPECT_EQ(c.pixel(9, 3), makeColour(255, 255, 255));
    EXPECT_LT(redOf(c.pixel(4, 1)), 200);
}

TEST(Convolution, ProgressAndBrokenKernels) {
    const Picture src = samples::palettePicture(6, 4, 3);
    std::vector<int> seen;
    // The count is the height of the picture, 4 rows. Positions may repeat but not go back, and
    // the last one must equal the count.
    const Picture out = convolve(src, smoothKernel(kSmoothDeviation), [&](int pos, int count) {
        EXPECT_EQ(count, 4);
        seen.push_back(pos);
    });
    // Mixing neighbours gives colours the palette may not hold, so an 8-bit source yields a 24-bit
    // result.
    EXPECT_FALSE(out.is8Bit());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 4);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // An unusable kernel gives the picture back unchanged, and a picture without columns gives an
    // empty one.
    ConvKernel broken;
    broken.side = 4;  // even, and the weights do not match
    EXPECT_TRUE(convolve(src, broken).samePixels(src));
    EXPECT_TRUE(convolve(Picture(0, 3), smoothKernel(1)).isEmpty());
}
