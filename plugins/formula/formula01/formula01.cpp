// formula01: formulas 21 to 40, Newton-type maps z := z - p(z)/p'(z) of
// polynomials in z and c, most with a start value of z taken from the pixel in
// Mandelbrot pictures. Each step is the formula of its description text, with
// z2, z3, ... the powers of the step's input z. No routine calls a helper or
// the C library's mathematics.
#include "formula_state.h"

namespace {

const Cplx one{1.0, 0.0};

// All twenty records share this empty hook, since the set-up here is done per pixel.
void formula01_image_init(IterState*) {}

// 21
void formula01_00_pixel_init(IterState* v) {
    // The steps read the working copy `c` and never reload it, so a pixel needs its pixel_init
    // before its first step. A later change to the state's c would not reach them.
    take_c(v);
    // With the pixel in both z and c, this is the zero of p'' = 6*z*c + 2, a critical point of the
    // Newton map: c = 1 gives z = -1/3. The other starts below are zeros of their own p'' in the
    // same way. A Julia picture skips this and keeps the state's z.
    if (mandelbrot_picture(v)) set_z(v, real(-1.0) / (3.0 * state_z(v)));
}
void formula01_00_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Numerator and divisor are p and p' at the same input z. With c = 1 and z = -1/3 they are
    // 20/27 and 2/3, so the step gives -1/3 - 10/9 = -13/9.
    set_z(v, z - (z * z2 * c + z2 + z + c) / (3.0 * z2 * c + 2.0 * z + one));
}

// 22
void formula01_01_pixel_init(IterState* v) {
    take_c(v);
    // Here p'' = 12*z2*c + 6*z*c is 0 at z = -1/2 whatever c is, so the start is a constant and
    // the pixel enters through `c` alone.
    if (mandelbrot_picture(v)) set_z(v, real(-0.5));
}
void formula01_01_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z2 * z2 * c + z2 * z * c + z + c) / (4.0 * z2 * z * c + 3.0 * z2 * c + one));
}

// 23
void formula01_02_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, real(-0.5) / state_z(v));
}
void formula01_02_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z2 * z2 * c + z2 * z + z + c) / (4.0 * z2 * z * c + 3.0 * z2 + one));
}

// 24
void formula01_03_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -state_z(v) / real(3.0));
}
void formula01_03_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Without a lone z in the numerator the divisor has no 1, so it is 0 at z = 0 and at z =
    // -2c/3. With c = 3 the start -1 gives 5 over -3 and moves to 2/3.
    set_z(v, z - (z2 * z + z2 * c + c) / (3.0 * z2 + 2.0 * z * c));
}

// 25
void formula01_04_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -state_z(v) / real(2.0));
}
void formula01_04_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z2 * z2 + z2 * z * c + c) / (4.0 * z2 * z + 3.0 * z * z * c));
}

// 26
void formula01_05_pixel_init(IterState* v) {
    take_c(v);
    // For z^n + z^(n-1)*c the nonzero zero of p'' is -(n-2)c/n, here -3c/5 with n = 5. Added terms
    // in z or c alone vanish in p'', which is why 31 has the same start.
    if (mandelbrot_picture(v)) set_z(v, -(3.0 * state_z(v)) / real(5.0));
}
void formula01_05_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - (z4 * z + z4 * c + c) / (5.0 * z4 + 4.0 * z2 * z * c));
}

// 27
void formula01_06_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(5.0 * state_z(v)) / real(7.0));
}
void formula01_06_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z5 = z2 * z2 * z;
    set_z(v, z - (z5 * z2 + z5 * z * c + c) / (7.0 * z5 * z + 6.0 * z5 * c));
}

// 28 (the same map and start as 30)
void formula01_07_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(7.0 * state_z(v)) / real(9.0));
}
void formula01_07_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z5 = z4 * z;
    const Cplx z8 = z4 * z4;
    // z5*z4 is z^9 and z5*z2 is z^7. Record 30 groups the same products differently, so rounding
    // may make the two differ in the last digits although the map is one.
    set_z(v, z - (z5 * z4 + z8 * c + c) / (9.0 * z8 + 8.0 * z5 * z2 * c));
}

// 29
void formula01_08_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(11.0 * state_z(v)) / real(13.0));
}
void formula01_08_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z8 = z4 * z4;
    set_z(v, z - (z8 * z4 * z + z8 * z4 * c + c) / (13.0 * z8 * z4 + 12.0 * z8 * z2 * z * c));
}

