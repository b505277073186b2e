// formula02: formulas 41 to 60, Newton-type maps of polynomials in z and c
// (up to the 50th order), and maps built on the clamped sine, cosine and
// logarithm helpers. Each step is the formula of its description text, with
// z2, z3, ... the powers of the step's input z, except where noted at the
// record.
#include "formula_state.h"

namespace {

// The memory z1 of formula 52: no routine sets it, so it stays 0 for as long
// as the library is loaded and the terms that contain it vanish.
Cplx z1{0.0, 0.0};

const Cplx one{1.0, 0.0};

void formula02_image_init(IterState*) {}

// 41
void formula02_00_pixel_init(IterState* v) { take_c(v); }
void formula02_00_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // A zero of the numerator stays where it is because the quotient is 0 there: z = 1 with c = 2
    // gives 2 - 1 - 1 = 0 over 5. The divisor is z(3zc - 1), which vanishes at z = 0 and z =
    // 1/(3c).
    set_z(v, z - (z * z2 * c - z - one) / (3.0 * z2 * c - z));
}

// 42
void formula02_01_pixel_init(IterState* v) { take_c(v); }
void formula02_01_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z * z2 * c - z * c - one) / (3.0 * z2 * c - z));
}

// 43
void formula02_02_pixel_init(IterState* v) { take_c(v); }
void formula02_02_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // The divisor is 3z(zc - z - 1). With z = 1 and c = 3 the quotient is 1 over 3 and z moves to
    // 2/3.
    set_z(v, z - (z * z2 * c - z2 - one) / (3.0 * z2 * c - 3.0 * z2 - 3.0 * z));
}

// 44
void formula02_03_pixel_init(IterState* v) { take_c(v); }
void formula02_03_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    set_z(v, z - (z * z2 * c - z2 * c - one) / (3.0 * z2 * c - z * c - z));
}

// 45: a Newton step of z^3 - z, then w*w*c of its result
void formula02_04_pixel_init(IterState* v) { take_c(v); }
void formula02_04_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // This step does not involve c and simplifies to 2z^3/(3z^2 - 1), with fixed points 0, 1 and
    // -1; c enters only when the result is squared below. From z = 1 the record yields c.
    z = z - (z * z2 - z) / (3.0 * z2 - one);
    set_z(v, z * z * c);
}

// 46: the cosine of z*c with each part clamped
void formula02_05_pixel_init(IterState* v) { take_c(v); }
void formula02_05_iterate(IterState* v) {
    z = state_z(v);
    // ccos_z takes its operand from the working copy `z`, so the product has to be stored there
    // first.
    z = z * c;
    set_z(v, ccos_z() * c);
}

// 47: squares the sine, halves the square and squares the result
void formula02_06_pixel_init(IterState* v) { take_c(v); }
void formula02_06_iterate(IterState* v) {
    z = state_z(v);
    z = z * z;
    const Cplx s = csin_z();
    // The term added to c is therefore s^4/4: s = 2 gives h = 2 and h*h = 4.
    const Cplx h = s * s / real(2.0);
    set_z(v, h * h + c);
}

// 48: both helpers clamp their operand
void formula02_07_pixel_init(IterState* v) { take_c(v); }
void formula02_07_iterate(IterState* v) {
    z = state_z(v);
    z = z * z;
    // clog_z reads `z` too, so the sine must replace z*z here before the logarithm is taken.
    z = csin_z();
    set_z(v, clog_z() + c);
}

// 49: sin and cos of the real and the imaginary part of z
void formula02_08_pixel_init(IterState* v) { take_c(v); }
void formula02_08_iterate(IterState* v) {
    z = state_z(v);
    // The real sine and cosine each take one part of z and lie between -1 and 1, so they only
    // scale their terms: the result's size is at most |z|^2 + |c||z| + |c|.
    set_z(v, z * z * std::sin(z.re) + c * z * std::cos(z.im) + c);
}

// 50: c is replaced by its clamped cosine for the whole pixel, in both modes
void formula02_09_pixel_init(IterState* v) {
    take_c(v);
    // take_c must come first because ccos_c reads the working copy `c`. The cosine lasts for the
    // pixel because the step reloads only z; calling begin_step there would bring back the state's
    // c, which is left unchanged here.
    c = ccos_c();
}
void formula02_09_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, csin_z() * c);
}

// 51
void formula02_10_pixel_init(IterState* v) { take_c(v); }
void formula02_10_iterate(IterState* v) {
    z = state_z(v);
    z = z * z * z * z;
    set_z(v, c * csin_z());
}

