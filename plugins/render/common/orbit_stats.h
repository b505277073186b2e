// Orbit statistics of the render libraries: recorders and running
// accumulators that a method's step calls, and finishers that its finish
// routine calls to turn the series into a dimension estimate per axis.
//
// Include once per render library, after render_frame.h (which provides the
// work values `xstat`, `ystat`). Everything sits in an anonymous namespace, so
// each library carries its own copy; helpers a library does not call cost
// nothing.
//
// Every helper takes the IterState pointer. The step helpers read the values
// the method computed just before the call:
//
//   Step helpers (per iteration)           stores / sums
//   record_orbit(v)          zx, zy        -> orbitx, orbity [iter], signed hold
//   record_values(v)         xtot, ytot    -> xhist, yhist [iter], signed hold
//   record_sample_values(v)  xsample/ysample -> xhist, yhist [iter], plain hold
//   record_sample_orbit(v)   xsample/ysample -> orbitx, orbity [iter], plain hold
//   record_orbit_or_zero(v)  zx, zy        -> orbitx, orbity [iter], keep or zero
//   update_stats(v)          xtot, ytot    -> xsum, xsumsq, xlo/xhi (and y)
//   update_orbit_stats(v)    zx, zy        -> xmean, xdev, xmin/xmax (and y)
//
//   Finishers (once per pixel)             results
//   finish_stats(v)          one-pass      xstat, ystat and xtot, ytot   (n > 2)
//   finish_orbit_stats(v)    one-pass      xdim, ydim and xaux, yaux     (n > 2)
//   value_stats(v)           two-pass      xtot, ytot                    (n > 1)
//   orbit_stats<G>(v)        two-pass      xdim, ydim and xaux, yaux     (G)
//   abs_value_stats(v)       absolute      xtot, ytot                    (n != 0)
//   abs_orbit_stats(v)       absolute      xdim, ydim and xaux, yaux     (n >= 1)
//
// n is `iter` at the finish; the two-pass finishers cap it at the arrays'
// 4000 entries. When the guard fails no result changes (orbit_stats and
// abs_orbit_stats still zero xdim, ydim; finish_stats leaves xstat = ystat = 0).
// xstat, ystat hold finish_stats' estimates: read them right after it, since
// finish_orbit_stats, value_stats and abs_value_stats clear them too.
// Each finisher also leaves its mean, deviation and extremes in the fields it
// worked on (xsum, xsumsq, xhi, xlo; or xmean, xdev, xmax, xmin; and y).
//
// Which library uses what (step helpers from the first iteration shown; the
// methods of render02, render10, render11 skip their whole step before it):
//
//   render01        record_orbit (iter 0)                 orbit_stats<OrbitGuard::n_above_1>
//   render02        update_stats (iter 2 rec 1, 9-13, 15, 16; iter 5 rec 2-8)  finish_stats
//   render03        record_values, then record_orbit      value_stats, then orbit_stats<OrbitGuard::n_above_1>
//   render04/05     update_stats (iter 0)                 finish_stats
//   render06        update_stats (rec 1, 2, 4)            finish_stats (rec 1, 2, 4, 9-14)
//   render08        set xsample/ysample, record_sample_values; set them again, record_sample_orbit
//                                                         abs_value_stats, then abs_orbit_stats
//   render09        record_orbit_or_zero (iter 0)         orbit_stats<OrbitGuard::n_above_2>
//   render10        update_stats (iter 2, rec 11, 12)     finish_stats
//   render11        update_stats (iter 2, rec 12)         finish_stats
//   render12        update_stats (rec 1, 2, 4-8), then update_orbit_stats
//                                                         finish_stats (rec 1, 2, 4-8), then finish_orbit_stats
//   render13        update_stats (rec 1-4)                finish_stats
//   render14        update_stats (rec 1, 2)               finish_stats
//   render15        update_stats (rec 1, 2, 5-8)          finish_stats
//   render07        none of these
//
// The accumulators rely on the reset's seeds (render_frame.h): render08 uses
// ResetVariant::APrime, the other orbit libraries ResetVariant::A.
//
// The helpers run with the engine's invalid-operation trap armed, so they
// compare quietly (std::isless and the like): a NaN is never inside a band or
// beyond a bound, and raises nothing.
#pragma once

#include <cmath>

#include "render_frame.h"

