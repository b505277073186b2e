// Escape counts of z -> z^2 + c from z = 0, for the fractal-like pictures of
// the imaging tests and benchmarks: bands with sharp edges and flat insides,
// and a grain to roughen them.
#pragma once

#include <cstdint>

namespace volmar::testing {

// The steps until |z| reaches 2, at most `limit`.
inline int escapeCount(double cx, double cy, int limit) {
    double zx = 0, zy = 0;
    int n = 0;
    while (n < limit && zx * zx + zy * zy < 4.0) {
        const double t = zx * zx - zy * zy + cx;
        zy = 2 * zx * zy + cy;
        zx = t;
        ++n;
    }
    return n;
}

// A value of 0..63 that looks random from pixel to pixel.
inline uint32_t grain(int x, int y) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
    v ^= v >> 15;
    v *= 2246822519u;
    return (v ^ (v >> 13)) >> 26;
}

}  // namespace volmar::testing
