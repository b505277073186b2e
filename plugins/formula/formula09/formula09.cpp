// formula09: the tangent series of the dated formulas. Newton-type steps damped
// or driven by the complex tangent, cosine and sine, some with c replaced by
// its sine or cosine at the start of the pixel.
//
// Every step takes the state's z and c into the working copies; a step that
// calls a helper calls it first, the helper clamps the copy of z to plus or
// minus 100, and every z of the rest of the step, powers included, is that
// clamped copy. Starts that take a helper of c clamp only the working copy
// `c`; the state's c changes only where a start replaces it.
#include "dated_series.h"

namespace {

// Per-pixel factor of record 1: the sine of the pixel's c.
Cplx c1{0.0, 0.0};

const Cplx kOne = real(1.0);
const Cplx kTwo = real(2.0);
const Cplx kThree = real(3.0);
const Cplx kFour = real(4.0);

Cplx cube(Cplx a) { return power(a, 3); }
Cplx fourth(Cplx a) { return power(a, 4); }

// Starts shared by several records.
void start_at_one_in_mandelbrot(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, kOne);
}
void sine_of_c_in_mandelbrot(IterState* v) {
    if (!mandelbrot_picture(v)) return;
    c = state_c(v);
    set_c(v, csin_c());
}

// z - tan(z)*(num/den) + c with num and den formed from the clamped copy.
template <typename Quotient>
void tangent_step(IterState* v, Quotient quotient) {
    begin_step(v);
    const Cplx tz = ctan_z();
    set_z(v, z - tz * quotient(z) + c);
}

Cplx cubic_over_two_z(Cplx a) { return (cube(a) - a) / (kThree * a - a); }
Cplx cubic_over_three_z_less_one(Cplx a) { return (cube(a) - a) / (kThree * a - kOne); }

// z - c*(z^4 - 1)/(4z^3) + c
void quartic_c_step(IterState* v) {
    begin_step(v);
    set_z(v, z - c * (fourth(z) - kOne) / (kFour * cube(z)) + c);
}

void formula09_image_init(IterState*) {}

// 0: z^2 + c
void formula09_00_pixel_init(IterState*) {}
void formula09_00_iterate(IterState* v) { dated_quadratic_step(v); }

// 1: tan(z) + z*sin(c), the sine fixed for the pixel
void formula09_01_pixel_init(IterState* v) {
    c = state_c(v);
    c1 = csin_c();
}
void formula09_01_iterate(IterState* v) {
    begin_step(v);
    const Cplx tz = ctan_z();
    set_z(v, tz + z * c1);
}

// 2
void formula09_02_pixel_init(IterState* v) { start_at_one_in_mandelbrot(v); }
void formula09_02_iterate(IterState* v) { tangent_step(v, cubic_over_two_z); }

// 3: c replaced in a Mandelbrot picture only
void formula09_03_pixel_init(IterState* v) { sine_of_c_in_mandelbrot(v); }
void formula09_03_iterate(IterState* v) { tangent_step(v, cubic_over_three_z_less_one); }

// 4: the Newton step's result to the fourth power, times c
void formula09_04_pixel_init(IterState*) {}
void formula09_04_iterate(IterState* v) {
    begin_step(v);
    const Cplx w = z - (fourth(z) - kOne) / (kFour * z);
    set_z(v, fourth(w) * c);
}

// 5
void formula09_05_pixel_init(IterState* v) { start_at_one_in_mandelbrot(v); }
void formula09_05_iterate(IterState* v) {
    begin_step(v);
    const Cplx secant = kOne / ccos_z();
    set_z(v, z - (cube(z) - z) / (kThree * (z * z) - secant) + c);
}

// 6
void formula09_06_pixel_init(IterState* v) { start_at_one_in_mandelbrot(v); }
void formula09_06_iterate(IterState* v) {
    begin_step(v);
    const Cplx cz = ccos_z();
    set_z(v, z - (cube(z) - z / cz) / (kThree * (z * z) - kOne) + c);
}

// 7: c replaced in a Mandelbrot picture only
void formula09_07_pixel_init(IterState* v) { sine_of_c_in_mandelbrot(v); }
void formula09_07_iterate(IterState* v) { tangent_step(v, cubic_over_three_z_less_one); }

// 8: c replaced in both modes, z := 1 in a Mandelbrot picture
void formula09_08_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, csin_c());
    start_at_one_in_mandelbrot(v);
}
void formula09_08_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - cubic_over_three_z_less_one(z) + c);
}

// 9
void formula09_09_pixel_init(IterState* v) { start_at_one_in_mandelbrot(v); }
void formula09_09_iterate(IterState* v) {
    begin_step(v);
    const Cplx secant = kOne / ccos_z();
    set_z(v, z - (cube(z) - kOne) / (kThree * (z * z)) + secant * c);
}

