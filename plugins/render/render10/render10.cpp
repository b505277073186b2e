// render10: counting and bailout stalks, continuous potential and log(log) on
// the final z; record 0 gives the share of the iteration limit used.
#include "stalks_bailout.h"

namespace {
void render10_reset_state(IterState* v) { reset_state<ResetVariant::D>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(13) = VOLMAR_RENDER1011_TABLE(Lib::render10, render10_reset_state);
