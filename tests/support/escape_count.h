// Escape counts of z -> z^2 + c from z = 0, for the fractal-like pictures of
// the imaging tests and benchmarks: bands with sharp edges and flat insides.
#pragma once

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

}  // namespace volmar::testing
