// Pieces shared by the formula libraries of the dated series (21 records,
// record 0 the quadratic map): the texts and step of record 0, real constants
// as complex values, z^k as the k-fold product, and the moves between the
// engine's state and the working copies `z` and `c`.
//
// Include once per library, after defining VOLMAR_HELPER_CLAMP; it brings in
// the library's working variables and clamped helpers.
#pragma once

#include "formula_helpers.h"
#include "plugin_frame.h"

namespace {

constexpr const char* kDatedQuadraticText = "z^2+c ";
constexpr const char* kDatedQuadraticNote = "2nd order Mandelbrot ";

// A real constant of a formula: a complex value with imaginary part 0.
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

// Every step begins by taking the state's z and c into the working copies.
inline void begin_step(const IterState* v) {
    z = state_z(v);
    c = state_c(v);
}

// Record 0: z := z*z + c.
inline void dated_quadratic_step(IterState* v) {
    begin_step(v);
    set_z(v, z * z + c);
}

}  // namespace
