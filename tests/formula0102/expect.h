// Expected values for the formula01 and formula02 tests, computed here with
// plain double arithmetic on (re, im) pairs, independent of the libraries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "VolmarShared.h"
#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"

namespace f0102 {

struct Z {
    double re;
    double im;
};

inline Z operator+(Z a, Z b) { return {a.re + b.re, a.im + b.im}; }
inline Z operator-(Z a, Z b) { return {a.re - b.re, a.im - b.im}; }
inline Z operator-(Z a) { return {-a.re, -a.im}; }
inline Z operator*(Z a, Z b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Z operator*(double k, Z a) { return {k * a.re, k * a.im}; }
inline Z operator+(Z a, double k) { return {a.re + k, a.im}; }
inline Z operator-(Z a, double k) { return {a.re - k, a.im}; }
inline Z operator/(Z a, Z b) {
    const double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
inline Z operator/(Z a, double k) { return {a.re / k, a.im / k}; }
inline Z operator/(double k, Z b) { return Z{k, 0.0} / b; }

// z^n as n factors.
inline Z pw(Z z, int n) {
    Z r{1.0, 0.0};
    for (int i = 0; i < n; ++i) r = r * z;
    return r;
}
inline Z sine(Z w) { return {std::sin(w.re) * std::cosh(w.im), std::cos(w.re) * std::sinh(w.im)}; }
inline Z cosine(Z w) { return {std::cos(w.re) * std::cosh(w.im), -std::sin(w.re) * std::sinh(w.im)}; }
inline Z logarithm(Z w) { return {std::log(std::hypot(w.re, w.im)), std::atan2(w.im, w.re)}; }

// The point of the edge cases: the state's z and c as the engine hands them over.
constexpr Z kZ0{0.3, -0.7};
constexpr Z kC0{-0.4, 0.25};

inline Z stateZ(const IterState& s) { return {s.zx, s.zy}; }

// A zeroed state holding z, c and the Julia flag.
inline IterState makeState(Z z, Z c, int julia) { return pixelState(z.re, z.im, c.re, c.im, julia); }

// Relative closeness of each part, with an absolute floor for parts near 0.
inline ::testing::AssertionResult close(Z got, Z want, double rel, double floor = 1e-12) {
    const double tolRe = std::max(rel * std::fabs(want.re), floor);
    const double tolIm = std::max(rel * std::fabs(want.im), floor);
    if (std::fabs(got.re - want.re) <= tolRe && std::fabs(got.im - want.im) <= tolIm)
        return ::testing::AssertionSuccess();
    char text[200];
    std::snprintf(text, sizeof text, "got (%.17g, %.17g), want (%.17g, %.17g)", got.re, got.im, want.re,
                  want.im);
    return ::testing::AssertionFailure() << text;
}

// To the six significant digits that the values below are written with.
inline ::testing::AssertionResult sixDigits(Z got, Z want) { return close(got, want, 1e-5, 1e-9); }

inline std::string libraryPath(int library) { return binPath(library == 1 ? "formula01.fll" : "formula02.fll"); }

}  // namespace f0102
