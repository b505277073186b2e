// formula03: Newton-type maps of polynomials, with cosine, sine, exponential
// and logarithm starts, the tangent-like maps of records 12 to 14, the N/Mset
// maps and Magneto. Helpers clamp at plus or minus 100.
//
// In a step that calls a helper on z, the powers named z2 are formed from the
// working copy before the call and keep their unclamped value; every other z
// is the copy as the helper left it.
#include "dated_series.h"

namespace {

Cplx c1{0.0, 0.0};  // per-pixel factor of records 12 to 14
Cplx ez{0.0, 0.0};  // per-pixel factor of record 6

void formula03_image_init(IterState*) {}

// 0: z := z*z + c
void formula03_00_pixel_init(IterState*) {}
void formula03_00_iterate(IterState* v) { dated_quadratic_step(v); }

// 1: z := z - (z^3 - z)/(3z^2 - 1) + c
void formula03_01_pixel_init(IterState*) {}
void formula03_01_iterate(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - z) / (real(3) * p2 - real(1)) + c);
}

// 2: Mandelbrot start 1; z := z - (z^4 - z)/(4z^3 - 1) + c
void formula03_02_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, real(1));
}
void formula03_02_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4);
    set_z(v, z - (p4 - z) / (real(4) * p3 - real(1)) + c);
}

// 3: Mandelbrot start 1; z := z - (z^5 - 1)/(5z^4 - 1) + c
void formula03_03_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, real(1));
}
void formula03_03_iterate(IterState* v) {
    begin_step(v);
    const Cplx p4 = power(z, 4), p5 = power(z, 5);
    set_z(v, z - (p5 - real(1)) / (real(5) * p4 - real(1)) + c);
}

// 4: z := z - (z^4*c - z + c)/(4z^3*c)
void formula03_04_pixel_init(IterState*) {}
void formula03_04_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4);
    set_z(v, z - (p4 * c - z + c) / (real(4) * p3 * c));
}

// 5: z := z - (z^4*c - z + c - 1)/(4z^3*c) + c
void formula03_05_pixel_init(IterState*) {}
void formula03_05_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4);
    set_z(v, z - (p4 * c - z + c - real(1)) / (real(4) * p3 * c) + c);
}

// 6 "twister_weed": ez := exp of the pixel's z; z := z - ez*(z^3 - 1)/(3z^2) + c
void formula03_06_pixel_init(IterState* v) {
    z = state_z(v);
    ez = cexp_z();
}
void formula03_06_iterate(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - ez * (p3 - real(1)) / (real(3) * p2) + c);
}

// Step of records 7 to 9: z2 := z*z; z := z - (z*z2 - exp(z))/(3*z2) + c
void cosine_exponential_step(IterState* v) {
    begin_step(v);
    const Cplx z2 = z * z;
    const Cplx e = cexp_z();
    set_z(v, z - (z * z2 - e) / (real(3) * z2) + c);
}

// 7 "cosine exponential": c := cos of the pixel's z; Mandelbrot start 1
void formula03_07_pixel_init(IterState* v) {
    z = state_z(v);
    set_c(v, ccos_z());
    if (mandelbrot_picture(v)) set_z(v, real(1));
}
void formula03_07_iterate(IterState* v) { cosine_exponential_step(v); }

// 8 "sine exponential": c := sin of the pixel's z; Mandelbrot start 1
void formula03_08_pixel_init(IterState* v) {
    z = state_z(v);
    set_c(v, csin_z());
    if (mandelbrot_picture(v)) set_z(v, real(1));
}
void formula03_08_iterate(IterState* v) { cosine_exponential_step(v); }

// 9 "log_init": z := log z in both modes
void formula03_09_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, clog_z());
}
void formula03_09_iterate(IterState* v) { cosine_exponential_step(v); }

// 10: z := z - (z^3 - z^2 - z)/(3z^2 - 2z - 1) + c
void formula03_10_pixel_init(IterState*) {}
void formula03_10_iterate(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - p2 - z) / (real(3) * p2 - real(2) * z - real(1)) + c);
}

// 11: z := cos z in both modes; z := z - (z^4 - z^3 - z^2 - z)/(4z^3 - 3z^2 - 2z) + c
void formula03_11_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, ccos_z());
}
void formula03_11_iterate(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3), p4 = power(z, 4);
    set_z(v, z - (p4 - p3 - p2 - z) / (real(4) * p3 - real(3) * p2 - real(2) * z) + c);
}

// 12: c1 := sin c; z := sin z / cos z + z*c1
void formula03_12_pixel_init(IterState* v) {
    c = state_c(v);
    c1 = csin_c();
}
void formula03_12_iterate(IterState* v) {
    begin_step(v);
    const Cplx s = csin_z();
    const Cplx co = ccos_z();
    set_z(v, s / co + z * c1);
}

// Step of records 13 and 14: z := cos z / sin z + z*c1
void cotangent_step(IterState* v) {
    begin_step(v);
    const Cplx co = ccos_z();
    const Cplx s = csin_z();
    set_z(v, co / s + z * c1);
}

// 13: c1 := cos c
void formula03_13_pixel_init(IterState* v) {
    c = state_c(v);
    c1 = ccos_c();
}
void formula03_13_iterate(IterState* v) { cotangent_step(v); }

// 14: c1 := exp of the pixel's z
void formula03_14_pixel_init(IterState* v) {
    z = state_z(v);
    c1 = cexp_z();
}
void formula03_14_iterate(IterState* v) { cotangent_step(v); }

