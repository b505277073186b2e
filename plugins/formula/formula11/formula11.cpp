// formula11: formulas 101 to 120, Magneto-type rational maps, Newton maps,
// trigonometric maps and plain z^2 + c.
#include "formula_state.h"

namespace {

// Per-pixel values of formula 103 (z, c and t come with the helpers).
Cplx c1{0.0, 0.0};
// Holds c - 1. The start of formula 103 sets it together with c1, and the step only reads both, so
// they must stay valid for the whole pixel.
Cplx c2{0.0, 0.0};

const Cplx one{1.0, 0.0};
// Serves formula 108 twice: as the limit below which the divisor's real part counts as 0, and as
// the size of the parts that replace it.
constexpr double kTiny = 1e-24;

void formula11_image_init(IterState*) {}

// 101: z^2 + c
void formula11_00_pixel_init(IterState* v) { take_c(v); }
// Steps in this library reload only z from the state. c is the working copy set up by take_c at
// the start of the pixel, which is what lets formulas 107 and 115 change it from one step to the
// next.
void formula11_00_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z + c);
}

// 102: magneto 1; Mandelbrot pixels start at 0
void formula11_01_pixel_init(IterState* v) {
    take_c(v);
    if (mandelbrot_picture(v)) set_z(v, {0.0, 0.0});
}
void formula11_01_iterate(IterState* v) {
    z = state_z(v);
    // For c = 3 the start 0 gives w = (3-1)/(3-2) = 2 and z = 4; the next step gives 18/9 = 2 and
    // again 4, a fixed point.
    const Cplx w = (z * z + c - one) / (2.0 * z + c - Cplx{2.0, 0.0});
    set_z(v, w * w);
}

// 103: magneto 2 with c1 = (c - 1)(c - 2), c2 = c - 1; Mandelbrot pixels start at 0
void formula11_02_pixel_init(IterState* v) {
    take_c(v);
    // Both values derive from the working c, so take_c has to run first. For c = 3, c1 = 2*1 = 2
    // and c2 = 2; the first step from 0 then gives w = c1/(c1+1) = 2/3 and z = 4/9.
    c1 = (c - one) * (c - Cplx{2.0, 0.0});
    c2 = c - one;
    if (mandelbrot_picture(v)) set_z(v, {0.0, 0.0});
}
void formula11_02_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx w = (z * z2 + 3.0 * c2 * z + c1) / (3.0 * z2 + 3.0 * c2 * z + c1 + one);
    set_z(v, w * w);
}

// 104: Mandelbrot pixels start at 1
void formula11_03_pixel_init(IterState* v) {
    take_c(v);
    // The step divides by 2z, so a start at 0 would make its first divisor 0.
    if (mandelbrot_picture(v)) set_z(v, one);
}
void formula11_03_iterate(IterState* v) {
    z = state_z(v);
    // Equals the mean of z and c/z, a Newton step towards a square root of c, which is then
    // squared. From z = 1 with c = 3: w = 4/2 = 2, z = 4.
    const Cplx w = (z * z + c) / (2.0 * z);
    set_z(v, w * w);
}

// 105: start -z/3 in both modes
void formula11_04_pixel_init(IterState* v) {
    take_c(v);
    // The step is Newton's for f = z^3 + c*z^2 - z. Where the entering z equals c, the start -c/3
    // is the zero of f'' = 6z + 2c.
    set_z(v, -state_z(v) / Cplx{3.0, 0.0});
}
void formula11_04_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // The divisor is the exact derivative of the numerator, so change both together. A root of the
    // numerator with a nonzero divisor is a fixed point; z = 0 is one, with divisor -1.
    set_z(v, z - ((z * z2 + z2 * c - z) / (3.0 * z2 + 2.0 * z * c - one)));
}

// 106: start -z*3/5 in both modes
void formula11_05_pixel_init(IterState* v) {
    take_c(v);
    // Same idea as in formula 105, for f = z^5 + c*z^4 - z: f'' = 20z^3 + 12c*z^2 is zero at
    // -3c/5. An entering 5+10i starts at -3-6i.
    set_z(v, -state_z(v) * 3.0 / Cplx{5.0, 0.0});
}
void formula11_05_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    const Cplx z4 = z2 * z2;
    set_z(v, z - ((z4 * z + z2 * z2 * c - z) / (5.0 * z4 + 4.0 * z2 * z * c - one)));
}

