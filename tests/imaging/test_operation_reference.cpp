// The fast convolutions, reductions, palette mapping and hue filters against
// the plain algorithms they replace, kept here as the reference: a convolution
// that walks the whole square kernel in doubles for every pixel of a 24-bit
// copy, a linear search of the palette for every pixel, and the hue filters'
// arithmetic one pixel at a time with its branches. The convolutions may
// differ from the reference by one step of a channel where the order of the
// arithmetic changes; the reductions, the palette entries and the hue filters'
// colours must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "escape_count.h"
#include "filters.h"
#include "palette.h"
#include "resample.h"
#include "sample_files.h"

using namespace volmar::imaging;

namespace {

// ---- The reference algorithms ------------------------------------------------------------------------

int referenceToByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return int(v + 0.5);
}

Picture referenceConvolve(const Picture& input, const ConvKernel& kernel) {
    const Picture src = input.toDepth24();
    Picture out(src.width(), src.height(), PictureDepth::Bits24);
    if (out.isEmpty()) return out;
    ConvKernel k = kernel;
    if (k.side < 1 || k.side % 2 == 0 || k.weights.size() != size_t(k.side) * size_t(k.side)) k = ConvKernel{};
    const int r = k.side / 2;
    const int w = src.width(), h = src.height();
    const double bias = std::isfinite(k.bias) ? k.bias : 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sr = bias, sg = bias, sb = bias;
            for (int j = 0; j < k.side; ++j) {
                const QRgb* row = src.row24(std::clamp(y + j - r, 0, h - 1));
                for (int i = 0; i < k.side; ++i) {
                    const double wt = k.weights[size_t(j) * size_t(k.side) + size_t(i)];
                    const QRgb c = row[std::clamp(x + i - r, 0, w - 1)];
                    sr += wt * qRed(c);
                    sg += wt * qGreen(c);
                    sb += wt * qBlue(c);
                }
            }
            if (k.invertedMagnitude) {
                sr = 255.0 - std::fabs(sr);
                sg = 255.0 - std::fabs(sg);
                sb = 255.0 - std::fabs(sb);
            }
            out.row24(y)[x] = qRgb(referenceToByte(sr), referenceToByte(sg), referenceToByte(sb));
        }
    return out;
}

int referenceNearest(const QList<QRgb>& palette, QRgb c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < palette.size(); ++i) {
        const long dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c),
                   db = qBlue(palette[i]) - qBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The hue filters, one pixel at a time: channels v / 255, hue in degrees.
double referenceWrapHue(double h) {
    h = std::fmod(h, 360.0);
    return h < 0.0 ? h + 360.0 : h;
}

void referenceRgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx > 0.0 ? d / mx : 0.0;
    h = 0.0;
    if (d > 0.0) {
        if (mx == r) h = 60.0 * ((g - b) / d);
        else if (mx == g) h = 60.0 * ((b - r) / d + 2.0);
        else h = 60.0 * ((r - g) / d + 4.0);
        h = referenceWrapHue(h);
    }
}

QRgb referenceFromHue(double h, double c, double m) {
    const double hp = h / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r1 = 0, g1 = 0, b1 = 0;
    switch (std::min(int(hp), 5)) {
    case 0: r1 = c; g1 = x; break;
    case 1: r1 = x; g1 = c; break;
    case 2: g1 = c; b1 = x; break;
    case 3: g1 = x; b1 = c; break;
    case 4: r1 = x; b1 = c; break;
    default: r1 = c; b1 = x; break;
    }
    return qRgb(referenceToByte((r1 + m) * 255.0), referenceToByte((g1 + m) * 255.0), referenceToByte((b1 + m) * 255.0));
}

double referenceFinite(double v) { return std::isfinite(v) ? v : 0.0; }

QRgb referenceHsv(QRgb c, double dh, double ds, double dv) {
    double h, s, v;
    referenceRgbToHsv(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0, h, s, v);
    h = referenceWrapHue(h + referenceFinite(dh));
    s = std::clamp(s + referenceFinite(ds) / 100.0, 0.0, 1.0);
    v = std::clamp(v + referenceFinite(dv) / 100.0, 0.0, 1.0);
    return referenceFromHue(h, v * s, v - v * s);
}

QRgb referenceHls(QRgb c, double dh, double dl, double ds) {
    const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h, s, v;
    referenceRgbToHsv(r, g, b, h, s, v);
    double l = (mx + mn) / 2.0;
    s = d > 0.0 ? d / (1.0 - std::fabs(2.0 * l - 1.0)) : 0.0;
    h = referenceWrapHue(h + referenceFinite(dh));
    l = std::clamp(l + referenceFinite(dl) / 100.0, 0.0, 1.0);
    s = std::clamp(s + referenceFinite(ds) / 100.0, 0.0, 1.0);
    const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    return referenceFromHue(h, chroma, l - chroma / 2.0);
}

