// Texts and step routines that formula07 and formula08 share.
//
// Both libraries carry the same 21 texts and compute the same steps; they
// differ in their start routines and in the bound of their helpers. Include
// this header once, after defining VOLMAR_HELPER_CLAMP, so that the steps use
// the including library's working variables and helpers.
//
// A step with a helper reads z and c from the state into the working copies,
// forms the named powers z2..z5 from the copy, then calls the helper, which
// may clamp the copy in place: the named powers keep the true value while
// every other z of the step is the copy as the helper left it.
#pragma once

#include "dated_series.h"

namespace {

// Description texts, the same in both libraries (record 0's are the dated
// series' own).
constexpr char kText01[] = "init z = -(3*z)/5; z = z-(z*z4+z4*c-zsin)/(5*z4+4*z3*c-zcos); ";
constexpr char kText02[] = "init z = 1; v->z = z - ((z4-1)/(4*z3))+v->c; [Welmacott Nova] ";
constexpr char kText03[] = "init z = -(3*z)/5; z = z-(z*z4+z4*c-zsin-z)/(5*z4+4*z3*c - zcos - z); ";
constexpr char kText04[] = "init z =  (4*z)/5; z = z-(z5*z5-z5*z4*c+c*zcos)/(10*z5*z4-9*z4*z4*c-zsin); ";
constexpr char kText05[] = "init z = 1; z = z-(z*z3-c*zcos)/(4*z3-zsin)+c; ";
constexpr char kText06[] = "init z = 1; z = z-(z*z3-t*zcos-z)/(4*z3-zsin-z)+c; ";
constexpr char kText07[] = "init z = 1; z = z-(z*z3-c*zsin-z)/(4*z3-zcos-z)+c; ";
constexpr char kText08[] = "init t=sin(z); init z=1; z = z-(z*z4-t*zcos)/(5*z4-zsin)+c; ";
constexpr char kText09[] = "init t=sin(z); init z=1; z = z-(z3*z4-t*zcos)/(7*z3*z3-zsin)+c; ";
constexpr char kText10[] = "init z = 1; init t = z;  z = z-(z3-zcos*t)/(3*z2-zsin)+c; ";
constexpr char kText11[] = "init z = 1; init t = z;  z = z-(z2-zcos*t)/(2*z-zsin)+c; ";
constexpr char kText12[] = "init z = 1; init t = z;  z = z-(zcos*t-z3)/(zsin-2*z2)+c; ";
constexpr char kText13[] = "init z=sin(z); init t=z; z = z-(z2-t*zcos)/(2*z-zsin); ";
constexpr char kTextTest[] = "test ";
constexpr char kNote[] = " ";

// Start values shared by the two libraries' start routines.
inline Cplx three_fifths_negated(Cplx p) { return -(real(3.0) * p) / real(5.0); }
inline Cplx four_fifths(Cplx p) { return (real(4.0) * p) / real(5.0); }

// Record 0 and the test records 14, 16 to 19: z := z*z + c.

void sine_newton_00_iterate(IterState* v) { dated_quadratic_step(v); }

void sine_newton_01_iterate(IterState* v) {
    begin_step(v);
    const Cplx z3 = z * z * z;
    const Cplx z4 = z3 * z;
    zsin_zcos();
    set_z(v, z - (z * z4 + z4 * c - zsin) / (real(5.0) * z4 + real(4.0) * z3 * c - zcos));
}

// Records 2 and 6 call no helper, so their powers are those of the copy as loaded.
void sine_newton_02_iterate(IterState* v) {
    begin_step(v);
    const Cplx zz3 = z * z * z;
    const Cplx zz4 = zz3 * z;
    set_z(v, z - (zz4 - real(1.0)) / (real(4.0) * zz3) + c);
}

void sine_newton_03_iterate(IterState* v) {
    begin_step(v);
    const Cplx z3 = z * z * z;
    const Cplx z4 = z3 * z;
    zsin_zcos();
    set_z(v, z - (z * z4 + z4 * c - zsin - z) / (real(5.0) * z4 + real(4.0) * z3 * c - zcos - z));
}

void sine_newton_04_iterate(IterState* v) {
    begin_step(v);
    const Cplx z4 = z * z * z * z;
    const Cplx z5 = z4 * z;
    zsin_zcos();
    set_z(v, z - (z5 * z5 - z5 * z4 * c + t * zcos) /
                     (real(10.0) * z5 * z4 - real(9.0) * z4 * z4 * c - zsin));
}

void sine_newton_05_iterate(IterState* v) {
    begin_step(v);
    const Cplx z3 = z * z * z;
    zsin_zcos();
    set_z(v, z - (z * z3 - t * zcos) / (real(4.0) * z3 - zsin) + c);
}

void sine_newton_06_iterate(IterState* v) {
    begin_step(v);
    const Cplx zz3 = z * z * z;
    const Cplx zz4 = zz3 * z;
    set_z(v, z - (zz4 - z) / (real(4.0) * zz3 - z) + c);
}

void sine_newton_07_iterate(IterState* v) {
    begin_step(v);
    const Cplx z3 = z * z * z;
    zsin_zcos();
    set_z(v, z - (z * z3 - t * zsin - z) / (real(4.0) * z3 - zcos - z) + c);
}

void sine_newton_08_iterate(IterState* v) {
    begin_step(v);
    const Cplx z4 = z * z * z * z;
    zsin_zcos();
    set_z(v, z - (z * z4 - t * zcos) / (real(5.0) * z4 - zsin) + c);
}

void sine_newton_09_iterate(IterState* v) {
    begin_step(v);
    const Cplx z3 = z * z * z;
    const Cplx z4 = z3 * z;
    zsin_zcos();
    set_z(v, z - (z3 * z4 - t * zcos) / (real(7.0) * z3 * z3 - zsin) + c);
}

void sine_newton_10_iterate(IterState* v) {
    begin_step(v);
    const Cplx z2 = z * z;
    const Cplx z3 = z2 * z;
    zsin_zcos();
    set_z(v, z - (z3 - zcos * t) / (real(3.0) * z2 - zsin) + c);
}

void sine_newton_11_iterate(IterState* v) {
    begin_step(v);
    const Cplx z2 = z * z;
    zsin_zcos();
    set_z(v, z - (z2 - zcos * t) / (real(2.0) * z - zsin) + c);
}

void sine_newton_12_iterate(IterState* v) {
    begin_step(v);
    const Cplx z2 = z * z;
    const Cplx z3 = z2 * z;
    zsin_zcos();
    set_z(v, z - (zcos * t - z3) / (zsin - real(2.0) * z2) + c);
}

void sine_newton_13_iterate(IterState* v) {
    begin_step(v);
    const Cplx z2 = z * z;
    zsin_zcos();
    set_z(v, z - (z2 - t * zcos) / (real(2.0) * z - zsin) - c);
}

void sine_newton_14_iterate(IterState* v) { dated_quadratic_step(v); }
void sine_newton_15_iterate(IterState*) {}
void sine_newton_16_iterate(IterState* v) { dated_quadratic_step(v); }
void sine_newton_17_iterate(IterState* v) { dated_quadratic_step(v); }
void sine_newton_18_iterate(IterState* v) { dated_quadratic_step(v); }
void sine_newton_19_iterate(IterState* v) { dated_quadratic_step(v); }

// The powers here are written z^k: they are formed from the copy after the
// exponential has clamped it.
void sine_newton_20_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx zz2 = z * z;
    const Cplx zz3 = zz2 * z;
    set_z(v, z - (zz3 - z) / (real(3.0) * zz2 - e) + c);
}

}  // namespace