// 107: quartet, sin(z) - c, then c becomes 1/(50 times the new z)
void formula11_06_pixel_init(IterState* v) { take_c(v); }
void formula11_06_iterate(IterState* v) {
    z = state_z(v);
    // w needs the old c, so it is formed before c is replaced. With z = 0 and c = -0.5, w = 0.5
    // and the next step uses c = 1/25 = 0.04. Only the working c changes; the start takes it
    // afresh for each pixel.
    const Cplx w = csin_z() - c;
    c = one / (w * 50.0);
    set_z(v, w);
}

// 108: z c/(1 + z) + c; a divisor whose real part is nearly 0 becomes
// 1e-24 in magnitude in each part, keeping the signs (0 counts as negative)
double tiny_like(double p) { return p > 0.0 ? kTiny : -kTiny; }
void formula11_07_pixel_init(IterState* v) { take_c(v); }
void formula11_07_iterate(IterState* v) {
    z = state_z(v);
    Cplx w = one + z;
    // The test looks at the real part alone, but both parts are replaced: z = -1+2i gives w =
    // 0+2i, which becomes -1e-24 + 1e-24i. In double arithmetic 1 + z.re near 0 is either 0 or at
    // least about 1.1e-16 in size, so the branch is taken just when z.re is exactly -1.
    if (std::fabs(w.re) < kTiny) w = {tiny_like(w.re), tiny_like(w.im)};
    set_z(v, (z * c) / w + c);
}

// 109
void formula11_08_pixel_init(IterState* v) { take_c(v); }
void formula11_08_iterate(IterState* v) {
    z = state_z(v);
    // z2 already carries the factor c, so the step is c*(1 + z^2)/(1 - c*z^2).
    const Cplx z2 = z * z * c;
    set_z(v, (c + z2) / (one - z2));
}

// 110
void formula11_09_pixel_init(IterState* v) { take_c(v); }
void formula11_09_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z;
    // w is z squared, so w*w*w is the sixth power of z and the divisor is 1 + z^2.
    set_z(v, (c + w * w * w) / (one + w));
}

// 111
void formula11_10_pixel_init(IterState* v) { take_c(v); }
void formula11_10_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z2 = z * z;
    // z = 0 maps to 0 and stays there, whatever c is. From z = 1 with c = 1 the values run 1/2,
    // then 0.25/1.25 = 0.2.
    set_z(v, z2 / (one + c * z2));
}

// 112
void formula11_11_pixel_init(IterState* v) { take_c(v); }
void formula11_11_iterate(IterState* v) {
    z = state_z(v);
    // The helper takes no argument and reads the working z, so the load above must come first; the
    // same holds for formulas 113 and 114. At z = 0 the cosine is 1 and the result is c.
    set_z(v, c * ccos_z());
}

// 113
void formula11_12_pixel_init(IterState* v) { take_c(v); }
void formula11_12_iterate(IterState* v) {
    z = state_z(v);
    // Unlike the cosine and exponential maps beside it, this one keeps z = 0 at 0.
    set_z(v, c * csin_z());
}

// 114
void formula11_13_pixel_init(IterState* v) { take_c(v); }
void formula11_13_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, c * cexp_z());
}

// 115: spider; Mandelbrot pixels start at c, and c becomes c/2 + the new z
void formula11_14_pixel_init(IterState* v) {
    take_c(v);
    // Uses the working c, so it must follow take_c.
    if (mandelbrot_picture(v)) set_z(v, c);
}
void formula11_14_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z + c;
    // w is formed with the old c, and the update then uses the new w. From z = c = 1: w = 2 and c
    // = 2.5; next w = 6.5 and c = 7.75. The change stays in the working copy until the next
    // pixel's start.
    c = 0.5 * c + w;
    set_z(v, w);
}

// 116
void formula11_15_pixel_init(IterState* v) { take_c(v); }
void formula11_15_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = c / csin_z();
    // The result is c^2/sin^2(z), so z and -z lead to the same value; formula 117 has this
    // symmetry too, through the cosine.
    set_z(v, w * w);
}

