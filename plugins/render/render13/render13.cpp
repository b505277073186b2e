// render13: standard-deviation stalks; records 2 and 3 are its own variants.
#include "render_frame.h"
#include "orbit_stats.h"
#include "sd_stalks.h"

namespace {

// Fills a table of nine records, each a StalkMethod description handed to stalk_record with a
// shared reset, apart from the none record at place 0.
void render13_reset_state(IterState* v) { reset_state<ResetVariant::F>(v); }

// Not the kRatioDev of render06: that one has Update::set_ws and LastHit::yes, so the two cannot
// be merged into one shared constant.
constexpr StalkMethod kRatioDev{Floor::z, Criterion::ratio, Update::set_w, 0.2, Miss::keep, LastHit::no, Samples::yes, StalkFinish::dev_max};
constexpr StalkMethod kSquareOverDev{Floor::z, Criterion::square_over, Update::set_w, 4.0, Miss::one, LastHit::no, Samples::yes, StalkFinish::dev_max_avg};

constexpr auto kReset = render13_reset_state;

}  // namespace

// Record 3 computes square-over, not the product its text names.
VOLMAR_PLUGIN_INFO(9) = {
    none_record<kReset>(),
    stalk_record<kReset, kStalksAbsDev>(1),
    stalk_record<kReset, kRatioDev>(2),
    stalk_record<kReset, kSquareOverDev>(3),
    stalk_record<kReset, kStalksSquareTimesDev>(4),
    stalk_record<kReset, kStalksOverC>(5),
    stalk_record<kReset, kStalksCTimes>(6),
    stalk_record<kReset, kStalksCubes>(7),
    stalk_record<kReset, kStalksSquares>(8),
};
