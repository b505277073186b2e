// Helpers of the plug-in tests: the state a formula record starts a pixel
// with, the engine's pixel emulated on a formula record's own routines, a
// render record driven directly on an IterState of the test's own, libraries
// kept loaded for the whole test program, and a window record bound to two
// plug-in libraries through the real engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VolmarShared.h"
#include "plugin_library.h"

// A zeroed state holding z, c and the Julia flag, with iter -1 as the engine
// hands it to a PixelInit.
IterState pixelState(double zx, double zy, double cx, double cy, int julia);

// The engine's pixel in modes 0 and 1 (no inversion), run on a formula
// record's own routines with the floating-point status watched instead of
// trapped: the point (px, py) and c (qx, qy) as the window hands them over,
// their tiny parts lifted to 0.01 and their parts exchanged, the start, the
// lift of z, then the loop with the escape test (mode 0) or the convergence
// test (mode 1). `stop`, when given, sees the state after every step and ends
// the pixel by returning true.
struct EmulatedPixel {
    int iter;      // the count the loop ended with
    bool raised;   // an invalid operation, a division by zero or an overflow happened
    bool stopped;  // `stop` ended the pixel
};
EmulatedPixel emulatePixel(const PluginEntry& formula, int mode, int julia, double px, double py, double qx,
                           double qy, int maxit, double bailout,
                           const std::function<bool(const IterState&)>& stop = nullptr);

// The engine's calls on one render record, made directly on an IterState of
// the test's own with its four history arrays: ImageInit and PixelInit as the
// engine starts a pixel, the steps with z as the formula left it, and the
// finish with the count the loop ended with.
class DirectPixel {
public:
    // `length` entries per history array, each `fill`: the engine has 4000,
    // and longer arrays holding a marker show a write beyond them.
    explicit DirectPixel(int length = volmar::kIterationLimit, double fill = 0.0);
    DirectPixel(const DirectPixel&) = delete;
    DirectPixel& operator=(const DirectPixel&) = delete;

    // A zeroed state and freshly filled arrays.
    void clear();
    // ImageInit, then PixelInit with done 0 and iter -1.
    void start(const PluginEntry& record);
    // The render step of iteration `iter`, with z at (zx, zy).
    void step(const PluginEntry& record, int iter, double zx, double zy);
    // The installed finish, with `iter` as the loop's count.
    void finish(int iter);

    IterState st;
    std::vector<double> xhist, yhist, orbitx, orbity;

private:
    int length_;
    double fill_;
};

// The library at `path`, loaded on first use and kept for the whole test program.
PluginLibrary& loadedOnce(const std::string& path);

// Points a window record at a formula and a render library file (the strings
// must outlive the record's use) and picks their records, the fractal type and
// the iteration limit.
void choosePlugins(FractalParams& rec, const std::string& formula, int formulaIndex, const std::string& render,
                   int renderIndex, int mode, int maxit);

// choosePlugins, then the engine's Load_DLLFiles, Formula_Total and
// Init_Image, each asserted to return 1.
void bindPicture(FractalParams& rec, const std::string& formula, int formulaIndex, const std::string& render,
                 int renderIndex, int mode, int maxit);

// One pixel, with the point and c as the window hands them over (the engine
// exchanges their parts); DLLDraw asserted to return 1.
void drawPixel(FractalParams& rec, double zx, double zy, double cx, double cy);
