// Speed of the whole drawing path: the real engine, the real plug-ins, and the
// viewer's render loop with its colour step, for one picture of the default
// view, warm inside this process and as whole processes beside a speed peer.
//
// Warm, inside this process (median of --reps; no start-up, no loading, no
// output file), for each formula and render pair:
//   (a) the escape loop of formula03 record 0 written inline (Mandelbrot pairs
//       of that formula only),
//   (f) the same loop at the floor of the engine's design: z and c in a record
//       in memory, the step and an empty colouring step called through
//       pointers for every iteration, and nothing else of the engine,
//   (b) the engine alone: one Volmar_DLLDraw per pixel, nothing else,
//   (c) the render loop: FractalDocument::UpdateFractal with the colour step,
//       the result stores and the event pump after each row,
//   (k) the colour step alone over the engine's results of every pixel;
// with --dirty-vector-state also (b) and (c) with the upper halves of the
// 256-bit vector registers left in use before each picture (as a caller that
// ran AVX code leaves them), beside the same figures with them clear.
//
// Whole processes, reference pair only (median of --reps, each run a process
// started and waited for, ours and the peer's in turn): volmar_render_cli (the
// engine alone: load the engine and plug-ins, draw, write a PPM),
// volmar_render_loop_cli (the same with the render loop and its colour step)
// and, when it is installed (bench/install_peer.sh), `fractalnow -j 1 -i 1 -l
// double` drawing the same plane to a PPM; each also at Maxit 1, so that the
// difference shows the iteration itself without start-up and the work of each
// pixel.
//
// Every figure is the median of its runs with its spread; a ratio of two
// figures is the median of the ratios of runs taken in turn. A comparison says
// "ahead" or "behind" only when its ratio clears both its spread and 5 %.
//
// Iterations are calls of the formula step, counted from the count the engine
// hands back for each pixel. fractalnow's iterations are our own count of its
// grid (pixel centres, z from 0, one step per iteration until |z|^2 reaches
// the bailout or Maxit steps are done): what it computes, counted here.
//
// Usage: volmar_bench [--reps N] [--size W H] [--maxit N] [--cpu N] [--no-peer]
//                     [--only N] [--hash] [--dirty-vector-state] [--table]
// --hash prints checksums of the engine results and of the pictures, so that
// a change of the hot path can be shown to leave every result as it was.
// --table prints the figures as the tables of bench/README.md.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "VolmarShared.h"
#include "bench_common.h"
#include "colouring.h"
#include "coordinates.h"
#include "engine_binding.h"
#include "fractal_document.h"
#include "volmar_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using volmar::viewer::FractalDocument;
using namespace volmar;
using namespace volmar::bench;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Options {
    int width = 640;
    int height = 480;
    int maxit = 1000;
    int reps = 5;
    int cpu = -1;
    int only = -1;
    bool peer = true;
    bool hash = false;
    bool dirty = false;
    bool table = false;
};

struct Workload {
    const char* modeName;
    int32_t mode;
    const char* formula;
    int32_t formulaIndex;
    const char* render;
    int32_t renderIndex;
};

// The first pair is the reference: the quadratic map with no colouring method.
const Workload kWorkloads[] = {
    {"Mandelbrot", 0, kReferenceFormula, kReferenceFormulaIndex, kReferenceRender, kReferenceRenderIndex},
    {"Mandelbrot", 0, "formula03.fll", 0, "render10.rll", 9},
    {"Newton", 1, "formula03.fll", 1, "render01.rll", 1},
    {"Newton", 1, "formula01.fll", 0, "render06.rll", 9},
    {"Warped M", 2, "formula03.fll", 0, "render04.rll", 14},
    {"Warped N", 3, "formula03.fll", 1, "render09.rll", 1},
};

// FNV-1a over bytes.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void add(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
};

// A window of the viewer without widgets: the pump lets pending events through
// after every row, as the fractal window does.
class PumpHost : public volmar::viewer::RenderHost {
public:
    void processEvents() override { QCoreApplication::processEvents(); }
};

// --- the state of the vector registers --------------------------------------

// The upper halves of the 256-bit vector registers, set before a timed picture:
// in use (as a caller that ran AVX code and did not clear them leaves them) or
// clear. Where the processor lacks the instructions both are no-ops.
enum class VectorState { Clean, Dirty };

const bool g_hasAvx = __builtin_cpu_supports("avx");
const bool g_hasAvx2 = __builtin_cpu_supports("avx2");

// Plain functions with the instructions written out: a function compiled for
// AVX would get a vzeroupper of the compiler's own before it returns.
__attribute__((noinline)) void clearUpperHalves() { __asm__ volatile("vzeroupper"); }
__attribute__((noinline)) void fillUpperHalves() { __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }

void setVectorState(VectorState state) {
    if (state == VectorState::Dirty && g_hasAvx2) fillUpperHalves();
    else if (state == VectorState::Clean && g_hasAvx) clearUpperHalves();
}

// --- the loops --------------------------------------------------------------

// The floor of the design for the reference loop: z and c live in a record in
// memory, each step is a call through a pointer that reads them and writes z
// back (the formula), followed by a second call (the colouring method, here
// empty), and the loop counts and tests from the record, as the engine's loop
// does; nothing else of the engine (no guard, no start routines, no results).
struct FloorState {
    double zx, zy, cx, cy;
    int32_t iter, done;
};

void floorFormulaStep(FloorState* v) {
    const double zx = v->zx, zy = v->zy;
    v->zx = zx * zx - zy * zy + v->cx;
    v->zy = 2.0 * zx * zy + v->cy;
}
void floorRenderStep(FloorState*) {}

// Called through volatile pointers, so that the compiler cannot inline them.
void (*volatile g_floorFormula)(FloorState*) = floorFormulaStep;
void (*volatile g_floorRender)(FloorState*) = floorRenderStep;

