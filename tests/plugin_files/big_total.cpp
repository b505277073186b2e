// Three records under a Total of a thousand million.
#include "plugin_frame.h"

namespace {
void nothing(IterState*) {}
// As a render record's start it leaves the result at 0, as the engine expects.
void start(IterState* v) { v->xtot = 0.0; }
}  // namespace

const int32_t volmar_plugin_record_count = 1000000000;

extern "C" VOLMAR_PLUGIN_EXPORT const PluginEntry Info[3] = {
    {nothing, start, nothing, "big 0 ", " "},
    {nothing, start, nothing, "big 1 ", " "},
    {nothing, start, nothing, "big 2 ", " "},
};