// ---- Pictures --------------------------------------------------------------------------------------

uint32_t noise(int x, int y, int seed) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u ^ uint32_t(seed) * 3266489917u;
    v ^= v >> 15;
    v *= 2246822519u;
    return v ^ (v >> 13);
}

// Escape counts of z^2 + c over part of the plane: bands, sharp edges and
// flat insides, with a gradient and some grain on top.
int escapeCount(int x, int y, int w, int h) {
    return volmar::testing::escapeCount(-2.1 + 2.8 * (x + 0.5) / w, -1.2 + 2.4 * (y + 0.5) / h, 60);
}

Picture fractalPicture(int w, int h, int seed) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = escapeCount(x, y, w, h);
            const uint32_t g = noise(x, y, seed) >> 27;  // 0..31
            const int gradient = w > 1 ? x * 90 / (w - 1) : 0;
            p.row24(y)[x] = n >= 60 ? qRgb(int(g), 0, int(g) / 2)
                                    : qRgb((n * 23 + gradient + int(g)) & 255, (n * 41 + y) & 255,
                                           (255 - n * 9 + int(g)) & 255);
        }
    return p;
}

// An 8-bit picture of the same kind: a palette of 200 colours, with some
// indices beyond it only in a palette of 256 (black).
Picture fractalPicture8(int w, int h, int seed) {
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(i < 200 ? qRgb((i * 53 + seed) & 255, (i * 7) & 255, 255 - i) : qRgb(0, 0, 0));
    Picture p(w, h, table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setIndex(x, y, (escapeCount(x, y, w, h) * 3 + int(noise(x, y, seed) >> 30)) & 255);
    return p;
}

struct Sample {
    std::string name;
    Picture picture;
};

std::vector<Sample> samplePictures() {
    std::vector<Sample> samples{{"fractal 67x45", fractalPicture(67, 45, 1)},
                                {"fractal 8-bit 45x37", fractalPicture8(45, 37, 2)},
                                {"one pixel", fractalPicture(1, 1, 3)},
                                {"one row", fractalPicture(61, 1, 4)},
                                {"one column", fractalPicture8(1, 45, 5)},
                                {"smaller than the kernels 7x5", fractalPicture(7, 5, 6)}};
    // Widths at and beside whole numbers of the convolutions' blocks of 16
    // pixels: at them the last lanes of the last block are real pixels, whose
    // sums reach the very end of the padded rows.
    for (const int w : {15, 16, 17, 31, 32, 33, 47, 48, 49}) {
        const std::string size = std::to_string(w) + "x9";
        samples.push_back({"fractal " + size, fractalPicture(w, 9, 10 + w)});
        samples.push_back({"fractal 8-bit " + size, fractalPicture8(w, 9, 70 + w)});
    }
    return samples;
}


struct KernelCase {
    const char* name;
    ConvKernel kernel;
};

}  // namespace

TEST(ConvolutionReference, FiltersAtTheirDefaultsAndLimitsMatchWithinOneStep) {
    // The dialogs' defaults, their smallest and largest settings and some between.
    const KernelCase cases[] = {
        {"sharpen defaults", sharpenKernel(kSharpenStrength, kSharpenDeviation)},
        {"sharpen largest", sharpenKernel(500, 8)},
        {"sharpen smallest deviation", sharpenKernel(500, 0.1)},
        {"sharpen strength 0", sharpenKernel(0, 3)},
        {"detail defaults", detailKernel(kDetailStrength, kDetailDeviation)},
        {"detail largest", detailKernel(500, 8)},
        {"detail between", detailKernel(37, 2.35)},
        {"smooth defaults", smoothKernel(kSmoothDeviation)},
        {"smooth largest", smoothKernel(8)},
        {"smooth smallest", smoothKernel(0.1)},
        {"blur defaults", blurKernel(kBlurRadius)},
        {"blur largest", blurKernel(25)},
        {"blur smallest", blurKernel(0.5)},
        {"blur between", blurKernel(7.5)},
        {"contour defaults", contourKernel(kContourDeviation)},
        {"contour largest", contourKernel(8)},
        {"contour smallest", contourKernel(0.1)},
    };
    for (const Sample& s : samplePictures())
        for (const KernelCase& c : cases) {
            SCOPED_TRACE(s.name + ", " + c.name);
            const Picture fast = convolve(s.picture, c.kernel);
            const Picture reference = referenceConvolve(s.picture, c.kernel);
            ASSERT_EQ(reference.width(), fast.width());
            ASSERT_EQ(reference.height(), fast.height());
            EXPECT_FALSE(fast.is8Bit());
            EXPECT_LE(samples::largestDifference(fast, reference), 1);
        }
}

