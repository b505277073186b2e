// render01: stalks counting, bubbles, rings and inverse shapes as damped
// totals; the recorded orbit gives the second result pair.
#include "stalks_bubbles_r010308.h"

namespace {
void render01_reset_state(IterState* v) { reset_state<ResetVariant::A>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(17) = VOLMAR_R010308_TABLE(Scheme::damped, render01_reset_state);
