// Calling the records of formula06, formula04 and formula11 directly, and a
// small complex arithmetic of the tests' own for expected values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"

namespace numbered {

struct Z2 {
    double re, im;
};

// Expected values: plain products and quotients written out.
inline Z2 add(Z2 a, Z2 b) { return {a.re + b.re, a.im + b.im}; }
inline Z2 sub(Z2 a, Z2 b) { return {a.re - b.re, a.im - b.im}; }
inline Z2 mul(Z2 a, Z2 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Z2 quo(Z2 a, Z2 b) {
    const double m = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
}
inline Z2 power(Z2 a, int k) {
    Z2 r{1.0, 0.0};
    for (int i = 0; i < k; ++i) r = mul(r, a);
    return r;
}

inline IterState stateAt(Z2 zv, Z2 cv, int julia) { return pixelState(zv.re, zv.im, cv.re, cv.im, julia); }

inline Z2 zOf(const IterState& s) { return {s.zx, s.zy}; }

// Each part within `relative` times the magnitude of the expected value.
inline ::testing::AssertionResult near(Z2 got, Z2 want, double relative) {
    const double scale = std::hypot(want.re, want.im);
    const double tol = relative * (scale > 0.0 ? scale : 1.0);
    if (std::fabs(got.re - want.re) <= tol && std::fabs(got.im - want.im) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.re << ", " << got.im << "), want (" << want.re << ", "
                                         << want.im << ")";
}

// Six significant digits, for values known to that precision.
constexpr double kSixDigits = 6e-6;

}  // namespace numbered
