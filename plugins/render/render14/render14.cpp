// render14: standard-deviation stalks; records 1 to 4 are its own variants.
#include "render_frame.h"
#include "orbit_stats.h"
#include "sd_stalks.h"

namespace {

// Fills a table of nine records from StalkMethod descriptions and one shared reset; the four
// defined here take places 1 to 4, and the others come from the shared header.
void render14_reset_state(IterState* v) { reset_state<ResetVariant::F>(v); }

// The two records that keep samples use the factor 200.0 and a stats finish; the two counting ones
// below use 0.2 and StalkFinish::none.
constexpr StalkMethod kAbsStats{Floor::none, Criterion::abs, Update::set_ws, 200.0, Miss::keep, LastHit::no, Samples::yes, StalkFinish::stats};
constexpr StalkMethod kRatioStats{Floor::z, Criterion::ratio, Update::set_w, 200.0, Miss::keep, LastHit::no, Samples::yes, StalkFinish::stats_max_avg};
constexpr StalkMethod kSquareOverCount{Floor::z, Criterion::square_over, Update::add_w, 0.2, Miss::keep, LastHit::no, Samples::no, StalkFinish::none};
// Differs from render06's constant of the same name in three fields: Update::add_w, LastHit::no
// and StalkFinish::none.
constexpr StalkMethod kSquareTimesCount{Floor::none, Criterion::square_times, Update::add_w, 0.2, Miss::keep, LastHit::no, Samples::no, StalkFinish::none};

constexpr auto kReset = render14_reset_state;

}  // namespace

// Records 3 and 4 compute square-over and the product, not the texts' formulas.
VOLMAR_PLUGIN_INFO(9) = {
    none_record<kReset>(),
    stalk_record<kReset, kAbsStats>(1),
    stalk_record<kReset, kRatioStats>(2),
    stalk_record<kReset, kSquareOverCount>(3),
    stalk_record<kReset, kSquareTimesCount>(4),
    stalk_record<kReset, kStalksOverC>(5),
    stalk_record<kReset, kStalksCTimes>(6),
    stalk_record<kReset, kStalksCubes>(7),
    stalk_record<kReset, kStalksSquares>(8),
};