// 30
void formula01_09_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(state_z(v) * 7.0) / real(9.0));
}
void formula01_09_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z3 = z2 * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - (z4 * z4 * z + z4 * z4 * c + c) / (9.0 * z4 * z4 + 8.0 * z4 * z3 * c));
}

// 31
void formula01_10_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(3.0 * state_z(v)) / real(5.0));
}
void formula01_10_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // The numerator factors as (z + c)(z^4 + 1), so the fixed points are -c and the fourth roots
    // of -1. The same split holds for 32 to 34, with z^5, z^6 and z^8 in place of z^4.
    set_z(v, z - (z2 * z2 * z + z2 * z2 * c + z + c) / (5.0 * z2 * z2 + 4.0 * z2 * z * c + one));
}

// 32
void formula01_11_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(2.0 * state_z(v)) / real(3.0));
}
void formula01_11_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    // The lone z contributes `one` to the divisor and keeps it nonzero at z = 0: there the step is
    // 0 - c/1 = -c, which is already a root.
    set_z(v, z - (z4 * z2 + z4 * z * c + z + c) / (6.0 * z4 * z + 5.0 * z4 * c + one));
}

// 33
void formula01_12_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(5.0 * state_z(v)) / real(7.0));
}
void formula01_12_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - (z4 * z2 * z + z4 * z2 * c + z + c) / (7.0 * z4 * z2 + 6.0 * z4 * z * c + one));
}

// 34
void formula01_13_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(7.0 * state_z(v)) / real(9.0));
}
void formula01_13_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - (z4 * z4 * z + z4 * z4 * c + z + c) / (9.0 * z4 * z4 + 8.0 * z4 * z2 * z * c + one));
}

// 35
void formula01_14_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, (-11.0 * state_z(v)) / real(13.0));
}
void formula01_14_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z12 = z4 * z4 * z4;
    // The lone -z gives the - one, and the numerator has no separate c, so z = 0 is a fixed point
    // with quotient 0 over -1. z4*z4*z2*z is z^11.
    set_z(v, z - (z12 * z + z12 * c - z) / (13.0 * z12 + 12.0 * z4 * z4 * z2 * z * c - one));
}

// 36
void formula01_15_pixel_init(IterState* v) { take_c(v); }
void formula01_15_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    // The divisor is the derivative of z3*z*c alone. A zero of the numerator is still a fixed
    // point, but near it the error shrinks by a factor of about 1/|4*z3*c| per step instead of
    // quadratically, so it attracts where |4*z3*c| > 1.
    set_z(v, z - (z3 * z * c - z + c) / (4.0 * z3 * c));
}

// 37
void formula01_16_pixel_init(IterState* v) { take_c(v); }
void formula01_16_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z * z2 - z + c) / (3.0 * z2));
}

// 38
void formula01_17_pixel_init(IterState* v) { take_c(v); }
void formula01_17_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Cancelling c from the quotient leaves (z*z2 - z - 1/c) / (3*z2), which is the map of 37 with
    // -1/c in place of c.
    set_z(v, z - (z * z2 * c - z * c - one) / (3.0 * z2 * c));
}

// 39
void formula01_18_pixel_init(IterState* v) { take_c(v); }
void formula01_18_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z * z2 * c - z * z * c - one) / (3.0 * z2 * c));
}

// 40: a Newton step, then w*w*c + c of its result
void formula01_19_pixel_init(IterState* v) { take_c(v); }
void formula01_19_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // z2 was formed from the input, so overwriting `z` is harmless to the quotient, and the next
    // line needs the Newton result in `z`. With c = 1, z = 1 is a root and stays 1, and the record
    // then yields 1 + 1 = 2.
    z = z - (z * z2 * c - one) / (3.0 * z2 * c);
    set_z(v, z * z * c + c);
}

const char kNote[] = " ";

}  // namespace

