// render03: stalks counting, bubbles, rings and inverse shapes as history
// samples; the sample history and the recorded orbit give the results.
#include "stalks_bubbles_r010308.h"

namespace {
void render03_reset_state(IterState* v) { reset_state<ResetVariant::A>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(17) = VOLMAR_R010308_TABLE(Scheme::history, render03_reset_state);
