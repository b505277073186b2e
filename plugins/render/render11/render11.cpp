// render11: render10's texts; counting stalks keep the z parts of their first
// hits, and continuous potential and log(log) work on the z that the formula's
// step left (zx_last, zy_last).
#include "stalks_bailout.h"

namespace {
void render11_reset_state(IterState* v) { reset_state<ResetVariant::E>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(13) = VOLMAR_RENDER1011_TABLE(Lib::render11, render11_reset_state);
