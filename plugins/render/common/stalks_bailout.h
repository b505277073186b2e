// Methods of the split-text render libraries render07, render10 and render11:
//
//   render07            records 1-13, 15, 16: stalks bailout and orbit traps,
//                       every record ends the pixel's loop at its first hit
//                       from iteration 2 on; record 14: exponential smoothing
//   render10, render11  records 1, 3-8: counting stalks (running totals);
//                       record 2: the "active" bailout stalk; record 11: x*y
//                       stalks; record 12: 1/sum_sqrs bailout with statistics;
//                       record 9: continuous potential; record 10: log(log);
//                       render10 alone has its own record-0 finish
//
// Include once per library (it brings render_frame.h and orbit_stats.h),
// define the library's reset, then its table:
//     VOLMAR_PLUGIN_INFO(17) = VOLMAR_RENDER07_TABLE(render07_reset_state);
//     VOLMAR_PLUGIN_INFO(13) = VOLMAR_RENDER1011_TABLE(Lib::render10, render10_reset_state);
//
// Floating point. These routines run with the engine's traps for invalid
// operation, division by zero and overflow armed, so:
// - the tests compare quietly: a NaN is no hit and raises nothing;
// - a criterion whose divisor is exactly zero (zx, zy, cx, cy,
//   abs(zx) + abs(zy), zx*zx + zy*zy) takes the IEEE value of the quotient
//   (an infinity, or NaN for 0/0) without a trap, and so fails its test: that
//   side of the step has no hit;
// - the finishes of continuous potential and log(log) compute plainly, like
//   every other step: a logarithm of 0 or of a negative value (log(log) of a
//   z on or inside the unit circle, as pixels that stop at the iteration limit
//   leave it), or 2^iter beyond the double range, raises its flag; the engine's
//   fault watch turns it into its "exception" report and the record keeps its
//   previous results, so no NaN or infinity reaches the viewer;
// - render10's record 0 divides by maxit, taken as 1 when maxit is 0.
#pragma once

#include <cmath>
#include <limits>

#include "exponential_smoothing.h"
#include "orbit_stats.h"

