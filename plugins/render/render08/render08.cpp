// render08: the texts of render01 over derived sequences: each step records a
// pair of values derived from z, and the absolute estimates give the results.
#include "stalks_bubbles_r010308.h"

namespace {
void render08_reset_state(IterState* v) { reset_state<ResetVariant::APrime>(v); }
}  // namespace

VOLMAR_PLUGIN_INFO(17) = VOLMAR_R010308_TABLE(Scheme::derived, render08_reset_state);
