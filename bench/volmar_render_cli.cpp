// One picture of the reference pair drawn by the engine alone, as a whole
// process: loads the engine and the plug-ins, sets up the picture, computes
// every pixel with one Volmar_DLLDraw (rows outer, columns inner, the pixel
// points of the render loop), shades each pixel by its iteration count (a grey
// level, nothing of the viewer's colour step) and writes a PPM file.
// volmar_bench times it as a process beside the peer's process.
//
// Usage: volmar_render_cli [--size W H] [--maxit N] -o FILE
// Prints the formula calls of the picture.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"

int main(int argc, char** argv) {
    using namespace volmar::bench;
    CliOptions options;
    if (!readCliOptions(argc, argv, "volmar_render_cli", options)) return 2;
    const int width = options.width, height = options.height, maxit = options.maxit;
    const char* out = options.out;

    const std::string enginePath = binFile("VolmarDLL.so");
    void* engine = dlopen(enginePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        std::fprintf(stderr, "cannot load %s: %s\n", enginePath.c_str(), dlerror());
        return 1;
    }
    const auto load = reinterpret_cast<VolmarRecordEntry>(dlsym(engine, "Volmar_Load_DLLFiles"));
    const auto total = reinterpret_cast<VolmarVoidEntry>(dlsym(engine, "Volmar_Formula_Total"));
    const auto init = reinterpret_cast<VolmarRecordEntry>(dlsym(engine, "Volmar_Init_Image"));
    const auto draw = reinterpret_cast<VolmarRecordEntry>(dlsym(engine, "Volmar_DLLDraw"));
    if (!load || !total || !init || !draw) {
        std::fprintf(stderr, "%s lacks an entry point\n", enginePath.c_str());
        return 1;
    }

    FractalParams rec{};
    newWindowRecord(rec, width, height, maxit, 0, kReferenceFormulaIndex, kReferenceRenderIndex);
    const std::string formula = binFile(kReferenceFormula), render = binFile(kReferenceRender);
    rec.formulaFile = formula.c_str();
    rec.renderFile = render.c_str();
    load(&rec);
    total();
    if (!rec.formulaModule || !rec.renderModule) {
        std::fprintf(stderr, "cannot load the plug-ins\n");
        return 1;
    }
    const Grid g = gridOf(rec);
    init(&rec);

    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    long steps = 0;
    unsigned char* p = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            setPixelPoint(rec, g, x, y);
            draw(&rec);
            const int32_t n = rec.iterationCount;
            steps += stepsOfPixel(0, n, maxit);
            const unsigned char grey = n > maxit ? 0 : static_cast<unsigned char>(n * 8);
            p[0] = p[1] = p[2] = grey;
            p += 3;
        }
    }
    if (!writePpm(out, width, height, rgb.data())) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    std::printf("%ld\n", steps);
    return 0;
}
