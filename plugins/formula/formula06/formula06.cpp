// formula06: formulas 61 to 80, Newton-type maps multiplied by c and the
// cubic map "CBAP". No routine calls a helper or the C library's mathematics
// beyond fabs.
#include "formula_state.h"

namespace {

// Per-pixel values of formula 79 (`t` comes with the helpers).
Cplx a{0.0, 0.0};
// Coefficient of z in formula 79, set to 3 a^2 by its pixel start and read by its steps. The value
// lives at file level, so that start must run before the pixel's first step.
Cplx A{0.0, 0.0};
Cplx b{0.0, 0.0};

const Cplx one{1.0, 0.0};

// Nothing to prepare per image: the formulas set what they need in their pixel starts.
void formula06_image_init(IterState*) {}

// 61: z^2 + c with its parts swapped; Mandelbrot pixels start at 0
void formula06_00_pixel_init(IterState* v) {
    take_c(v);
    // A Julia picture skips this and keeps the pixel's own z as the start.
    if (mandelbrot_picture(v)) set_z(v, {0.0, 0.0});
}
void formula06_00_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z + c;
    // w is finished before its parts trade places, so the swap also feeds the next square. From z
    // = 0 with c = 0.3 + 0.5i the state becomes 0.5 + 0.3i, then 0.8 + 0.46i.
    set_z(v, {w.im, w.re});
}

// 62
void formula06_01_pixel_init(IterState* v) { take_c(v); }
void formula06_01_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Quotient minus z, the reverse of the usual z minus quotient. A start at 0 still moves:
    // (-1)/(-1) - 0 = 1, so the next z is c.
    set_z(v, ((z * z2 - z - one) / (z2 * z - one) - z) * c);
}

// 63
void formula06_02_pixel_init(IterState* v) { take_c(v); }
void formula06_02_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, ((z2 * z2 - z2 - one) / (4.0 * z2 - one) - z) * c);
}

// 64: the magnitude of the real part of z leaves the real part of the divisor only
void formula06_03_pixel_init(IterState* v) { take_c(v); }
void formula06_03_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    Cplx d = 3.0 * z2;
    // Done on d.re alone because fabs gives a real number; the imaginary part of 3 z^2 stays as it
    // was. For z = -0.5 the divisor is 0.75 - 0.5 - 1 = -0.75, the quotient 1.5, and the new z is
    // -2c.
    d.re -= std::fabs(z.re);
    d = d - one;
    set_z(v, (z - (z * z2 - one) / d) * c);
}

// 65
void formula06_04_pixel_init(IterState* v) { take_c(v); }
void formula06_04_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Here the whole complex z leaves the divisor, so this agrees with 64 when z is real and not
    // negative.
    set_z(v, (z - (z * z2 - one) / (3.0 * z2 - z - one)) * c);
}

// 66
void formula06_05_pixel_init(IterState* v) { take_c(v); }
void formula06_05_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    set_z(v, ((z * z3 - z - one) / (4.0 * z3 - z - one) - z) * c);
}

// 67
void formula06_06_pixel_init(IterState* v) { take_c(v); }
void formula06_06_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Exact Newton step for z^3 - z, with c added instead of multiplied: z = 0 goes to c.
    set_z(v, z - (z * z2 - z) / (3.0 * z2 - one) + c);
}

// 68
void formula06_07_pixel_init(IterState* v) { take_c(v); }
void formula06_07_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, (z - (z * z2 - one) / (4.0 * z2 - z - one)) * c);
}

// 69
void formula06_08_pixel_init(IterState* v) { take_c(v); }
void formula06_08_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, (z - (z * z2 - one) / (3.0 * z2 - z)) * c);
}

// 70
void formula06_09_pixel_init(IterState* v) { take_c(v); }
void formula06_09_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    // For z = 2 the quotient is 15/30, which gives 1.5c.
    set_z(v, (z - (z * z3 - one) / (4.0 * z3 - z)) * c);
}

// 71
void formula06_10_pixel_init(IterState* v) { take_c(v); }
void formula06_10_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    set_z(v, (z - (z * z3 - one) / (3.0 * z3 - z)) * c);
}

// 72
void formula06_11_pixel_init(IterState* v) { take_c(v); }
void formula06_11_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    set_z(v, (z - (z * z3 - z - one) / (3.0 * z3 - z)) * c);
}

// 73: the Newton step times c
void formula06_12_pixel_init(IterState* v) { take_c(v); }
void formula06_12_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // Same Newton step as 67, but as a product with c it keeps z = 0 at 0.
    set_z(v, (z - (z * z2 - z) / (3.0 * z2 - one)) * c);
}

// 74
void formula06_13_pixel_init(IterState* v) { take_c(v); }
void formula06_13_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    // Numerator and divisor both carry reversed signs, which cancel: the quotient equals (z^4 + z
    // - 1)/(4 z^3 - z). For z = 1 it is 1/3, and the new z is -2c/3.
    set_z(v, ((one - z - z3 * z) / (z - 4.0 * z3) - z) * c);
}

// 75
void formula06_14_pixel_init(IterState* v) { take_c(v); }
void formula06_14_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    set_z(v, ((z - z3 * z) / (z - 3.0 * z3) - z) * c);
}

// 76
void formula06_15_pixel_init(IterState* v) { take_c(v); }
void formula06_15_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    // For non-zero z one factor z cancels, leaving (1 - z^2)/(1 - 3 z^2); z = 2 gives 3/11 either
    // way.
    set_z(v, ((z - z3) / (z - 3.0 * z3) - z) * c);
}

// 77
void formula06_16_pixel_init(IterState* v) { take_c(v); }
void formula06_16_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, ((z2 * z - one) / (2.0 * z2 - one) - z) * c);
}

