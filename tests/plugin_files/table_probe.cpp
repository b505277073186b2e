// Two records, the second without texts, and beside them the counts that the
// tests' hostile copies of this library make their Total.
#include <climits>

#include "plugin_frame.h"

namespace {
void nothing(IterState*) {}
// As a render record's start it leaves the result at 0, as the engine expects.
void start(IterState* v) { v->xtot = 0.0; }
}  // namespace

extern "C" {
__attribute__((visibility("hidden"), used)) extern const int32_t probe_total_max = INT32_MAX;
__attribute__((visibility("hidden"), used)) extern const int32_t probe_total_1000 = 1000;
__attribute__((visibility("hidden"), used)) extern const int32_t probe_total_40 = 40;
__attribute__((visibility("hidden"), used)) extern const int32_t probe_total_10m = 10000000;
}

VOLMAR_PLUGIN_INFO(2) = {
    {nothing, start, nothing, "probe 0 ", " "},
    {nothing, start, nothing, nullptr, nullptr},
};
