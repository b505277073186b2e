// render15: the epsilon strands methods (epsilon_strands.h), reset variant C.
#include "epsilon_strands.h"

namespace {

// Builds nine records from strands::entry, as render09 and render12 do, but with reset variant C
// as well as a tag of its own.
constexpr auto kLib = strands::Library::render15;

void render15_reset_state(IterState* v) { reset_state<ResetVariant::C>(v); }

}  // namespace

// The tag and the reset are repeated in each entry, so a change of either has to reach all nine.
VOLMAR_PLUGIN_INFO(9) = {
    strands::entry<kLib, 0, render15_reset_state>(),
    strands::entry<kLib, 1, render15_reset_state>(),
    strands::entry<kLib, 2, render15_reset_state>(),
    strands::entry<kLib, 3, render15_reset_state>(),
    strands::entry<kLib, 4, render15_reset_state>(),
    strands::entry<kLib, 5, render15_reset_state>(),
    strands::entry<kLib, 6, render15_reset_state>(),
    strands::entry<kLib, 7, render15_reset_state>(),
    strands::entry<kLib, 8, render15_reset_state>(),
};