// 52: z - (z^8 - z)/(7 z^6 c - 1), since z1 is 0
void formula02_11_pixel_init(IterState* v) {
    take_c(v);
    // -3/4 is -(n-2)/n for n = 8, the nonzero zero of the second derivative of z^8 + z^7*c when
    // the pixel is in both z and c.
    if (mandelbrot_picture(v)) set_z(v, -(3.0 * state_z(v)) / real(4.0));
}
void formula02_11_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    // With z1 at 0, c appears only in the divisor, so the zeros of the numerator, 0 and the
    // seventh roots of 1, are the same for every pixel.
    set_z(v, z - (z4 * z4 + z4 * z2 * z1 * c - z) / (8.0 * z4 * z2 * z1 + 7.0 * z4 * z2 * c - one));
}

// 53
void formula02_12_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(2.0 * state_z(v)) / real(3.0));
}
void formula02_12_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - (z4 * z2 + z4 * z * c - one) / (6.0 * z4 * z + 5.0 * z2 * z2 * c));
}

// 54
void formula02_13_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(13.0 * state_z(v)) / real(15.0));
}
void formula02_13_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z12 = z4 * z4 * z4;
    set_z(v, z - (z12 * z2 * z + z12 * z2 * c - z) / (15.0 * z12 * z2 + 14.0 * z12 * z * c - one));
}

// 55
void formula02_14_pixel_init(IterState* v) {
    take_c(v);
    // The step's divisor has the derivative 24*z*c - 6, which is 0 at z = 1/(4c). With the pixel
    // in both z and c that is this start: c = 2 gives 1/8.
    if (mandelbrot_picture(v)) set_z(v, one / (4.0 * state_z(v)));
}
void formula02_14_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // The numerator is itself the derivative of z^4*c - z^3 - z^2, so the step seeks that
    // polynomial's critical points. One of them is z = 0, where the quotient is 0 over -2.
    set_z(v, z - (4.0 * z2 * z * c - 3.0 * z2 - 2.0 * z) / (12.0 * z2 * c - 6.0 * z - real(2.0)));
}

// 56
void formula02_15_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(23.0 * state_z(v)) / real(25.0));
}
void formula02_15_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z8 = z4 * z4;
    const Cplx z12 = z8 * z4;
    const Cplx z24 = z12 * z12;
    // z12*z8*z2*z is z^23, from 12 + 8 + 2 + 1, the power left when z^24*c is differentiated.
    set_z(v, z - (z24 * z + z24 * c - z) / (25.0 * z24 + 24.0 * z12 * z8 * z2 * z * c - one));
}

// 57
void formula02_16_pixel_init(IterState* v) {
    take_c(v);
    // -(n-2)/n with n = 38 is -36/38, reduced to -18/19; record 58 likewise reduces -48/50 to
    // -24/25.
    if (mandelbrot_picture(v)) set_z(v, -(18.0 * state_z(v)) / real(19.0));
}
void formula02_16_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z12 = z4 * z4 * z4;
    const Cplx z36 = z12 * z12 * z12;
    set_z(v, z - (z36 * z2 + z36 * z * c - z) / (38.0 * z36 * z + 37.0 * z36 * c - one));
}

// 58
void formula02_17_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, -(24.0 * state_z(v)) / real(25.0));
}
void formula02_17_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z8 = z4 * z4;
    const Cplx z16 = z8 * z8;
    const Cplx z48 = z16 * z16 * z16;
    // z48 serves all four high powers: z^50 and z^49 in the numerator, z^49 and z^48 in its
    // derivative below.
    set_z(v, z - (z48 * z2 + z48 * z * c - z) / (50.0 * z48 * z + 49.0 * z48 * c - one));
}

// 59
void formula02_18_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, real(-1.0) / (2.0 * state_z(v)));
}
void formula02_18_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    // The numerator is the derivative of z^6*c + z^5 - z and the divisor the second derivative, so
    // the step seeks critical points of a sixth-order polynomial.
    set_z(v, z - (6.0 * z4 * z * c + 5.0 * z4 - one) / (30.0 * z4 * c + 20.0 * z2 * z));
}

// 60
void formula02_19_pixel_init(IterState* v) {
    take_c(v);
    // Differentiating the step's divisor once more gives 342*17 = 5814 and 306*16 = 4896. With the
    // pixel in both z and c its nonzero zero is this start, equal to -16/(19c).
    if (mandelbrot_picture(v)) set_z(v, real(-4896.0) / (5814.0 * state_z(v)));
}
void formula02_19_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    const Cplx z8 = z4 * z4;
    const Cplx z16 = z8 * z8;
    // The factors come from the numerator's exponents: 19*18 = 342 and 18*17 = 306. z = 0 is a
    // fixed point, with quotient 0 over -1.
    set_z(v, z - (19.0 * z16 * z2 * c + 18.0 * z16 * z - z) / (342.0 * z16 * z * c + 306.0 * z16 - one));
}

