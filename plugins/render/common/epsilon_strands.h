// Epsilon strands: the eight closeness methods of render09, render12 and
// render15 (records 1 to 8, record 0 "none ").
//
// Every step takes the magnitudes of z (floored at 1e-10), derives a criterion
// value and asks whether it lies strictly inside the band
// (dStrands_LO, dStrands_HI) around limit = abs(c) (records 1, 2, 5 to 8) or
// strictly below epsilon (records 3, 4). A hit updates the method's total
// (record 8: xtot and ytot, one per ratio). What a hit adds, which statistics
// the step feeds and what the finish leaves differ per library:
//
//   render09  damped sums; record 3 of the cubes of z, record 7 of the
//             chained ratios; record_orbit_or_zero / orbit_stats (n > 2)
//   render12  assignments (record 2 without the factor 100, record 3 a sum of
//             the two arc tangents, record 4 assigned); update_stats (not
//             record 3) and update_orbit_stats / finish_stats (not record 3),
//             then finish_orbit_stats
//   render15  the arithmetic the texts show; update_stats / finish_stats and
//             xtot, ytot := xstat, ystat (records 1, 2, 5 to 8 only)
//
// The quotients epsilon / abs(limit - value) of render09 record 6 and of
// record 8 in all three have no guard: a criterion value equal to limit
// divides by zero, which traps inside the engine's pixel work and is reported
// by its fault catch (outside it the term is infinite: render09 caps its total
// at 1e20, render12 and render15 add the infinity).
//
// Include once per library (one source file each); the library defines its
// reset and its table with strands::entry<Library, record, reset>().
#pragma once

#include <cmath>

#include "orbit_stats.h"
#include "render_frame.h"

