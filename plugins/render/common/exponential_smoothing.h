// Exponential smoothing (render02, render04, render05 record 14; render07
// record 14): every step adds exp(-|z|^2) to the total; the finish adds
// exp(-total), scales, folds the total below 230 and gives total / 231 as both
// results. The fold's test is quiet: a NaN total is not folded and raises
// nothing.
#pragma once

#include <cmath>

#include "plugin_frame.h"

namespace {

inline void smoothing_step(IterState* v) {
    v->ztmp = v->zx * v->zx + v->zy * v->zy;
    v->total = v->total + std::exp(-v->ztmp);
}

inline void smoothing_finish(IterState* v) {
    v->total = v->total + std::exp(-v->total);
    v->total = v->total * v->scale;
    if (std::isgreaterequal(v->total, 230.0)) v->total = std::fmod(v->total, 230.0);
    v->xtot = v->ytot = v->total / 231.0;
    v->avgtot = (v->xtot + v->ytot) / 2.0;
}

}  // namespace
