// formula04: formulas 81 to 100, maps with a memory of the previous z, Newton
// maps followed by a power of the result, and the cubic maps "CCAP" and "CFAP".
#include "formula_state.h"

namespace {

// Working variables beyond z, c and t (which come with the helpers).
Cplx z2{0.0, 0.0};  // memory of the previous step's z (81, 82, 93, 96, 99); scratch of 97
Cplx t1{0.0, 0.0};  // sin(1 + c) of 95; the guarded divisor of 98
Cplx A{0.0, 0.0};   // coefficients of the cubic maps 91 and 92
Cplx B{0.0, 0.0};

const Cplx one{1.0, 0.0};
constexpr double kTiny = 1e-24;

void formula04_image_init(IterState*) {}

// 81: z^4 + previous z + c
void formula04_00_pixel_init(IterState* v) {
    take_c(v);
    z2 = state_z(v);
}
void formula04_00_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z + z2 + c;
    z2 = z;
    set_z(v, w);
}

// 82: z^4 + 5 (previous z) c
void formula04_01_pixel_init(IterState* v) {
    take_c(v);
    z2 = state_z(v);
}
void formula04_01_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z + 5.0 * z2 * c;
    z2 = z;
    set_z(v, w);
}

// 83: z^3 - t^3 + c, t the previous z
void formula04_02_pixel_init(IterState* v) {
    take_c(v);
    t = {0.0, 0.0};
}
void formula04_02_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z - t * t * t + c;
    t = z;
    set_z(v, w);
}

// 84: z^4 - t^4 + c, t the previous z
void formula04_03_pixel_init(IterState* v) {
    take_c(v);
    t = {0.0, 0.0};
}
void formula04_03_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z - t * t * t * t + c;
    t = z;
    set_z(v, w);
}

// 85: z^4 + c, then c becomes the step's input z
void formula04_04_pixel_init(IterState* v) { take_c(v); }
void formula04_04_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z + c;
    c = z;
    set_z(v, w);
}

// 86: start 1/z in both modes
void formula04_05_pixel_init(IterState* v) {
    take_c(v);
    set_z(v, one / state_z(v));
}
void formula04_05_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    const Cplx w = z - (z * z3 - z) / (4.0 * z3 - one);
    set_z(v, w * w * c);
}

// 87
void formula04_06_pixel_init(IterState* v) { take_c(v); }
void formula04_06_iterate(IterState* v) {
    z = state_z(v);
    const Cplx zsq = z * z;
    const Cplx w = z - (z * zsq - one) / (3.0 * zsq);
    set_z(v, w * w * w * c);
}

// 88
void formula04_07_pixel_init(IterState* v) { take_c(v); }
void formula04_07_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z3 = z * z * z;
    const Cplx w = z - (z * z3 - one) / (4.0 * z3);
    set_z(v, w * w * w * w * c);
}

// 89
void formula04_08_pixel_init(IterState* v) { take_c(v); }
void formula04_08_iterate(IterState* v) {
    z = state_z(v);
    const Cplx z4 = z * z * z * z;
    const Cplx w = z - (z * z4 - one) / (5.0 * z4);
    set_z(v, w * w * w * w * w * c);
}

// 90: z + c, each part moved 2 towards the other side of 0 (a NaN part gets + 2)
double shift_part(double p) { return p >= 0.0 ? p - 2.0 : p + 2.0; }
void formula04_09_pixel_init(IterState* v) { take_c(v); }
void formula04_09_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z + c;
    set_z(v, {shift_part(w.re), shift_part(w.im)});
}

// 91: CCAP, z^3 - A z + B with A = 3 c^2, B = 2 c^3 + c
void formula04_10_pixel_init(IterState* v) {
    take_c(v);
    t = c;
    A = 3.0 * (t * t);
    B = 2.0 * (t * t * t) + t;
    if (mandelbrot_picture(v)) set_z(v, -t);
}
void formula04_10_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z * z - A * z + B);
}

// 92: CFAP, z^3 - A z + B with A = 3 c^2, B = 2 c^3 - 2 c
void formula04_11_pixel_init(IterState* v) {
    take_c(v);
    t = c;
    A = 3.0 * (t * t);
    B = 2.0 * (t * t * t) - 2.0 * t;
    if (mandelbrot_picture(v)) set_z(v, -t);
}
void formula04_11_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z * z - A * z + B);
}

// 93: z^4 - previous z + c
void formula04_12_pixel_init(IterState* v) {
    take_c(v);
    z2 = state_z(v);
}
void formula04_12_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z - z2 + c;
    z2 = z;
    set_z(v, w);
}

// 94
void formula04_13_pixel_init(IterState* v) { take_c(v); }
void formula04_13_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, c * z * (Cplx{2.0, 0.0} - z * z));
}

// 95: z^4 / sin(1 + c) + c; the sine clamps t in place
void formula04_14_pixel_init(IterState* v) {
    take_c(v);
    t = one + c;
    t1 = csin_t();
}
void formula04_14_iterate(IterState* v) {
    z = state_z(v);
    set_z(v, z * z * z * z / t1 + c);
}

// 96: z^4 + (previous z)/2 + c
void formula04_15_pixel_init(IterState* v) {
    take_c(v);
    z2 = state_z(v);
}
void formula04_15_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w = z * z * z * z + z2 / Cplx{2.0, 0.0} + c;
    z2 = z;
    set_z(v, w);
}

