// Speed of the whole drawing path without a window: the real engine, the real
// plug-ins, and the viewer's render loop with its colour step, for one picture
// of the default view.
//
// For each formula and render pair it times
//   (a) the escape loop of z := z*z + c written inline here (Mandelbrot pairs
//       of that formula only),
//   (f) the same loop at the floor of the engine's design: z and c in a record
//       in memory, the step and an empty colouring step called through
//       pointers for every iteration, and nothing else of the engine,
//   (b) the engine alone: one Volmar_DLLDraw per pixel, nothing else,
//   (c) the whole render loop: FractalDocument::UpdateFractal with the colour
//       step, the result stores and the event pump after each row,
// and, when the program fractalnow is installed (bench/install_peer.sh), the
// same points, size and iteration limit rendered by `fractalnow -j 1 -i 1 -l
// double` as a speed peer (first pair only), whole and less its run at
// Maxit 1, with the engine less its own run at Maxit 1 beside it.
//
// Iterations are counted as calls of the formula step, from the count that the
// engine hands back per pixel; the peer's rate uses the count of our own
// engine for the same points. Each figure is the best of --reps runs.
//
// Usage: volmar_bench [--reps N] [--size W H] [--maxit N] [--cpu N] [--no-peer]
//                     [--only N] [--hash]
// --hash prints checksums of the engine results and of the pictures, so that
// a change of the hot path can be shown to leave every result as it was.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "coordinates.h"
#include "engine_binding.h"
#include "fractal_document.h"
#include "volmar_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using volmar::viewer::FractalDocument;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Options {
    int width = 640;
    int height = 480;
    int maxit = 1000;
    int reps = 3;
    int cpu = -1;
    int only = -1;
    bool peer = true;
    bool hash = false;
    bool dirty = false;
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
    {"Mandelbrot", 0, "formula03.fll", 0, "render01.rll", 0},
    {"Mandelbrot", 0, "formula03.fll", 0, "render10.rll", 9},
    {"Newton", 1, "formula03.fll", 1, "render01.rll", 1},
    {"Newton", 1, "formula01.fll", 0, "render06.rll", 9},
    {"Warped M", 2, "formula03.fll", 0, "render04.rll", 14},
    {"Warped N", 3, "formula03.fll", 1, "render09.rll", 1},
};

std::string binFile(const char* name) { return std::string(VOLMAR_BIN_DIR) + "/" + name; }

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

// Formula calls of one pixel from the count the engine hands back: the escape
// test of modes 0 and 2 leaves one less than the calls, except at the limit;
// modes 1 and 3 leave the calls themselves.
long stepsOfPixel(int32_t mode, int32_t count, int32_t maxit) {
    if (count < 0) return 0;
    if ((mode == 0 || mode == 2) && count <= maxit) return count + 1L;
    return count;
}

// A window of the viewer without widgets: the pump lets pending events through
// after every row, as the fractal window does.
class PumpHost : public volmar::viewer::RenderHost {
public:
    void processEvents() override { QCoreApplication::processEvents(); }
};

// A part of a pixel point as the engine starts from it: tiny parts lifted.
inline double lifted(double part) { return std::fabs(part) < 1e-24 ? 0.01 : part; }

// The engine's Mandelbrot escape loop for z := z*z + c, written inline: the
// pixel points of the render loop, the lift of tiny parts, the exchange of
// real and imaginary parts, and the same tests. Returns the formula calls.
long inlinePicture(const FractalParams& rec, double xmin, double ymin, double stepX, double stepY) {
    const int maxit = rec.Maxit;
    const double bailout = rec.Bailout;
    long steps = 0;
    for (int row = 0; row < rec.imageHeight; ++row) {
        for (int col = 0; col < rec.imageWidth; ++col) {
            const double px = lifted(col * stepX + xmin), py = lifted(row * stepY + ymin);
            const double cre = py, cim = px;
            double zx = cre, zy = cim;
            for (int k = 0; k < maxit + 1; ++k) {
                const double nx = zx * zx - zy * zy + cre;
                zy = 2.0 * zx * zy + cim;
                zx = nx;
                ++steps;
                const double m = zy * zy + zx * zx;
                if (m > bailout || m < 1e-24) break;
            }
        }
    }
    return steps;
}

// The floor of the design for the same loop: z and c live in a record in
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

long floorPicture(const FractalParams& rec, double xmin, double ymin, double stepX, double stepY) {
    void (*const formula)(FloorState*) = g_floorFormula;
    void (*const render)(FloorState*) = g_floorRender;
    const int maxit = rec.Maxit;
    const double bailout = rec.Bailout;
    static FloorState s;
    long steps = 0;
    for (int row = 0; row < rec.imageHeight; ++row) {
        for (int col = 0; col < rec.imageWidth; ++col) {
            const double px = lifted(col * stepX + xmin), py = lifted(row * stepY + ymin);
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
                if (m > bailout || m < 1e-24) break;
            }
        }
    }
    return steps;
}