namespace {

// Which of the two libraries of the 13-record table.
enum class Lib { render10, render11 };

namespace split {

// ---- Quiet arithmetic ----

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// a / b; for a zero b the IEEE quotient without raising a trap.
inline double quot(double a, double b) {
    if (b != 0.0) return a / b;
    if (a == 0.0 || std::isnan(a)) return kNaN;
    return std::signbit(a) == std::signbit(b) ? kInf : -kInf;
}

// a * b; infinity times zero gives NaN without raising a trap.
inline double prod(double a, double b) {
    if ((std::isinf(a) && b == 0.0) || (a == 0.0 && std::isinf(b))) return kNaN;
    return a * b;
}

// ---- Criteria ----

enum class Key { K1, K2, K3, K5, K6, K7, K8, K9, K10, K11, K12, K13, K15, K16 };

// Single criteria test one value, ztmp; paired ones test xtmp and ytmp.
constexpr bool single(Key k) { return k == Key::K10 || k == Key::K11 || k == Key::K12 || k == Key::K13; }
// Band criteria test dStrands_LO < value < dStrands_HI; the rest value < epsilon.
constexpr bool band(Key k) { return k == Key::K9 || k == Key::K10 || k == Key::K12 || k == Key::K13; }

template <Key K>
void criterion(IterState* v) {
    const double zx = v->zx, zy = v->zy;
    if constexpr (K == Key::K1) {
        v->xtmp = std::fabs(zx);
        v->ytmp = std::fabs(zy);
    } else if constexpr (K == Key::K2) {
        v->xtmp = std::fabs(quot(zx, zy));
        v->ytmp = std::fabs(quot(zy, zx));
    } else if constexpr (K == Key::K3) {
        v->xtmp = std::fabs(quot(zx * zx, zy));
        v->ytmp = std::fabs(quot(zy * zy, zx));
    } else if constexpr (K == Key::K5) {
        v->xtmp = quot(std::fabs(zx), std::fabs(v->cy));
        v->ytmp = quot(std::fabs(zy), std::fabs(v->cx));
    } else if constexpr (K == Key::K6) {
        v->xtmp = quot(std::fabs(v->cy * zx), std::fabs(zy));
        v->ytmp = quot(std::fabs(v->cx * zy), std::fabs(zx));
    } else if constexpr (K == Key::K7) {
        v->ztmp = std::fabs(zx * zx * zx) + std::fabs(zy * zy * zy);
        v->xtmp = std::fabs(quot(zx, zy)) + v->ztmp;
        v->ytmp = std::fabs(quot(zy, zx)) + v->ztmp;
    } else if constexpr (K == Key::K8) {
        v->ztmp = std::fabs(zx * zx) + std::fabs(zy * zy);
        v->xtmp = std::fabs(quot(zx, zy)) + v->ztmp;
        v->ytmp = std::fabs(quot(zy, zx)) + v->ztmp;
    } else if constexpr (K == Key::K9) {
        v->ztmp = (zx * zx + zy * zy) * 10;
        v->xtmp = std::fabs(zx) * std::fabs(zx) + v->ztmp;
        v->ytmp = std::fabs(zy) * std::fabs(zy) + v->ztmp;
    } else if constexpr (K == Key::K10) {
        v->ztmp = quot(1, std::fabs(zx) + std::fabs(zy));
    } else if constexpr (K == Key::K11) {
        v->ztmp = std::fabs(zx * zy);
    } else if constexpr (K == Key::K12) {
        v->ztmp = quot(2, zx * zx + zy * zy);
    } else if constexpr (K == Key::K13) {
        v->ztmp = quot(1, zx * zx + zy * zy);
    } else if constexpr (K == Key::K15) {
        v->ztmp = zx * zx + zy * zy;
        v->xtmp = prod(std::fabs(quot(zx, zy)) + v->ztmp, v->ztmp);
        v->ytmp = prod(std::fabs(quot(zy, zx)) + v->ztmp, v->ztmp);
    } else if constexpr (K == Key::K16) {
        v->xtmp = std::fabs(zx) * std::fabs(zy);
        v->ytmp = v->xtmp;
        v->ztmp = v->xtmp + v->ytmp;
        v->xtmp = std::fabs(quot(zx, zy)) + v->ztmp;
        v->ytmp = std::fabs(quot(zy, zx)) + v->ztmp;
    }
}

template <Key K>
bool hits(const IterState* v, double value) {
    if constexpr (band(K))
        return std::isless(dStrands_LO, value) && std::isless(value, dStrands_HI);
    else
        return std::isless(value, v->epsilon);
}

// ---- Updates on a hit: the new total from the criterion value t ----

using Update = double (*)(const IterState*, double t, double total);

// render07
inline double closeness(const IterState* v, double t, double) { return (1 - t / v->epsilon) * v->scale; }
inline double linear(const IterState* v, double t, double) { return (10 * v->scale) * (v->epsilon - t); }
inline double ring(const IterState* v, double t, double) {
    return std::fabs(1 - (std::fabs(limit - t) / v->epsilon) * 0.3) * v->scale;
}
inline double inverse(const IterState* v, double t, double) {
    return std::fabs(1 - std::fabs(limit - t) / v->epsilon) * v->scale;
}
// render10, render11
inline double damped(const IterState* v, double t, double total) {
    return (total * v->scale) * 0.2 + (1 - t / v->epsilon);
}
inline double active(const IterState* v, double t, double) { return 1 - t / v->epsilon; }
inline double summed(const IterState* v, double t, double total) {
    return (10 * v->scale) * (v->epsilon - t) + total;
}
inline double power(const IterState* v, double t, double) {
    return std::pow(1 - t / v->epsilon, static_cast<double>(v->iter)) * 20;
}
inline double offset(const IterState* v, double t, double) { return 0.2 * v->scale + (1 - t / v->epsilon); }
inline double inverse4(const IterState* v, double t, double) { return (std::fabs(limit - t) * 4) * v->scale; }

// ---- Second results on a hit ----

enum class Second {
    z,          // the part of z of the side (single records: both parts)
    value,      // the side's criterion value
    abs_z,      // abs of the part of z
    first_z,    // the part of z at the side's first hit only, noting its iteration
};

template <Second S>
void second_x(IterState* v) {
    if constexpr (S == Second::z) v->xaux = v->zx;
    if constexpr (S == Second::value) v->xaux = v->xtmp;
    if constexpr (S == Second::abs_z) v->xaux = std::fabs(v->zx);
    if constexpr (S == Second::first_z) {
        if (v->xiter == 0) {
            v->xiter = v->iter;
            v->xaux = v->zx;
        }
    }
}

template <Second S>
void second_y(IterState* v) {
    if constexpr (S == Second::z) v->yaux = v->zy;
    if constexpr (S == Second::value) v->yaux = v->ytmp;
    if constexpr (S == Second::abs_z) v->yaux = std::fabs(v->zy);
    if constexpr (S == Second::first_z) {
        if (v->yiter == 0) {
            v->yiter = v->iter;
            v->yaux = v->zy;
        }
    }
}

template <Second S>
void second_single(IterState* v) {
    static_assert(S == Second::z || S == Second::first_z);
    if constexpr (S == Second::z) {
        v->xaux = v->zx;
        v->yaux = v->zy;
    } else {
        if (v->xiter == 0) {
            v->xaux = v->zx;
            v->yaux = v->zy;
            v->xiter = v->yiter = v->iter;
        }
    }
}

// ---- The step of every stalk and trap record ----

struct Rule {
    bool guard;   // steps with iter 1 or less do nothing
    bool bail;    // a hit sets done
    bool stats;   // every step past the guard ends with update_stats
};

constexpr Rule kBailout{true, true, false};   // render07
constexpr Rule kCounting{true, false, false};
constexpr Rule kUnguarded{false, false, false};
constexpr Rule kStatsCounting{true, false, true};
constexpr Rule kStatsBailout{true, true, true};

template <Key K, Update U, Second S, Rule R>
void step(IterState* v) {
    if constexpr (R.guard)
        if (v->iter <= 1) return;
    criterion<K>(v);
    if constexpr (single(K)) {
        if (hits<K>(v, v->ztmp)) {
            v->ytot = U(v, v->ztmp, v->ytot);
            v->xtot = v->ytot;
            second_single<S>(v);
            if constexpr (R.bail) v->done = 1;
        }
    } else {
        if (hits<K>(v, v->xtmp)) {
            v->xtot = U(v, v->xtmp, v->xtot);
            second_x<S>(v);
            if constexpr (R.bail) v->done = 1;
        }
        if (hits<K>(v, v->ytmp)) {
            v->ytot = U(v, v->ytmp, v->ytot);
            second_y<S>(v);
            if constexpr (R.bail) v->done = 1;
        }
    }
    if constexpr (R.stats) update_stats(v);
}

// ---- Finishes ----

// The steps' results stand.
inline void keep_results(IterState*) {}

// Both totals become the larger (a NaN takes the second branch).
inline void larger_total(IterState* v) {
    if (std::isgreater(v->xtot, v->ytot))
        v->ytot = v->xtot;
    else
        v->xtot = v->ytot;
}

// The one-pass estimates of the samples, scaled, then the larger of the two.
inline void stats_larger(IterState* v) {
    finish_stats(v);
    v->xtot = xstat * v->scale;
    v->ytot = ystat * v->scale;
    larger_total(v);
}

// render10, record 0: the share of the iteration limit used, doubled, and the
// final z. A Maxit of 0 (one step, iter 1) is taken as a limit of 1, so such a
// picture gives 2.0 for every pixel rather than a division by zero.
inline void render10_none_finish(IterState* v) {
    const int32_t maxit = v->maxit != 0 ? v->maxit : 1;
    v->xtot = v->ytot = v->avgtot = 2 * (static_cast<double>(v->iter) / static_cast<double>(maxit));
    v->xaux = v->zx;
    v->yaux = v->zy;
}

// ---- Continuous potential and log(log) (records 9 and 10 of render10, render11) ----

// render11 keeps z as the formula's step left it; render10's step does nothing.
template <Lib L>
void potential_step(IterState* v) {
    if constexpr (L == Lib::render11) {
        v->zx_last = v->zx;
        v->zy_last = v->zy;
    }
}

inline void set_smooth_results(IterState* v, double value, double xaux, double yaux) {
    v->xtot = v->ytot = value;
    v->avgtot = (v->xtot + v->ytot) / 2.0;
    v->xaux = xaux;
    v->yaux = yaux;
    v->xiter = v->yiter = v->iter;
}

template <Lib L>
void potential_finish(IterState* v) {
    const double px = L == Lib::render10 ? v->zx : v->zx_last;
    const double py = L == Lib::render10 ? v->zy : v->zy_last;
    const double value = std::log(px * px + py * py) / std::pow(2.0, static_cast<double>(v->iter));
    set_smooth_results(v, value, v->zx, v->zy);
}

template <Lib L>
void loglog_finish(IterState* v) {
    const double n = static_cast<double>(v->iter);
    if constexpr (L == Lib::render10) {
        const double value = 10.0 * (n - std::log(std::log(v->zx * v->zx + v->zy * v->zy)) / std::log(2.0));
        set_smooth_results(v, value, v->zx, v->zy);
    } else {
        const double m = v->zx_last * v->zx_last + v->zy_last * v->zy_last;
        const double value = n - std::log(std::log(std::sqrt(m))) / std::log(2.0);
        set_smooth_results(v, value, v->zx_last, v->zy_last);
    }
}

// ---- Tables ----

constexpr RecordTexts kRender07Texts[17] = {
    {"none ", " "},
    {"stalks bailout ", "fabs(zx) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) active method"},
    {"stalks bailout ", "fabs((zx*zx)/zy) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) "},
    {"stalks bailout ", "fabs(zx)/fabs(cy) "},
    {"stalks bailout ", "fabs(cy*zx)/fabs(zy) "},
    {"stalks bailout extension I ", "ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp "},
    {"stalks bailout extension II", "ztmp = fabs(zx*zx)    + fabs(zy*zy)   ; fabs(zx/zy)+ztmp "},
    {"rings", "orbit trap "},
    {"v->ztmp = 1/(fabs(x) + fabs(y));", "inverse rectangles"},
    {"stalks, x*y ", "orbit trap"},
    {"stalks, 2/sum_sqrs ", "Inverse Rings, orbit trap"},
    {"stalks, 1/sum_sqrs ", "Inverse Rings, orbit trap"},
    {"exponential smoothing ", "by Quenstrel"},
    {"square bubbles 1", "orbit trap "},
    {"square bubbles 2", "orbit trap "},
};

constexpr RecordTexts kRender1011Texts[13] = {
    {"none ", " "},
    {"stalks counting ", "fabs(zx) "},
    {"stalks bailout ", "Pellio fabs(zx/zy) active method"},
    {"stalks counting ", "fabs((zx*zx)/zy) "},
    {"stalks counting ", "Pellio fabs(zx/zy) "},
    {"stalks counting ", "fabs(zx)/fabs(cy) "},
    {"stalks counting ", "fabs(cy*zx)/fabs(zy) "},
    {"stalks counting extension I ", "ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp "},
    {"stalks counting extension II", "ztmp = fabs(zx*zx)    + fabs(zy*zy)   ; fabs(zx/zy)+ztmp "},
    {"continous potential", "From an explanation by Dorvanek "},
    {"log(log(...)...)", "From an explanation by Ilmaret "},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 1/sum_sqrs ", "From vellan"},
};

template <PluginRoutine Reset, PluginRoutine Step, PluginRoutine Finish>
constexpr PluginEntry record(const RecordTexts& t) {
    return {install<Finish>, reset_pixel_init<Reset>, Step, t.description, t.note};
}

template <Key K, Update U, Second S = Second::z>
constexpr PluginRoutine bailout07 = step<K, U, S, kBailout>;

template <PluginRoutine Reset, int N>
constexpr PluginEntry render07_entry() {
    constexpr const RecordTexts& t = kRender07Texts[N];
    using enum Key;
    if constexpr (N == 0) return record<Reset, none_iterate, none_pixel_done>(t);
    if constexpr (N == 1) return record<Reset, bailout07<K1, closeness>, keep_results>(t);
    if constexpr (N == 2) return record<Reset, bailout07<K2, closeness>, keep_results>(t);
    if constexpr (N == 3) return record<Reset, bailout07<K3, closeness>, keep_results>(t);
    if constexpr (N == 4) return record<Reset, bailout07<K2, closeness>, keep_results>(t);
    if constexpr (N == 5) return record<Reset, bailout07<K5, closeness>, keep_results>(t);
    if constexpr (N == 6) return record<Reset, bailout07<K6, closeness>, keep_results>(t);
    if constexpr (N == 7) return record<Reset, bailout07<K7, linear>, keep_results>(t);
    if constexpr (N == 8) return record<Reset, bailout07<K8, closeness>, keep_results>(t);
    if constexpr (N == 9) return record<Reset, bailout07<K9, ring, Second::value>, keep_results>(t);
    if constexpr (N == 10) return record<Reset, bailout07<K10, inverse>, keep_results>(t);
    if constexpr (N == 11) return record<Reset, bailout07<K11, closeness>, keep_results>(t);
    if constexpr (N == 12) return record<Reset, bailout07<K12, inverse>, keep_results>(t);
    if constexpr (N == 13) return record<Reset, bailout07<K13, inverse>, keep_results>(t);
    if constexpr (N == 14) return record<Reset, smoothing_step, smoothing_finish>(t);
    if constexpr (N == 15) return record<Reset, bailout07<K15, closeness, Second::abs_z>, keep_results>(t);
    if constexpr (N == 16) return record<Reset, bailout07<K16, closeness>, keep_results>(t);
}

// Counting records keep the z parts of the last hits (render10) or of the
// first hits (render11).
template <Lib L, Key K, Update U, Rule R = kCounting>
constexpr PluginRoutine counting = step<K, U, L == Lib::render10 ? Second::z : Second::first_z, R>;

template <Lib L, PluginRoutine Reset, int N>
constexpr PluginEntry render1011_entry() {
    constexpr const RecordTexts& t = kRender1011Texts[N];
    constexpr bool r10 = L == Lib::render10;
    using enum Key;
    if constexpr (N == 0) {
        if constexpr (r10) return record<Reset, none_iterate, render10_none_finish>(t);
        else return record<Reset, none_iterate, none_pixel_done>(t);
    }
    if constexpr (N == 1) return record<Reset, counting<L, K1, damped>, keep_results>(t);
    if constexpr (N == 2) return record<Reset, step<K2, active, Second::z, kBailout>, larger_total>(t);
    if constexpr (N == 3) return record<Reset, counting<L, K3, damped>, keep_results>(t);
    if constexpr (N == 4) return record<Reset, counting<L, K2, damped>, keep_results>(t);
    if constexpr (N == 5) return record<Reset, counting<L, K5, damped>, keep_results>(t);
    if constexpr (N == 6) return record<Reset, counting<L, K6, damped, kUnguarded>, keep_results>(t);
    if constexpr (N == 7) return record<Reset, counting<L, K7, summed, kUnguarded>, keep_results>(t);
    if constexpr (N == 8) return record<Reset, counting<L, K8, damped, kUnguarded>, keep_results>(t);
    if constexpr (N == 9) return record<Reset, potential_step<L>, potential_finish<L>>(t);
    if constexpr (N == 10) return record<Reset, potential_step<L>, loglog_finish<L>>(t);
    if constexpr (N == 11) {
        if constexpr (r10) return record<Reset, step<K11, power, Second::z, kStatsCounting>, stats_larger>(t);
        else return record<Reset, step<K11, offset, Second::first_z, kCounting>, keep_results>(t);
    }
    if constexpr (N == 12) return record<Reset, step<K13, inverse4, Second::z, kStatsBailout>, stats_larger>(t);
}

}  // namespace split

}  // namespace

