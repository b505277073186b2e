// render04, and render05 built from this same source (VOLMAR_RENDER05): the
// seventeen records of render02 as running samples.
#include "render_frame.h"
#include "samples_r020405.h"

namespace {

#ifdef VOLMAR_RENDER05
void render05_reset_state(IterState* v) { reset_state<ResetVariant::C>(v); }
constexpr PluginRoutine kReset = render05_reset_state;
#else
void render04_reset_state(IterState* v) { reset_state<ResetVariant::C>(v); }
constexpr PluginRoutine kReset = render04_reset_state;
#endif

template <int R>
constexpr PluginEntry record = sample_entry<Samples::running, kReset, R>();

}  // namespace

VOLMAR_PLUGIN_INFO(17) = {
    record<0>,  record<1>,  record<2>,  record<3>,  record<4>,  record<5>,
    record<6>,  record<7>,  record<8>,  record<9>,  record<10>, record<11>,
    record<12>, record<13>, record<14>, record<15>, record<16>,
};
