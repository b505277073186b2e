// Formula records for the engine tests.
#include "complex.h"
#include "plugin_frame.h"

namespace {

Cplx z{0.0, 0.0};
Cplx c{0.0, 0.0};

void image_init(IterState*) {}

void load(IterState* v) {
    z = {v->zx, v->zy};
    c = {v->cx, v->cy};
}
void store(IterState* v) {
    v->zx = z.re;
    v->zy = z.im;
}

// 0: z := z*z + c
void quad_init(IterState* v) { load(v); }
void quad_step(IterState* v) {
    z = z * z + c;
    store(v);
}

// 1: a step that leaves z unchanged
void still_init(IterState* v) { load(v); }
void still_step(IterState*) {}

// 2: a step that divides by zero
void divide_init(IterState* v) { load(v); }
void divide_step(IterState* v) {
    volatile double zero = 0.0;
    v->zx = 1.0 / zero;
}

// 3: a step that overflows
void overflow_init(IterState* v) { load(v); }
void overflow_step(IterState* v) {
    volatile double big = 1e300;
    v->zx = big * big;
}

// 4: a step that writes through a null pointer (on purpose: the undefined
// behaviour sanitizer would stop the program before the engine sees the fault)
void null_init(IterState* v) { load(v); }
__attribute__((no_sanitize("undefined"))) void null_step(IterState*) {
    volatile double* volatile nowhere = nullptr;
    *nowhere = 1.0;
}

// 5: z lands on (2, 0), then on (3, 0)
void edge_init(IterState* v) { load(v); }
void edge_step(IterState* v) {
    v->zx = v->iter == 0 ? 2.0 : 3.0;
    v->zy = 0.0;
}

// 6: z grows by 1e13 a step (divergence in the convergence modes)
void grow_init(IterState* v) { load(v); }
void grow_step(IterState* v) { v->zx += 1e13; }

// 7: an invalid operation (0 * infinity from a value the step makes)
void invalid_init(IterState* v) { load(v); }
void invalid_step(IterState* v) {
    volatile double zero = 0.0;
    volatile double inf = __builtin_inf();
    v->zx = zero * inf;
}

}  // namespace

VOLMAR_PLUGIN_INFO(8) = {
    {image_init, quad_init, quad_step, "quadratic ", " "},
    {image_init, still_init, still_step, "still ", " "},
    {image_init, divide_init, divide_step, "divide by zero ", " "},
    {image_init, overflow_init, overflow_step, "overflow ", " "},
    {image_init, null_init, null_step, "null write ", " "},
    {image_init, edge_init, edge_step, "edge of the bailout ", " "},
    {image_init, grow_init, grow_step, "grow ", " "},
    {image_init, invalid_init, invalid_step, "invalid ", " "},
};