namespace {

// render08's recorded pair: each method step sets it before each sample
// recorder; the helpers only read it.
[[maybe_unused]] double xsample = 0.0;
[[maybe_unused]] double ysample = 0.0;

// Guard of orbit_stats: n > 1 in render01 and render03, n > 2 in render09.
enum class OrbitGuard { n_above_1, n_above_2 };

namespace stats_detail {

constexpr double kTiny = 1e-24;
constexpr double kHuge = 1e20;
constexpr int kCapacity = volmar::kIterationLimit;  // entries of each history array

// Strictly between 1e-24 and 1e20 (a NaN is not).
inline bool within_bounds(double a) { return std::isless(kTiny, a) && std::isless(a, kHuge); }

// The array slot of this step, or null when iter lies outside the arrays.
inline double* slot(double* array, int32_t iter) {
    return iter >= 0 && iter < kCapacity ? array + iter : nullptr;
}

// Signed hold: tiny values keep their sign at 1e-24 (0.0 becomes -1e-24),
// huge ones at 1e20; NaN stores nothing.
inline void signed_hold(double* slot, double v) {
    const double a = std::fabs(v);
    if (within_bounds(a))
        *slot = v;
    else if (std::islessequal(a, kTiny))
        *slot = std::isgreater(v, 0.0) ? kTiny : -kTiny;
    else if (std::isgreaterequal(a, kHuge))
        *slot = std::isgreater(v, 0.0) ? kHuge : -kHuge;
}

// Plain hold: everything at or below 1e-24 (negatives included) is 1e-24;
// NaN stores nothing.
inline void plain_hold(double* slot, double v) {
    if (within_bounds(v))
        *slot = v;
    else if (std::islessequal(v, kTiny))
        *slot = kTiny;
    else if (std::isgreaterequal(v, kHuge))
        *slot = kHuge;
}

// Keep or zero: anything outside the band, NaN included, is 0.0.
inline void keep_or_zero(double* slot, double v) {
    *slot = within_bounds(std::fabs(v)) ? v : 0.0;
}

template <void (*Hold)(double*, double)>
void record(IterState* v, double* xs, double* ys, double x, double y) {
    if (double* p = slot(xs, v->iter)) Hold(p, x);
    if (double* p = slot(ys, v->iter)) Hold(p, y);
}

// One value into a running sum, sum of squares and extremes.
inline void accumulate(double x, double& sum, double& sumsq, double& least, double& greatest) {
    if (within_bounds(std::fabs(x))) {
        sum = sum + x;
        sumsq = sumsq + x * x;
        if (std::isless(x, least)) least = x;
        if (std::isgreater(x, greatest)) greatest = x;
    }
}

// The fields one estimate works on, per axis.
struct Axis {
    double& mean;  // sum, then mean
    double& dev;   // sum of squares (or deviations), then deviation
    double& hi;
    double& lo;
};

inline void clamp_range(Axis& a) {
    if (std::isless(std::fabs(a.hi - a.lo), kTiny)) {
        a.hi = 3.0 * kTiny;
        a.lo = kTiny;
    }
    if (std::isgreater(std::fabs(a.hi - a.lo), kHuge)) {
        a.hi = kHuge;
        a.lo = 1e-10;
    }
}

inline double fold(double g) { return 2.0 - (std::islessequal(g, 0.5) ? 1.0 / (1.0 - g) : 1.0 / g); }

// One-pass estimate from running sums; false when n <= 2.
inline bool one_pass(double n, Axis x, Axis y, double& ex, double& ey) {
    if (std::islessequal(n, 2.0)) return false;
    Axis* axes[2] = {&x, &y};
    for (Axis* a : axes) a->mean = a->mean / n;
    for (Axis* a : axes) a->dev = a->dev / n - a->mean * a->mean;
    for (Axis* a : axes)
        if (std::isless(std::fabs(a->dev), kTiny)) a->dev = kTiny;
    for (Axis* a : axes)
        if (std::isgreater(std::fabs(a->dev), kHuge)) a->dev = std::isgreater(a->dev, 0.0) ? 5e19 : -5e19;
    for (Axis* a : axes) clamp_range(*a);
    for (Axis* a : axes)
        if (std::isless(a->dev, 1e-10)) a->dev = 1e-10;
    for (Axis* a : axes) a->dev = std::sqrt(a->dev) / n;
    const double k = -std::log(n + kTiny);
    ex = fold(std::log((x.hi - x.lo) / (x.dev * n)) / k);
    ey = fold(std::log((y.hi - y.lo) / (y.dev * n)) / k);
    return true;
}

// n of the two-pass finishers: iter, but never more than the arrays hold.
inline double array_count(const IterState* v) {
    return static_cast<double>(v->iter < kCapacity ? v->iter : kCapacity);
}

// Forms of the two-pass estimate: plain, or the absolute forms of the value
// and the orbit finishers.
enum class Form { plain, abs_values, abs_orbit };

// Two-pass estimate over entries 0 .. n-1 of the arrays; the caller has
// checked its guard.
template <Form F>
void two_pass(double n, const double* ax, const double* ay, Axis x, Axis y, double& ex, double& ey) {
    x.mean = y.mean = 0.0;
    x.lo = x.hi = ax[0];
    y.lo = y.hi = ay[0];
    for (int i = 0; i < n; ++i) {
        x.mean = x.mean + ax[i];
        y.mean = y.mean + ay[i];
        if (std::isless(ax[i], x.lo)) x.lo = ax[i];
        if (std::isgreater(ax[i], x.hi)) x.hi = ax[i];
        if (std::isless(ay[i], y.lo)) y.lo = ay[i];
        if (std::isgreater(ay[i], y.hi)) y.hi = ay[i];
    }
    struct Pass {
        Axis& a;
        const double* values;
    } passes[2] = {{x, ax}, {y, ay}};
    for (Pass& p : passes) {
        p.a.mean = p.a.mean / n;
        if constexpr (F != Form::plain) p.a.mean = std::fabs(p.a.mean);
    }
    for (Pass& p : passes) {
        p.a.dev = 0.0;
        if (F != Form::abs_values || std::isgreater(p.a.mean, kTiny)) {
            for (int i = 0; i < n; ++i) p.a.dev = p.a.dev + (p.values[i] - p.a.mean) * (p.values[i] - p.a.mean);
        }
        if constexpr (F != Form::plain) p.a.dev = std::fabs(p.a.dev);
    }
    for (Pass& p : passes) clamp_range(p.a);
    constexpr double dev_floor = F == Form::abs_values ? kTiny : 1e-10;
    for (Pass& p : passes)
        if (std::isless(p.a.dev, dev_floor)) p.a.dev = dev_floor;
    const double divisor = F == Form::plain ? n - 1.0 : n;
    for (Pass& p : passes) p.a.dev = std::sqrt(p.a.dev) / divisor;
    auto estimate = [n](const Axis& a) {
        const double range = F == Form::abs_values ? std::fabs(a.hi - a.lo) : a.hi - a.lo;
        return fold(std::log(range / (a.dev * n)));
    };
    ex = estimate(x);
    ey = estimate(y);
}

inline Axis value_x(IterState* v) { return {v->xsum, v->xsumsq, v->xhi, v->xlo}; }
inline Axis value_y(IterState* v) { return {v->ysum, v->ysumsq, v->yhi, v->ylo}; }
inline Axis orbit_x(IterState* v) { return {v->xmean, v->xdev, v->xmax, v->xmin}; }
inline Axis orbit_y(IterState* v) { return {v->ymean, v->ydev, v->ymax, v->ymin}; }

inline void set_dims(IterState* v, double ex, double ey) {
    v->xdim = ex;
    v->ydim = ey;
    v->xaux = v->xdim;
    v->yaux = v->ydim;
}

}  // namespace stats_detail

// ---- Recorders ----

[[maybe_unused]] void record_orbit(IterState* v) {
    stats_detail::record<stats_detail::signed_hold>(v, v->orbitx, v->orbity, v->zx, v->zy);
}

[[maybe_unused]] void record_values(IterState* v) {
    stats_detail::record<stats_detail::signed_hold>(v, v->xhist, v->yhist, v->xtot, v->ytot);
}

[[maybe_unused]] void record_sample_values(IterState* v) {
    stats_detail::record<stats_detail::plain_hold>(v, v->xhist, v->yhist, xsample, ysample);
}

[[maybe_unused]] void record_sample_orbit(IterState* v) {
    stats_detail::record<stats_detail::plain_hold>(v, v->orbitx, v->orbity, xsample, ysample);
}

[[maybe_unused]] void record_orbit_or_zero(IterState* v) {
    stats_detail::record<stats_detail::keep_or_zero>(v, v->orbitx, v->orbity, v->zx, v->zy);
}

// ---- Running accumulators ----

[[maybe_unused]] void update_stats(IterState* v) {
    if (v->iter == 0) {
        v->xhi = v->xlo = v->xtot;
        v->yhi = v->ylo = v->ytot;
    }
    stats_detail::accumulate(v->xtot, v->xsum, v->xsumsq, v->xlo, v->xhi);
    stats_detail::accumulate(v->ytot, v->ysum, v->ysumsq, v->ylo, v->yhi);
}

[[maybe_unused]] void update_orbit_stats(IterState* v) {
    if (v->iter == 0) {
        v->xmax = v->xmin = v->zx;
        v->ymax = v->ymin = v->zy;
    }
    stats_detail::accumulate(v->zx, v->xmean, v->xdev, v->xmin, v->xmax);
    stats_detail::accumulate(v->zy, v->ymean, v->ydev, v->ymin, v->ymax);
}

// ---- Finishers ----

// One-pass estimate of the update_stats sums into xstat, ystat and xtot, ytot.
[[maybe_unused]] void finish_stats(IterState* v) {
    using namespace stats_detail;
    xstat = ystat = 0.0;
    double ex, ey;
    if (!one_pass(static_cast<double>(v->iter), value_x(v), value_y(v), ex, ey)) return;
    xstat = ex;
    ystat = ey;
    v->xtot = ex;
    v->ytot = ey;
}

// One-pass estimate of the update_orbit_stats sums into xdim, ydim and xaux, yaux.
[[maybe_unused]] void finish_orbit_stats(IterState* v) {
    using namespace stats_detail;
    xstat = ystat = 0.0;
    double ex, ey;
    if (!one_pass(static_cast<double>(v->iter), orbit_x(v), orbit_y(v), ex, ey)) return;
    set_dims(v, ex, ey);
}

// Two-pass estimate of xhist, yhist into xtot, ytot.
[[maybe_unused]] void value_stats(IterState* v) {
    using namespace stats_detail;
    const double n = array_count(v);
    xstat = ystat = 0.0;
    if (!std::isgreater(n, 1.0)) return;
    double ex, ey;
    two_pass<Form::plain>(n, v->xhist, v->yhist, value_x(v), value_y(v), ex, ey);
    v->xtot = ex;
    v->ytot = ey;
}

// Two-pass estimate of orbitx, orbity into xdim, ydim and xaux, yaux.
template <OrbitGuard G>
void orbit_stats(IterState* v) {
    using namespace stats_detail;
    const double n = array_count(v);
    v->xdim = v->ydim = 0.0;
    if (!std::isgreater(n, G == OrbitGuard::n_above_2 ? 2.0 : 1.0)) return;
    double ex, ey;
    two_pass<Form::plain>(n, v->orbitx, v->orbity, orbit_x(v), orbit_y(v), ex, ey);
    set_dims(v, ex, ey);
}

// Absolute form over xhist, yhist into xtot, ytot (as magnitudes).
[[maybe_unused]] void abs_value_stats(IterState* v) {
    using namespace stats_detail;
    const double n = array_count(v);
    xstat = ystat = 0.0;
    if (n == 0.0) return;
    double ex, ey;
    two_pass<Form::abs_values>(n, v->xhist, v->yhist, value_x(v), value_y(v), ex, ey);
    v->xtot = std::fabs(ex);
    v->ytot = std::fabs(ey);
}

// Absolute form over orbitx, orbity into xdim, ydim and xaux, yaux (as magnitudes).
[[maybe_unused]] void abs_orbit_stats(IterState* v) {
    using namespace stats_detail;
    const double n = array_count(v);
    v->xdim = v->ydim = 0.0;
    if (!std::isgreaterequal(n, 1.0)) return;
    double ex, ey;
    two_pass<Form::abs_orbit>(n, v->orbitx, v->orbity, orbit_x(v), orbit_y(v), ex, ey);
    v->xdim = ex;
    v->ydim = ey;
    v->xaux = std::fabs(v->xdim);
    v->yaux = std::fabs(v->ydim);
}

}  // namespace
