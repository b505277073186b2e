// Pieces shared by the benchmark programs: the reference picture (a new
// window's default view drawn in Mandelbrot mode with formula03 record 0
// "z^2+c " and render01 record 0 "none "), the engine's escape loop for it
// written inline, the formula calls behind the engine's count of a pixel, and
// a PPM writer.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VolmarShared.h"
#include "coordinates.h"

namespace volmar::bench {

inline std::string binFile(const char* name) { return std::string(VOLMAR_BIN_DIR) + "/" + name; }

constexpr const char* kReferenceFormula = "formula03.fll";
constexpr int32_t kReferenceFormulaIndex = 0;
constexpr const char* kReferenceRender = "render01.rll";
constexpr int32_t kReferenceRenderIndex = 0;

// The settings of a new window with the given size, Maxit and plug-in records
// in Mandelbrot mode; the plane fitted to the picture as a render does.
inline void newWindowRecord(FractalParams& rec, int width, int height, int maxit, int32_t mode, int32_t formulaIndex,
                            int32_t renderIndex) {
    volmar::viewer::SetNewDefaults(&rec);
    rec.imageWidth = width;
    rec.imageHeight = height;
    rec.Maxit = maxit;
    rec.fractalType = mode;
    rec.formulaIndex = formulaIndex;
    rec.renderIndex = renderIndex;
    volmar::viewer::AdjustCoords(&rec);
}

// The pixel grid of a render: pixel (x, y) is (xmin + x * stepX, ymin + y * stepY).
struct Grid {
    double xmin, ymin, stepX, stepY;
};

inline Grid gridOf(const FractalParams& rec) {
    return {rec.xmin, rec.ymin, (rec.xmax - rec.xmin) / rec.imageWidth, (rec.ymax - rec.ymin) / rec.imageHeight};
}

// Pixel (x, y) as the render loop sets it outside Julia mode: the pixel point,
// c the same, the count cleared.
inline void setPixelPoint(FractalParams& rec, const Grid& g, int x, int y) {
    rec.iterationCount = 0;
    rec.zx = x * g.stepX + g.xmin;
    rec.zy = y * g.stepY + g.ymin;
    rec.cx = rec.zx;
    rec.cy = rec.zy;
}

// Formula calls of one pixel from the count the engine hands back: the escape
// test of modes 0 and 2 leaves one less than the calls, except at the limit;
// modes 1 and 3 leave the calls themselves.
inline long stepsOfPixel(int32_t mode, int32_t count, int32_t maxit) {
    if (count < 0) return 0;
    if ((mode == 0 || mode == 2) && count <= maxit) return count + 1L;
    return count;
}

// A part of a pixel point as the engine starts from it: tiny parts lifted.
inline double lifted(double part) { return std::fabs(part) < kSmallValue ? kReplacement : part; }

// The engine's Mandelbrot escape loop for formula03 record 0, written inline:
// the same step (zx*zx - zy*zy + cx, 2*zx*zy + cy), the pixel points of the
// render loop, the lift of tiny parts, the exchange of real and imaginary
// parts, and the same tests. Returns the formula calls.
inline long inlinePicture(const FractalParams& rec, const Grid& g) {
    const int maxit = rec.Maxit;
    const double bailout = rec.Bailout;
    long steps = 0;
    for (int row = 0; row < rec.imageHeight; ++row) {
        for (int col = 0; col < rec.imageWidth; ++col) {
            const double px = lifted(col * g.stepX + g.xmin), py = lifted(row * g.stepY + g.ymin);
            const double cre = py, cim = px;
            double zx = cre, zy = cim;
            for (int k = 0; k < maxit + 1; ++k) {
                const double nx = zx * zx - zy * zy + cre;
                zy = 2.0 * zx * zy + cim;
                zx = nx;
                ++steps;
                const double m = zy * zy + zx * zx;
                if (m > bailout || m < kSmallValue) break;
            }
        }
    }
    return steps;
}

// The command line of the whole-process programs: [--size W H] [--maxit N]
// -o FILE. Prints the usage and returns false when it does not read.
struct CliOptions {
    int width = 640, height = 480, maxit = 1000;
    const char* out = nullptr;
};

inline bool readCliOptions(int argc, char** argv, const char* program, CliOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 2 < argc) {
            o.width = std::atoi(argv[++i]);
            o.height = std::atoi(argv[++i]);
        } else if (a == "--maxit" && i + 1 < argc) {
            o.maxit = std::atoi(argv[++i]);
        } else if (a == "-o" && i + 1 < argc) {
            o.out = argv[++i];
        } else {
            o.out = nullptr;
            break;
        }
    }
    if (o.out && o.width >= 1 && o.height >= 1 && o.maxit >= 0 && o.maxit <= kIterationLimit) return true;
    std::fprintf(stderr, "usage: %s [--size W H] [--maxit 0..%d] -o FILE\n", program, kIterationLimit);
    return false;
}

// A binary PPM of `width` by `height` pixels, three bytes (red, green, blue) a
// pixel, rows from the top.
inline bool writePpm(const char* path, int width, int height, const unsigned char* rgb) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    const bool ok = std::fwrite(rgb, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

}  // namespace volmar::bench