namespace {

// Magnitudes of z of the step in hand.
[[maybe_unused]] double xtemp = 0.0;
[[maybe_unused]] double ytemp = 0.0;

namespace strands {

enum class Library { render09, render12, render15 };

constexpr double kFloor = 1e-10;     // least magnitude of a part of z
constexpr double kDistance = 1e-10;  // least distance from limit where the guard stands
constexpr double kCap = 1e20;        // render09's bound on its double-log totals

constexpr const char* kDescription[9] = {
    "none ",
    "1/(x*x+y*y) < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon);",
    "x*x+y*y < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon)*100;",
    "x*x+y*y < epsilon, total = fabs(atan(fabs(xtemp/ytemp))*atan(fabs(ytemp/xtemp)))*2;",
    "x*x+y*y < epsilon, total += .1*fabs(atan(fabs(xtemp/ytemp))*atan(fabs(ytemp/xtemp)));",
    "x+y < epsilon Hi/Lo, total = fabs(1 - (dStrands_HI-ztmp)/epsilon);",
    "x*x+y*y < epsilon Hi/Lo, total = log(epsilon/(fabs(limit-ztmp)));",
    "x*y < epsilon Hi/Lo, total = log(epsilon/(fabs(limit-ztmp)));",
    "x/y < epsilon Hi/Lo, total += .2*log(epsilon/(fabs(limit-xtmp)));",
};
constexpr const char* kNote = " ";

// Quiet tests: a NaN is neither in the band nor away from the limit, and raises nothing.
inline bool in_band(double value) { return std::isless(dStrands_LO, value) && std::isless(value, dStrands_HI); }
inline bool away_from_limit(double value) { return std::isgreater(std::fabs(limit - value), kDistance); }

// Records 1 to 7: the criterion value from xtemp, ytemp (render09 record 7
// rewrites them first).
template <Library L, int R>
double criterion() {
    if constexpr (R == 1) {
        return 1.0 / (xtemp * xtemp + ytemp * ytemp);
    } else if constexpr (R == 5) {
        return xtemp + ytemp;
    } else if constexpr (R == 7) {
        if constexpr (L == Library::render09) {
            xtemp = std::fabs(xtemp / ytemp);
            ytemp = std::fabs(ytemp / xtemp);
        }
        return xtemp * ytemp;
    } else {
        return xtemp * xtemp + ytemp * ytemp;
    }
}

template <Library L, int R>
bool hits(const IterState* v) {
    const double value = v->ztmp;
    if constexpr (R == 3 || R == 4) return std::isless(value, v->epsilon);
    constexpr bool guarded = R == 7 || (R == 6 && L != Library::render09);
    if constexpr (guarded) return in_band(value) && away_from_limit(value);
    return in_band(value);
}

// The product of the two arc tangents of records 3 and 4.
inline double atan_product() { return std::atan(std::fabs(ytemp / xtemp)) * std::atan(std::fabs(xtemp / ytemp)); }

// Records 1 to 7: the total after a hit.
template <Library L, int R>
double updated_total(const IterState* v) {
    const double z = v->ztmp;
    const double eps = v->epsilon;
    const double total = v->total;
    if constexpr (L == Library::render09) {
        if constexpr (R == 1 || R == 2 || R == 5) {
            return 0.2 * total + (1.0 - std::fabs(limit - z) / (dStrands_HI - dStrands_LO)) * 0.2;
        } else if constexpr (R == 3) {
            return 0.1 * total + (1.0 - z / eps) * 0.1;
        } else if constexpr (R == 4) {
            return std::fabs(atan_product()) * 0.1 + total;
        } else if constexpr (R == 6) {
            const double t = std::log(std::log(eps / std::fabs(limit - z) + 2.0)) * 0.1 + 0.1 * total;
            return std::isgreater(t, kCap) ? kCap : t;
        } else {
            return 0.1 * total + (1.0 - (dStrands_HI - z) / (dStrands_HI - dStrands_LO)) * 0.1;
        }
    } else {
        constexpr bool r15 = L == Library::render15;
        if constexpr (R == 1 || R == 5) {
            return std::fabs(1.0 - (dStrands_HI - z) / eps);
        } else if constexpr (R == 2) {
            if constexpr (r15) return std::fabs(1.0 - (dStrands_HI - z) / eps) * 100.0;
            return std::fabs(1.0 - (dStrands_HI - z) / eps);
        } else if constexpr (R == 3) {
            if constexpr (r15) {
                const double t = atan_product();
                return t + t;
            }
            return std::atan(std::fabs(ytemp / xtemp)) + std::atan(std::fabs(xtemp / ytemp));
        } else if constexpr (R == 4) {
            if constexpr (r15) return std::fabs(atan_product()) * 0.1 + total;
            return std::fabs(atan_product()) * 0.1;
        } else {
            return std::log(eps / std::fabs(limit - z));
        }
    }
}

// Record 8: one result after a hit of its ratio.
template <Library L>
double updated_ratio_total(const IterState* v, double ratio, double result) {
    if constexpr (L == Library::render09) {
        const double t = std::log(std::log(v->epsilon / std::fabs(limit - ratio) + 2.0)) * 0.1 + 0.1 * result;
        return std::isgreater(t, kCap) ? kCap : t;
    } else {
        return std::log(v->epsilon / std::fabs(limit - ratio)) * 0.2 + result;
    }
}

template <Library L, int R>
void step_statistics(IterState* v) {
    if constexpr (L == Library::render09) {
        record_orbit_or_zero(v);
    } else if constexpr (L == Library::render12) {
        if constexpr (R != 3) update_stats(v);
        update_orbit_stats(v);
    } else {
        if constexpr (R != 3 && R != 4) update_stats(v);
    }
}

template <Library L, int R>
void step(IterState* v) {
    static_assert(R >= 1 && R <= 8);
    if constexpr (L == Library::render09 && R == 3) {
        xtemp = std::fabs(v->zx * v->zx * v->zx);
        ytemp = std::fabs(v->zy * v->zy * v->zy);
    } else {
        xtemp = std::fabs(v->zx);
        ytemp = std::fabs(v->zy);
    }
    if (std::isless(xtemp, kFloor)) xtemp = kFloor;
    if (std::isless(ytemp, kFloor)) ytemp = kFloor;

    if constexpr (R == 8) {
        v->xtmp = xtemp / ytemp;
        v->ytmp = ytemp / xtemp;
        if (in_band(v->xtmp)) v->xtot = updated_ratio_total<L>(v, v->xtmp, v->xtot);
        if (in_band(v->ytmp)) v->ytot = updated_ratio_total<L>(v, v->ytmp, v->ytot);
    } else {
        v->ztmp = criterion<L, R>();
        if (hits<L, R>(v)) {
            v->total = updated_total<L, R>(v);
            v->xtot = v->total;
            v->ytot = v->total;
        }
    }
    step_statistics<L, R>(v);
}

template <Library L, int R>
void finish(IterState* v) {
    if constexpr (L == Library::render09) {
        orbit_stats<OrbitGuard::n_above_2>(v);
    } else if constexpr (L == Library::render12) {
        if constexpr (R != 3) finish_stats(v);
        finish_orbit_stats(v);
    } else if constexpr (R != 3 && R != 4) {
        finish_stats(v);
        v->xtot = xstat;
        v->ytot = ystat;
    }
}

// Record R of library L, with the library's reset as its PixelInit.
template <Library L, int R, PluginRoutine Reset>
constexpr PluginEntry entry() {
    if constexpr (R == 0) {
        return {install<none_pixel_done>, reset_pixel_init<Reset>, none_iterate, kDescription[0], kNote};
    } else {
        return {install<finish<L, R>>, reset_pixel_init<Reset>, step<L, R>, kDescription[R], kNote};
    }
}

}  // namespace strands

}  // namespace
