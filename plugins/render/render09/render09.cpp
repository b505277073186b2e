// render09: the epsilon strands methods (epsilon_strands.h), reset variant A.
#include "epsilon_strands.h"

namespace {

// Builds a table of nine records by instantiating strands::entry with this library's tag and
// reset; the tag is what sets these records apart from those of render12, which also resets with
// variant A.
constexpr auto kLib = strands::Library::render09;

void render09_reset_state(IterState* v) { reset_state<ResetVariant::A>(v); }

}  // namespace

// Entry n stands at place n, and the 9 has to match the length of the list.
VOLMAR_PLUGIN_INFO(9) = {
    strands::entry<kLib, 0, render09_reset_state>(),
    strands::entry<kLib, 1, render09_reset_state>(),
    strands::entry<kLib, 2, render09_reset_state>(),
    strands::entry<kLib, 3, render09_reset_state>(),
    strands::entry<kLib, 4, render09_reset_state>(),
    strands::entry<kLib, 5, render09_reset_state>(),
    strands::entry<kLib, 6, render09_reset_state>(),
    strands::entry<kLib, 7, render09_reset_state>(),
    strands::entry<kLib, 8, render09_reset_state>(),
};