// The brace list of render07's 17 records.
#define VOLMAR_RENDER07_TABLE(Reset)                                                                          \
    {                                                                                                         \
        split::render07_entry<Reset, 0>(), split::render07_entry<Reset, 1>(), split::render07_entry<Reset, 2>(), \
            split::render07_entry<Reset, 3>(), split::render07_entry<Reset, 4>(),                             \
            split::render07_entry<Reset, 5>(), split::render07_entry<Reset, 6>(),                             \
            split::render07_entry<Reset, 7>(), split::render07_entry<Reset, 8>(),                             \
            split::render07_entry<Reset, 9>(), split::render07_entry<Reset, 10>(),                            \
            split::render07_entry<Reset, 11>(), split::render07_entry<Reset, 12>(),                           \
            split::render07_entry<Reset, 13>(), split::render07_entry<Reset, 14>(),                           \
            split::render07_entry<Reset, 15>(), split::render07_entry<Reset, 16>()                            \
    }

// The brace list of the 13 records of render10 or render11.
#define VOLMAR_RENDER1011_TABLE(L, Reset)                                                                     \
    {                                                                                                         \
        split::render1011_entry<L, Reset, 0>(), split::render1011_entry<L, Reset, 1>(),                       \
            split::render1011_entry<L, Reset, 2>(), split::render1011_entry<L, Reset, 3>(),                   \
            split::render1011_entry<L, Reset, 4>(), split::render1011_entry<L, Reset, 5>(),                   \
            split::render1011_entry<L, Reset, 6>(), split::render1011_entry<L, Reset, 7>(),                   \
            split::render1011_entry<L, Reset, 8>(), split::render1011_entry<L, Reset, 9>(),                   \
            split::render1011_entry<L, Reset, 10>(), split::render1011_entry<L, Reset, 11>(),                 \
            split::render1011_entry<L, Reset, 12>()                                                           \
    }