const char kNote[] = " ";

}  // namespace

// Row i holds formula 41 + i, so row 11 is 52. Adding or removing a row means changing the 20 as
// well, since `Total` is set from it.
VOLMAR_PLUGIN_INFO(20) = {
    {formula02_image_init, formula02_00_pixel_init, formula02_00_iterate,
     "41 z=z-(z*z2*c-z-1)/(3*z2*c-z);", kNote},
    {formula02_image_init, formula02_01_pixel_init, formula02_01_iterate,
     "42 z=z-(z*z2*c-z*c-1)/(3*z2*c-z);", kNote},
    {formula02_image_init, formula02_02_pixel_init, formula02_02_iterate,
     "43 z=z-(z*z2*c-z2-1)/(3*z2*c-3*z2-3*z);", kNote},
    {formula02_image_init, formula02_03_pixel_init, formula02_03_iterate,
     "44 z=z-(z*z2*c-z2*c-1)/(3*z2*c-z*c-z);", kNote},
    {formula02_image_init, formula02_04_pixel_init, formula02_04_iterate,
     "45 z=(z-(z*z2-z)/(3*z2-1)); z=z*z*c;", kNote},
    {formula02_image_init, formula02_05_pixel_init, formula02_05_iterate,
     "46 z=cos(z*c)*c;", kNote},
    {formula02_image_init, formula02_06_pixel_init, formula02_06_iterate,
     "47 Tiradel 14, z=((sin(z*z)/2)^2)+c; ", kNote},
    {formula02_image_init, formula02_07_pixel_init, formula02_07_iterate,
     "48 z=log(sin(z*z))+c ", kNote},
    {formula02_image_init, formula02_08_pixel_init, formula02_08_iterate,
     "49 z=z*z*sin(__real__ z)+c*z*cos(__imag__ z)+c;  ", kNote},
    {formula02_image_init, formula02_09_pixel_init, formula02_09_iterate,
     "50 init c=cos_c(); iterate z=sin(z)*c; ", kNote},
    {formula02_image_init, formula02_10_pixel_init, formula02_10_iterate,
     "51 z=c*sin(z*z*z*z); ", kNote},
    {formula02_image_init, formula02_11_pixel_init, formula02_11_iterate,
     "52 6th order NMSet, init z=-(3*z)/4; iterate "
     "z=z-(z4*z4+z4*z2*z1*c-z)/(8*z4*z2*z1+7*z4*z2*c - 1); ",
     kNote},
    {formula02_image_init, formula02_12_pixel_init, formula02_12_iterate,
     "53 6th order NMSet, init z=-(2*z)/3, iterate z=z-(z4*z2+z4*z*c-1)/(6*z4*z+5*z2*z2*c); ", kNote},
    {formula02_image_init, formula02_13_pixel_init, formula02_13_iterate,
     "54 15th order NMSet, init z = -(13*z)/15; iterate "
     "z=z-(z12*z2*z+z12*z2*c-z)/(15*z12*z2+14*z12*z*c-1);",
     kNote},
    {formula02_image_init, formula02_14_pixel_init, formula02_14_iterate,
     "55 Newtons apple, init z = 1/(4*z); iterate z=z-(4*z2*z*c-3*z2-2*z)/(12*z2*c-6*z-2);", kNote},
    {formula02_image_init, formula02_15_pixel_init, formula02_15_iterate,
     "56 25th order NMSet, init z = -(23*z)/25; iterate "
     "z=z-(z24*z+z24*c-z)/(25*z24+24*z12*z8*z2*z*c-1);",
     kNote},
    {formula02_image_init, formula02_16_pixel_init, formula02_16_iterate,
     "57 38th order NMSet, init z = -(18*z)/19; iterate "
     "z=z-(z36*z2+z36*z*c-z)/(38*z36*z+37*z36*c-1); ",
     kNote},
    {formula02_image_init, formula02_17_pixel_init, formula02_17_iterate,
     "58 50th order NMSet, init z = -(24*z)/25; iterate "
     "z=z-(z48*z2+z48*z*c-z)/(50*z48*z+49*z48*c-1);",
     kNote},
    {formula02_image_init, formula02_18_pixel_init, formula02_18_iterate,
     "59 6th order NMSet, init z = -1/(2*z); iterate z=z-(6*z4*z*c+5*z4-1)/(30*z4*c+20*z2*z);", kNote},
    {formula02_image_init, formula02_19_pixel_init, formula02_19_iterate,
     "60 19th order NMSet, init z = -4896/(5814*z); iterate "
     "z=z-(19*z16*z2*c+18*z16*z-z)/(342*z16*z*c + 306*z16-1);",
     kNote},
};
