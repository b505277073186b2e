// What every render library adds to the plug-in frame: the per-record
// ImageInit that installs the record's finish routine, the PixelInit that runs
// the library's per-pixel reset, the reset variants, the library values of the
// pixel in hand and record 0, "none ".
//
// Include once per render library (one source file per library), then define
// the library's reset, e.g.
//     void render01_reset_state(IterState* v) { reset_state<ResetVariant::A>(v); }
// and its table with VOLMAR_PLUGIN_INFO(N) using install<finish>,
// reset_pixel_init<render01_reset_state> and the method steps.
#pragma once

#include <cmath>

#include "plugin_frame.h"

namespace {

// Library values of the pixel in hand (zero when the library is loaded).
[[maybe_unused]] double limit = 0.0;        // abs(c)
[[maybe_unused]] double dStrands_HI = 0.0;  // limit + epsilon
[[maybe_unused]] double dStrands_LO = 0.0;  // limit - epsilon
[[maybe_unused]] double xstat = 0.0;        // estimates of the one-pass finisher
[[maybe_unused]] double ystat = 0.0;

// The two texts of a record: the description the viewer shows and stores,
// and the note.
struct RecordTexts {
    const char* description;
    const char* note;
};

// Which groups of fields a library's reset writes.
enum class ResetVariant {
    A,        // groups 1-9, 11, 12, 13, seeds +-10
    APrime,   // as A with the seeds 1000 and 0
    B,        // groups 1-6, 8, 11
    C,        // groups 1-6, 8, 11, 12
    D,        // groups 1, 2, 3, 5, 6, 8, 11
    E,        // groups 1, 2, 3, 5, 6, 8, 10, 11
    F,        // groups 1, 2, 3, 5, 6, 8
};

template <ResetVariant V>
void reset_state(IterState* v) {
    constexpr bool kA = V == ResetVariant::A || V == ResetVariant::APrime;
    constexpr bool kWork = kA || V == ResetVariant::B || V == ResetVariant::C;  // group 4
    constexpr double kHi = V == ResetVariant::APrime ? 1000.0 : 10.0;
    constexpr double kLo = V == ResetVariant::APrime ? 0.0 : -10.0;

    v->xiter = v->yiter = v->ziter = 0;
    v->total = v->ytot = v->xtot = 0.0;
    v->scratch = v->yaux = v->xaux = 0.0;
    if constexpr (kWork) v->ztmp = v->ytmp = v->xtmp = 0.0;
    v->avgtot = 0.0;
    v->xsumsq = v->ysumsq = 0.0;
    v->xsum = v->ysum = 0.0;
    if constexpr (kA) {
        v->xdev = v->ydev = 0.0;
        v->xmean = v->ymean = 0.0;
    }
    v->xhi = kHi;
    v->xlo = kLo;
    v->yhi = kHi;
    v->ylo = kLo;
    if constexpr (kA) {
        v->xmax = kHi;
        v->xmin = kLo;
        v->ymax = kHi;
        v->ymin = kLo;
    }
    if constexpr (V == ResetVariant::E) v->zx_last = v->zy_last = 0.0;
    if constexpr (V != ResetVariant::F) {
        limit = std::sqrt(v->cx * v->cx + v->cy * v->cy);
        dStrands_HI = limit + v->epsilon;
        dStrands_LO = limit - v->epsilon;
    }
    if constexpr (kA || V == ResetVariant::C) xstat = ystat = 1e-24;
    if constexpr (kA) v->xdim = v->ydim = 1e-24;
}

// ImageInit of a record: installs its finish routine and touches nothing else.
template <PluginRoutine Finish>
void install(IterState* v) {
    v->PixelDone = Finish;
}

// PixelInit of every record: the library's reset.
template <PluginRoutine Reset>
void reset_pixel_init(IterState* v) {
    Reset(v);
}

// Record 0, "none ": no step, and a finish that leaves the reset's zeros.
[[maybe_unused]] void none_iterate(IterState*) {}
[[maybe_unused]] void none_pixel_done(IterState* v) {
    v->xtot = 0.0;
    v->ytot = 0.0;
    v->avgtot = 0.0;
    v->xaux = 0.0;
    v->yaux = 0.0;
    v->xiter = 0;
    v->yiter = 0;
}

}  // namespace
