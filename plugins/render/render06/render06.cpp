// render06: standard-deviation stalks (records 1 to 8) and iterations
// dimension (records 9 to 14).
#include <cmath>

#include "render_frame.h"
#include "orbit_stats.h"
#include "sd_stalks.h"

namespace {

// Fills a table of fifteen records from two families that share one reset. The stalk records are
// built from StalkMethod descriptions, two of them defined here. The dimension records share one
// step, which gathers running sums of z, and differ in the finish given to install: it closes the
// sums first, then its template argument picks how the spread becomes xtot and ytot.
void render06_reset_state(IterState* v) { reset_state<ResetVariant::F>(v); }

constexpr StalkMethod kRatioDev{Floor::z, Criterion::ratio, Update::set_ws, 0.2, Miss::keep, LastHit::yes, Samples::yes, StalkFinish::dev_max};
constexpr StalkMethod kSquareTimesCount{Floor::none, Criterion::square_times, Update::add_ws, 0.2, Miss::keep, LastHit::yes, Samples::no, StalkFinish::max_avg};

// Iterations dimension: every step adds the floored z to the running sums;
// the finish turns them into the spread per axis (dFDx_0, dFDy_0).
void dimension_step(IterState* v) {
    // The bounds start at this pixel's first z, read before the lift below may change it, so they
    // carry nothing over from the pixel before.
    if (v->iter == 0) {
        v->xhi = v->xlo = v->zx;
        v->yhi = v->ylo = v->zy;
    }
    lift_tiny_part(v->zx);
    lift_tiny_part(v->zy);
    stats_detail::accumulate(v->zx, v->xsum, v->xsumsq, v->xlo, v->xhi);
    stats_detail::accumulate(v->zy, v->ysum, v->ysumsq, v->ylo, v->yhi);
}

enum class DimensionFinish { plain, sine, arc_tangent };

template <DimensionFinish F>
void dimension_finish(IterState* v) {
    // Has to run first: the branches below read xsumsq and ysumsq as the spread, while until here
    // they hold running sums.
    finish_stats(v);
    if constexpr (F == DimensionFinish::plain) {
        v->xtot = v->xsumsq;
        v->ytot = v->ysumsq;
    } else if constexpr (F == DimensionFinish::sine) {
        // The sine lies in -1 to 1, so a total can be negative but not larger in size than the
        // spread; zx = 0 gives xtot = 0.
        v->xtot = std::sin(v->zx * v->zx * 10.0) * v->xsumsq;
        v->ytot = std::sin(v->zy * v->zy * 10.0) * v->ysumsq;
    } else {
        // The angle lies between 0 and pi/2 and the spread counts tenfold: zx = zy with a spread
        // of 0.05 gives about 0.785 + 0.5 = 1.285.
        v->xtot = std::atan(std::fabs(v->zy / v->zx)) + 10.0 * v->xsumsq;
        v->ytot = std::atan(std::fabs(v->zx / v->zy)) + 10.0 * v->ysumsq;
    }
    v->xiter = v->yiter = v->iter;
    v->xaux = v->zx;
    v->yaux = v->zy;
    v->avgtot = (v->ytot + v->xtot) / 2.0;
}

template <DimensionFinish F>
constexpr PluginEntry dimension_record(const char* description) {
    return {install<dimension_finish<F>>, reset_pixel_init<render06_reset_state>, dimension_step, description, ""};
}

constexpr auto kReset = render06_reset_state;

}  // namespace

// Records 10, 11 and 14 yield what record 9 yields, whatever their texts name.
VOLMAR_PLUGIN_INFO(15) = {
    none_record<kReset>(),
    stalk_record<kReset, kStalksAbsDev>(1),
    stalk_record<kReset, kRatioDev>(2),
    stalk_record<kReset, kSquareTimesCount>(3),
    stalk_record<kReset, kStalksSquareTimesDev>(4),
    stalk_record<kReset, kStalksOverC>(5),
    stalk_record<kReset, kStalksCTimes>(6),
    stalk_record<kReset, kStalksCubes>(7),
    stalk_record<kReset, kStalksSquares>(8),
    dimension_record<DimensionFinish::plain>("iterations dimension, dFDx_0, dFDy_0 "),
    dimension_record<DimensionFinish::plain>("iterations dimension, 1/dFDx_0, 1/dFDy_0 "),
    dimension_record<DimensionFinish::plain>("iterations dimension, dFDx_0*dFDx_0, dFDy_0*dFDy_0 "),
    dimension_record<DimensionFinish::sine>("iterations dimension, sin(zx*zx*10)*dFDx_0, sin(zy*zy*10)*dFDy_0 "),
    dimension_record<DimensionFinish::arc_tangent>(
        "iterations dimension, atan(fabs(zy/zx))+(dFDx_0*10), atan(fabs(zx/zy))+(dFDy_0*10); "),
    dimension_record<DimensionFinish::plain>("iterations dimension, dFDx, dFDy "),
};
