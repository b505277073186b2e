// A formula library for the render tests: its one record follows the orbit
// that the test wrote into `scripted_orbit`.
#include "plugin_frame.h"
#include "scripted_orbit.h"

extern "C" VOLMAR_PLUGIN_EXPORT ScriptedOrbit scripted_orbit;
ScriptedOrbit scripted_orbit = {1, 0, 0.0, 0.0, {{0.0, 0.0}}};

namespace {

void image_init(IterState*) {}

void pixel_init(IterState* v) {
    if (scripted_orbit.setC) {
        v->cx = scripted_orbit.cx;
        v->cy = scripted_orbit.cy;
    }
}

void step(IterState* v) {
    int k = v->iter < scripted_orbit.length ? v->iter : scripted_orbit.length - 1;
    if (k < 0) k = 0;
    v->zx = scripted_orbit.z[k][0];
    v->zy = scripted_orbit.z[k][1];
}

}  // namespace

VOLMAR_PLUGIN_INFO(1) = {
    {image_init, pixel_init, step, "scripted orbit ", " "},
};