// 117
void formula11_16_pixel_init(IterState* v) { take_c(v); }
void formula11_16_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = c / ccos_z();
    set_z(v, w * w);
}

// 118
void formula11_17_pixel_init(IterState* v) { take_c(v); }
// Formulas 118 to 120 repeat the step of 101 in functions of their own, so editing one affects a
// single record.
void formula11_17_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z + c);
}

// 119
void formula11_18_pixel_init(IterState* v) { take_c(v); }
void formula11_18_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z + c);
}

// 120
void formula11_19_pixel_init(IterState* v) { take_c(v); }
void formula11_19_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z + c);
}

const char kNote[] = " ";

}  // namespace

// Row k, counted from 0, is formula 101 + k: the functions numbered 06 belong to formula 107. Each
// start must stay beside its own step, since 103 relies on c1 and c2 from its start.
VOLMAR_PLUGIN_INFO(20) = {
    {formula11_image_init, formula11_00_pixel_init, formula11_00_iterate,
     "101 ", kNote},
    {formula11_image_init, formula11_01_pixel_init, formula11_01_iterate,
     "102 z = (z*z+c-1)/(2*z+c-2); z=z*z; magneto 1", kNote},
    {formula11_image_init, formula11_02_pixel_init, formula11_02_iterate,
     "103 z = (z*z2+3*c2*z+c1)/(3*z2+3*c2*z+c1+1); z = z*z; magneto 2", kNote},
    {formula11_image_init, formula11_03_pixel_init, formula11_03_iterate,
     "104 z = (z*z+c)/(2*z); z=z*z;", kNote},
    {formula11_image_init, formula11_04_pixel_init, formula11_04_iterate,
     "105 init z = -z/3; iterate z=z-((z*z2+z2*c-z)/(3*z2+2*z*c-1));", kNote},
    {formula11_image_init, formula11_05_pixel_init, formula11_05_iterate,
     "106 init z = -z*3/5; iterate z=z-((z4*z+z2*z2*c-z)/(5*z4+4*z2*z*c-1));", kNote},
    {formula11_image_init, formula11_06_pixel_init, formula11_06_iterate,
     "107 z = sin(z); z=z-c;\tc=1/(z*50); quartet", kNote},
    {formula11_image_init, formula11_07_pixel_init, formula11_07_iterate,
     "108 z = (z*c)/(1+z)+c;", kNote},
    {formula11_image_init, formula11_08_pixel_init, formula11_08_iterate,
     "109 z2 = z*z*c; z=(c+z2)/(1-z2);", kNote},
    {formula11_image_init, formula11_09_pixel_init, formula11_09_iterate,
     "110 z = z*z; z=(c+z*z*z)/(1+z);", kNote},
    {formula11_image_init, formula11_10_pixel_init, formula11_10_iterate,
     "111 z2 = z*z; z=z2/(1+c*z2);", kNote},
    {formula11_image_init, formula11_11_pixel_init, formula11_11_iterate,
     "112 z = c*cos(z);", kNote},
    {formula11_image_init, formula11_12_pixel_init, formula11_12_iterate,
     "113 z = c*sin(z);", kNote},
    {formula11_image_init, formula11_13_pixel_init, formula11_13_iterate,
     "114 z = c*cexp_z();", kNote},
    {formula11_image_init, formula11_14_pixel_init, formula11_14_iterate,
     "115 z = z*z+c; c=0.5*c+z; spider", kNote},
    {formula11_image_init, formula11_15_pixel_init, formula11_15_iterate,
     "116 z = c/sin(z); z=z*z;", kNote},
    {formula11_image_init, formula11_16_pixel_init, formula11_16_iterate,
     "117 z = c/cos(z); z=z*z;", kNote},
    {formula11_image_init, formula11_17_pixel_init, formula11_17_iterate,
     "118 z = z*z+c;", kNote},
    {formula11_image_init, formula11_18_pixel_init, formula11_18_iterate,
     "119 z = z*z+c;", kNote},
    {formula11_image_init, formula11_19_pixel_init, formula11_19_iterate,
     "120 z = z*z+c;", kNote},
};
