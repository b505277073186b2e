// render07: stalks bailout and orbit traps, each ending the pixel at its first
// hit from iteration 2 on, and exponential smoothing; split texts.
#include "stalks_bailout.h"

namespace {
void render07_reset_state(IterState* v) { reset_state<ResetVariant::B>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(17) = VOLMAR_RENDER07_TABLE(render07_reset_state);
