// Cost of the engine per pixel and per iteration, against the same escape loop
// written inline, and the fixed cost of a pixel (fault guard, state fill and
// the plug-ins' start routines) measured on pixels that run no iteration.
//
// The picture is volmar_bench's reference picture: a new window's default view
// (magnification 1, centre 0, 0, the plane fitted to the picture) in Mandelbrot
// mode with formula03 record 0 (the step (zx*zx - zy*zy + cx, 2*zx*zy + cy))
// and render01 record 0; the inline loop is volmar_bench's (a), the engine
// loop its (b), one run each. Other plug-in records can be named after the size.
//
// Usage: engine_bench [width height maxit [formula-file index [render-file index]]]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>

#include "VolmarShared.h"
#include "bench_common.h"
#include "volmar_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Engine {
    VolmarRecordEntry load, init, draw;
    VolmarVoidEntry total;
};

Engine bindEngine() {
    const std::string path = std::string(VOLMAR_BIN_DIR) + "/VolmarDLL.so";
    void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    Engine e;
    e.load = reinterpret_cast<VolmarRecordEntry>(dlsym(m, "Volmar_Load_DLLFiles"));
    e.init = reinterpret_cast<VolmarRecordEntry>(dlsym(m, "Volmar_Init_Image"));
    e.draw = reinterpret_cast<VolmarRecordEntry>(dlsym(m, "Volmar_DLLDraw"));
    e.total = reinterpret_cast<VolmarVoidEntry>(dlsym(m, "Volmar_Formula_Total"));
    return e;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The guard's own instructions per pixel: read the SSE control register before
// and after the pixel and write the caller's value back (the masks unchanged).
double guardNanoseconds() {
    const int n = 4000000;
    uint32_t saved, after;
    unsigned raised = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        __asm__ volatile("stmxcsr %0" : "=m"(saved));
        __asm__ volatile("stmxcsr %0" : "=m"(after));
        raised |= after & 0xDu;
        __asm__ volatile("ldmxcsr %0" : : "m"(saved));
    }
    const double s = seconds(t0, Clock::now());
    if (raised) std::printf("(a fault flag was set)\n");
    return s * 1e9 / n;
}

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 3 ? std::atoi(argv[1]) : 640;
    const int h = argc > 3 ? std::atoi(argv[2]) : 480;
    const int maxit = argc > 3 ? std::atoi(argv[3]) : 1000;
    volmar::platform::setMessageBoxHandler([](const std::string& t, const std::string& c) {
        std::fprintf(stderr, "message [%s] %s\n", c.c_str(), t.c_str());
    });

    Engine e = bindEngine();
    using namespace volmar::bench;
    const std::string formula = argc > 5 ? argv[4] : binFile(kReferenceFormula);
    const int formulaIndex = argc > 5 ? std::atoi(argv[5]) : kReferenceFormulaIndex;
    const std::string render = argc > 7 ? argv[6] : binFile(kReferenceRender);
    const int renderIndex = argc > 7 ? std::atoi(argv[7]) : kReferenceRenderIndex;
    const bool reference = argc <= 5;
    FractalParams rec;
    std::memset(&rec, 0, sizeof rec);
    newWindowRecord(rec, w, h, maxit, 0, formulaIndex, renderIndex);
    rec.formulaFile = formula.c_str();
    rec.renderFile = render.c_str();
    e.load(&rec);
    e.total();
    e.init(&rec);

    const Grid g = gridOf(rec);
    long engineIterations = 0;
    auto t0 = Clock::now();
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            setPixelPoint(rec, g, col, row);
            e.draw(&rec);
            engineIterations += stepsOfPixel(0, rec.iterationCount, maxit);
        }
    }
    auto t1 = Clock::now();
    long inlineIterations = 0;
    auto t2 = Clock::now();
    inlineIterations = inlinePicture(rec, g);
    auto t3 = Clock::now();

    // Fixed cost: pixels that run no iteration (Maxit below 0).
    rec.Maxit = -1;
    e.init(&rec);
    const int fixedPixels = 2000000;
    auto t4 = Clock::now();
    for (int i = 0; i < fixedPixels; ++i) {
        rec.zx = (i & 1023) * 0.001;
        e.draw(&rec);
    }
    auto t5 = Clock::now();

    const double engineS = seconds(t0, t1), inlineS = seconds(t2, t3), fixedS = seconds(t4, t5);
    const double pixels = double(w) * h;
    std::printf("picture %dx%d, Maxit %d, default view (x %.6g .. %.6g, y %.6g .. %.6g), %s #%d with %s #%d\n", w, h,
                maxit, g.xmin, g.xmin + w * g.stepX, g.ymin, g.ymin + h * g.stepY, formula.c_str(), formulaIndex,
                render.c_str(), renderIndex);
    if (!reference)
        std::printf("(the inline loop is formula03 record 0's step: compare only when the formula is that)\n");
    std::printf("engine : %8.2f ms/picture %8.1f ns/pixel %6.2f ns/iteration %8.1f Mit/s (%ld steps)\n",
                engineS * 1e3, engineS * 1e9 / pixels, engineS * 1e9 / engineIterations,
                engineIterations / engineS / 1e6, engineIterations);
    std::printf("inline : %8.2f ms/picture %8.1f ns/pixel %6.2f ns/iteration %8.1f Mit/s (%ld steps)\n",
                inlineS * 1e3, inlineS * 1e9 / pixels, inlineS * 1e9 / inlineIterations,
                inlineIterations / inlineS / 1e6, inlineIterations);
    std::printf("ratio engine/inline rate: %.3f\n", (engineIterations / engineS) / (inlineIterations / inlineS));
    std::printf("fixed cost of a pixel with no iteration (guard, state, starts): %.1f ns\n",
                fixedS * 1e9 / fixedPixels);
    std::printf("fault guard instructions per pixel: %.1f ns\n", guardNanoseconds());
    return 0;
}