// 10: the Newton step's result to the fourth power, times c
void formula09_10_pixel_init(IterState*) {}
void formula09_10_iterate(IterState* v) {
    begin_step(v);
    const Cplx w = z - cubic_over_three_z_less_one(z);
    set_z(v, fourth(w) * c);
}

// 11: the Newton step's result times c
void formula09_11_pixel_init(IterState*) {}
void formula09_11_iterate(IterState* v) {
    begin_step(v);
    const Cplx w = z - (z * z - z) / (kTwo * z - kOne);
    set_z(v, w * c);
}

// 12: c := 1/cos(c) in both modes
void formula09_12_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, kOne / ccos_c());
}
void formula09_12_iterate(IterState* v) { quartic_c_step(v); }

// 13: c := cos(c) in both modes
void formula09_13_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, ccos_c());
}
void formula09_13_iterate(IterState* v) { quartic_c_step(v); }

// 14
void formula09_14_pixel_init(IterState*) {}
void formula09_14_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - z * c * (fourth(z) - kOne) / (kFour * cube(z)) + c);
}

// 15
void formula09_15_pixel_init(IterState*) {}
void formula09_15_iterate(IterState* v) {
    begin_step(v);
    set_z(v, z - z * (cube(z) - z) / (kThree * (z * z) - z) + c);
}

// 16: as record 2 without the start
void formula09_16_pixel_init(IterState*) {}
void formula09_16_iterate(IterState* v) { tangent_step(v, cubic_over_two_z); }

// 17: as record 3 without the start
void formula09_17_pixel_init(IterState*) {}
void formula09_17_iterate(IterState* v) { tangent_step(v, cubic_over_three_z_less_one); }

// 18: the divisor 2z - z as written
void formula09_18_pixel_init(IterState*) {}
void formula09_18_iterate(IterState* v) {
    tangent_step(v, [](Cplx a) { return (cube(a) - kOne) / (kTwo * a - a); });
}

// 19
void formula09_19_pixel_init(IterState*) {}
void formula09_19_iterate(IterState* v) {
    tangent_step(v, [](Cplx a) { return (a * a - kOne) / a; });
}

// 20: the divisor 3z + z as written
void formula09_20_pixel_init(IterState*) {}
void formula09_20_iterate(IterState* v) {
    tangent_step(v, [](Cplx a) { return (cube(a) - a) / (kThree * a + a); });
}

}  // namespace

#define RECORD(n) formula09_image_init, formula09_##n##_pixel_init, formula09_##n##_iterate

VOLMAR_PLUGIN_INFO(21) = {
    {RECORD(00), kDatedQuadraticText, kDatedQuadraticNote},
    {RECORD(01), "tan(z) + (z*sin(c)) ", "Brisvane "},
    {RECORD(02), "init z=1;      z = z-tan(z)*((z*z*z-z)/(3*z-z))+c; ", " "},
    {RECORD(03), "init c=sin(c); z = z-tan(z)*((z*z*z-z)/(3*z-1))+c; ", " "},
    {RECORD(04), "init z=pixel;  z = ((z-(z*z*z*z-1)/(4*z))^4)*c; ", " "},
    {RECORD(05), "init z=1;      z = z-(z*z*z-z)/(3*z*z - 1/ccos_z())+c; ", " "},
    {RECORD(06), "init z=1;      z = z-(z*z*z-z/cos())/(3*z*z-1)+c; ", " "},
    {RECORD(07), "init c=sin(c); z = z-(tan(z))*((z*z*z-z)/(3*z-1))+c; ", " "},
    {RECORD(08), "init c=sin(c); z = z-((z*z*z-z)/(3*z-1))+c;", " "},
    {RECORD(09), "init z=1;      z = z-((z*z*z-1)/(3*z*z))+1/cos(z)*c; ", " "},
    {RECORD(10), "z = z-z*z*z*c*(z*z*z-z)/(3*z-1); ", " "},
    {RECORD(11), "z = z-c*(z*z-z)/(2*z-1); ", " "},
    {RECORD(12), "init c=1/cos(c); z = z = (z-c*(z*z*z*z-1)/(4*z*z*z))+c; ", " "},
    {RECORD(13), "init c=cos(c); z = (z-c*(z*z*z*z-1)/(4*z*z*z))+c; ", " "},
    {RECORD(14), "z = z-(z*c*(z*z*z*z-1)/(4*z*z*z))+c; ", " "},
    {RECORD(15), "z = z-(z*(z*z*z-z)/(3*z*z-z))+c; ", " "},
    {RECORD(16), "z = z-(tan(z))*((z*z*z-z)/(3*z-z))+c; ", " "},
    {RECORD(17), "z = z-(tan(z))*((z*z*z-z)/(3*z-1))+c; ", " "},
    {RECORD(18), "z = z-(tan(z))*((z*z*z-1)/(2*z-z))+c; ", " "},
    {RECORD(19), "z = z-tan(z)*((z*z-1)/z)+c; ", " "},
    {RECORD(20), "z = z-tan(z)*((z*z*z-z)/(3*z+z))+c; ", " "},
};