// Kernels of no filter's shape are applied whole: a mean, one with zero taps
// and negative weights, a bias, contours, one row, huge and broken weights.
TEST(ConvolutionReference, OtherKernelsMatchWithinOneStep) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> weight(-0.4, 0.6);
    ConvKernel mean;
    mean.side = 3;
    mean.weights.assign(9, 1.0 / 9);
    ConvKernel scattered;
    scattered.side = 7;
    for (int i = 0; i < 49; ++i) scattered.weights.push_back(i % 3 == 0 ? 0.0 : weight(random));
    scattered.bias = 12.5;
    ConvKernel edges = scattered;
    edges.invertedMagnitude = true;
    ConvKernel row;  // a run in one row only: looks like a blur, is not one
    row.side = 5;
    row.weights.assign(25, 0.0);
    for (int i = 0; i < 5; ++i) row.weights[10 + size_t(i)] = 0.2;
    ConvKernel unequalRuns = blurKernel(3);
    unequalRuns.weights[3] *= 2.0;
    ConvKernel tamperedGaussian = smoothKernel(2);  // its weights no longer those of its parts
    tamperedGaussian.weights[0] += 0.1;
    ConvKernel huge;
    huge.side = 3;
    huge.weights = {0, 0, 0, 1e300, -1e300, 1e300, 0, 0, 0};
    ConvKernel broken;
    broken.side = 4;
    const KernelCase cases[] = {{"mean", mean},           {"scattered", scattered},
                                {"contours", edges},      {"one row", row},
                                {"unequal runs", unequalRuns}, {"tampered gaussian", tamperedGaussian},
                                {"huge", huge},           {"broken", broken}};
    for (const Sample& s : samplePictures())
        for (const KernelCase& c : cases) {
            SCOPED_TRACE(s.name + ", " + c.name);
            EXPECT_LE(samples::largestDifference(convolve(s.picture, c.kernel), referenceConvolve(s.picture, c.kernel)), 1);
        }
}

// An 8-bit picture is read through its palette: the same result as its
// 24-bit copy, for the filters, the reductions and the palette reduction.
TEST(EightBitOperations, GiveWhatTheir24BitCopyGives) {
    for (const Picture& p : {fractalPicture8(64, 47, 2), fractalPicture8(1, 9, 3), samples::palettePicture(40, 30, 7)}) {
        const Picture copy = p.toDepth24();
        for (const ConvKernel& k : {sharpenKernel(70, 0.75), blurKernel(4), ConvKernel{}})
            EXPECT_TRUE(convolve(p, k).samePixels(convolve(copy, k)));
        for (int n : {2, 3, 4}) EXPECT_TRUE(reduce(p, n).samePixels(reduce(copy, n)));
        EXPECT_TRUE(stretch(p, QRect(3, 2, 9, 7), 20, 13).samePixels(stretch(copy, QRect(3, 2, 9, 7), 20, 13)));
        const Picture reduced = reduceToPalette(p), reducedCopy = reduceToPalette(copy);
        EXPECT_EQ(reduced.palette(), reducedCopy.palette());
        EXPECT_TRUE(reduced.samePixels(reducedCopy));
    }
}

// Every pixel of a reduced picture holds the entry of its palette nearest to
// its colour, the first of equals: on a picture of many colours (median cut)
// and on one of few (its own colours).
TEST(PaletteReduction, EveryPixelTakesTheNearestEntry) {
    for (const Picture& p : {fractalPicture(211, 157, 8), fractalPicture8(50, 40, 9), samples::palettePicture(30, 20, 5)}) {
        const Picture out = reduceToPalette(p);
        ASSERT_TRUE(out.is8Bit());
        const QList<QRgb> palette = out.palette();
        int wrong = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (out.index(x, y) != referenceNearest(palette, rgbFromColour(p.pixel(x, y)))) ++wrong;
        EXPECT_EQ(0, wrong);
    }
}

