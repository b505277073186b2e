// formula10: polynomial maps of the dated formulas, with no helper call: Nova
// steps, the Talis map, Mandelbrot maps of orders 3 to 6, N/M-set Newton steps
// with scaled starts, a second-order memory map and four Phoenix maps.
#include "dated_series.h"

namespace {

// Previous z of the Phoenix records 3, 15, 16 and 17.
Cplx zprev{0.0, 0.0};
// Previous value of z*z + c in record 14.
Cplx z2{0.0, 0.0};

const Cplx kOne = real(1.0);
const Cplx kMinusOne = real(-1.0);
const Cplx kHalf = real(0.5);
const Cplx kTwo = real(2.0);
const Cplx kThree = real(3.0);
const Cplx kFour = real(4.0);
const Cplx kTalisShift = real(1e-10);
const Cplx kI{0.0, 1.0};
const Cplx kMinusI{0.0, -1.0};

Cplx square(Cplx a) { return power(a, 2); }
Cplx cube(Cplx a) { return power(a, 3); }
Cplx fourth(Cplx a) { return power(a, 4); }

// Nova start: 1 in a Mandelbrot picture, the pixel's z plus 1 in a Julia one.
void nova_start(IterState* v) { set_z(v, mandelbrot_picture(v) ? kOne : state_z(v) + kOne); }

// Phoenix II and III start: z and c turned by -i, no previous z.
void phoenix_start(IterState* v) {
    set_z(v, kMinusI * state_z(v));
    set_c(v, kMinusI * state_c(v));
    zprev = {0.0, 0.0};
}

// Phoenix step of records 15 to 17 on the working copies: z := p + a + cy*zprev
// with the power p of z and the real shift a; zprev := the z before the step.
void phoenix_step(IterState* v, Cplx p, double a) {
    const Cplx s = z;
    z = Cplx{p.re + a, p.im} + c.im * zprev;
    zprev = s;
    set_z(v, z);
}

void formula10_image_init(IterState*) {}

// 0: z^2 + c
void formula10_00_pixel_init(IterState*) {}
void formula10_00_iterate(IterState* v) { dated_quadratic_step(v); }

// 1: third-order Nova
void formula10_01_pixel_init(IterState* v) { nova_start(v); }
void formula10_01_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (cube(z) - kOne) / (kThree * square(z)) + c);
}

// 2: fourth-order Nova
void formula10_02_pixel_init(IterState* v) { nova_start(v); }
void formula10_02_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (fourth(z) - kOne) / (kFour * cube(z)) + c);
}

// 3: Phoenix I, two half-steps per step
void formula10_03_pixel_init(IterState* v) {
    set_z(v, kI * state_z(v));
    set_c(v, kI * state_c(v));
    zprev = {0.0, 0.0};
}
void formula10_03_iterate(IterState* v) {
    begin_step(v);
    const Cplx w = square(z) - kHalf * z + c;
    set_z(v, square(w) - kHalf * zprev + c);
    zprev = w;
}

// 4: Talis
void formula10_04_pixel_init(IterState*) {}
void formula10_04_iterate(IterState* v) {
    begin_step(v);
    set_z(v, square(z) / (kOne + (z + kTalisShift)) + c);
}

// 5
void formula10_05_pixel_init(IterState* v) { set_z(v, kMinusOne / (kThree * state_z(v))); }
void formula10_05_iterate(IterState* v) {
    begin_step(v);
    set_z(v, ((cube(z) - z - kOne) / (kThree * square(z) - kOne) - z) * c);
}

// 6
void formula10_06_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, {0.0, 0.0});
}
void formula10_06_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (cube(z) + (c - kOne) * z - c) / (kThree * square(z) + c - kOne));
}

// 7
void formula10_07_pixel_init(IterState* v) { nova_start(v); }
void formula10_07_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (cube(z) + c * z - z - c) / (kThree * square(z) + c - kOne) + c);
}

// 8
void formula10_08_pixel_init(IterState* v) { nova_start(v); }
void formula10_08_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (fourth(z) - z) / (kFour * cube(z) - kOne) + c);
}

// 9: the pixel's z plus 1 in both modes
void formula10_09_pixel_init(IterState* v) { set_z(v, state_z(v) + kOne); }
void formula10_09_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (fourth(z) - z) / (kFour * cube(z) - z) + c);
}

// 10 to 13: Mandelbrot maps of orders 3 to 6
void formula10_10_pixel_init(IterState*) {}
void formula10_10_iterate(IterState* v) {
    begin_step(v);
    set_z(v, cube(z) + c);
}
void formula10_11_pixel_init(IterState*) {}
void formula10_11_iterate(IterState* v) {
    begin_step(v);
    set_z(v, fourth(z) + c);
}
void formula10_12_pixel_init(IterState*) {}
void formula10_12_iterate(IterState* v) {
    begin_step(v);
    set_z(v, power(z, 5) + c);
}
void formula10_13_pixel_init(IterState*) {}
void formula10_13_iterate(IterState* v) {
    begin_step(v);
    set_z(v, power(z, 6) + c);
}

