// Formula records for the render06/13/14 tests.
#include "complex.h"
#include "plugin_frame.h"

namespace {

void nothing(IterState*) {}

// 0: z := z*z + c, taken from the state at every step, so that what a render
// step writes into z or c reaches the next step.
void state_quadratic_step(IterState* v) {
    const Cplx z{v->zx, v->zy};
    const Cplx c{v->cx, v->cy};
    const Cplx w = z * z + c;
    v->zx = w.re;
    v->zy = w.im;
}

// 1: z := (1e145, 1e-30): finite, but its square over a lifted 1e-24 overflows.
void huge_step(IterState* v) {
    v->zx = 1e145;
    v->zy = 1e-30;
}

}  // namespace

VOLMAR_PLUGIN_INFO(2) = {
    {nothing, nothing, state_quadratic_step, "state quadratic ", " "},
    {nothing, nothing, huge_step, "huge real part ", " "},
};
