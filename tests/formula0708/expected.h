// Expected values for the formula07 and formula08 tests, computed with plain
// textbook complex arithmetic and the library functions sin, cos, sinh, cosh
// and exp, independently of the plug-ins' own helpers.
#pragma once

#include <algorithm>
#include <cmath>

namespace f0708 {

struct C {
    double re;
    double im;
};

inline C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
inline C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
inline C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline C operator*(double k, C a) { return {k * a.re, k * a.im}; }
inline C operator/(C a, C b) {
    const double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
inline double mag(C a) { return std::hypot(a.re, a.im); }

inline C pw(C a, int k) {
    C r = a;
    for (int i = 1; i < k; ++i) r = r * a;
    return r;
}

inline double clampPart(double v, double bound) { return std::clamp(v, -bound, bound); }
inline C clampC(C v, double bound) { return {clampPart(v.re, bound), clampPart(v.im, bound)}; }

inline C sinC(C v) { return {std::sin(v.re) * std::cosh(v.im), std::cos(v.re) * std::sinh(v.im)}; }
inline C cosC(C v) { return {std::cos(v.re) * std::cosh(v.im), -std::sin(v.re) * std::sinh(v.im)}; }
inline C expC(C v) { return {std::exp(v.re) * std::cos(v.im), std::exp(v.re) * std::sin(v.im)}; }

// One step of record `r` from z with constant c and per-pixel value t, for a
// library whose helpers are bound at `bound`. Named powers (z2..z5) come from
// z itself; the plain z, the powers written z^k and the sine and cosine use
// the bounded z of records that call a helper.
inline C step(int r, C z, C c, C t, double bound) {
    const C z2 = pw(z, 2), z3 = pw(z, 3), z4 = pw(z, 4), z5 = pw(z, 5);
    const C b = clampC(z, bound);
    const C s = sinC(b), k = cosC(b);
    const C one{1, 0};
    switch (r) {
        case 0: case 14: case 16: case 17: case 18: case 19:
            return z * z + c;
        case 1: return b - (b * z4 + z4 * c - s) / (5.0 * z4 + 4.0 * z3 * c - k);
        case 2: return z - (pw(z, 4) - one) / (4.0 * pw(z, 3)) + c;
        case 3: return b - (b * z4 + z4 * c - s - b) / (5.0 * z4 + 4.0 * z3 * c - k - b);
        case 4: return b - (z5 * z5 - z5 * z4 * c + t * k) / (10.0 * z5 * z4 - 9.0 * z4 * z4 * c - s);
        case 5: return b - (b * z3 - t * k) / (4.0 * z3 - s) + c;
        case 6: return z - (pw(z, 4) - z) / (4.0 * pw(z, 3) - z) + c;
        case 7: return b - (b * z3 - t * s - b) / (4.0 * z3 - k - b) + c;
        case 8: return b - (b * z4 - t * k) / (5.0 * z4 - s) + c;
        case 9: return b - (z3 * z4 - t * k) / (7.0 * z3 * z3 - s) + c;
        case 10: return b - (z3 - k * t) / (3.0 * z2 - s) + c;
        case 11: return b - (z2 - k * t) / (2.0 * b - s) + c;
        case 12: return b - (k * t - z3) / (s - 2.0 * z2) + c;
        case 13: return b - (z2 - t * k) / (2.0 * b - s) - c;
        case 15: return z;
        case 20: return b - (pw(b, 3) - b) / (3.0 * pw(b, 2) - expC(b)) + c;
    }
    return {NAN, NAN};
}

// Absolute tolerance for comparing a computed value with an expected one:
// relative to the larger of the value and the operands that produced it.
inline double tolerance(C expected, C operand) { return 1e-11 * std::max({1.0, mag(expected), mag(operand)}); }

// The two libraries as the tests see them.
struct Lib {
    const char* file;
    double bound;     // helper bound
    bool juliaAware;  // starts that test the Julia flag (formula07)
};
inline const Lib kFormula07{"formula07.fll", 50.0, true};
inline const Lib kFormula08{"formula08.fll", 100.0, false};

struct Start {
    C z;  // z after the start routine
    C t;  // the per-pixel value after it
};

inline double liftPart(double v) { return std::fabs(v) < 1e-24 ? (v > 0 ? 1e-24 : -1e-24) : v; }

// What the start of record `r` leaves for pixel point p; `before` is the t
// that the library held before the start.
inline Start start(const Lib& lib, int r, bool julia, C p, C before) {
    const C one{1, 0};
    const C b = clampC(p, lib.bound);
    const bool keep = lib.juliaAware && julia;  // formula07 keeps the pixel point in a Julia picture
    switch (r) {
        case 1: case 3: return {keep ? p : C{-3.0 * p.re, -3.0 * p.im} / C{5, 0}, before};
        case 2: return {lib.juliaAware ? p + one : one, before};
        case 4: return keep ? Start{p, before} : Start{C{4.0 * p.re, 4.0 * p.im} / C{5, 0}, p};
        case 5: return keep ? Start{p, before} : Start{one, p};
        case 6: return {keep ? p : one, one};
        case 7: return keep ? Start{p, p} : Start{one, lib.juliaAware ? one : p};
        case 8: case 9: return keep ? Start{p, one} : Start{one, sinC(b)};
        case 10: case 11: case 12: return keep ? Start{p, one} : Start{one, p};
        case 13: {
            if (keep) return {p, one};
            const C operand = lib.juliaAware ? C{liftPart(b.re), liftPart(b.im)} : b;
            return {sinC(operand), p};
        }
        default: return {p, before};
    }
}

}  // namespace f0708
