// Formula records for the fault guard: how far a faulting pixel got.
#include "plugin_frame.h"

namespace {

int g_steps = 0;  // steps of the last pixel of record 0

void image_init(IterState*) {}

// 0: counts its steps; the fourth makes an invalid operation whose NaN keeps
// the loop going (no escape, no convergence) if nothing stops it.
void nan_init(IterState*) { g_steps = 0; }
void nan_step(IterState* v) {
    ++g_steps;
    if (v->iter == 3) {
        volatile double zero = 0.0;
        v->zy = zero * __builtin_inf();
    }
}

// 1: tells the steps of record 0's last pixel in zx.
void tell_init(IterState* v) { v->zx = g_steps; }
void tell_step(IterState*) {}

}  // namespace

VOLMAR_PLUGIN_INFO(2) = {
    {image_init, nan_init, nan_step, "NaN at the fourth step ", " "},
    {image_init, tell_init, tell_step, "tell the steps ", " "},
};