long floorPicture(const FractalParams& rec, const Grid& g) {
    void (*const formula)(FloorState*) = g_floorFormula;
    void (*const render)(FloorState*) = g_floorRender;
    const int maxit = rec.Maxit;
    const double bailout = rec.Bailout;
    static FloorState s;
    long steps = 0;
    for (int row = 0; row < rec.imageHeight; ++row) {
        for (int col = 0; col < rec.imageWidth; ++col) {
            const double px = lifted(col * g.stepX + g.xmin), py = lifted(row * g.stepY + g.ymin);
            s.cx = s.zx = py;
            s.cy = s.zy = px;
            s.done = 0;
            s.iter = -1;
            for (;;) {
                const int32_t k = s.iter;
                s.iter = k + 1;
                if (maxit <= k || s.done) break;
                formula(&s);
                render(&s);
                ++steps;
                const double m = s.zy * s.zy + s.zx * s.zx;
                if (m > bailout || m < kSmallValue) break;
            }
        }
    }
    return steps;
}

struct EngineRun {
    double seconds = 0.0;
    long steps = 0;
    uint64_t resultHash = 0;
};

// The engine alone over the pixels of the render loop.
EngineRun enginePicture(FractalDocument& doc, VectorState state = VectorState::Clean) {
    FractalParams& rec = doc.rec;
    volmar::viewer::AdjustCoords(&rec);
    const Grid g = gridOf(rec);
    doc.entries.Init_Image(&rec);
    const VolmarRecordEntry draw = doc.entries.DLLDraw;
    const int32_t mode = rec.fractalType, maxit = rec.Maxit;
    std::vector<int32_t> counts(static_cast<size_t>(rec.imageWidth) * rec.imageHeight);
    Hash hash;
    EngineRun run;
    setVectorState(state);
    const auto t0 = Clock::now();
    size_t i = 0;
    for (int y = 0; y < rec.imageHeight; ++y) {
        for (int x = 0; x < rec.imageWidth; ++x) {
            setPixelPoint(rec, g, x, y);
            draw(&rec);
            counts[i++] = rec.iterationCount;
        }
    }
    run.seconds = secondsSince(t0);
    for (int32_t n : counts) run.steps += stepsOfPixel(mode, n, maxit);
    // The results of the last pixel depend on every step of the plug-ins'
    // work; the counts of all pixels go in as well.
    hash.add(counts.data(), counts.size() * sizeof(int32_t));
    hash.add(rec.renderX);
    hash.add(rec.renderY);
    hash.add(rec.fdimX);
    hash.add(rec.fdimY);
    run.resultHash = hash.h;
    return run;
}

// The render loop, timed.
double loopPicture(FractalDocument& doc, VectorState state) {
    setVectorState(state);
    const auto t0 = Clock::now();
    const volmar::viewer::RenderResult result = doc.UpdateFractal();
    const double s = secondsSince(t0);
    if (result != volmar::viewer::RenderResult::Finished) {
        std::fprintf(stderr, "the render loop did not finish (%d)\n", static_cast<int>(result));
        std::exit(1);
    }
    return s;
}

// The engine's four results of every pixel, taken once (untimed) for the
// colour step alone.
struct PixelResults {
    std::vector<double> renderX, renderY, fdimX, fdimY;
};

// Draws the picture through the engine alone, untimed, and hands the record
// to `take` after every pixel, rows outer and columns inner.
template <class Take>
void eachEnginePixel(FractalDocument& doc, Take&& take) {
    FractalParams& rec = doc.rec;
    volmar::viewer::AdjustCoords(&rec);
    const Grid g = gridOf(rec);
    doc.entries.Init_Image(&rec);
    for (int y = 0; y < rec.imageHeight; ++y) {
        for (int x = 0; x < rec.imageWidth; ++x) {
            setPixelPoint(rec, g, x, y);
            doc.entries.DLLDraw(&rec);
            take(rec);
        }
    }
}

PixelResults engineResults(FractalDocument& doc) {
    PixelResults r;
    eachEnginePixel(doc, [&r](const FractalParams& rec) {
        r.renderX.push_back(rec.renderX);
        r.renderY.push_back(rec.renderY);
        r.fdimX.push_back(rec.fdimX);
        r.fdimY.push_back(rec.fdimY);
    });
    return r;
}

// (k) the colour step alone, timed: every pixel's results through the colour
// step into the rows of the picture, as the render loop colours them, without
// the engine calls, the result stores and the event pump. The picture is
// coloured kColourPasses times and the time of one pass returned, so that a
// run is long enough not to hang on a single interruption.
constexpr int kColourPasses = 4;

double colourPicture(FractalDocument& doc, const PixelResults& r) {
    FractalParams& rec = doc.rec;
    volmar::viewer::ColourState state;
    volmar::viewer::PictureRow row;
    volmar::viewer::PixelColour pixel;
    const auto t0 = Clock::now();
    for (int pass = 0; pass < kColourPasses; ++pass) {
        state.startPicture();
        size_t i = 0;
        for (int y = 0; y < rec.imageHeight; ++y) {
            row.begin(doc.picture, y);
            for (int x = 0; x < rec.imageWidth; ++x, ++i) {
                rec.renderX = r.renderX[i];
                rec.renderY = r.renderY[i];
                rec.fdimX = r.fdimX[i];
                rec.fdimY = r.fdimY[i];
                volmar::viewer::ColourStep(rec, state, pixel);
                if (pixel.set) row.set(x, pixel.colour);
            }
            row.end(doc.picture);
        }
    }
    return secondsSince(t0) / kColourPasses;
}

// The engine results of every pixel, for --hash (a separate pass, untimed).
uint64_t engineResultHash(FractalDocument& doc) {
    Hash hash;
    eachEnginePixel(doc, [&hash](const FractalParams& rec) {
        hash.add(rec.renderX);
        hash.add(rec.renderY);
        hash.add(rec.fdimX);
        hash.add(rec.fdimY);
        hash.add(rec.iterationCount);
    });
    return hash.h;
}