// Start of records 15 and 16 in both modes: z := -(3z)/5
void start_three_fifths(IterState* v) {
    z = state_z(v);
    set_z(v, -(real(3) * z) / real(5));
}

// 15: z := z - (z^5 + z^4*c + c)/(5z^4 + 4z^3*c)
void formula03_15_pixel_init(IterState* v) { start_three_fifths(v); }
void formula03_15_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4), p5 = power(z, 5);
    set_z(v, z - (p5 + p4 * c + c) / (real(5) * p4 + real(4) * p3 * c));
}

// 16: z := z - (z^5 + z^4*c + z + c)/(5z^4 + 4z^3*c + 1)
void formula03_16_pixel_init(IterState* v) { start_three_fifths(v); }
void formula03_16_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4), p5 = power(z, 5);
    set_z(v, z - (p5 + p4 * c + z + c) / (real(5) * p4 + real(4) * p3 * c + real(1)));
}

// 17: z := -0.5/z in both modes; z := z - (z^4*c + z^3 + z + c)/(4z^3*c + 3z^2 + 1)
void formula03_17_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, real(-0.5) / z);
}
void formula03_17_iterate(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3), p4 = power(z, 4);
    set_z(v, z - (p4 * c + p3 + z + c) / (real(4) * p3 * c + real(3) * p2 + real(1)));
}

// 18 "Magneto": Mandelbrot start 0; q := (z*z + c - 1)/(2z + c - 2); z := q*q
void formula03_18_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, real(0));
}
void formula03_18_iterate(IterState* v) {
    begin_step(v);
    const Cplx q = (z * z + c - real(1)) / (real(2) * z + c - real(2));
    set_z(v, q * q);
}

// 19: z := -4896/(5814z) in both modes;
//     z := z - (19z^18*c + 18z^17 - z)/(342z^17*c + 306z^16 - 1)
void formula03_19_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, real(-4896) / (real(5814) * z));
}
void formula03_19_iterate(IterState* v) {
    begin_step(v);
    const Cplx p16 = power(z, 16), p17 = p16 * z, p18 = p17 * z;
    set_z(v, z - (real(19) * p18 * c + real(18) * p17 - z) /
                     (real(342) * p17 * c + real(306) * p16 - real(1)));
}

// 20: z := -(24z)/25 in both modes;
//     z := z - (z^50 + z^49*c - z)/(50z^49 + 49z^48*c - 1)
void formula03_20_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, -(real(24) * z) / real(25));
}
void formula03_20_iterate(IterState* v) {
    begin_step(v);
    const Cplx p48 = power(z, 48), p49 = p48 * z, p50 = p49 * z;
    set_z(v, z - (p50 + p49 * c - z) / (real(50) * p49 + real(49) * p48 * c - real(1)));
}

}  // namespace

#define F03(n) formula03_image_init, formula03_##n##_pixel_init, formula03_##n##_iterate

VOLMAR_PLUGIN_INFO(21) = {
    {F03(00), kDatedQuadraticText, kDatedQuadraticNote},
    {F03(01), "z = z-((z*z*z-z)/(3*z*z-1))+c; ", " "},
    {F03(02), "v = z-(((z^4)-z)/(4*(z^3)-1))+c; ", " "},
    {F03(03), "z = z-(((z^5)-1)/(5*(z^4)-1))+c; ", " "},
    {F03(04), "z = z-((z^4)*c-z+c)/(4*(z^3)*c); ", " "},
    {F03(05), "z = z-((z^4)*c-z+c-1)/(4*(z^3)*c)+c; ", " "},
    {F03(06), "twister_weed ", " "},
    {F03(07), "cosine exponential ", " "},
    {F03(08), "sine exponential ", " "},
    {F03(09), "log_init ", " "},
    {F03(10), "z = z-((z*z*z-z*z-z)/(3*z*z-2*z-1))+c;", " "},
    {F03(11), "init z = ccos_z(); z=z-(((z^4)-(z^3)-z*z-z)/(4*(z^3)-3*z*z-2*z))+c; ", " "},
    {F03(12), "init c1 = csin_c(); z = csin_z()/ccos_z() + z*c1; ", "formula by Brisvane "},
    {F03(13), "init c1 = ccos_c(); z = ccos_z()/csin_z() + z*c1; ", "variation of formula by Brisvane  "},
    {F03(14), "init c1 = cexp_z(); z = ccos_z()/csin_z() + z*c1; ", "variation of formula by Brisvane   "},
    {F03(15), "init z = -(3*v->z)/5; z = z-((z^5)+(z^4)*c+c)/(5*(z^4) + 4*(z^3)*c); ", "N/Mset "},
    {F03(16), "init v = -(3*v->z)/5; z = z-(z2*z2*z+z2*z2*c+z+c)/(5*z2*z2 + 4*z2*z*c + 1); ",
     "N/Mset Diamond"},
    {F03(17), "init z = -.5/z; z = z-(z1*z1*c+z1*z+z+c)/(4*z1*z*c+3*z1+1); ", "N/Mset "},
    {F03(18), "init z=0; z = (z*z+c-1)/(2*z+c-2); ", "Magneto "},
    {F03(19), "init z = -4896/(5814*z); z = z-(19*z16*z2*c+18*z16*z-z)/(342*z16*z*c+306*z16-1); ",
     "N/Mset "},
    {F03(20), "init z = -(24*v->z)/25 ; z = z-(z48*z2+z48*z*c-z)/(50*z48*z+49*z48*c-1); ", "N/Mset "},
};