// The search finds the entry of the linear search for colours all over the
// cube, on palettes with many equal distances: entries on a coarse grid,
// repeated entries, entries placed evenly around colours, one entry, the
// palette of a reduced picture.
TEST(PaletteSearch, FindsTheEntryOfTheLinearSearch) {
    std::mt19937 random(11);
    QList<QRgb> grid;  // coarse positions: many colours lie halfway between entries
    for (int i = 0; i < 256; ++i) grid.append(qRgb(int(random() % 9) * 32, int(random() % 9) * 32, int(random() % 9) * 32));
    QList<QRgb> repeated = standardColours();
    repeated += standardColours();
    QList<QRgb> around;  // six entries at the same distance from (100, 150, 200), then its own colour
    for (int d : {-20, 20}) around << qRgb(100 + d, 150, 200) << qRgb(100, 150 + d, 200) << qRgb(100, 150, 200 + d);
    around << qRgb(100, 150, 200);
    const struct {
        const char* name;
        QList<QRgb> palette;
    } cases[] = {{"grid", grid},
                 {"repeated", repeated},
                 {"around", around},
                 {"one entry", {qRgb(9, 9, 9)}},
                 {"reduced picture", reduceToPalette(fractalPicture(211, 157, 8)).palette()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteSearch search(c.palette);
        int wrong = 0;
        for (int r = 0; r < 256; r += 4)
            for (int g = 0; g < 256; g += 4)
                for (int b = 0; b < 256; b += 4) {
                    const QRgb colour = qRgb(r, g, b);
                    if (search.nearest(colour) != referenceNearest(c.palette, colour)) ++wrong;
                }
        // Every colour near the equal distances, one by one.
        for (int r = 90; r <= 110; ++r)
            for (int g = 140; g <= 160; ++g)
                for (int b = 190; b <= 210; ++b) {
                    const QRgb colour = qRgb(r, g, b);
                    if (search.nearest(colour) != referenceNearest(c.palette, colour)) ++wrong;
                }
        EXPECT_EQ(0, wrong);
    }
    EXPECT_EQ(0, PaletteSearch({}).nearest(qRgb(1, 2, 3)));
}

// The hue filters give every colour exactly as the plain per-pixel arithmetic
// does: on colours all over the RGB cube (every channel at the ends and
// beside them, and on a grid between) and on random ones, in a row whose
// length is no multiple of four, for hue turns within a turn, beyond it and on
// its edges, and for the limits of the other two values; and on the palette of
// an 8-bit picture. Both makes of the filters' rows are checked: the one for
// processors with AVX (where this one has it) and the one for any.
TEST(HueFilters, EveryColourComesOutAsThePlainArithmeticGivesIt) {
    std::vector<int> levels;
    for (int v = 0; v < 256; ++v)
        if (v % 9 == 0 || v <= 2 || v >= 253 || (v >= 126 && v <= 129)) levels.push_back(v);
    std::vector<QRgb> colours;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) colours.push_back(qRgb(r, g, b));
    std::mt19937 random(29);
    for (int i = 0; i < 100000; ++i) colours.push_back(0xff000000u | (random() & 0xffffffu));
    const int width = 1021;
    const int height = int((colours.size() + width - 1) / width);
    Picture picture(width, height);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        picture.row24(int(i / width))[i % width] = colours[i % colours.size()];
    const Picture eightBit = fractalPicture8(45, 37, 2);

    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Values {
        double hue, second, third;
    };
    const Values cases[] = {{0, 0, 0},          {30, 0, 0},        {-30, 0, 0},     {180, 50, -50},
                            {359.999, 100, 100}, {360, -100, -100}, {-360, 0, 0},    {720, 0, 0},
                            {-720, 25, 0},       {1e6, 12.5, -7.25}, {-1e-300, 0, 0}, {1e-13, 0, 0},
                            {-0.0, -0.0, -0.0},  {0.1, 0.3, -0.7},   {nan, inf, -inf}, {-179.5, -33.3, 66.6}};
    struct PlainRows {
        ~PlainRows() { usePlainHueRowsForTests(false); }
    } reset;
    for (const bool plainRows : {false, true}) {
        for (const Values& v : cases) {
            usePlainHueRowsForTests(plainRows);
            SCOPED_TRACE(::testing::Message() << (plainRows ? "rows for any processor, " : "rows as chosen, ") << "hue "
                                              << v.hue << ", " << v.second << ", " << v.third);
            const Picture hsv = hsvFilter(picture, v.hue, v.second, v.third);
            const Picture hls = hlsFilter(picture, v.hue, v.second, v.third);
            long wrongHsv = 0, wrongHls = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const QRgb c = picture.row24(y)[x];
                    if (hsv.row24(y)[x] != referenceHsv(c, v.hue, v.second, v.third)) ++wrongHsv;
                    if (hls.row24(y)[x] != referenceHls(c, v.hue, v.second, v.third)) ++wrongHls;
                }
            EXPECT_EQ(wrongHsv, 0);
            EXPECT_EQ(wrongHls, 0);
            const QList<QRgb> palette = eightBit.palette();
            const QList<QRgb> hsvPalette = hsvFilter(eightBit, v.hue, v.second, v.third).palette();
            const QList<QRgb> hlsPalette = hlsFilter(eightBit, v.hue, v.second, v.third).palette();
            ASSERT_EQ(hsvPalette.size(), palette.size());
            ASSERT_EQ(hlsPalette.size(), palette.size());
            for (int i = 0; i < palette.size(); ++i) {
                EXPECT_EQ(hsvPalette[i], referenceHsv(palette[i], v.hue, v.second, v.third)) << "entry " << i;
                EXPECT_EQ(hlsPalette[i], referenceHls(palette[i], v.hue, v.second, v.third)) << "entry " << i;
            }
        }
    }
}
