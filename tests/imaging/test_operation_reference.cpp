// The fast convolutions, reductions and palette mapping against the plain
// algorithms they replace, kept here as the reference: a convolution that walks
// the whole square kernel in doubles for every pixel of a 24-bit copy, and a
// linear search of the palette for every pixel. The filters may differ from the
// reference by one step of a channel where the order of the arithmetic
// changes; the reductions and the palette entries must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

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
    const double cx = -2.1 + 2.8 * (x + 0.5) / w, cy = -1.2 + 2.4 * (y + 0.5) / h;
    double zx = 0, zy = 0;
    int n = 0;
    while (n < 60 && zx * zx + zy * zy < 4.0) {
        const double t = zx * zx - zy * zy + cx;
        zy = 2 * zx * zy + cy;
        zx = t;
        ++n;
    }
    return n;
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
    return {{"fractal 67x45", fractalPicture(67, 45, 1)},
            {"fractal 8-bit 45x37", fractalPicture8(45, 37, 2)},
            {"one pixel", fractalPicture(1, 1, 3)},
            {"one row", fractalPicture(61, 1, 4)},
            {"one column", fractalPicture8(1, 45, 5)},
            {"smaller than the kernels 7x5", fractalPicture(7, 5, 6)}};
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
