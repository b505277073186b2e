// Standard-deviation stalks: records 1 to 8 of render06, render13 and
// render14. Every record runs one step frame (floor, criterion values, x and
// y tests against epsilon, optional running sample) and one of six finishes;
// a record is a StalkMethod value, so the libraries differ only in their
// tables. Also the tiny-part lift that the steps write back into z or c.
//
// Include once per library, after render_frame.h and orbit_stats.h.
#pragma once

#include <cmath>

#include "orbit_stats.h"
#include "render_frame.h"

namespace {

// Lifts a part below 1e-24 in magnitude to +1e-24 (a NaN stays). The steps
// apply it to the state itself: the formula's next step sees the lifted value.
inline void lift_tiny_part(double& part) {
    if (std::isless(std::fabs(part), 1e-24)) part = 1e-24;
}

enum class Floor { none, z, c };

// Criterion values xtmp, ytmp of a step.
enum class Criterion {
    abs,           // |zx|, |zy|
    ratio,         // |zx/zy|, |zy/zx|
    square_times,  // |zx*zx*zy|, |zy*zy*zx|
    square_over,   // |zx*zx/zy|, |zy*zy/zx|
    over_c,        // |zx|/|cy|, |zy|/|cx|
    c_times,       // |cy*zx|/|zy|, |cx*zy|/|zx|
    cubes,         // ratio + ztmp, ztmp = |zx^3| + |zy^3|
    squares,       // ratio + ztmp, ztmp = |zx^2| + |zy^2|
};

// What a hit does to the result, with d = 1 - tmp/epsilon and weight w.
enum class Update {
    set_ws,  // (w*scale)*d
    add_ws,  // (w*scale)*d + result
    set_w,   // d*w
    add_w,   // d*w + result
};

enum class StalkFinish {
    dev_max,        // finish_stats; results := spreads; larger rule
    dev_max_avg,    // dev_max, then avgtot
    max_avg,        // larger rule, then avgtot
    stats,          // finish_stats only
    stats_max_avg,  // finish_stats, larger rule, avgtot
    none,           // results as the steps left them
};

enum class Miss { keep, one };              // result on a miss: unchanged, or 1.0
enum class LastHit { no, yes };             // keep iter and z of the last hit in xiter, xaux (and y)
enum class Samples { no, yes };             // feed the results to update_stats every step

struct StalkMethod {
    Floor floor;
    Criterion criterion;
    Update update;
    double weight;
    Miss miss;
    LastHit last_hit;
    Samples samples;
    StalkFinish finish;
};

// The records that render06 and render13 share (1 and 4) and that all three
// libraries share (5 to 8). Fields: floor, criterion, update, weight, miss,
// last hit, samples, finish.
constexpr StalkMethod kStalksAbsDev{Floor::none, Criterion::abs, Update::set_ws, 3.0, Miss::one, LastHit::yes, Samples::yes, StalkFinish::dev_max};
constexpr StalkMethod kStalksSquareTimesDev{Floor::none, Criterion::square_times, Update::add_ws, 0.2, Miss::keep, LastHit::yes, Samples::yes, StalkFinish::dev_max_avg};
constexpr StalkMethod kStalksOverC{Floor::c, Criterion::over_c, Update::add_ws, 0.2, Miss::keep, LastHit::yes, Samples::no, StalkFinish::max_avg};
constexpr StalkMethod kStalksCTimes{Floor::z, Criterion::c_times, Update::add_ws, 0.2, Miss::keep, LastHit::yes, Samples::no, StalkFinish::max_avg};
constexpr StalkMethod kStalksCubes{Floor::z, Criterion::cubes, Update::add_ws, 0.2, Miss::keep, LastHit::yes, Samples::no, StalkFinish::max_avg};
constexpr StalkMethod kStalksSquares{Floor::z, Criterion::squares, Update::add_ws, 0.3, Miss::keep, LastHit::yes, Samples::no, StalkFinish::max_avg};

// Texts of records 0 to 8, the same in the three libraries.
constexpr const char* kStalkTexts[9] = {
    "none ",
    "stalks std deviation fabs(zx) ",
    "stalks std deviation, Pellio fabs(zx/zy)",
    "stalks counting, fabs(zx*zx*zy) ",
    "stalks counting, Pellio fabs(zx/zy) ",
    "stalks counting, fabs(zx)/fabs(cy) ",
    "stalks counting, fabs(cy*zx)/fabs(zy) ",
    "stalks counting extension I, ztmp = fabs(zx*zx*zx) + fabs(zy*zy*zy); fabs(zx/zy)+ztmp ",
    "stalks counting extension II, ztmp = fabs(zx*zx) + fabs(zy*zy) ; fabs(zx/zy)+ztmp ",
};

namespace stalks_detail {

template <Criterion C>
void criterion(IterState* v) {
    const double zx = v->zx, zy = v->zy;
    if constexpr (C == Criterion::abs) {
        v->xtmp = std::fabs(zx);
        v->ytmp = std::fabs(zy);
    } else if constexpr (C == Criterion::ratio) {
        v->xtmp = std::fabs(zx / zy);
        v->ytmp = std::fabs(zy / zx);
    } else if constexpr (C == Criterion::square_times) {
        v->xtmp = std::fabs(zx * zx * zy);
        v->ytmp = std::fabs(zy * zy * zx);
    } else if constexpr (C == Criterion::square_over) {
        v->xtmp = std::fabs(zx * zx / zy);
        v->ytmp = std::fabs(zy * zy / zx);
    } else if constexpr (C == Criterion::over_c) {
        v->xtmp = std::fabs(zx) / std::fabs(v->cy);
        v->ytmp = std::fabs(zy) / std::fabs(v->cx);
    } else if constexpr (C == Criterion::c_times) {
        v->xtmp = std::fabs(v->cy * zx) / std::fabs(zy);
        v->ytmp = std::fabs(v->cx * zy) / std::fabs(zx);
    } else if constexpr (C == Criterion::cubes) {
        v->ztmp = std::fabs(zx * zx * zx) + std::fabs(zy * zy * zy);
        v->xtmp = std::fabs(zx / zy) + v->ztmp;
        v->ytmp = std::fabs(zy / zx) + v->ztmp;
    } else {
        static_assert(C == Criterion::squares);
        v->ztmp = std::fabs(zx * zx) + std::fabs(zy * zy);
        v->xtmp = std::fabs(zx / zy) + v->ztmp;
        v->ytmp = std::fabs(zy / zx) + v->ztmp;
    }
}

// One axis of the test. The division by epsilon happens only on a hit, so an
// epsilon of 0 or less (which no criterion value lies below) divides nothing.
template <StalkMethod M>
void test_axis(const IterState* v, double tmp, double& result, int32_t& hit_iter, double& hit_z, double z) {
    if (std::isless(tmp, v->epsilon)) {
        const double depth = 1.0 - tmp / v->epsilon;
        if constexpr (M.update == Update::set_ws)
            result = (M.weight * v->scale) * depth;
        else if constexpr (M.update == Update::add_ws)
            result = (M.weight * v->scale) * depth + result;
        else if constexpr (M.update == Update::set_w)
            result = depth * M.weight;
        else
            result = depth * M.weight + result;
        if constexpr (M.last_hit == LastHit::yes) {
            hit_iter = v->iter;
            hit_z = z;
        }
    } else if constexpr (M.miss == Miss::one) {
        result = 1.0;
    }
}

// Both results end with the larger one (a NaN in either: both take ytot).
inline void larger_of_both(IterState* v) {
    if (std::isgreater(v->xtot, v->ytot))
        v->ytot = v->xtot;
    else
        v->xtot = v->ytot;
}

inline void average(IterState* v) { v->avgtot = (v->ytot + v->xtot) / 2.0; }

}  // namespace stalks_detail

template <StalkMethod M>
void stalk_step(IterState* v) {
    using namespace stalks_detail;
    if constexpr (M.floor == Floor::z) {
        lift_tiny_part(v->zx);
        lift_tiny_part(v->zy);
    } else if constexpr (M.floor == Floor::c) {
        lift_tiny_part(v->cx);
        lift_tiny_part(v->cy);
    }
    criterion<M.criterion>(v);
    test_axis<M>(v, v->xtmp, v->xtot, v->xiter, v->xaux, v->zx);
    test_axis<M>(v, v->ytmp, v->ytot, v->yiter, v->yaux, v->zy);
    if constexpr (M.samples == Samples::yes) update_stats(v);
}

template <StalkFinish F>
void stalk_finish(IterState* v) {
    using namespace stalks_detail;
    if constexpr (F == StalkFinish::dev_max || F == StalkFinish::dev_max_avg) {
        finish_stats(v);
        v->xtot = v->xsumsq;
        v->ytot = v->ysumsq;
        larger_of_both(v);
        if constexpr (F == StalkFinish::dev_max_avg) average(v);
    } else if constexpr (F == StalkFinish::max_avg) {
        larger_of_both(v);
        average(v);
    } else if constexpr (F == StalkFinish::stats) {
        finish_stats(v);
    } else if constexpr (F == StalkFinish::stats_max_avg) {
        finish_stats(v);
        larger_of_both(v);
        average(v);
    }
}

// Table record r (1 to 8) of a library whose reset is Reset.
template <PluginRoutine Reset, StalkMethod M>
constexpr PluginEntry stalk_record(int r) {
    return {install<stalk_finish<M.finish>>, reset_pixel_init<Reset>, stalk_step<M>, kStalkTexts[r], ""};
}

// Record 0, "none ".
template <PluginRoutine Reset>
constexpr PluginEntry none_record() {
    return {install<none_pixel_done>, reset_pixel_init<Reset>, none_iterate, kStalkTexts[0], " "};
}

}  // namespace