// 97: z2 is the squared modulus of z
void formula04_16_pixel_init(IterState* v) { take_c(v); }
void formula04_16_iterate(IterState* v) {
    z = state_z(v);
    z2 = {cmod2_z(), 0.0};
    set_z(v, z * z + c * (one + z2));
}

// 98: z^4/(1 + z) + c with a guarded divisor, then c becomes the step's input z
void formula04_17_pixel_init(IterState* v) { take_c(v); }
void formula04_17_iterate(IterState* v) {
    z = state_z(v);
    t1 = one + z;
    if (std::fabs(t1.re) < kTiny) t1 = {kTiny, 0.0};
    const Cplx w = z * z * z * z / t1 + c;
    c = z;
    set_z(v, w);
}

// 99: z2 starts at z - sin(z) with z as the sine's clamp and lift left it
void formula04_18_pixel_init(IterState* v) {
    take_c(v);
    z = state_z(v);
    const Cplx s = csin_z();
    z2 = z - s;
}
void formula04_18_iterate(IterState* v) {
    z = state_z(v);
    z2 = c + z2 / z - z;
    set_z(v, z * c + z2 / c);
}

// 100: the real part of z plus its real sine, then squared plus c
void formula04_19_pixel_init(IterState* v) { take_c(v); }
void formula04_19_iterate(IterState* v) {
    z = state_z(v);
    const Cplx w{z.re + std::sin(z.re), z.im};
    set_z(v, w * w + c);
}

const char kNote[] = " ";

}  // namespace

VOLMAR_PLUGIN_INFO(20) = {
    {formula04_image_init, formula04_00_pixel_init, formula04_00_iterate,
     "81 z1=z; z=z*z*z*z+z2+c; z2=z1;", kNote},
    {formula04_image_init, formula04_01_pixel_init, formula04_01_iterate,
     "82 z1=z; z=z*z*z*z+5*z2*c; z2=z1;", kNote},
    {formula04_image_init, formula04_02_pixel_init, formula04_02_iterate,
     "83 init t=0; iterate z1=z; z=z*z*z-t*t*t+c; t=z1;", kNote},
    {formula04_image_init, formula04_03_pixel_init, formula04_03_iterate,
     "84 init t=0; iterate z1=z; z=z*z*z*z-t*t*t*t+c; t=z1;", kNote},
    {formula04_image_init, formula04_04_pixel_init, formula04_04_iterate,
     "85 z2=z; z=z*z*z*z+c; c=z2;", kNote},
    {formula04_image_init, formula04_05_pixel_init, formula04_05_iterate,
     "86 init z=1/z; iterate z3=z*z*z; z=z-(z*z3-z)/(4*z3-1); z=z*z*c;", kNote},
    {formula04_image_init, formula04_06_pixel_init, formula04_06_iterate,
     "87 z2=z*z; z=z-(z*z2-1)/(3*z2); z=z*z*z*c;", kNote},
    {formula04_image_init, formula04_07_pixel_init, formula04_07_iterate,
     "88 z3=z*z*z; z=z-(z*z3-1)/(4*z3); z=z*z*z*z*c;", kNote},
    {formula04_image_init, formula04_08_pixel_init, formula04_08_iterate,
     "89 z4=z*z*z*z; z=z-(z*z4-1)/(5*z4); z=z*z*z*z*z*c;", kNote},
    {formula04_image_init, formula04_09_pixel_init, formula04_09_iterate,
     "90 z=z+c; if real(z) >= 0 real(z) -= 2 else real(z) += 2; ", kNote},
    {formula04_image_init, formula04_10_pixel_init, formula04_10_iterate,
     "91 Iterations 108 CCAP", kNote},
    {formula04_image_init, formula04_11_pixel_init, formula04_11_iterate,
     "92 Iterations 109 CFAP", kNote},
    {formula04_image_init, formula04_12_pixel_init, formula04_12_iterate,
     "93 z1=z; z=z*z*z*z-z2+c; z2=z1;", kNote},
    {formula04_image_init, formula04_13_pixel_init, formula04_13_iterate,
     "94 z=c*z*(2-z*z);", kNote},
    {formula04_image_init, formula04_14_pixel_init, formula04_14_iterate,
     "95 init t=(1+c); t1=sin(t); iterate z=z*z*z*z/t1+c;", kNote},
    {formula04_image_init, formula04_15_pixel_init, formula04_15_iterate,
     "96 init z2=z; iterate z1=z; z=z*z*z*z+z2/2+c; z2=z1;", kNote},
    {formula04_image_init, formula04_16_pixel_init, formula04_16_iterate,
     "97 z=z*z+c*(1+z2);", kNote},
    {formula04_image_init, formula04_17_pixel_init, formula04_17_iterate,
     "98 z=z*z*z*z/(1+z)+c; c=z1;", kNote},
    {formula04_image_init, formula04_18_pixel_init, formula04_18_iterate,
     "99 init z2=sin(z); z2=z-z2; iterate z2=c+z2/z-z; z=z*c+z2/c; ", kNote},
    {formula04_image_init, formula04_19_pixel_init, formula04_19_iterate,
     "100 __real__ z += sin(__real__ z); z=z*z+c;", kNote},
};
