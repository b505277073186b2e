// Calls each complex helper of a library built with the clamp of
// VOLMAR_HELPER_CLAMP. A record's start routine takes the operand from the
// state's z, calls its helper, and leaves the result in z and the working
// variable after the call in c.
#include "formula_helpers.h"
#include "plugin_frame.h"

namespace {

void image_init(IterState*) {}
void no_step(IterState*) {}

void put(IterState* v, Cplx result, Cplx operand) {
    v->zx = result.re;
    v->zy = result.im;
    v->cx = operand.re;
    v->cy = operand.im;
}

void h_csin_z(IterState* v) { z = {v->zx, v->zy}; Cplx r = csin_z(); put(v, r, z); }
void h_ccos_z(IterState* v) { z = {v->zx, v->zy}; Cplx r = ccos_z(); put(v, r, z); }
void h_ctan_z(IterState* v) { z = {v->zx, v->zy}; Cplx r = ctan_z(); put(v, r, z); }
void h_cexp_z(IterState* v) { z = {v->zx, v->zy}; Cplx r = cexp_z(); put(v, r, z); }
void h_clog_z(IterState* v) { z = {v->zx, v->zy}; Cplx r = clog_z(); put(v, r, z); }
void h_zsin(IterState* v) { z = {v->zx, v->zy}; zsin_zcos(); put(v, zsin, z); }
void h_zcos(IterState* v) { z = {v->zx, v->zy}; zsin_zcos(); put(v, zcos, z); }
void h_csin_c(IterState* v) { c = {v->zx, v->zy}; Cplx r = csin_c(); put(v, r, c); }
void h_ccos_c(IterState* v) { c = {v->zx, v->zy}; Cplx r = ccos_c(); put(v, r, c); }
void h_cexp_c(IterState* v) { c = {v->zx, v->zy}; Cplx r = cexp_c(); put(v, r, c); }
void h_csin_t(IterState* v) { t = {v->zx, v->zy}; Cplx r = csin_t(); put(v, r, t); }
void h_csin_arg(IterState* v) {
    Cplx a{v->zx, v->zy};
    Cplx r = csin_arg(a);
    put(v, r, a);
}
void h_cmod2_z(IterState* v) { z = {v->zx, v->zy}; double m = cmod2_z(); put(v, {m, 0.0}, z); }

}  // namespace

VOLMAR_PLUGIN_INFO(13) = {
    {image_init, h_csin_z, no_step, "csin_z", " "},   {image_init, h_ccos_z, no_step, "ccos_z", " "},
    {image_init, h_ctan_z, no_step, "ctan_z", " "},   {image_init, h_cexp_z, no_step, "cexp_z", " "},
    {image_init, h_clog_z, no_step, "clog_z", " "},   {image_init, h_zsin, no_step, "zsin", " "},
    {image_init, h_zcos, no_step, "zcos", " "},       {image_init, h_csin_c, no_step, "csin_c", " "},
    {image_init, h_ccos_c, no_step, "ccos_c", " "},   {image_init, h_cexp_c, no_step, "cexp_c", " "},
    {image_init, h_csin_t, no_step, "csin_t", " "},   {image_init, h_csin_arg, no_step, "csin_arg", " "},
    {image_init, h_cmod2_z, no_step, "cmod2_z", " "},
};