// 78
void formula06_17_pixel_init(IterState* v) { take_c(v); }
void formula06_17_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // The divisor holds a cube, 3 z^3 - 1, since z2 is multiplied by z once more.
    set_z(v, ((z * z2 - z - one) / (3.0 * z * z2 - one) - z) * c);
}

// 79: the cubic z^3 - A z + b with its values taken from the pixel's z
void formula06_18_pixel_init(IterState* v) {
    take_c(v);
    // Must be read before the set_z below replaces the pixel's z in a Mandelbrot picture.
    t = state_z(v);
    const Cplx t3 = 3.0 * t;
    a = (t * t + one) / t3;
    // With this b the critical point a lies on a cycle of length two, a to a - 1/t and back. For t
    // = 1: a = 2/3, b = 7/27, A = 4/3, and the cubic takes 2/3 to -1/3 and -1/3 to 2/3.
    b = 2.0 * (a * a * a) + (t * t - Cplx{2.0, 0.0}) / t3;
    A = 3.0 * (a * a);
    // The derivative 3 z^2 - A is zero at a and -a. As a is already tied to the cycle, the orbit
    // of -a is the one that varies freely. A Julia picture starts from the pixel's z, the same
    // value that gave the coefficients.
    if (mandelbrot_picture(v)) set_z(v, -a);
}
void formula06_18_iterate(IterState* v) {
    z = state_z(v);
    // Only A and b shape the step; c plays no part in it.
    set_z(v, z * z * z - A * z + b);
}

// 80
void formula06_19_pixel_init(IterState* v) { take_c(v); }
void formula06_19_iterate(IterState* v) {
    z = state_z(v);
    // The quadratic map with c shifted by 0.25: at c = 0.25, z = 0 stays at 0.
    set_z(v, z * z - Cplx{0.25, 0.0} + c);
}

const char kNote[] = " ";

}  // namespace

// Row k holds formula 61 + k, and the routines' suffix is k as well. Keep each pixel start beside
// its own step, as 79's step relies on values its start leaves, and keep the count equal to the
// number of rows.
VOLMAR_PLUGIN_INFO(20) = {
    {formula06_image_init, formula06_00_pixel_init, formula06_00_iterate,
     "61 z=z*z+c; swap real and imaginary", kNote},
    {formula06_image_init, formula06_01_pixel_init, formula06_01_iterate,
     "62 z=((z*z2-z-1)/(z2*z-1)-z)*c; 3rd order NMSet", kNote},
    {formula06_image_init, formula06_02_pixel_init, formula06_02_iterate,
     "63 z=((z2*z2-z2-1)/(4*z2-1)-z)*c;", kNote},
    {formula06_image_init, formula06_03_pixel_init, formula06_03_iterate,
     "64 z=(z-(z*z2-1)/(3*z2-fabs(z)-1))*c;", kNote},
    {formula06_image_init, formula06_04_pixel_init, formula06_04_iterate,
     "65 z=(z-(z*z2-1)/(3*z2-z-1))*c;", kNote},
    {formula06_image_init, formula06_05_pixel_init, formula06_05_iterate,
     "66 z=((z*z3-z-1)/(4*z3-z-1)-z)*c;", kNote},
    {formula06_image_init, formula06_06_pixel_init, formula06_06_iterate,
     "67 z=z-((z*z2-z)/((3*z2-1)))+c;", kNote},
    {formula06_image_init, formula06_07_pixel_init, formula06_07_iterate,
     "68 z=(z-(z*z2-1)/(4*z2-z-1))*c;", kNote},
    {formula06_image_init, formula06_08_pixel_init, formula06_08_iterate,
     "69 z=(z-(z*z2-1)/(3*z2-z))*c;", kNote},
    {formula06_image_init, formula06_09_pixel_init, formula06_09_iterate,
     "70 z=(z-(z*z3-1)/(4*z3-z))*c;", kNote},
    {formula06_image_init, formula06_10_pixel_init, formula06_10_iterate,
     "71 z=(z-(z*z3-1)/(3*z3-z))*c;", kNote},
    {formula06_image_init, formula06_11_pixel_init, formula06_11_iterate,
     "72 z=(z-(z*z3-z-1)/(3*z3-z))*c;", kNote},
    {formula06_image_init, formula06_12_pixel_init, formula06_12_iterate,
     "73 z=(z-(z*z2-z)/(3*z2-1));", kNote},
    {formula06_image_init, formula06_13_pixel_init, formula06_13_iterate,
     "74 z=((1-z-z3*z)/(z-(4*z3))-z)*c;", kNote},
    {formula06_image_init, formula06_14_pixel_init, formula06_14_iterate,
     "75 z=((z-z3*z)/(z-(3*z3))-z)*c;", kNote},
    {formula06_image_init, formula06_15_pixel_init, formula06_15_iterate,
     "76 z=((z-z3)/(z-(3*z3))-z)*c;", kNote},
    {formula06_image_init, formula06_16_pixel_init, formula06_16_iterate,
     "77 z=((z2*z-1)/(2*z2-1)-z)*c;", kNote},
    {formula06_image_init, formula06_17_pixel_init, formula06_17_iterate,
     "78 z=((z*z2-z-1)/(3*z*z2-1)-z)*c;", kNote},
    {formula06_image_init, formula06_18_pixel_init, formula06_18_iterate,
     "79 CBAP  F(z) = Z^3 - 3*(A^2)*Z + B(MOD 2)", kNote},
    {formula06_image_init, formula06_19_pixel_init, formula06_19_iterate,
     "80 z  = z*z-.25+c;", kNote},
};