uint64_t pictureHash(const QImage& picture) {
    Hash hash;
    for (int y = 0; y < picture.height(); ++y)
        hash.add(picture.constScanLine(y), static_cast<size_t>(picture.width()) * 4);
    return hash.h;
}

std::shared_ptr<FractalDocument> makeDocument(const Options& o, const Workload& w, std::string& formulaPath,
                                              std::string& renderPath) {
    auto doc = std::make_shared<FractalDocument>();
    FractalParams& rec = doc->rec;
    newWindowRecord(rec, o.width, o.height, o.maxit, w.mode, w.formulaIndex, w.renderIndex);
    formulaPath = binFile(w.formula);
    renderPath = binFile(w.render);
    rec.formulaFile = formulaPath.c_str();
    rec.renderFile = renderPath.c_str();
    if (!volmar::viewer::InitializeMainDLL(&rec, doc->entries)) {
        std::fprintf(stderr, "cannot bind the engine %s\n", volmar::viewer::engineLibraryPath().c_str());
        std::exit(1);
    }
    doc->lastFormulaIndex = rec.formulaIndex;
    if (!doc->makePicture(o.width, o.height)) std::exit(1);
    return doc;
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown";
}

// --- whole processes --------------------------------------------------------

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::string();
}

// Runs a program with its output thrown away; returns the wall time from the
// start of the process to its end, or a negative value when it failed.
double runTimed(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = secondsSince(t0);
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? s : -1.0;
}

// A figure over its runs: the median, and the spread, the larger distance of
// the two quartiles from the median relative to it (0.03: the middle half of
// the runs lies within 3 % of the median).
struct Stat {
    double median = -1.0;
    double spread = 0.0;
    bool ok() const { return median > 0; }
};

// Linear interpolation between the sorted values.
double quantile(const std::vector<double>& sorted, double q) {
    const double pos = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(pos);
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (pos - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// Values that are not positive and finite (failed runs) are left out.
Stat statOf(const std::vector<double>& values) {
    std::vector<double> v;
    for (double x : values)
        if (x > 0 && std::isfinite(x)) v.push_back(x);
    Stat s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = quantile(v, 0.5);
    s.spread = std::max(quantile(v, 0.75) / s.median - 1.0, 1.0 - quantile(v, 0.25) / s.median);
    return s;
}

// The ratios a[i] / b[i] of figures taken in turn, run by run: a ratio of two
// figures is the median of these paired ratios, with their spread.
Stat pairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
    return statOf(r);
}

// Differences under this are noise on any machine we have measured on, even
// when the runs of one figure agree more closely.
constexpr double kNoiseFloor = 0.05;

// A ratio is on one side of a mark only when it is farther from it than both
// its spread and the noise floor; otherwise it is level with it.
const char* verdict(const Stat& ratio, double mark, const char* above, const char* below,
                    const char* level = "level within noise") {
    if (!ratio.ok()) return "not measured";
    const double margin = std::max(kNoiseFloor, ratio.spread);
    if (ratio.median > mark * (1.0 + margin)) return above;
    if (ratio.median < mark * (1.0 - margin)) return below;
    return level;
}

// "12.3 ±1.2 %" or, with a unit, "12.3 ms ±1.2 %": a median and its spread.
std::string withSpread(double value, double spread, int decimals = 1, const char* unit = "") {
    char b[80];
    if (value > 0) std::snprintf(b, sizeof b, "%.*f%s%s ±%.1f %%", decimals, value, *unit ? " " : "", unit,
                                 spread * 100.0);
    else std::snprintf(b, sizeof b, "-");
    return b;
}
std::string withSpread(const Stat& s, int decimals = 3, double scale = 1.0, const char* unit = "") {
    return withSpread(s.ok() ? s.median * scale : -1.0, s.spread, decimals, unit);
}

// Times of one kind of figure over the repetitions, run by run (a failed run
// keeps its place as NaN, so that runs taken in turn stay paired).
struct Figure {
    std::vector<double> runs;
    bool failed = false;
    void add(double s) {
        if (s < 0) {
            failed = true;
            runs.push_back(std::nan(""));
        } else {
            runs.push_back(s);
        }
    }
    bool ok() const { return !failed && !runs.empty(); }
    Stat stat() const { return statOf(runs); }
    double median() const { return stat().median; }
    // Rates (million a second) of `steps` run by run.
    std::vector<double> rates(long steps) const {
        std::vector<double> r;
        for (double s : runs) r.push_back(steps / s / 1e6);
        return r;
    }
};

// One program drawing the reference picture as a process, at the picture's
// Maxit and at Maxit 1, with the iterations of each.
struct ProcessFigures {
    std::string name;
    std::string label;
    Figure full, fixed;
    long steps = 0, fixedSteps = 0;
};

// The view as the peer is given it: our plane turned by a quarter (the engine
// takes the row coordinate as the real part of c), so its real part runs
// across the peer's picture and its imaginary part down.
struct PeerView {
    double centreRe, centreIm, spanRe, spanIm;
};

PeerView peerViewOf(const FractalParams& rec) {
    return {(rec.ymax + rec.ymin) * 0.5, (rec.xmax + rec.xmin) * 0.5, rec.ymax - rec.ymin, rec.xmax - rec.xmin};
}

// The peer's formula calls over its own pixel grid, as it computes them: the
// centres of `peerWidth` by `peerHeight` pixels of the view it is given (real
// part from the left edge, imaginary part from the top edge down), z from 0,
// steps until |z|^2 reaches the bailout or `maxit` steps are done.
long peerGridSteps(const FractalParams& rec, int peerWidth, int peerHeight, int maxit) {
    const PeerView v = peerViewOf(rec);
    const double left = v.centreRe - v.spanRe / 2, top = v.centreIm + v.spanIm / 2;
    const double bailout = rec.Bailout;
    long steps = 0;
    for (int j = 0; j < peerHeight; ++j) {
        for (int i = 0; i < peerWidth; ++i) {
            const double cre = left + (i + 0.5) * v.spanRe / peerWidth;
            const double cim = top - (j + 0.5) * v.spanIm / peerHeight;
            double zx = 0.0, zy = 0.0;
            int n = 0;
            while (n < maxit && zx * zx + zy * zy < bailout) {
                const double nx = zx * zx - zy * zy + cre;
                zy = 2.0 * zx * zy + cim;
                zx = nx;
                ++n;
            }
            steps += n;
        }
    }
    return steps;
}

bool writePeerConfig(const std::string& path, const FractalParams& rec, int maxit) {
    const PeerView v = peerViewOf(rec);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "c075\nmandelbrot\n%.17g %.17g %.17g %.17g\n%.17g %d\n1\n0x0\niterationcount\ndiscrete\n"
                 "identity\n0.025 0\n0 0xff 0.25 0xffffff 0.5 0xffff00 0.75 0xff0000 1 0xff\n",
                 v.centreRe, v.centreIm, v.spanRe, v.spanIm, std::sqrt(static_cast<double>(rec.Bailout)), maxit);
    return std::fclose(f) == 0;
}