// 14: second-order memory map
void formula10_14_pixel_init(IterState*) { z2 = kOne; }
void formula10_14_iterate(IterState* v) {
    begin_step(v);
    const Cplx z1 = z * z + c;
    set_z(v, z * z + c * z2);
    z2 = z1;
}

// 15: Phoenix II
void formula10_15_pixel_init(IterState* v) { phoenix_start(v); }
void formula10_15_iterate(IterState* v) {
    begin_step(v);
    phoenix_step(v, square(z), c.re);
}

// 16: Phoenix III
void formula10_16_pixel_init(IterState* v) { phoenix_start(v); }
void formula10_16_iterate(IterState* v) {
    begin_step(v);
    phoenix_step(v, cube(z), c.re);
}

// 17: Phoenix IV; turned in a Mandelbrot picture only, zprev the start z
void formula10_17_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) {
        set_c(v, kMinusI * state_c(v));
        set_z(v, kMinusI * state_z(v));
    }
    zprev = state_z(v);
}
void formula10_17_iterate(IterState* v) {
    begin_step(v);
    phoenix_step(v, cube(z), 0.5 * c.re);
}

// 18: N/M set; -z/3 in a Mandelbrot picture, z - z/3 in a Julia one
void formula10_18_pixel_init(IterState* v) {
    const Cplx p = state_z(v);
    set_z(v, mandelbrot_picture(v) ? -p / kThree : p - p / kThree);
}
void formula10_18_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (cube(z) + square(z) * c - z + c) / (kThree * square(z) + kTwo * c * z - kOne));
}

// 19: N/M set, -z/3 in both modes
void formula10_19_pixel_init(IterState* v) { set_z(v, -state_z(v) / kThree); }
void formula10_19_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (cube(z) + c * square(z) + z + c) / (kThree * square(z) + kTwo * c * z + kOne));
}

// 20: z/2 in a Mandelbrot picture, z + z/2 in a Julia one
void formula10_20_pixel_init(IterState* v) {
    const Cplx p = state_z(v);
    set_z(v, mandelbrot_picture(v) ? p / kTwo : p + p / kTwo);
}
void formula10_20_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - (fourth(z) - cube(z) * c - z - c) / (kFour * cube(z) - kThree * square(z) * c - kOne));
}

}  // namespace

#define RECORD(n) formula10_image_init, formula10_##n##_pixel_init, formula10_##n##_iterate

VOLMAR_PLUGIN_INFO(21) = {
    {RECORD(00), kDatedQuadraticText, kDatedQuadraticNote},
    {RECORD(01), "init z=1, z=z-((z*z2-1)/(3*z2))+c; 3rd order Welmacott Nova", " "},
    {RECORD(02), "init z=1, v=z-((z3*z-1)/(4*z3))+c; 4th order Welmacott Nova", " "},
    {RECORD(03), "Phoenix I ", " "},
    {RECORD(04), "z=(z*z)/(1+(z+1e-10))+c; Talis ", " "},
    {RECORD(05), "init z = -1/(3*z);, z=((z*z2-z-1)/(3*z2-1)-z)*c; ", " "},
    {RECORD(06), "init z = 0;, z = z-((z*z2)+(c-1)*v->z-c)/(3*(z2)+c-1); ", " "},
    {RECORD(07), "init z = 0;, z = (z-((z*z*z+c*z-z-c)/(3*z*z+c-1)))+c; ", " "},
    {RECORD(08), "init z = 1;, z=z-(z*z3-z)/(4*z3-1)+c; Nova variation", " "},
    {RECORD(09), "init z = 1;, z=z-(z*z3-z)/(4*z3-z)+c; Nova variation", " "},
    {RECORD(10), "z=z*z*z+c; 3rd order Mandelbrot", " "},
    {RECORD(11), "z=z*z*z*z+c; 4th order Mandelbrot", " "},
    {RECORD(12), "z=z*z*z*z*z+c 5th order Mandelbrot", " "},
    {RECORD(13), "z=z*z*z*z*z*z+c; 6th order Mandelbrot", " "},
    {RECORD(14), "init z2=1;, z1 = z*z+c; z=z*z+c*z2; z2=z1; ", " "},
    {RECORD(15), "Phoenix II, from Malquiry ", " "},
    {RECORD(16), "Phoenix III, variation ", " "},
    {RECORD(17), "Phoenix IV, variation ", " "},
    {RECORD(18), "init z = -z/3;, z=z-(z*z2+z2*c-z+c)/(3*z2+2*c*z-1); N//MSet from Ostrevin", " "},
    {RECORD(19), "init z = -z/3;, z=z-(z*z*z+c*z*z+z+c)/(3*z*z+2*c*z+1); N//MSet", " "},
    {RECORD(20), "init z = z/2;, z=v->z-(z2*z2-z2*z*c-z-c)/(4*z*z2-3*z2*c-1);", " "},
};
