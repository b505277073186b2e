// render02, render04 and render05 loaded directly, with an IterState of our
// own and history arrays of the engine's length.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"

namespace samples_test {

constexpr int kRecords = 17;
constexpr int kLibraries[3] = {2, 4, 5};

inline std::string libraryFile(int n) { return "render0" + std::to_string(n) + ".rll"; }

// The libraries stay loaded for the whole test program.
inline PluginLibrary& library(int n) { return loadedOnce(binPath(libraryFile(n))); }

// The one-pass estimate worked out afresh from the sums of an axis.
inline double onePass(double n, double sum, double sumsq, double hi, double lo) {
    double mean = sum / n;
    double q = sumsq / n - mean * mean;
    if (std::fabs(q) < 1e-24) q = 1e-24;
    if (std::fabs(q) > 1e20) q = q > 0.0 ? 5e19 : -5e19;
    if (std::fabs(hi - lo) < 1e-24) {
        hi = 3e-24;
        lo = 1e-24;
    }
    if (std::fabs(hi - lo) > 1e20) {
        hi = 1e20;
        lo = 1e-10;
    }
    if (q < 1e-10) q = 1e-10;
    q = std::sqrt(q) / n;
    double g = std::log((hi - lo) / (q * n)) / -std::log(n + 1e-24);
    g = g <= 0.5 ? 1.0 / (1.0 - g) : 1.0 / g;
    return 2.0 - g;
}

class SamplesTest : public ::testing::Test, protected DirectPixel {
protected:
    SamplesTest() { fresh(); }

    void SetUp() override {
        for (int n : kLibraries) ASSERT_TRUE(library(n).loaded()) << library(n).error();
    }

    // A clean state: z and c of our choice, epsilon 0.5, scale 1.
    void fresh() {
        clear();
        st.epsilon = 0.5;
        st.scale = 1.0;
        st.scale2 = 1.0;
        st.cx = 0.75;
        st.cy = -0.125;
        st.maxit = 100;
        st.bailout = 4.0;
    }

    static const PluginEntry& entry(int lib, int r) { return library(lib).entry(r); }

    // ImageInit and PixelInit, as the engine starts a picture and a pixel.
    void start(int lib, int r) { DirectPixel::start(entry(lib, r)); }
    void step(int lib, int r, int iter, double zx, double zy) { DirectPixel::step(entry(lib, r), iter, zx, zy); }
};

}  // namespace samples_test