// Times the whole processes of the reference picture, interleaved run by run.
// `steps` and `fixedSteps` are the engine's iterations at Maxit and at Maxit 1.
std::vector<ProcessFigures> timeProcesses(const Options& o, const FractalParams& rec, const std::string& peer,
                                          long steps, long fixedSteps) {
    char dir[] = "/tmp/volmar_bench_XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string base = dir;
    const std::string out = base + "/out.ppm", full = base + "/view.config", fixed = base + "/fixed.config";
    const std::string folder = volmar::platform::programFolder();
    const std::string width = std::to_string(o.width), height = std::to_string(o.height);

    struct Program {
        ProcessFigures figures;
        std::vector<std::string> fullArgs, fixedArgs;
    };
    std::vector<Program> programs;
    auto ours = [&](const char* name, const char* label) {
        const std::string path = folder + "/" + name;
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "%s is not built\n", path.c_str());
            return;
        }
        Program p;
        p.figures.name = name;
        p.figures.label = label;
        p.figures.steps = steps;
        p.figures.fixedSteps = fixedSteps;
        p.fullArgs = {path, "--size", width, height, "--maxit", std::to_string(o.maxit), "-o", out};
        p.fixedArgs = {path, "--size", width, height, "--maxit", "1", "-o", out};
        programs.push_back(p);
    };
    ours("volmar_render_cli", "engine alone");
    ours("volmar_render_loop_cli", "render loop with colouring");
    if (!peer.empty() && writePeerConfig(full, rec, o.maxit) && writePeerConfig(fixed, rec, 1)) {
        // Its width is our height; it makes its height from the plane (our width).
        const std::string peerWidth = std::to_string(o.height);
        Program p;
        p.figures.name = "fractalnow";
        p.figures.label = "fractalnow -j 1 -i 1 -l double";
        p.figures.steps = peerGridSteps(rec, o.height, o.width, o.maxit);
        p.figures.fixedSteps = peerGridSteps(rec, o.height, o.width, 1);
        const std::vector<std::string> common = {peer, "-j", "1", "-i", "1", "-l", "double", "-x", peerWidth, "-o",
                                                 out,  "-c"};
        p.fullArgs = common;
        p.fullArgs.push_back(full);
        p.fixedArgs = common;
        p.fixedArgs.push_back(fixed);
        programs.push_back(p);
    }
    // Ours and the peer's in turn, the order reversed every other run, so that
    // each run of one program has a run of the other beside it in time.
    for (int r = 0; r < o.reps; ++r) {
        for (size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[r % 2 ? programs.size() - 1 - k : k];
            p.figures.full.add(runTimed(p.fullArgs));
            p.figures.fixed.add(runTimed(p.fixedArgs));
        }
    }
    std::remove(full.c_str());
    std::remove(fixed.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    std::vector<ProcessFigures> result;
    for (const Program& p : programs) result.push_back(p.figures);
    return result;
}

// --- results and output -----------------------------------------------------

struct PairResult {
    const Workload* w = nullptr;
    int index = 0;
    std::string formulaText, renderText;
    bool withInline = false;
    long inlineSteps = 0, floorSteps = 0, steps = 0;
    Figure inlineT, floorT, engine, loop, engineDirty, loopDirty, colourT;
    uint64_t engineHash = 0, resultHash = 0, picture = 0;

    long pixels = 0;  // of the picture, for the colour step's time a pixel
    // Rates of the engine alone against the inline loop (b/a), the floor
    // against the inline loop (f/a) and the engine against the floor (b/f).
    Stat ba() const { return pairedRatio(engine.rates(steps), inlineT.rates(inlineSteps)); }
    Stat fa() const { return pairedRatio(floorT.rates(floorSteps), inlineT.rates(inlineSteps)); }
    Stat bf() const { return pairedRatio(engine.rates(steps), floorT.rates(floorSteps)); }
    // Rate of the render loop against the engine alone: time (b) / time (c).
    Stat cb() const { return pairedRatio(engine.runs, loop.runs); }
    // Time with the upper vector halves in use / time with them clear.
    Stat engineDirtyRatio() const { return pairedRatio(engineDirty.runs, engine.runs); }
    Stat loopDirtyRatio() const { return pairedRatio(loopDirty.runs, loop.runs); }
    // The colour step alone, in nanoseconds a pixel.
    Stat colourNs() const {
        Stat s = colourT.stat();
        if (s.ok()) s.median *= 1e9 / static_cast<double>(pixels);
        return s;
    }
};

