// Stalks counting, bubbles, rings and inverse shapes of render01, render03 and
// render08: one table of records, three ways of turning a step into results.
//
//   Scheme::damped   (render01)  hits fold into damped totals; the finish keeps
//                                the larger total, orbit_stats gives xaux, yaux
//   Scheme::history  (render03)  every step leaves a sample in xtot, ytot, which
//                                record_values keeps; value_stats and orbit_stats
//   Scheme::derived  (render08)  records 1-11 store two values derived from z
//                                and test nothing; records 12-16 run render03's
//                                test on the floored pair, which is what they
//                                record; abs_value_stats and abs_orbit_stats
//
// Include once per library (it brings render_frame.h and orbit_stats.h), define
// the library's reset and then its table:
//     VOLMAR_PLUGIN_INFO(17) = VOLMAR_R010308_TABLE(Scheme::damped, render01_reset_state);
#pragma once

#include <cmath>

#include "orbit_stats.h"

namespace {

// Working pair of a step in render01 and render03: abs(zx), abs(zy), floored
// or clamped where the record says so. render08 works on xsample, ysample.
[[maybe_unused]] double xtemp = 0.0;
[[maybe_unused]] double ytemp = 0.0;

enum class Scheme { damped, history, derived };

namespace r010308 {

constexpr double kTiny = 1e-24;
constexpr double kHuge = 1e20;

struct Pair {
    double& x;
    double& y;
};

template <Scheme S>
Pair working_pair() {
    if constexpr (S == Scheme::derived)
        return {xsample, ysample};
    else
        return {xtemp, ytemp};
}

// abs(zx), abs(zy), each raised to 1e-24 when below it (NaN stays).
inline void floored(const IterState* v, Pair p) {
    p.x = std::fabs(v->zx);
    p.y = std::fabs(v->zy);
    if (std::isless(p.x, kTiny)) p.x = kTiny;
    if (std::isless(p.y, kTiny)) p.y = kTiny;
}

// abs(zx), abs(zy), each lowered to 1e20 when above it (NaN stays).
inline void clamped(const IterState* v, Pair p) {
    p.x = std::fabs(v->zx);
    p.y = std::fabs(v->zy);
    if (std::isgreater(p.x, kHuge)) p.x = kHuge;
    if (std::isgreater(p.y, kHuge)) p.y = kHuge;
}

// Records that test one value (ztmp) for both sides; the rest test xtmp and
// ytmp each on its own.
constexpr bool single(int r) { return r >= 10 && r <= 15; }
// Records whose test is the band dStrands_LO < value < dStrands_HI; the rest
// test value < epsilon.
constexpr bool band(int r) { return r == 9 || r == 10 || r == 12 || r == 13; }

// Quiet and strict: a bound itself and a NaN are no hit.
inline bool hits(bool isBand, double value, double epsilon) {
    if (isBand) return std::isless(dStrands_LO, value) && std::isless(value, dStrands_HI);
    return std::isless(value, epsilon);
}

// The criterion values xtmp, ytmp (paired records) or ztmp (single records).
// Products and quotients go left to right.
template <int R>
void criterion(IterState* v, Pair p) {
    const double zx = v->zx, zy = v->zy;
    if constexpr (R == 1) {
        v->xtmp = std::fabs(zx);
        v->ytmp = std::fabs(zy);
    } else if constexpr (R == 2) {
        floored(v, p);
        v->xtmp = p.x / p.y;
        v->ytmp = p.y / p.x;
    } else if constexpr (R == 3) {
        floored(v, p);
        v->xtmp = std::fabs(zx * zx / p.y);
        v->ytmp = std::fabs(zy * zy / p.x);
    } else if constexpr (R == 4) {
        clamped(v, p);
        v->xtmp = std::fabs(p.x * p.x * p.x + p.y * p.y * p.y);
        v->ytmp = v->xtmp;
    } else if constexpr (R == 5) {
        v->xtmp = std::fabs(zx) / std::fabs(v->cy);
        v->ytmp = std::fabs(zy) / std::fabs(v->cx);
    } else if constexpr (R == 6) {
        floored(v, p);
        v->xtmp = std::fabs(v->cy * zx) / p.y;
        v->ytmp = std::fabs(v->cx * zy) / p.x;
    } else if constexpr (R == 7) {
        v->ztmp = std::fabs(zx * zx * zx) + std::fabs(zy * zy * zy);
        floored(v, p);
        v->xtmp = std::fabs(zx / p.y) + v->ztmp;
        v->ytmp = std::fabs(zy / p.x) + v->ztmp;
    } else if constexpr (R == 8) {
        floored(v, p);
        v->ztmp = std::fabs(zx * zx) + std::fabs(zy * zy);
        v->xtmp = std::fabs(zx / p.y) + v->ztmp;
        v->ytmp = std::fabs(zy / p.x) + v->ztmp;
    } else if constexpr (R == 9) {
        v->ztmp = (zx * zx + zy * zy) * 10.0;
        v->xtmp = std::fabs(zx) * std::fabs(zy) * v->ztmp;
        v->ytmp = std::fabs(zy) * std::fabs(zx) * v->ztmp;
    } else if constexpr (R == 10) {
        floored(v, p);
        v->ztmp = 1.0 / (p.x + p.y);
    } else if constexpr (R == 11) {
        v->ztmp = std::fabs(zx * zy);
    } else if constexpr (R == 12) {
        floored(v, p);
        v->ztmp = 2.0 / (p.x * p.x + p.y * p.y);
    } else if constexpr (R == 13) {
        floored(v, p);
        v->ztmp = 1.0 / (p.x * p.x + p.y * p.y);
    } else if constexpr (R == 14) {
        floored(v, p);
        v->ztmp = p.x * p.y;
    } else if constexpr (R == 15) {
        floored(v, p);
        v->ztmp = std::fabs(zx * zx * zx + zy * zy * zy);
    } else if constexpr (R == 16) {
        floored(v, p);
        v->xtmp = std::fabs(zx) * std::fabs(zy);
        v->ytmp = v->xtmp;
        v->ztmp = v->xtmp + v->ytmp;
        v->xtmp = std::fabs(zx / p.y) + v->ztmp;
        v->ytmp = std::fabs(zy / p.x) + v->ztmp;
    } else {
        static_assert(R >= 1 && R <= 16, "no such record");
    }
}

// One side of a paired record: t is xtot (Y false) or ytot, k its criterion.
template <Scheme S, int R, bool Y>
void update_side(double& t, double k, double epsilon, bool hit) {
    if constexpr (S == Scheme::damped) {
        if (!hit) return;
        if constexpr (R == 1)
            t = 0.2 * t + std::fabs(1.0 - k / epsilon) * 0.2;
        else
            t = 0.1 * t + (1.0 - k / epsilon) * 0.1;
    } else {
        if (!hit)
            t = 1.0;
        else if constexpr (R == 1)
            t = std::fabs(1.0 - k / epsilon) * 100.0;
        else if constexpr (R == 9 && Y)
            t = 0.1 * t + (1.0 - k / epsilon) * 0.1;
        else
            t = (1.0 - k / epsilon) * 100.0;
    }
}

// A single record: both totals from the one test of ztmp.
template <Scheme S, int R>
void update_both(IterState* v, bool hit) {
    const double k = v->ztmp, epsilon = v->epsilon;
    double both;
    if constexpr (S == Scheme::damped) {
        if (!hit) return;
        if constexpr (R == 10) {
            both = std::fabs(1.0 - std::fabs(limit - k) / epsilon) * 0.2;
        } else if constexpr (R == 14 || R == 15) {
            const double w = R == 14 ? 0.1 : 0.2;
            v->total = w * v->total + (1.0 - k / epsilon) * w;
            both = v->total;
        } else {
            both = (1.0 - k / epsilon) * 0.1;
        }
    } else {
        if (!hit) {
            if constexpr (R == 10 || R == 11) v->xtot = v->ytot = 1.0;
            return;
        }
        if constexpr (R == 10)
            both = std::fabs(1.0 - std::fabs(limit - k) / epsilon) * 100.0;
        else
            both = (1.0 - k / epsilon) * 100.0;
    }
    v->xtot = both;
    v->ytot = both;
}

// Test and update of the records that compare with epsilon.
template <Scheme S, int R>
void test_and_update(IterState* v) {
    criterion<R>(v, working_pair<S>());
    if constexpr (single(R)) {
        update_both<S, R>(v, hits(band(R), v->ztmp, v->epsilon));
    } else {
        update_side<S, R, false>(v->xtot, v->xtmp, v->epsilon, hits(band(R), v->xtmp, v->epsilon));
        update_side<S, R, true>(v->ytot, v->ytmp, v->epsilon, hits(band(R), v->ytmp, v->epsilon));
    }
}

// render08 records 1-11: two values for the history arrays, then the orbit
// pair. Exchanged means the orbit pair is the history pair swapped.
template <int R>
void derived_step(IterState* v) {
    const double zx = v->zx, zy = v->zy;
    bool exchanged = false;
    if constexpr (R == 1) {
        floored(v, {xsample, ysample});
        xsample = std::fabs(xsample / ysample);
        ysample = std::fabs(ysample / xsample);
    } else if constexpr (R == 2) {
        xsample = zx * zx;
        ysample = zy * zy;
    } else if constexpr (R == 3) {
        xsample = std::fabs(zx / zy);
        ysample = std::fabs(zy / zx);
        exchanged = true;
    } else if constexpr (R == 4) {
        xsample = std::fabs(zx * zx + zy);
        ysample = std::fabs(zy * zx + zx);
    } else if constexpr (R == 5) {
        xsample = std::fabs(zx * zx / zy);
        ysample = std::fabs(zy * zx / zx);
    } else if constexpr (R == 6) {
        xsample = zx * zx + std::fabs(zy);
        ysample = zy * zx + std::fabs(zx);
    } else if constexpr (R == 7) {
        xsample = zx * zx + zy * zy;
        ysample = xsample;
    } else if constexpr (R == 8) {
        xsample = std::fabs(zx * zx * zx + zy * zy * zy);
        ysample = xsample;
    } else if constexpr (R == 9) {
        xsample = std::fabs(zx / (zy * zy));
        ysample = std::fabs(zy / (zx * zx));
        exchanged = true;
    } else if constexpr (R == 10) {
        xsample = std::fabs(zx);
        ysample = std::fabs(zy);
        exchanged = true;
    } else if constexpr (R == 11) {
        xsample = std::fabs(zx / std::fabs(std::fabs(zy) + std::fabs(zy)));
        ysample = std::fabs(zy / std::fabs(std::fabs(zx) + std::fabs(zx)));
    }
    record_sample_values(v);
    if (exchanged) {
        const double former = xsample;
        xsample = ysample;
        ysample = former;
    } else {
        xsample = std::fabs(zx);
        ysample = std::fabs(zy);
    }
    record_sample_orbit(v);
}

template <Scheme S, int R>
void step(IterState* v) {
    if constexpr (S == Scheme::derived && R <= 11) {
        derived_step<R>(v);
    } else {
        test_and_update<S, R>(v);
        if constexpr (S == Scheme::damped) {
            record_orbit(v);
        } else if constexpr (S == Scheme::history) {
            record_values(v);
            record_orbit(v);
        } else {
            // The floored pair of the test is what render08 records.
            record_sample_values(v);
            record_sample_orbit(v);
        }
    }
}

template <Scheme S, int R>
void finish(IterState* v) {
    if constexpr (S == Scheme::damped) {
        orbit_stats<OrbitGuard::n_above_1>(v);
        if (std::isgreater(v->xtot, v->ytot))
            v->ytot = v->xtot;
        else
            v->xtot = v->ytot;
    } else if constexpr (S == Scheme::history) {
        value_stats(v);
        orbit_stats<OrbitGuard::n_above_1>(v);
    } else {
        abs_value_stats(v);
        abs_orbit_stats(v);
        if constexpr (R == 11) {
            v->xaux = v->xtot;
            v->yaux = v->ytot;
        }
    }
}

// Texts of the 17 records, the same in the three libraries.
constexpr RecordTexts kTexts[17] = {
    {"none ", " "},
    {"stalks counting fabs(zx) ", ""},
    {"stalks counting Pellio fabs(zx/zy) ", ""},
    {"stalks counting fabs((zx*zx)/zy) ", ""},
    {"bubbles, fabs(zx*zx*zx) + fabs(zy*zy*zy)", " "},
    {"stalks counting fabs(zx)/fabs(cy)", " "},
    {"stalks counting fabs(cy*zx)/fabs(zy)", " "},
    {"stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ", ""},
    {"stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ", ""},
    {"rings", " "},
    {"v->ztmp = 1/(fabs(x) + fabs(y)); inverse rectangles", ""},
    {"stalks, x*y ", "From vellan"},
    {"stalks, 2/sum_sqrs, Inverse Rings ", ""},
    {"stalks, 1/sum_sqrs, Inverse Rings ", ""},
    {"zx*zy; pointy bubbles", ""},
    {"zx*zx+zy*zy; round bubbles", " "},
    {"zx*zy+zy; pointy bubbles extension", " "},
};

template <Scheme S, PluginRoutine Reset, int R>
constexpr PluginEntry entry() {
    if constexpr (R == 0)
        return {install<none_pixel_done>, reset_pixel_init<Reset>, none_iterate, kTexts[0].description,
                kTexts[0].note};
    else
        return {install<finish<S, R>>, reset_pixel_init<Reset>, step<S, R>, kTexts[R].description, kTexts[R].note};
}

}  // namespace r010308

}  // namespace

// The brace list of a library's 17 records.
#define VOLMAR_R010308_TABLE(S, Reset)                                                                          \
    {                                                                                                           \
        r010308::entry<S, Reset, 0>(), r010308::entry<S, Reset, 1>(), r010308::entry<S, Reset, 2>(),            \
            r010308::entry<S, Reset, 3>(), r010308::entry<S, Reset, 4>(), r010308::entry<S, Reset, 5>(),        \
            r010308::entry<S, Reset, 6>(), r010308::entry<S, Reset, 7>(), r010308::entry<S, Reset, 8>(),        \
            r010308::entry<S, Reset, 9>(), r010308::entry<S, Reset, 10>(), r010308::entry<S, Reset, 11>(),      \
            r010308::entry<S, Reset, 12>(), r010308::entry<S, Reset, 13>(), r010308::entry<S, Reset, 14>(),     \
            r010308::entry<S, Reset, 15>(), r010308::entry<S, Reset, 16>()                                      \
    }