// The upper halves of the 256-bit vector registers, set before a timed picture:
// in use (as a caller that ran AVX code and did not clear them leaves them) or
// clear. Where the processor has no AVX both are no-ops.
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

struct EngineRun {
    double seconds = 0.0;
    long steps = 0;
    uint64_t resultHash = 0;
};

// The engine alone over the pixels of the render loop.
EngineRun enginePicture(FractalDocument& doc, VectorState state = VectorState::Clean) {
    FractalParams& rec = doc.rec;
    volmar::viewer::AdjustCoords(&rec);
    const double xmin = rec.xmin, ymin = rec.ymin;
    const double stepX = (rec.xmax - rec.xmin) / rec.imageWidth;
    const double stepY = (rec.ymax - rec.ymin) / rec.imageHeight;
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
            rec.iterationCount = 0;
            rec.zx = x * stepX + xmin;
            rec.zy = y * stepY + ymin;
            rec.cx = rec.zx;
            rec.cy = rec.zy;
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

// The engine results of every pixel, for --hash (a separate pass, untimed).
uint64_t engineResultHash(FractalDocument& doc) {
    FractalParams& rec = doc.rec;
    volmar::viewer::AdjustCoords(&rec);
    const double stepX = (rec.xmax - rec.xmin) / rec.imageWidth;
    const double stepY = (rec.ymax - rec.ymin) / rec.imageHeight;
    doc.entries.Init_Image(&rec);
    Hash hash;
    for (int y = 0; y < rec.imageHeight; ++y) {
        for (int x = 0; x < rec.imageWidth; ++x) {
            rec.iterationCount = 0;
            rec.zx = x * stepX + rec.xmin;
            rec.zy = y * stepY + rec.ymin;
            rec.cx = rec.zx;
            rec.cy = rec.zy;
            doc.entries.DLLDraw(&rec);
            hash.add(rec.renderX);
            hash.add(rec.renderY);
            hash.add(rec.fdimX);
            hash.add(rec.fdimY);
            hash.add(rec.iterationCount);
        }
    }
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
    volmar::viewer::SetNewDefaults(&rec);
    rec.imageWidth = o.width;
    rec.imageHeight = o.height;
    rec.Maxit = o.maxit;
    rec.fractalType = w.mode;
    rec.formulaIndex = w.formulaIndex;
    rec.renderIndex = w.renderIndex;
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

// --- the speed peer ---------------------------------------------------------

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

// Runs a program with its output thrown away; returns the wall time, or a
// negative value when it failed.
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

// The peer's picture covers the points our engine iterates: the engine takes
// the row coordinate as the real part of c, so the peer draws the view turned
// by a quarter (real part across, imaginary part down), height by width.
struct PeerResult {
    double seconds = -1.0;       // whole command, best of reps
    double fixedSeconds = -1.0;  // the same command at one iteration
};

PeerResult runPeer(const std::string& program, const Options& o, const FractalParams& rec) {
    const double spanRe = rec.ymax - rec.ymin;  // rows of our picture
    const double spanIm = rec.xmax - rec.xmin;  // columns of our picture
    const double centreRe = (rec.ymax + rec.ymin) * 0.5, centreIm = (rec.xmax + rec.xmin) * 0.5;
    char dir[] = "/tmp/volmar_bench_XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string base = dir;
    auto writeConfig = [&](const std::string& path, int maxit) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        std::fprintf(f,
                     "c075\nmandelbrot\n%.17g %.17g %.17g %.17g\n%.17g %d\n1\n0x0\niterationcount\ndiscrete\n"
                     "identity\n0.025 0\n0 0xff 0.25 0xffffff 0.5 0xffff00 0.75 0xff0000 1 0xff\n",
                     centreRe, centreIm, spanRe, spanIm, std::sqrt(static_cast<double>(rec.Bailout)), maxit);
        std::fclose(f);
        return true;
    };
    const std::string full = base + "/view.config", fixed = base + "/fixed.config", out = base + "/out.ppm";
    PeerResult r;
    if (writeConfig(full, rec.Maxit) && writeConfig(fixed, 1)) {
        const std::string width = std::to_string(o.height);
        for (int i = 0; i < o.reps; ++i) {
            const double t = runTimed({program, "-j", "1", "-i", "1", "-l", "double", "-c", full, "-x", width, "-o", out});
            if (t >= 0 && (r.seconds < 0 || t < r.seconds)) r.seconds = t;
            const double f = runTimed({program, "-j", "1", "-i", "1", "-l", "double", "-c", fixed, "-x", width, "-o", out});
            if (f >= 0 && (r.fixedSeconds < 0 || f < r.fixedSeconds)) r.fixedSeconds = f;
        }
    }
    std::remove(full.c_str());
    std::remove(fixed.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return r;
}

// Formula calls of the quadratic map over the peer's own pixel grid, taking
// pixel centres (a cross-check that the peer's work matches ours).
long peerGridSteps(const FractalParams& rec, int peerWidth, int peerHeight) {
    const double re0 = rec.ymin, im0 = rec.xmin;
    const double dre = (rec.ymax - rec.ymin) / peerWidth, dim = (rec.xmax - rec.xmin) / peerHeight;
    long steps = 0;
    for (int j = 0; j < peerHeight; ++j) {
        for (int i = 0; i < peerWidth; ++i) {
            const double cre = re0 + (i + 0.5) * dre, cim = im0 + (j + 0.5) * dim;
            double zx = cre, zy = cim;
            for (int k = 0; k < rec.Maxit + 1; ++k) {
                const double nx = zx * zx - zy * zy + cre;
                zy = 2.0 * zx * zy + cim;
                zx = nx;
                ++steps;
                if (zy * zy + zx * zx > rec.Bailout) break;
            }
        }
    }
    return steps;
}

// --- output -----------------------------------------------------------------

void printRow(const char* label, double seconds, long steps) {
    std::printf("  %-34s %10.1f %10.1f %14ld\n", label, seconds * 1e3, steps / seconds / 1e6, steps);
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
        else {
            std::fprintf(stderr,
                         "usage: volmar_bench [--reps N] [--size W H] [--maxit N] [--cpu N] [--no-peer] [--only N] "
                         "[--hash]\n");
            std::exit(2);
        }
    }
    if (o.reps < 1) o.reps = 1;
    if (o.width < 1 || o.height < 1 || o.maxit < 0 || o.maxit > volmar::kIterationLimit) {
        std::fprintf(stderr, "size must be positive and Maxit 0 to %d\n", volmar::kIterationLimit);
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

    std::printf("Volmaris benchmark: %d x %d pixels, Maxit %d, default view (magnification 1, centre 0, 0), "
                "best of %d\n",
                o.width, o.height, o.maxit, o.reps);
    std::printf("CPU: %s, %ld logical CPUs online%s\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                o.cpu >= 0 ? (", pinned to CPU " + std::to_string(o.cpu)).c_str() : "");
    std::printf("iterations = calls of the formula step; Mit/s = million iterations per second\n");

    PumpHost host;
    int index = -1;
    for (const Workload& w : kWorkloads) {
        ++index;
        if (o.only >= 0 && o.only != index) continue;
        std::string formulaPath, renderPath;
        auto doc = makeDocument(o, w, formulaPath, renderPath);
        doc->host = &host;
        FractalParams& rec = doc->rec;
        std::printf("\n[%d] %s: %s #%d \"%s\" with %s #%d \"%s\"\n", index, w.modeName, w.formula, w.formulaIndex,
                    rec.formulaDescription ? rec.formulaDescription : "?", w.render, w.renderIndex,
                    rec.renderDescription ? rec.renderDescription : "?");
        std::printf("  %-34s %10s %10s %14s\n", "", "ms/picture", "Mit/s", "iterations");

        const bool withInline = w.mode == 0 && std::string(w.formula) == "formula03.fll" && w.formulaIndex == 0;
        double inlineBest = -1, floorBest = -1, engineBest = -1, loopBest = -1, engineDirtyBest = -1,
               loopDirtyBest = -1;
        long inlineSteps = 0, floorSteps = 0, engineSteps = 0;
        uint64_t engineHash = 0, picture = 0;
        for (int r = 0; r < o.reps; ++r) {
            if (withInline) {
                volmar::viewer::AdjustCoords(&rec);
                const double stepX = (rec.xmax - rec.xmin) / rec.imageWidth;
                const double stepY = (rec.ymax - rec.ymin) / rec.imageHeight;
                const auto t0 = Clock::now();
                inlineSteps = inlinePicture(rec, rec.xmin, rec.ymin, stepX, stepY);
                const double s = secondsSince(t0);
                if (inlineBest < 0 || s < inlineBest) inlineBest = s;
                const auto t1 = Clock::now();
                floorSteps = floorPicture(rec, rec.xmin, rec.ymin, stepX, stepY);
                const double f = secondsSince(t1);
                if (floorBest < 0 || f < floorBest) floorBest = f;
            }
            const EngineRun e = enginePicture(*doc);
            engineSteps = e.steps;
            engineHash = e.resultHash;
            if (engineBest < 0 || e.seconds < engineBest) engineBest = e.seconds;
            if (o.dirty) {
                const EngineRun d = enginePicture(*doc, VectorState::Dirty);
                if (engineDirtyBest < 0 || d.seconds < engineDirtyBest) engineDirtyBest = d.seconds;
                setVectorState(VectorState::Dirty);
                const auto t0 = Clock::now();
                doc->UpdateFractal();
                const double s = secondsSince(t0);
                if (loopDirtyBest < 0 || s < loopDirtyBest) loopDirtyBest = s;
            }

            setVectorState(VectorState::Clean);
            const auto t0 = Clock::now();
            const volmar::viewer::RenderResult result = doc->UpdateFractal();
            const double s = secondsSince(t0);
            if (result != volmar::viewer::RenderResult::Finished) {
                std::fprintf(stderr, "the render loop did not finish (%d)\n", static_cast<int>(result));
                return 1;
            }
            if (loopBest < 0 || s < loopBest) loopBest = s;
            picture = pictureHash(doc->picture);
        }
        if (withInline) printRow("(a) inline escape loop", inlineBest, inlineSteps);
        if (withInline) printRow("(f) floor: z in memory, two calls", floorBest, floorSteps);
        printRow("(b) engine alone", engineBest, engineSteps);
        printRow("(c) render loop with colouring", loopBest, engineSteps);
        if (o.dirty) {
            printRow("(b) engine alone, dirty state", engineDirtyBest, engineSteps);
            printRow("(c) render loop, dirty state", loopDirtyBest, engineSteps);
        }
        if (withInline) {
            std::printf("  b/a = %.3f   f/a = %.3f   b/f = %.3f", (engineSteps / engineBest) / (inlineSteps / inlineBest),
                        (floorSteps / floorBest) / (inlineSteps / inlineBest),
                        (engineSteps / engineBest) / (floorSteps / floorBest));
            if (inlineSteps != engineSteps || floorSteps != engineSteps)
                std::printf(" (counts differ: inline %ld, floor %ld)", inlineSteps, floorSteps);
            std::printf("   ");
        } else {
            std::printf("  ");
        }
        std::printf("c/b = %.3f (ratios of rates)\n", engineBest / loopBest);
        if (o.hash) {
            std::printf("  hashes: engine results %016" PRIx64 ", picture %016" PRIx64 " (timed run %016" PRIx64
                        ")\n",
                        engineResultHash(*doc), picture, engineHash);
        }

        if (index == 0 && withInline && o.peer) {
            if (peer.empty()) {
                std::printf("  fractalnow: not installed (bench/install_peer.sh installs it)\n");
            } else {
                volmar::viewer::AdjustCoords(&rec);
                const PeerResult p = runPeer(peer, o, rec);
                if (p.seconds < 0) {
                    std::printf("  fractalnow: the run failed\n");
                } else {
                    const long grid = peerGridSteps(rec, o.height, o.width);
                    std::printf("  fractalnow -j 1 -i 1 -l double, %d x %d (the same points, turned):\n", o.height,
                                o.width);
                    printRow("(p) fractalnow, whole command", p.seconds, engineSteps);
                    if (p.fixedSeconds >= 0 && p.fixedSeconds < p.seconds) {
                        printRow("(p') less its run at Maxit 1", p.seconds - p.fixedSeconds, engineSteps);
                        // The same subtraction for the engine: what is left is
                        // the iteration itself, without the work of a pixel.
                        const int32_t maxit = rec.Maxit;
                        rec.Maxit = 1;
                        double fixedBest = -1.0;
                        for (int r = 0; r < o.reps; ++r) {
                            const double f = enginePicture(*doc).seconds;
                            if (fixedBest < 0 || f < fixedBest) fixedBest = f;
                        }
                        rec.Maxit = maxit;
                        if (fixedBest < engineBest) {
                            printRow("(b') engine less its run at Maxit 1", engineBest - fixedBest, engineSteps);
                            std::printf("  b'/p' = %.3f (ratio of rates)\n",
                                        (p.seconds - p.fixedSeconds) / (engineBest - fixedBest));
                        }
                    }
                    std::printf("  c/p = %.3f, b/p = %.3f; the peer's own pixel grid takes %ld iterations "
                                "(%+.2f%% of ours)\n",
                                p.seconds / loopBest, p.seconds / engineBest, grid,
                                100.0 * (grid - engineSteps) / engineSteps);
                }
            }
        }
        doc->host = nullptr;
    }
    return 0;
}
