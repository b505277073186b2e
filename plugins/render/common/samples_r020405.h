// The seventeen records of render02, render04 and render05: stalks counting
// and bailout (1-8), rings and inverse rings (9-13), exponential smoothing
// (14) and square bubbles (15, 16), with their texts.
//
// The libraries share the texts and most criteria but turn hits into samples
// in two ways:
//   Samples::guarded  (render02)  a step runs only past a given iteration,
//                                 notes the iteration and z part of a hit, and
//                                 the finish picks the x or y estimate;
//   Samples::running  (render04, render05)  every step runs, no bookkeeping.
// A step leaves its sample pair in xtot, ytot (a miss leaves 1.0) and hands
// it to update_stats; the finish takes the estimates of finish_stats.
//
// Include once per library source, then build the table from
// sample_entry<scheme, reset, record>() for records 0 to 16.
#pragma once

#include <cmath>

#include "exponential_smoothing.h"
#include "orbit_stats.h"

namespace {

enum class Samples { guarded, running };

// Magnitudes of the step in hand, abs(zx) and abs(zy) floored at 1e-24 where
// a criterion divides by them.
[[maybe_unused]] double xtemp = 0.0;
[[maybe_unused]] double ytemp = 0.0;

constexpr RecordTexts kSampleTexts[17] = {
    {"none ", " "},
    {"stalks counting fabs(zx) ", ""},
    {"stalks bailout Pellio fabs(zx/zy) passive method", ""},
    {"stalks counting fabs((zx*zx)/zy) ", ""},
    {"stalks counting Pellio fabs(zx/zy)", " "},
    {"stalks counting fabs(zx)/fabs(cy)", " "},
    {"stalks counting fabs(cy*zx)/fabs(zy)", " "},
    {"stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ", ""},
    {"stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ", ""},
    {"rings", " "},
    {"v->ztmp = 1/(fabs(x) + fabs(y)); inverse rectangles", ""},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 2/sum_sqrs, Inverse Rings ", ""},
    {"stalks, 1/sum_sqrs, Inverse Rings ", ""},
    {"exponential smoothing by Quenstrel", ""},
    {"square bubbles 1", " "},
    {"square bubbles 2", " "},
};

namespace samples_detail {

constexpr bool single(int r) { return r >= 10 && r <= 13; }  // one value for both sides
// limit - epsilon < value < limit + epsilon (the others: value < epsilon)
constexpr bool band(int r) { return r == 9 || r == 10 || r == 12 || r == 13; }
// render02 runs a step only when iter exceeds this.
constexpr int guard(int r) { return r >= 2 && r <= 8 ? 4 : 1; }

inline void floor_parts(const IterState* v) {
    xtemp = std::fabs(v->zx);
    ytemp = std::fabs(v->zy);
    if (std::isless(xtemp, 1e-24)) xtemp = 1e-24;
    if (std::isless(ytemp, 1e-24)) ytemp = 1e-24;
}

// xtmp, ytmp (paired records) or ztmp (single records) of the step.
template <Samples S, int R>
void criterion(IterState* v) {
    constexpr bool g = S == Samples::guarded;
    const double zx = v->zx, zy = v->zy, cx = v->cx, cy = v->cy;
    if constexpr (!g && (R == 2 || R == 3 || R == 6 || R == 7 || R == 8 || R == 10 || R == 12 || R == 13 ||
                         R == 15 || R == 16))
        floor_parts(v);
    // render02 divides by the parts themselves, render04 by the floored magnitudes.
    const double by_y = g ? zy : ytemp;
    const double by_x = g ? zx : xtemp;

    if constexpr (R == 1) {
        v->xtmp = std::fabs(zx);
        v->ytmp = std::fabs(zy);
    } else if constexpr (R == 2) {
        v->xtmp = std::fabs(zx / by_y);
        v->ytmp = std::fabs(zy / by_x);
    } else if constexpr (R == 3) {
        v->xtmp = std::fabs(zx * zx / by_y);
        v->ytmp = std::fabs(zy * zy / by_x);
    } else if constexpr (R == 4 && g) {
        v->xtmp = std::fabs(zx / zy);
        v->ytmp = std::fabs(zy / zx);
    } else if constexpr (R == 4) {
        v->xtmp = std::fabs(zx * zx * zx) + std::fabs(zy * zy * zy);
        v->ytmp = v->xtmp;
    } else if constexpr (R == 5) {
        v->xtmp = std::fabs(zx) / std::fabs(cy);
        v->ytmp = std::fabs(zy) / std::fabs(cx);
    } else if constexpr (R == 6) {
        v->xtmp = std::fabs(cy * zx) / (g ? std::fabs(zy) : ytemp);
        v->ytmp = std::fabs(cx * zy) / (g ? std::fabs(zx) : xtemp);
    } else if constexpr (R == 7 || R == 8) {
        v->ztmp = R == 7 ? std::fabs(zx * zx * zx) + std::fabs(zy * zy * zy) : std::fabs(zx * zx) + std::fabs(zy * zy);
        v->xtmp = std::fabs(zx / by_y) + v->ztmp;
        v->ytmp = std::fabs(zy / by_x) + v->ztmp;
    } else if constexpr (R == 9) {
        v->ztmp = (zx * zx + zy * zy) * 10.0;
        v->xtmp = std::fabs(zx) * std::fabs(zy) * v->ztmp;
        v->ytmp = std::fabs(zy) * std::fabs(zx) * v->ztmp;
    } else if constexpr (R == 10) {
        v->ztmp = g ? 1.0 / (std::fabs(zx) + std::fabs(zy)) : 1.0 / (xtemp + ytemp);
    } else if constexpr (R == 11) {
        v->ztmp = std::fabs(zx * zy);
    } else if constexpr (R == 12 || R == 13) {
        constexpr double top = R == 12 ? 2.0 : 1.0;
        v->ztmp = g ? top / (zx * zx + zy * zy) : top / (xtemp * xtemp + ytemp * ytemp);
    } else if constexpr (R == 15) {
        v->ztmp = zx * zx + zy * zy;
        v->xtmp = (std::fabs(zx / by_y) + v->ztmp) * v->ztmp;
        v->ytmp = (std::fabs(zy / by_x) + v->ztmp) * v->ztmp;
    } else if constexpr (R == 16) {
        v->xtmp = std::fabs(zx) * std::fabs(zy);
        v->ytmp = v->xtmp;
        v->ztmp = v->xtmp + v->ytmp;
        v->xtmp = std::fabs(zx / by_y) + v->ztmp;
        v->ytmp = std::fabs(zy / by_x) + v->ztmp;
    } else {
        static_assert(R == 1, "no criterion for this record");
    }
}

// Strict and quiet tests: a bound itself and a NaN are no hit, and a NaN
// raises nothing.
template <int R>
bool hits(const IterState* v, double k) {
    if constexpr (band(R))
        return std::isless(dStrands_LO, k) && std::isless(k, dStrands_HI);
    else
        return std::isless(k, v->epsilon);
}

// The sample of a hit; t is the side's previous sample (a single record's
// own formula reads ytot where it needs it).
template <Samples S, int R>
double hit_value(const IterState* v, double t, double k) {
    constexpr bool g = S == Samples::guarded;
    const double e = v->epsilon;
    const double s = v->scale;
    if constexpr (R == 1) {
        return (1.0 - k / e) * s * 100.0;
    } else if constexpr (R == 7) {
        return g ? 10.0 * s * (e - k) * 100.0 + t : 10.0 * s * (e - k) * 100.0;
    } else if constexpr (R == 15 || R == 16 || R == 6 || (g && R >= 3 && R <= 8)) {
        return t * s * 0.2 + (1.0 - k / e) * 100.0;
    } else if constexpr (R >= 2 && R <= 8) {
        return (1.0 - k / e) * 100.0;
    } else if constexpr (R == 9) {
        return g ? std::fabs(1.0 - std::fabs(limit - k) / e) * s * 100.0 + t
                 : std::fabs(1.0 - std::fabs(limit - k) / e) * s * 100.0;
    } else if constexpr (R == 10 || (R == 12 && g)) {
        return std::fabs(1.0 - std::fabs(limit - k) / e) * s * 100.0;
    } else if constexpr (R == 12) {
        return std::fabs(1.0 - std::fabs(limit - k) / e) * 100.0;
    } else if constexpr (R == 11) {
        return std::pow(1.0 - k / e, static_cast<double>(v->iter)) * 20.0 * 100.0;
    } else {
        static_assert(R == 13, "no sample for this record");
        return std::fabs(1.0 - std::fabs(limit - k) / e) * s * 100.0 + v->ytot;
    }
}

// One side of a paired record: its sample, and in render02 the iteration and
// the value noted at a hit (records 1 and 2 at every hit, the others at the
// side's first).
template <Samples S, int R>
void test_side(IterState* v, double k, double part, double& t, int32_t& it, double& aux) {
    if (!hits<R>(v, k)) {
        t = 1.0;
        return;
    }
    t = hit_value<S, R>(v, t, k);
    if constexpr (R == 2) v->done = 1;
    if constexpr (S == Samples::guarded) {
        if constexpr (R == 1 || R == 2) {
            it = v->iter;
            aux = part;
        } else if (it == 0) {
            it = v->iter;
            aux = R == 9 ? k : R == 15 ? std::fabs(part) : part;
        }
    }
}

template <Samples S, int R>
void test_single(IterState* v) {
    const double k = v->ztmp;
    if (!hits<R>(v, k)) {
        v->xtot = v->ytot = 1.0;
        return;
    }
    const double t = hit_value<S, R>(v, v->ytot, k);
    v->xtot = v->ytot = t;
    if constexpr (S == Samples::guarded) {
        if (v->xiter == 0) {
            v->xaux = v->zx;
            v->yaux = v->zy;
            v->yiter = v->iter;
            v->xiter = v->iter;
        }
    }
}

}  // namespace samples_detail

template <Samples S, int R>
void sample_step(IterState* v) {
    using namespace samples_detail;
    if constexpr (S == Samples::guarded)
        if (v->iter <= guard(R)) return;
    criterion<S, R>(v);
    if constexpr (single(R)) {
        test_single<S, R>(v);
    } else {
        test_side<S, R>(v, v->xtmp, v->zx, v->xtot, v->xiter, v->xaux);
        test_side<S, R>(v, v->ytmp, v->zy, v->ytot, v->yiter, v->yaux);
    }
    update_stats(v);
}

template <Samples S, int R>
void sample_finish(IterState* v) {
    finish_stats(v);
    if constexpr (S == Samples::guarded && R == 11) {
        v->xtot = xstat * v->scale;
        v->ytot = ystat * v->scale;
    } else {
        v->xtot = xstat;
        v->ytot = ystat;
    }
    if constexpr (S == Samples::guarded) {
        if constexpr (R == 1 || (R >= 9 && R <= 13)) {
            // Both take the larger (the y value when unordered).
            if (std::isgreater(v->xtot, v->ytot))
                v->ytot = v->xtot;
            else
                v->xtot = v->ytot;
        } else {
            // Both take the side whose first hit came later; a side that never
            // hit has 0 and loses; a tie goes to y.
            if (v->yiter >= v->xiter)
                v->xtot = v->ytot;
            else
                v->ytot = v->xtot;
        }
    }
}

// Record R of a library of scheme S whose per-pixel reset is Reset.
template <Samples S, PluginRoutine Reset, int R>
constexpr PluginEntry sample_entry() {
    static_assert(R >= 0 && R < 17);
    constexpr PluginRoutine init = reset_pixel_init<Reset>;
    const char* description = kSampleTexts[R].description;
    const char* note = kSampleTexts[R].note;
    if constexpr (R == 0)
        return {install<none_pixel_done>, init, none_iterate, description, note};
    else if constexpr (R == 14)
        return {install<smoothing_finish>, init, smoothing_step, description, note};
    else
        return {install<sample_finish<S, R>>, init, sample_step<S, R>, description, note};
}

}  // namespace
