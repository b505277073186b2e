// The picture operations of a fractal window on one thread, beside ImageMagick
// doing the same work on one thread: for each size, each operation's median
// time and the growth of peak memory it takes (besides the picture it starts
// from), ImageMagick's time for the same work (its run with the operation less
// its run without, both reading the same PPM file and writing nothing), and
// the ratio of the two, run by run. Last, the time a filter dialog takes to
// filter its 240 by 240 preview at the largest settings.
//
//   picture_operations [--reps N] [--sizes 640x480,1600x1200,8000x6000]
//                      [--only NAME] [--no-peer] [--convert PROGRAM]
//
// The pictures are fractal-like: escape-count bands with sharp edges and flat
// insides, gradients and grain. Each run of ours is a process forked from the
// one holding the picture, so that its peak memory counts only what the
// operation takes; ImageMagick (bench/install_imagemagick.sh) runs with
// `-limit thread 1`. Pin the whole run to one CPU with taskset.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "child_run.h"
#include "peer_timing.h"
#include "escape_count.h"
#include "filters.h"
#include "image_io.h"
#include "palette.h"
#include "resample.h"

using namespace volmar::imaging;
using namespace volmar::bench;

namespace {

using volmar::testing::grain;

Picture fractalPicture(int w, int h) {
    Picture p(w, h);
    if (!p.valid()) return p;
    for (int y = 0; y < h; ++y) {
        QRgb* row = p.row24(y);
        for (int x = 0; x < w; ++x) {
            const int n = volmar::testing::escapeCount(-2.2 + 3.0 * (x + 0.5) / w, -1.25 + 2.5 * (y + 0.5) / h, 24);
            const int g = int(grain(x, y));
            const int gx = x * 160 / w, gy = y * 120 / h;
            row[x] = n >= 24 ? qRgb(g / 2, gy / 4, g / 3)
                             : qRgb((n * 29 + gx + g) & 255, (n * 47 + gy + g / 2) & 255, (230 - n * 7 + g) & 255);
        }
    }
    return p;
}

// ---- Ours: one run in a child process ------------------------------------------------------------------

struct OurRun {
    double seconds = -1;
    double peakMB = -1;
    double resultMB = 0;
};

// One run of an operation on `source`. An operation that works in place (the
// colour filters, as a window runs them) gets a copy of its own, made before
// the clock and the peak start; the others get the picture shared, so that
// they make a new one.
OurRun runOurs(const std::function<Picture(Picture&&)>& operation, const Picture& source, bool inPlace) {
    // Memory freed before gives the child no room that it could take
    // without its peak growing.
    malloc_trim(0);
    Picture handed;
    const volmar::testing::ChildRun run = volmar::testing::runInChild(
        [&] {
            const double t0 = now();
            const Picture result = operation(std::move(handed));
            const double seconds = now() - t0;
            const double bytes = double(result.image().sizeInBytes());
            return std::to_string(seconds) + " " + std::to_string(bytes / 1048576.0);
        },
        600, [&] { handed = inPlace ? Picture::fromImage(source.image().copy()) : source; });
    OurRun r;
    if (!run.finished) return r;
    r.seconds = std::strtod(run.text.c_str(), nullptr);
    r.resultMB = std::strtod(run.text.c_str() + run.text.find(' '), nullptr);
    r.peakMB = double(run.peakGrowthKiB) / 1024.0;
    return r;
}

// An ImageMagick kernel of the same size and weights.
std::string kernelText(const ConvKernel& k) {
    std::string text = "'" + std::to_string(k.side) + "x" + std::to_string(k.side) + ":";
    for (size_t i = 0; i < k.weights.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", k.weights[i]);
        text += number;
    }
    return text + "'";
}

std::string convolution(const ConvKernel& k) { return "-morphology Convolve " + kernelText(k); }

// ---- The operations ----------------------------------------------------------------------------------

struct Operation {
    std::string name;
    bool eightBit;  // runs on the 8-bit copy of the picture
    std::function<Picture(Picture&&)> ours;
    std::string peer;  // ImageMagick's arguments; empty: none
    std::function<Picture(const Picture&)> preview;  // the dialog's preview at the largest settings
    bool inPlace = false;  // a colour filter: the window filters its picture in place
    // ImageMagick's work may be repeated within a run: each repeat does the
    // same work (not for the reductions, whose picture shrinks, nor for
    // grey, after which the picture has one channel).
    bool peerRepeats = false;
};

std::vector<Operation> operations() {
    using P = const Picture&;
    using H = Picture&&;  // a colour filter, handed the picture to filter in place
    const ConvKernel sharpenK = sharpenKernel(kSharpenStrength, kSharpenDeviation);
    const ConvKernel detailK = detailKernel(kDetailStrength, kDetailDeviation);
    const ConvKernel smoothK = smoothKernel(kSmoothDeviation);
    const ConvKernel blurK = blurKernel(kBlurRadius);
    const ConvKernel contourK = contourKernel(kContourDeviation);
    auto convolveWith = [](ConvKernel k) { return [k](P p) { return convolve(p, k); }; };
    return {
        {"Anti-Alias 2:1", false, [](P p) { return reduce(p, 2); }, "-scale 50%", {}},
        {"Anti-Alias 3:1", false, [](P p) { return reduce(p, 3); }, "-scale 33.3333333%", {}},
        {"Anti-Alias 2:1, 8-bit", true, [](P p) { return reduce(p, 2); }, "", {}},
        {"Sharpen", false, convolveWith(sharpenK), convolution(sharpenK), {}},
        {"Detail", false, convolveWith(detailK), convolution(detailK), {}},
        {"Smooth", false, convolveWith(smoothK), convolution(smoothK), {}},
        {"Blur", false, convolveWith(blurK), convolution(blurK), {}},
        {"Contour", false, convolveWith(contourK), convolution(contourK) + " -negate", {}},
        {"Sharpen, 8-bit", true, convolveWith(sharpenK), "", {}},
        // The largest settings of the dialogs, beside ImageMagick's Gaussian
        // blur of the same reach and spread (for the blur's disc of radius 25:
        // a spread of half its radius).
        {"Sharpen 500, 8", false, convolveWith(sharpenKernel(500, 8)), "-blur 24x8", convolveWith(sharpenKernel(500, 8))},
        {"Detail 500, 8", false, convolveWith(detailKernel(500, 8)), "-blur 25x16", convolveWith(detailKernel(500, 8))},
        {"Smooth 8", false, convolveWith(smoothKernel(8)), "-blur 24x8", convolveWith(smoothKernel(8))},
        {"Blur 25", false, convolveWith(blurKernel(25)), "-blur 25x12.5", convolveWith(blurKernel(25))},
        {"Contour 8", false, convolveWith(contourKernel(8)), "-blur 24x8 -negate", convolveWith(contourKernel(8))},
        {"Convert To 256 Color", false, [](P p) { return reduceToPalette(p); }, "+dither -colors 252", {}},
        {"Convert To 256 Color, 8-bit", true, [](P p) { return reduceToPalette(p); }, "", {}},
        {"RGB +20 -10 +5", false, [](H p) { return rgbFilter(std::move(p), 20, -10, 5); },
         "-channel R -evaluate add 7.84% -channel G -evaluate subtract 3.92% -channel B -evaluate add 1.96% +channel", {}, true, true},
        {"HSV hue 30", false, [](H p) { return hsvFilter(std::move(p), 30, 0, 0); },
         "-define modulate:colorspace=HSB -modulate 100,100,116.667", {}, true, true},
        {"HLS hue 30", false, [](H p) { return hlsFilter(std::move(p), 30, 0, 0); }, "-modulate 100,100,116.667", {}, true, true},
        {"YCbCr +10 0 0", false, [](H p) { return ycbcrFilter(std::move(p), 10, 0, 0); }, "", {}, true},
        {"Brightness, Contrast, Gamma", false, [](H p) { return bcgFilter(std::move(p), {20, 1.2, 1.1}); },
         "-gamma 1.1 -brightness-contrast 8x20", {}, true, true},
        {"Grayscale", false, [](H p) { return grayscaleFilter(std::move(p)); }, "-grayscale Rec601Luma", {}, true},
        {"Negative", false, [](H p) { return negativeFilter(std::move(p)); }, "-negate", {}, true, true},
        {"Negative, 8-bit", true, [](H p) { return negativeFilter(std::move(p)); }, "", {}, true},
    };
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    std::vector<std::pair<int, int>> sizes = {{640, 480}, {1600, 1200}, {8000, 6000}};
    std::string only, convertWanted;
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(',')) {
                const QStringList wh = s.split('x');
                if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) sizes.push_back({wh[0].toInt(), wh[1].toInt()});
            }
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--no-peer") {
            peer = false;
        } else if (a == "--convert" && i + 1 < argc) {
            convertWanted = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--reps N] [--sizes WxH,...] [--only NAME] [--no-peer] [--convert PROGRAM]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string convert = peer ? findConvert(convertWanted) : std::string();
    if (peer && convert.empty())
        std::printf("ImageMagick is not installed (bash bench/install_imagemagick.sh): no peer figures\n");
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    const std::vector<Operation> ops = operations();

    for (const auto& [w, h] : sizes) {
        const Picture picture = fractalPicture(w, h);
        const Picture eightBit = reduceToPalette(picture);
        if (!picture.valid() || !eightBit.valid()) {
            std::printf("%dx%d: no memory for the picture\n", w, h);
            continue;
        }
        const std::string input = QDir(folder.path()).filePath(QStringLiteral("picture.ppm")).toStdString();
        ImageSettings binary = imageSettings();
        binary.PXMWriteBinary = true;
        const bool havePeer = !convert.empty() && writeImageFile(picture, QString::fromStdString(input), binary).isEmpty();
        std::printf("\n%d x %d (24-bit %.1f MB, 8-bit %.1f MB), %d runs each\n", w, h,
                    double(picture.image().sizeInBytes()) / 1048576.0, double(eightBit.image().sizeInBytes()) / 1048576.0,
                    reps);
        std::printf("| operation | ours ms | peak extra MB | result MB | ImageMagick ms | ours / ImageMagick | verdict |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---|\n");
        for (const Operation& op : ops) {
            if (!only.empty() && op.name.find(only) == std::string::npos) continue;
            const Picture& source = op.eightBit ? eightBit : picture;
            const bool withPeer = havePeer && !op.peer.empty();
            // Work that takes ImageMagick only a few milliseconds is lost in
            // the noise of starting it: such an operation is repeated in one
            // run, to about 100 ms of work, and its time divided.
            int repeats = 1;
            std::string peerWork = op.peer;
            if (withPeer && op.peerRepeats) {
                const double once = runConvert(convert, input, op.peer) - runConvert(convert, input, "");
                if (once < 0.02) {
                    repeats = std::clamp(int(std::ceil(0.1 / std::max(once, 0.001))), 1, 100);
                    for (int i = 1; i < repeats; ++i) peerWork += " " + op.peer;
                }
            }
            std::vector<double> ours, theirs, ratios;
            double peak = 0, result = 0;
            bool failed = false;
            for (int r = 0; r < reps && !failed; ++r) {
                double mine = -1, withOp = -1, without = -1;
                auto runMine = [&] {
                    const OurRun run = runOurs(op.ours, source, op.inPlace);
                    mine = run.seconds;
                    peak = std::max(peak, run.peakMB);
                    result = run.resultMB;
                };
                auto runTheirs = [&] {
                    if (!withPeer) return;
                    withOp = runConvert(convert, input, peerWork);
                    without = runConvert(convert, input, "");
                };
                inTurn(r, runMine, runTheirs);
                if (mine < 0) {
                    failed = true;
                    break;
                }
                ours.push_back(mine * 1000.0);
                if (withPeer && withOp > 0 && without > 0) {
                    const double work = (withOp - without) / repeats;
                    theirs.push_back(work * 1000.0);
                    if (work > 0) ratios.push_back(mine / work);
                }
            }
            if (failed) {
                std::printf("| %s | failed | | | | | |\n", op.name.c_str());
                continue;
            }
            const Figure o = figureOf(ours), t = figureOf(theirs), q = figureOf(ratios);
            char peerText[64] = "", ratioText[64] = "";
            if (t.valid) std::snprintf(peerText, sizeof peerText, "%.1f ±%.0f %%", t.median, t.spread * 100);
            if (q.valid) std::snprintf(ratioText, sizeof ratioText, "%.2f ±%.0f %%", q.median, q.spread * 100);
            std::printf("| %s | %.1f ±%.0f %% | %.1f | %.1f | %s | %s | %s |\n", op.name.c_str(), o.median,
                        o.spread * 100, peak, result, peerText, ratioText, verdict(q));
            std::fflush(stdout);
        }
    }

    // The previews: the middle 240 by 240 of a picture at full size.
    const Picture whole = fractalPicture(640, 480);
    QImage middle = whole.image().copy((640 - 240) / 2, (480 - 240) / 2, 240, 240);
    const Picture preview = Picture::fromImage(middle);
    std::printf("\nPreview of a filter dialog (240 x 240) at the largest settings, mark 50 ms, %d runs each\n",
                std::max(reps, 9));
    std::printf("| filter | ms | mark |\n|---|---:|---|\n");
    for (const Operation& op : ops) {
        if (!op.preview || (!only.empty() && op.name.find(only) == std::string::npos)) continue;
        std::vector<double> runs;
        for (int r = 0; r < std::max(reps, 9); ++r) {
            const double t0 = now();
            const Picture out = op.preview(preview);
            runs.push_back((now() - t0) * 1000.0);
        }
        const Figure f = figureOf(runs);
        std::printf("| %s | %.1f ±%.0f %% | %s |\n", op.name.c_str(), f.median, f.spread * 100, markVerdict(f, 50.0));
    }
    return 0;
}
