// A formula whose step comes from a helper library in the plug-in's own folder:
// it puts z at (3, 0), outside the escape bound, on the first step.
#include "plugin_frame.h"

extern "C" double origin_helper_escape();

namespace {
void nothing(IterState*) {}
void escape(IterState* v) {
    v->zx = origin_helper_escape();
    v->zy = 0.0;
}
}  // namespace

VOLMAR_PLUGIN_INFO(1) = {
    {nothing, nothing, escape, "origin ", " "},
};
