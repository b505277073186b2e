// Moves between the engine's state and complex values, for every formula
// library: z and c of the state as `Cplx`, the working copies `z` and `c`
// taken from the state, real constants as complex values and z^k as the
// k-fold product.
//
// Include once per library, after defining VOLMAR_HELPER_CLAMP; it brings in
// the library's working variables and clamped helpers.
#pragma once

#include "formula_helpers.h"
#include "plugin_frame.h"

namespace {

// A real constant as a complex value, so that a quotient by it follows the
// complex division rule.
inline Cplx real(double k) { return {k, 0.0}; }

// z^k, k >= 1, as the k-fold product w*w*...*w, left to right.
inline Cplx power(Cplx w, int k) {
    Cplx p = w;
    for (int i = 1; i < k; ++i) p = p * w;
    return p;
}

inline Cplx state_z(const IterState* v) { return {v->zx, v->zy}; }
inline Cplx state_c(const IterState* v) { return {v->cx, v->cy}; }

inline void set_z(IterState* v, Cplx w) {
    v->zx = w.re;
    v->zy = w.im;
}

inline void set_c(IterState* v, Cplx w) {
    v->cx = w.re;
    v->cy = w.im;
}

// A start marked "Mandelbrot only" applies when the picture is not a Julia picture.
inline bool mandelbrot_picture(const IterState* v) { return v->julia == 0; }

// The state's c into the working copy `c`.
inline void take_c(const IterState* v) { c = state_c(v); }

// The state's z and c into the working copies.
inline void begin_step(const IterState* v) {
    z = state_z(v);
    c = state_c(v);
}

}  // namespace
