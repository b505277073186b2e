// render02: stalks counting and bailout, rings, exponential smoothing and
// square bubbles as guarded samples.
#include "render_frame.h"
#include "samples_r020405.h"

namespace {

void render02_reset_state(IterState* v) { reset_state<ResetVariant::B>(v); }

template <int R>
constexpr PluginEntry record = sample_entry<Samples::guarded, render02_reset_state, R>();

}  // namespace

VOLMAR_PLUGIN_INFO(17) = {
    record<0>,  record<1>,  record<2>,  record<3>,  record<4>,  record<5>,
    record<6>,  record<7>,  record<8>,  record<9>,  record<10>, record<11>,
    record<12>, record<13>, record<14>, record<15>, record<16>,
};
