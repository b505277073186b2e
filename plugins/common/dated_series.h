// Pieces shared by the formula libraries of the dated series (21 records,
// record 0 the quadratic map): the texts and step of record 0, on top of the
// state moves of formula_state.h.
//
// Include once per library, after defining VOLMAR_HELPER_CLAMP; it brings in
// the library's working variables and clamped helpers.
#pragma once

#include "formula_state.h"

namespace {

constexpr const char* kDatedQuadraticText = "z^2+c ";
constexpr const char* kDatedQuadraticNote = "2nd order Mandelbrot ";

// Record 0: z := z*z + c, that is (zx*zx - zy*zy + cx, 2*zx*zy + cy), on the
// state itself. It calls no helper, so it leaves the working copies alone (no
// other record reads them before setting them).
inline void dated_quadratic_step(IterState* v) {
    const double x = v->zx, y = v->zy;
    v->zx = x * x - y * y + v->cx;
    v->zy = 2.0 * x * y + v->cy;
}

}  // namespace