double rate(long steps, double seconds) { return steps / seconds / 1e6; }

std::string grouped(long n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void printRow(const char* label, const Figure& f, long steps) {
    if (!f.ok()) {
        std::printf("  %-44s failed\n", label);
        return;
    }
    const Stat s = f.stat();
    std::printf("  %-44s %10.1f %10.1f %14ld   (spread ±%.1f %%)\n", label, s.median * 1e3, rate(steps, s.median),
                steps, s.spread * 100.0);
}

void printPair(const Options& o, const PairResult& p) {
    std::printf("\n[%d] %s: %s #%d \"%s\" with %s #%d \"%s\"\n", p.index, p.w->modeName, p.w->formula,
                p.w->formulaIndex, p.formulaText.c_str(), p.w->render, p.w->renderIndex, p.renderText.c_str());
    std::printf("  warm, inside this process (median of %d; no start-up, loading or output file):\n", o.reps);
    std::printf("  %-44s %10s %10s %14s\n", "", "ms/picture", "Mit/s", "iterations");
    if (p.withInline) {
        printRow("(a) inline escape loop", p.inlineT, p.inlineSteps);
        printRow("(f) floor: z in memory, two calls", p.floorT, p.floorSteps);
    }
    printRow("(b) engine alone", p.engine, p.steps);
    printRow("(c) render loop with colouring", p.loop, p.steps);
    if (o.dirty) {
        printRow("(b) engine alone, upper halves in use", p.engineDirty, p.steps);
        printRow("(c) render loop, upper halves in use", p.loopDirty, p.steps);
        std::printf("  time with the upper halves in use / time with them clear: (b) %s, (c) %s%s\n",
                    withSpread(p.engineDirtyRatio(), 3).c_str(), withSpread(p.loopDirtyRatio(), 3).c_str(),
                    g_hasAvx2 ? "" : " (no AVX2 here: both states are the same)");
    }
    std::printf("  (k) colour step alone: %s a pixel\n", withSpread(p.colourNs(), 1, 1.0, "ns").c_str());
    std::printf("  paired ratios (median of the runs' ratios, spread):");
    if (p.withInline) {
        std::printf(" b/a = %s, f/a = %s, b/f = %s,", withSpread(p.ba(), 3).c_str(), withSpread(p.fa(), 3).c_str(),
                    withSpread(p.bf(), 3).c_str());
        if (p.inlineSteps != p.steps || p.floorSteps != p.steps)
            std::printf(" (counts differ: inline %ld, floor %ld)", p.inlineSteps, p.floorSteps);
    }
    std::printf(" c/b = %s (ratios of rates)\n", withSpread(p.cb(), 3).c_str());
    if (o.hash) {
        std::printf("  hashes: engine results %016" PRIx64 ", picture %016" PRIx64 " (timed run %016" PRIx64 ")\n",
                    p.resultHash, p.picture, p.engineHash);
    }
}

// The rates of a whole process run by run, and of the process less its run at
// Maxit 1 (NaN where that run failed or was not shorter).
struct ProcessRates {
    std::vector<double> whole, marginal, marginalSeconds;
    long marginalSteps = 0;
};

ProcessRates ratesOf(const ProcessFigures& f) {
    ProcessRates r;
    r.marginalSteps = f.steps - f.fixedSteps;
    for (size_t i = 0; i < f.full.runs.size(); ++i) {
        const double full = f.full.runs[i];
        const double fixed = i < f.fixed.runs.size() ? f.fixed.runs[i] : std::nan("");
        r.whole.push_back(rate(f.steps, full));
        const double d = full > fixed ? full - fixed : std::nan("");
        r.marginalSeconds.push_back(d);
        r.marginal.push_back(rate(r.marginalSteps, d));
    }
    return r;
}

const ProcessFigures* findPeer(const std::vector<ProcessFigures>& all) {
    for (const ProcessFigures& f : all)
        if (f.name == "fractalnow") return &f;
    return nullptr;
}

// Against the peer: the paired ratios of the rates, ours over the peer's.
struct AgainstPeer {
    Stat whole, marginal;
};

AgainstPeer againstPeer(const ProcessFigures& f, const ProcessFigures* peer) {
    AgainstPeer a;
    if (!peer || !f.full.ok() || !peer->full.ok()) return a;
    const ProcessRates ours = ratesOf(f), theirs = ratesOf(*peer);
    a.whole = pairedRatio(ours.whole, theirs.whole);
    a.marginal = pairedRatio(ours.marginal, theirs.marginal);
    return a;
}

const char* peerVerdict(const Stat& ratio) { return verdict(ratio, 1.0, "ahead", "behind"); }

void printProcesses(const Options& o, const std::vector<ProcessFigures>& all, const std::string& peer) {
    std::printf("\nWhole processes, reference pair (median of %d, ours and the peer's in turn; start-up, loading, "
                "drawing, writing a PPM):\n",
                o.reps);
    std::printf("  %-44s %10s %10s %14s\n", "", "ms/picture", "Mit/s", "iterations");
    const ProcessFigures* p = findPeer(all);
    for (const ProcessFigures& f : all) {
        printRow((f.name + ", Maxit " + std::to_string(o.maxit)).c_str(), f.full, f.steps);
        printRow((f.name + ", Maxit 1").c_str(), f.fixed, f.fixedSteps);
    }
    if (!p) {
        std::printf("  fractalnow: %s\n",
                    peer.empty() ? "not installed (bench/install_peer.sh installs it)" : "not run");
    } else {
        std::printf("  fractalnow draws %d x %d pixels (the same plane, turned); its iterations are our count of "
                    "its grid, %+.2f%% of the engine's\n",
                    o.height, o.width, 100.0 * (p->steps - all.front().steps) / all.front().steps);
    }
    std::printf("  rates (Mit/s) of the whole process, and of the process less its run at Maxit 1; against "
                "fractalnow the median of the paired runs' ratios:\n");
    for (const ProcessFigures& f : all) {
        const ProcessRates r = ratesOf(f);
        std::printf("  %-26s whole %s", f.name.c_str(), withSpread(statOf(r.whole), 1).c_str());
        const AgainstPeer a = againstPeer(f, p);
        if (p && &f != p)
            std::printf(" (%s of fractalnow's: %s)", withSpread(a.whole, 3).c_str(), peerVerdict(a.whole));
        std::printf("   less Maxit 1 %s", withSpread(statOf(r.marginal), 1).c_str());
        if (p && &f != p)
            std::printf(" (%s of fractalnow's: %s)", withSpread(a.marginal, 3).c_str(), peerVerdict(a.marginal));
        std::printf("\n");
    }
}

// What the figures of this run show, in words, below the tables. Every
// comparison says "ahead" or "behind" (or a mark reached or missed) only when
// the ratio clears both its spread and the noise floor.
void printSummary(const Options& o, const std::vector<PairResult>& pairs, const std::vector<ProcessFigures>& procs) {
    std::printf("\nWhat the figures of this run show (ratios are medians of the runs' paired ratios, ± their "
                "spread; a verdict needs a ratio farther from its mark than the spread and %.0f %%):\n\n",
                kNoiseFloor * 100);
    const ProcessFigures* peer = findPeer(procs);
    const ProcessFigures* engine = nullptr;
    const ProcessFigures* loop = nullptr;
    for (const ProcessFigures& f : procs) {
        if (f.name == "volmar_render_cli") engine = &f;
        if (f.name == "volmar_render_loop_cli") loop = &f;
    }
    if (peer && engine && loop) {
        const AgainstPeer e = againstPeer(*engine, peer), l = againstPeer(*loop, peer);
        std::printf("- Against fractalnow, whole process against whole process: the engine alone (E) at %s of its "
                    "rate, %s; the render loop with colouring (L) at %s, %s.",
                    withSpread(e.whole).c_str(), peerVerdict(e.whole), withSpread(l.whole).c_str(),
                    peerVerdict(l.whole));
        std::printf(" Less each one's run at Maxit 1, the iteration itself: (E') %s, %s; (L') %s, %s.\n",
                    withSpread(e.marginal).c_str(), peerVerdict(e.marginal), withSpread(l.marginal).c_str(),
                    peerVerdict(l.marginal));
        std::printf("- The runs at Maxit 1 (start-up, loading, the work of each pixel, the file): %s for the "
                    "engine's process, %s for the render loop's (which also starts Qt and colours every pixel), "
                    "%s for fractalnow's.\n",
                    withSpread(engine->fixed.stat(), 1, 1e3, "ms").c_str(),
                    withSpread(loop->fixed.stat(), 1, 1e3, "ms").c_str(),
                    withSpread(peer->fixed.stat(), 1, 1e3, "ms").c_str());
    }
    Stat ba;
    double minCb = 1e9, maxCb = 0;
    int cbAbove = 0, cbLevel = 0, cbBelow = 0;
    int engineSlower = 0, loopSlower = 0;
    double engineDirty = 0, loopDirty = 0;
    for (const PairResult& p : pairs) {
        const Stat cb = p.cb();
        minCb = std::min(minCb, cb.median);
        maxCb = std::max(maxCb, cb.median);
        const std::string v = verdict(cb, 0.9, "a", "b", "l");
        (v == "a" ? cbAbove : v == "b" ? cbBelow : cbLevel)++;
        if (o.dirty) {
            const Stat ed = p.engineDirtyRatio(), ld = p.loopDirtyRatio();
            engineDirty = std::max(engineDirty, ed.median);
            loopDirty = std::max(loopDirty, ld.median);
            if (std::string(verdict(ed, 1.0, "s", "f")) == "s") ++engineSlower;
            if (std::string(verdict(ld, 1.0, "s", "f")) == "s") ++loopSlower;
        }
        if (p.index != 0 || !p.withInline) continue;
        ba = p.ba();
        std::printf("- Warm, reference pair: the engine at %s of the inline loop's rate (b/a); the floor of the "
                    "design (z through memory, two calls an iteration) at %s of it (f/a); the engine at %s of the "
                    "floor (b/f); the render loop with colouring at %s of the engine alone (c/b); the colour step "
                    "alone %s a pixel.\n",
                    withSpread(p.ba()).c_str(), withSpread(p.fa()).c_str(), withSpread(p.bf()).c_str(),
                    withSpread(cb).c_str(), withSpread(p.colourNs(), 1, 1.0, "ns").c_str());
    }
    if (!pairs.empty())
        std::printf("- The render loop with colouring against the engine alone over the %zu pairs: c/b %.2f to "
                    "%.2f (medians).\n",
                    pairs.size(), minCb, maxCb);
    if (o.dirty && !pairs.empty())
        std::printf("- The upper vector halves in use before a picture, over the %zu pairs: the engine alone at "
                    "most %.3f times the time with them clear (slower beyond the noise for %d), the render loop "
                    "at most %.3f (slower beyond the noise for %d).\n",
                    pairs.size(), engineDirty, engineSlower, loopDirty, loopSlower);
    if (ba.ok())
        std::printf("- Goals: the engine at least half the inline rate: %s (b/a %s)",
                    verdict(ba, 0.5, "reached", "not reached", "at the mark within noise"), withSpread(ba).c_str());
    else
        std::printf("- Goals:");
    std::printf("%s the render loop within 10 %% of the engine alone (c/b against 0.9): reached for %d of %zu pairs, "
                "at the mark within noise for %d, not reached for %d.\n",
                ba.ok() ? ";" : "", cbAbove, pairs.size(), cbLevel, cbBelow);
}

void printTables(const Options& o, const std::vector<PairResult>& pairs, const std::vector<ProcessFigures>& procs) {
    std::printf("Picture %d x %d, Maxit %d, default view; each figure the median of %d runs, ± its spread (the "
                "larger distance of the quartiles from the median); Mit/s = million iterations (calls of the "
                "formula step) a second.\n",
                o.width, o.height, o.maxit, o.reps);
    const ProcessFigures* peer = findPeer(procs);
    auto label = [](const ProcessFigures& f, const char* mark) {
        if (f.name == "volmar_render_cli") return "(E" + std::string(mark) + ") engine alone: `volmar_render_cli`";
        if (f.name == "volmar_render_loop_cli")
            return "(L" + std::string(mark) + ") render loop with colouring: `volmar_render_loop_cli`";
        return "(P" + std::string(mark) + ") `fractalnow -j 1 -i 1 -l double`";
    };
    auto against = [&](const ProcessFigures& f, const Stat& ratio) {
        if (!peer) return std::string("- | -");
        if (&f == peer) return std::string("1 | -");
        return withSpread(ratio) + " | " + peerVerdict(ratio);
    };
    if (!procs.empty()) {
        std::printf("\nWhole processes, reference pair (each run a process: start-up, loading, drawing, writing "
                    "a PPM file; ours and fractalnow's in turn, the order reversed every other run; against "
                    "fractalnow the median of the paired runs' ratios of rates):\n\n");
        std::printf("| process | iterations | ms | Mit/s | rate / fractalnow's | verdict |\n"
                    "|---|---:|---:|---:|---:|---|\n");
        for (const ProcessFigures& f : procs) {
            const Stat t = f.full.stat();
            std::printf("| %s | %s%s | %s | %.1f | %s |\n", label(f, "").c_str(), grouped(f.steps).c_str(),
                        &f == peer ? " (our count of its grid)" : "", withSpread(t, 1, 1e3).c_str(),
                        rate(f.steps, t.median), against(f, againstPeer(f, peer).whole).c_str());
        }
        std::printf("\nThe iteration itself: each process less the same process at Maxit 1 (run by run):\n\n");
        std::printf("| process less its run at Maxit 1 | iterations | ms | Mit/s | rate / fractalnow's | verdict |\n"
                    "|---|---:|---:|---:|---:|---|\n");
        for (const ProcessFigures& f : procs) {
            const ProcessRates r = ratesOf(f);
            const Stat t = statOf(r.marginalSeconds);
            std::printf("| %s | %s | %s | %.1f | %s |\n", label(f, "'").c_str(), grouped(r.marginalSteps).c_str(),
                        withSpread(t, 1, 1e3).c_str(), t.ok() ? rate(r.marginalSteps, t.median) : -1.0,
                        against(f, againstPeer(f, peer).marginal).c_str());
        }
    }
    for (const PairResult& p : pairs) {
        if (p.index != 0 || !p.withInline) continue;
        std::printf("\nWarm, inside one process (`volmar_bench`: no start-up, loading or output file), reference "
                    "pair, %s iterations; ratios are medians of the runs' paired ratios:\n\n",
                    grouped(p.steps).c_str());
        std::printf("| | ms/picture | Mit/s | ratio |\n|---|---:|---:|---|\n");
        const Stat a = p.inlineT.stat(), f = p.floorT.stat(), b = p.engine.stat(), c = p.loop.stat();
        std::printf("| (a) inline escape loop | %s | %.1f | |\n", withSpread(a, 1, 1e3).c_str(),
                    rate(p.inlineSteps, a.median));
        std::printf("| (f) floor of the design | %s | %.1f | f/a = %s |\n", withSpread(f, 1, 1e3).c_str(),
                    rate(p.floorSteps, f.median), withSpread(p.fa()).c_str());
        std::printf("| (b) engine alone | %s | %.1f | b/a = %s, b/f = %s |\n", withSpread(b, 1, 1e3).c_str(),
                    rate(p.steps, b.median), withSpread(p.ba()).c_str(), withSpread(p.bf()).c_str());
        std::printf("| (c) render loop with colouring | %s | %.1f | c/b = %s |\n", withSpread(c, 1, 1e3).c_str(),
                    rate(p.steps, c.median), withSpread(p.cb()).c_str());
        if (o.dirty) {
            const Stat bd = p.engineDirty.stat(), cd = p.loopDirty.stat();
            std::printf("| (b) with the upper vector halves in use | %s | %.1f | time / (b)'s = %s |\n",
                        withSpread(bd, 1, 1e3).c_str(), rate(p.steps, bd.median),
                        withSpread(p.engineDirtyRatio(), 3).c_str());
            std::printf("| (c) with the upper vector halves in use | %s | %.1f | time / (c)'s = %s |\n",
                        withSpread(cd, 1, 1e3).c_str(), rate(p.steps, cd.median),
                        withSpread(p.loopDirtyRatio(), 3).c_str());
        }
        std::printf("| (k) colour step alone, %s pixels (one pass of %d) | %s | | %s ns a pixel |\n",
                    grouped(p.pixels).c_str(), kColourPasses, withSpread(p.colourT.stat(), 2, 1e3).c_str(),
                    withSpread(p.colourNs(), 1).c_str());
    }
    std::printf("\nWarm, all pairs (ms ± spread; c/b and the times in use over the times with them clear are medians "
                "of paired ratios):\n\n| pair | iterations | (b) ms | (b) Mit/s | (c) ms | (c) Mit/s | c/b | (k) "
                "ns a pixel |");
    if (o.dirty) std::printf(" (b) in use / clear | (c) in use / clear |");
    std::printf("\n|---|---:|---:|---:|---:|---:|---:|---:|%s\n", o.dirty ? "---:|---:|" : "");
    for (const PairResult& p : pairs) {
        const Stat b = p.engine.stat(), c = p.loop.stat();
        std::printf("| %s, %.*s #%d, %.*s #%d | %s | %s | %.1f | %s | %.1f | %s | %s |", p.w->modeName, 9,
                    p.w->formula, p.w->formulaIndex, 8, p.w->render, p.w->renderIndex, grouped(p.steps).c_str(),
                    withSpread(b, 1, 1e3).c_str(), rate(p.steps, b.median), withSpread(c, 1, 1e3).c_str(),
                    rate(p.steps, c.median), withSpread(p.cb()).c_str(), withSpread(p.colourNs(), 1).c_str());
        if (o.dirty)
            std::printf(" %s | %s |", withSpread(p.engineDirtyRatio(), 3).c_str(),
                        withSpread(p.loopDirtyRatio(), 3).c_str());
        std::printf("\n");
    }
    printSummary(o, pairs, procs);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](int& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            v = std::atoi(argv[++i]);
        };
        if (a == "--reps") next(o.reps);
        else if (a == "--maxit") next(o.maxit);
        else if (a == "--cpu") next(o.cpu);
        else if (a == "--only") next(o.only);
        else if (a == "--size") { next(o.width); next(o.height); }
        else if (a == "--no-peer") o.peer = false;
        else if (a == "--hash") o.hash = true;
        else if (a == "--dirty-vector-state") o.dirty = true;
        else if (a == "--table") o.table = true;
        else {
            std::fprintf(stderr,
                         "usage: volmar_bench [--reps N] [--size W H] [--maxit N] [--cpu N] [--no-peer] [--only N] "
                         "[--hash] [--dirty-vector-state] [--table]\n");
            std::exit(2);
        }
    }
    if (o.reps < 1) o.reps = 1;
    if (o.width < 1 || o.height < 1 || o.maxit < 1 || o.maxit > kIterationLimit) {
        std::fprintf(stderr, "size must be positive and Maxit 1 to %d\n", kIterationLimit);
        std::exit(2);
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    QCoreApplication app(argc, argv);
    volmar::platform::setMessageBoxHandler([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "message [%s] %s\n", caption.c_str(), text.c_str());
    });
    volmar::viewer::setEngineLibraryPath(binFile("VolmarDLL.so"));
    if (o.cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(o.cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    }
    const std::string peer = o.peer ? findProgram("fractalnow") : std::string();

    if (!o.table) {
        std::printf("Volmaris benchmark: %d x %d pixels, Maxit %d, default view (magnification 1, centre 0, 0), "
                    "median of %d runs\n",
                    o.width, o.height, o.maxit, o.reps);
        std::printf("CPU: %s, %ld logical CPUs online%s\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                    o.cpu >= 0 ? (", pinned to CPU " + std::to_string(o.cpu)).c_str() : "");
        std::printf("iterations = calls of the formula step; Mit/s = million iterations per second\n");
    }

    PumpHost host;
    std::vector<PairResult> pairs;
    std::vector<ProcessFigures> processes;
    int index = -1;
    for (const Workload& w : kWorkloads) {
        ++index;
        if (o.only >= 0 && o.only != index) continue;
        std::string formulaPath, renderPath;
        auto doc = makeDocument(o, w, formulaPath, renderPath);
        doc->host = &host;
        FractalParams& rec = doc->rec;
        PairResult p;
        p.w = &w;
        p.index = index;
        p.formulaText = rec.formulaDescription ? rec.formulaDescription : "?";
        p.renderText = rec.renderDescription ? rec.renderDescription : "?";
        p.withInline = w.mode == 0 && std::string(w.formula) == kReferenceFormula &&
                       w.formulaIndex == kReferenceFormulaIndex;
        const PixelResults results = engineResults(*doc);
        p.pixels = static_cast<long>(results.renderX.size());
        for (int r = 0; r < o.reps; ++r) {
            if (p.withInline) {
                volmar::viewer::AdjustCoords(&rec);
                const Grid g = gridOf(rec);
                const auto t0 = Clock::now();
                p.inlineSteps = inlinePicture(rec, g);
                p.inlineT.add(secondsSince(t0));
                const auto t1 = Clock::now();
                p.floorSteps = floorPicture(rec, g);
                p.floorT.add(secondsSince(t1));
            }
            // With --dirty-vector-state the two states take turns at going first.
            const bool dirtyFirst = o.dirty && r % 2 == 1;
            if (dirtyFirst) p.engineDirty.add(enginePicture(*doc, VectorState::Dirty).seconds);
            const EngineRun e = enginePicture(*doc);
            p.steps = e.steps;
            p.engineHash = e.resultHash;
            p.engine.add(e.seconds);
            if (o.dirty && !dirtyFirst) p.engineDirty.add(enginePicture(*doc, VectorState::Dirty).seconds);

            if (dirtyFirst) p.loopDirty.add(loopPicture(*doc, VectorState::Dirty));
            p.loop.add(loopPicture(*doc, VectorState::Clean));
            p.picture = pictureHash(doc->picture);
            if (o.dirty && !dirtyFirst) p.loopDirty.add(loopPicture(*doc, VectorState::Dirty));
            p.colourT.add(colourPicture(*doc, results));
        }
        if (o.hash) p.resultHash = engineResultHash(*doc);
        if (!o.table) printPair(o, p);

        if (index == 0) {
            // The engine's iterations at Maxit 1, for the runs at Maxit 1.
            const int32_t maxit = rec.Maxit;
            rec.Maxit = 1;
            const long fixedSteps = enginePicture(*doc).steps;
            rec.Maxit = maxit;
            volmar::viewer::AdjustCoords(&rec);
            processes = timeProcesses(o, rec, peer, p.steps, fixedSteps);
            if (!o.table) printProcesses(o, processes, peer);
        }
        doc->host = nullptr;
        pairs.push_back(p);
    }
    if (o.table) printTables(o, pairs, processes);
    return 0;
}
