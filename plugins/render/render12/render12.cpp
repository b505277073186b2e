// render12: the epsilon strands methods (epsilon_strands.h), reset variant A.
#include "epsilon_strands.h"

namespace {

// Instantiates strands::entry for indices 0 to 8 with one tag and one reset; render09 passes an
// equivalent reset, so a difference between the two tables can come only through the tag.
constexpr auto kLib = strands::Library::render12;

void render12_reset_state(IterState* v) { reset_state<ResetVariant::A>(v); }

}  // namespace

// The index is a template argument, so each record is written out with a constant.
VOLMAR_PLUGIN_INFO(9) = {
    strands::entry<kLib, 0, render12_reset_state>(),
    strands::entry<kLib, 1, render12_reset_state>(),
    strands::entry<kLib, 2, render12_reset_state>(),
    strands::entry<kLib, 3, render12_reset_state>(),
    strands::entry<kLib, 4, render12_reset_state>(),
    strands::entry<kLib, 5, render12_reset_state>(),
    strands::entry<kLib, 6, render12_reset_state>(),
    strands::entry<kLib, 7, render12_reset_state>(),
    strands::entry<kLib, 8, render12_reset_state>(),
};
