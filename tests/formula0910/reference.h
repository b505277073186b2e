// Expected values for formula09 and formula10, worked out in the tests' own
// textbook complex arithmetic: products and quotients on pairs of doubles,
// real constants as complex numbers with imaginary part 0, sine and cosine
// from one real exponential, helper operands clamped part by part.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "VolmarShared.h"

namespace ref {

// Works out, in plain double arithmetic, the z and c that each record's start and step must
// produce, so that the tests can compare them with the loaded routines and the engine. A caller
// fills an F09 or F10 with z and c, calls the matching start once, then calls the step repeatedly
// on the same state, which also carries the memories between steps. Direct holds the IterState on
// which the library's own routines run from the same inputs. Most comparisons are exact, so the
// order and grouping of operations here are part of the expected value.
struct Z {
    double re = 0.0;
    double im = 0.0;
};

inline Z operator+(Z a, Z b) { return {a.re + b.re, a.im + b.im}; }
inline Z operator-(Z a, Z b) { return {a.re - b.re, a.im - b.im}; }
inline Z operator-(Z a) { return {-a.re, -a.im}; }
inline Z operator*(Z a, Z b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// Divides through the squared modulus even for a real divisor, so 2/3 is computed as 6/9 and may
// round differently from a direct quotient.
inline Z operator/(Z a, Z b) {
    const double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
inline Z R(double x) { return {x, 0.0}; }
// Multiplies from the left: k = 4 gives ((a*a)*a)*a, which can round differently from the square
// of a square. A k below 2 returns a itself.
inline Z pw(Z a, int k) {
    Z p = a;
    for (int i = 1; i < k; ++i) p = p * a;
    return p;
}

// NaN fails both comparisons and passes through unchanged.
inline double clampPart(double v, double limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}
inline Z clamp(Z a, double limit) { return {clampPart(a.re, limit), clampPart(a.im, limit)}; }

// Uses sin x * cosh y + i * cos x * sinh y, with both hyperbolic values built from e and 1/e. For
// y = 0, e is 1 and the sinh factor is exactly 0, so a real operand stays real.
inline Z sine(Z a) {
    const double e = std::exp(a.im);
    return {std::sin(a.re) * ((1.0 / e + e) * 0.5), std::cos(a.re) * (0.5 * (e - 1.0 / e))};
}
inline Z cosine(Z a) {
    const double e = std::exp(a.im);
    return {std::cos(a.re) * ((1.0 / e + e) * 0.5), -std::sin(a.re) * (0.5 * (e - 1.0 / e))};
}
// The division squares the cosine's parts. With y clamped to 100 the divisor is near 1.8e86; an
// unclamped y of 400 would overflow it.
inline Z tangent(Z a) { return sine(a) / cosine(a); }

inline std::string show(Z a) { return "(" + std::to_string(a.re) + ", " + std::to_string(a.im) + ")"; }

// ---- formula09 (helpers clamp at 100) ----

constexpr double kClamp09 = 100.0;

struct F09 {
    // c1 is written by record 1's start and read by its step; it stays apart from c, which that
    // record leaves alone.
    Z z, c, c1;
};

// Lists the records whose step takes a sine, cosine or tangent. Records 8, 12 and 13 are absent
// because they need one only in their start.
inline bool helperStep09(int r) {
    switch (r) {
        case 1: case 2: case 3: case 5: case 6: case 7: case 9:
        case 16: case 17: case 18: case 19: case 20:
            return true;
        default:
            return false;
    }
}

inline void start09(int r, F09& s, bool julia) {
    const bool m = !julia;
    switch (r) {
        case 1: s.c1 = sine(clamp(s.c, kClamp09)); break;
        case 2: case 5: case 6: case 9: if (m) s.z = R(1); break;
        case 3: case 7: if (m) s.c = sine(clamp(s.c, kClamp09)); break;
        // Unlike records 3 and 7, this replaces c in Julia mode too; only the reset of z depends
        // on the mode.
        case 8:
            s.c = sine(clamp(s.c, kClamp09));
            if (m) s.z = R(1);
            break;
        case 12: s.c = R(1) / cosine(clamp(s.c, kClamp09)); break;
        case 13: s.c = cosine(clamp(s.c, kClamp09)); break;
        default: break;
    }
}

// Only z changes; c is read unclamped and never written.
inline void step09(int r, F09& s) {
    const Z c = s.c;
    // Every z of a step that calls a helper is the clamped copy.
    const Z z = helperStep09(r) ? clamp(s.z, kClamp09) : s.z;
    Z n;
    switch (r) {
        case 0: n = z * z + c; break;
        case 1: n = tangent(z) + z * s.c1; break;
        case 2: case 16: n = z - tangent(z) * ((pw(z, 3) - z) / (R(3) * z - z)) + c; break;
        case 3: case 7: case 17: n = z - tangent(z) * ((pw(z, 3) - z) / (R(3) * z - R(1))) + c; break;
        case 4: {
            // w is formed first, then raised and scaled by c. For z = 2, w = 2 - 15/8 = 0.125.
            const Z w = z - (pw(z, 4) - R(1)) / (R(4) * z);
            n = pw(w, 4) * c;
            break;
        }
        case 5: n = z - (pw(z, 3) - z) / (R(3) * pw(z, 2) - R(1) / cosine(z)) + c; break;
        case 6: n = z - (pw(z, 3) - z / cosine(z)) / (R(3) * pw(z, 2) - R(1)) + c; break;
        case 8: n = z - (pw(z, 3) - z) / (R(3) * z - R(1)) + c; break;
        case 9: n = z - (pw(z, 3) - R(1)) / (R(3) * pw(z, 2)) + (R(1) / cosine(z)) * c; break;
        case 10: {
            const Z w = z - (pw(z, 3) - z) / (R(3) * z - R(1));
            n = pw(w, 4) * c;
            break;
        }
        case 11: {
            const Z w = z - (pw(z, 2) - z) / (R(2) * z - R(1));
            n = w * c;
            break;
        }
        // c multiplies the numerator before the division; dividing first could round differently.
        case 12: case 13: n = z - c * (pw(z, 4) - R(1)) / (R(4) * pw(z, 3)) + c; break;
        case 14: n = z - z * c * (pw(z, 4) - R(1)) / (R(4) * pw(z, 3)) + c; break;
        case 15: n = z - z * (pw(z, 3) - z) / (R(3) * pw(z, 2) - z) + c; break;
        case 18: n = z - tangent(z) * ((pw(z, 3) - R(1)) / (R(2) * z - z)) + c; break;
        case 19: n = z - tangent(z) * ((pw(z, 2) - R(1)) / z) + c; break;
        case 20: n = z - tangent(z) * ((pw(z, 3) - z) / (R(3) * z + z)) + c; break;
        default: break;
    }
    s.z = n;
}

// ---- formula10 (no helper) ----

struct F10 {
    // zprev is shared by records 3 and 15 to 17; z2 belongs to record 14.
    Z z, c, zprev, z2;
};

inline const Z kI{0.0, 1.0};
inline const Z kMinusI{0.0, -1.0};

inline void start10(int r, F10& s, bool julia) {
    const bool m = !julia;
    switch (r) {
        case 1: case 2: case 7: case 8: s.z = m ? R(1) : s.z + R(1); break;
        case 3:
            s.z = kI * s.z;
            s.c = kI * s.c;
            // Clears the memory so that nothing from an earlier pixel enters the first step.
            s.zprev = {};
            break;
        case 5: s.z = R(-1) / (R(3) * s.z); break;
        case 6: if (m) s.z = {}; break;
        case 9: s.z = s.z + R(1); break;
        case 14: s.z2 = R(1); break;
        case 15: case 16:
            s.z = kMinusI * s.z;
            s.c = kMinusI * s.c;
            s.zprev = {};
            break;
        case 17:
            if (m) {
                s.c = kMinusI * s.c;
                s.z = kMinusI * s.z;
            }
            // Runs in both modes and after any turn, so the first step sees the starting z as its
            // predecessor, not zero as in records 15 and 16.
            s.zprev = s.z;
            break;
        // Mandelbrot mode replaces z by the start value, while Julia mode adds that value to the
        // pixel's z: 0.75 becomes -0.25 or 0.5.
        case 18: s.z = m ? -s.z / R(3) : s.z - s.z / R(3); break;
        case 19: s.z = -s.z / R(3); break;
        case 20: s.z = m ? s.z / R(2) : s.z + s.z / R(2); break;
        default: break;
    }
}

inline void step10(int r, F10& s) {
    const Z z = s.z, c = s.c;
    const double cx = c.re, cy = c.im;
    Z n;
    switch (r) {
        case 0: n = z * z + c; break;
        case 1: n = z - (pw(z, 3) - R(1)) / (R(3) * pw(z, 2)) + c; break;
        case 2: n = z - (pw(z, 4) - R(1)) / (R(4) * pw(z, 3)) + c; break;
        case 3: {
            const Z w = pw(z, 2) - R(0.5) * z + c;
            // Reads the w of the previous step, so zprev may be overwritten only afterwards.
            n = pw(w, 2) - R(0.5) * s.zprev + c;
            s.zprev = w;
            break;
        }
        // The small term is added to z first and keeps the divisor from being zero at z = -1.
        case 4: n = pw(z, 2) / (R(1) + (z + R(1e-10))) + c; break;
        case 5: n = ((pw(z, 3) - z - R(1)) / (R(3) * pw(z, 2) - R(1)) - z) * c; break;
        case 6: n = z - (pw(z, 3) + (c - R(1)) * z - c) / (R(3) * pw(z, 2) + c - R(1)); break;
        case 7: n = z - (pw(z, 3) + c * z - z - c) / (R(3) * pw(z, 2) + c - R(1)) + c; break;
        case 8: n = z - (pw(z, 4) - z) / (R(4) * pw(z, 3) - R(1)) + c; break;
        case 9: n = z - (pw(z, 4) - z) / (R(4) * pw(z, 3) - z) + c; break;
        // r - 7 is the power: record 10 cubes z and record 13 takes the sixth power.
        case 10: case 11: case 12: case 13: n = pw(z, r - 7) + c; break;
        case 14: {
            const Z z1 = z * z + c;
            // Needs the old z2, so z1 is stored afterwards. With c = 1, z = 2 and z2 = 2, z
            // becomes 6 and z2 becomes 5.
            n = z * z + c * s.z2;
            s.z2 = z1;
            break;
        }
        case 15: case 16: case 17: {
            const Z p = pw(z, r == 15 ? 2 : 3);
            const double a = r == 17 ? 0.5 * cx : cx;
            // cx and cy act as two real parameters: a shifts the real part only, and cy scales
            // both parts of zprev.
            n = Z{p.re + a, p.im} + Z{cy * s.zprev.re, cy * s.zprev.im};
            s.zprev = z;
            break;
        }
        case 18: n = z - (pw(z, 3) + pw(z, 2) * c - z + c) / (R(3) * pw(z, 2) + R(2) * c * z - R(1)); break;
        case 19: n = z - (pw(z, 3) + c * pw(z, 2) + z + c) / (R(3) * pw(z, 2) + R(2) * c * z + R(1)); break;
        case 20:
            n = z - (pw(z, 4) - pw(z, 3) * c - z - c) / (R(4) * pw(z, 3) - R(3) * pw(z, 2) * c - R(1));
            break;
        default: break;
    }
    s.z = n;
}

// ---- calling a record's routines directly ----

struct Direct {
    IterState s;

    // Zeroes the whole struct, padding included, so two states can be compared bytewise.
    Direct() { std::memset(&s, 0, sizeof s); }
    // Writes just these five fields; a formula's memories from earlier calls are not reset by it.
    void set(Z z, Z c, int julia) {
        s.zx = z.re;
        s.zy = z.im;
        s.cx = c.re;
        s.cy = c.im;
        s.julia = julia;
    }
    Z z() const { return {s.zx, s.zy}; }
    Z c() const { return {s.cx, s.cy}; }
};

}  // namespace ref
