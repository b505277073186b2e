// Render records for the engine tests.
#include "plugin_frame.h"

namespace {

// 0: counts the steps in xtot; the finish routine puts iter into ytot.
void count_init(IterState* v) {
    v->xtot = 0.0;
    v->ytot = 0.0;
    v->xaux = 0.0;
    v->yaux = 0.0;
    v->done = v->done;
}
void count_step(IterState* v) { v->xtot += 1.0; }
void count_done(IterState* v) { v->ytot = v->iter; }
void count_image(IterState* v) { v->PixelDone = count_done; }

// 1: probe: what the formula's start saw; the finish reports c and the arrays.
void probe_init(IterState* v) {
    v->xtot = 0.0;
    v->xaux = v->zx;
    v->yaux = v->zy;
}
void probe_step(IterState*) {}
void probe_done(IterState* v) {
    v->xtot = v->cx;
    v->ytot = v->cy;
}
void probe_image(IterState* v) { v->PixelDone = probe_done; }

// 2: a reset that leaves xtot at 1.0
void bad_init(IterState* v) { v->xtot = 1.0; }
void bad_step(IterState*) {}
void bad_done(IterState* v) { v->ytot = 7.0; }
void bad_image(IterState* v) { v->PixelDone = bad_done; }

// 3: stops the loop itself in the step with iter 2
void stop_init(IterState* v) { v->xtot = 0.0; }
void stop_step(IterState* v) {
    if (v->iter == 2) v->done = 1;
}
void stop_image(IterState* v) { v->PixelDone = count_done; }

// 4: sets done before the first pass
void early_init(IterState* v) {
    v->xtot = 0.0;
    v->done = 1;
}
void early_image(IterState* v) { v->PixelDone = count_done; }

// 5: records zx at index iter while it lies inside the arrays; the finish
// routine sums what the arrays hold.
void record_init(IterState* v) { v->xtot = 0.0; }
void record_step(IterState* v) {
    if (v->iter >= 0 && v->iter < 4000) v->orbitx[v->iter] = 1.0;
}
void record_done(IterState* v) {
    double sum = 0.0;
    for (int i = 0; i < 4000; ++i) sum += v->orbitx[i];
    v->xtot = sum;
    v->ytot = v->iter;
}
void record_image(IterState* v) { v->PixelDone = record_done; }

// 6: keeps z after the first step in xaux, yaux
void first_init(IterState* v) { v->xtot = 0.0; }
void first_step(IterState* v) {
    if (v->iter == 0) {
        v->xaux = v->zx;
        v->yaux = v->zy;
    }
}
void first_image(IterState* v) { v->PixelDone = count_done; }

}  // namespace

VOLMAR_PLUGIN_INFO(7) = {
    {count_image, count_init, count_step, "count ", "steps "},
    {probe_image, probe_init, probe_step, "probe ", "start "},
    {bad_image, bad_init, bad_step, "bad reset ", "xtot "},
    {stop_image, stop_init, stop_step, "stop ", "done "},
    {early_image, early_init, probe_step, "early ", "done "},
    {record_image, record_init, record_step, "record ", "orbit "},
    {first_image, first_init, first_step, "first ", "step "},
};