// Row i holds formula 21 + i and the routines numbered i, so row 7 is 28. The 20 must match the
// rows: it is also the count that `Total` reports, and C++ would zero-fill missing rows.
VOLMAR_PLUGIN_INFO(20) = {
    {formula01_image_init, formula01_00_pixel_init, formula01_00_iterate,
     "21 init z = -1/(3*z);, z=z-(z*z2*c+z2+z+c)/(3*z2*c+2*z+1);", kNote},
    {formula01_image_init, formula01_01_pixel_init, formula01_01_iterate,
     "22 init z = -.5;, z=z-(z2*z2*c+z2*z*c+z+c)/(4*z2*z*c+3*z2*c+1);", kNote},
    {formula01_image_init, formula01_02_pixel_init, formula01_02_iterate,
     "23 init z = -.5/z;, z=z-(z2*z2*c+z2*z+z+c)/(4*z2*z*c+3*z2+1);", kNote},
    {formula01_image_init, formula01_03_pixel_init, formula01_03_iterate,
     "24 init z = -z/3;, z=z-(z2*z+z2*c+c)/(3*z2+2*z*c);", kNote},
    {formula01_image_init, formula01_04_pixel_init, formula01_04_iterate,
     "25 init z = -z/2;, z=z-(z2*z2+z2*z*c+c)/(4*z2*z+3*z*z*c);", kNote},
    {formula01_image_init, formula01_05_pixel_init, formula01_05_iterate,
     "26 init z = -(3*z)/5;, z=z-(z4*z+z4*c+c)/(5*z4+4*z2*z*c);", kNote},
    {formula01_image_init, formula01_06_pixel_init, formula01_06_iterate,
     "27 init z = -(5*z)/7;, z=z-(z5*z2+z5*z*c+c)/(7*z5*z+6*z5*c);", kNote},
    {formula01_image_init, formula01_07_pixel_init, formula01_07_iterate,
     "28 init z = -(7*z)/9;, z=z-(z5*z4+z8*c+c)/(9*z8+8*z5*z2*c);", kNote},
    {formula01_image_init, formula01_08_pixel_init, formula01_08_iterate,
     "29 init z = -(11*z)/13;, z=z-(z8*z4*z+z8*z4*c+c)/(13*z8*z4+12*z8*z2*z*c);", kNote},
    {formula01_image_init, formula01_09_pixel_init, formula01_09_iterate,
     "30 init z = -(z*7)/9;, z=z-(z4*z4*z+z4*z4*c+c)/(9*z4*z4+8*z4*z3*c);", kNote},
    {formula01_image_init, formula01_10_pixel_init, formula01_10_iterate,
     "31 init z = -(3*z)/5;, z=z-(z2*z2*z+z2*z2*c+z+c)/(5*z2*z2+4*z2*z*c+1);", kNote},
    {formula01_image_init, formula01_11_pixel_init, formula01_11_iterate,
     "32 init z = -(2*z)/3;, z=z-(z4*z2+z4*z*c+z+c)/(6*z4*z + 5*z4*c+1);", kNote},
    {formula01_image_init, formula01_12_pixel_init, formula01_12_iterate,
     "33 init z = -(5*z)/7;, z=z-(z4*z2*z+z4*z2*c+z+c)/(7*z4*z2+6*z4*z*c+1);", kNote},
    {formula01_image_init, formula01_13_pixel_init, formula01_13_iterate,
     "34 init z = -(7*z)/9;, z=z-(z4*z4*z+z4*z4*c+z+c)/(9*z4*z4+8*z4*z2*z*c+1);", kNote},
    {formula01_image_init, formula01_14_pixel_init, formula01_14_iterate,
     "35 init z = -11*z/13;, z=z-(z12*z+z12*c-z)/(13*z12+12*z4*z4*z2*z*c-1);", kNote},
    {formula01_image_init, formula01_15_pixel_init, formula01_15_iterate,
     "36 z=z-(z3*z*c-z+c)/(4*z3*c);", kNote},
    {formula01_image_init, formula01_16_pixel_init, formula01_16_iterate,
     "37 z=z-(z*z2-z+c)/(3*z2);", kNote},
    {formula01_image_init, formula01_17_pixel_init, formula01_17_iterate,
     "38 z=z-(z*z2*c-z*c-1)/(3*z2*c);", kNote},
    {formula01_image_init, formula01_18_pixel_init, formula01_18_iterate,
     "39 z=z-(z*z2*c-z*z*c-1)/(3*z2*c);", kNote},
    {formula01_image_init, formula01_19_pixel_init, formula01_19_iterate,
     "40 z=z-(z*z2*c-1)/(3*z2*c); z=z*z*c+c;", kNote},
};
