// formula05: Newton-type maps of z^3 mixed with tangent, sine, cosine and
// exponential, with sine, cosine and exponential starts. Helpers clamp at
// plus or minus 100.
//
// A step that calls a helper on z reads every z (its powers included) as the
// working copy that the helper left; only record 20's outer factor is the
// state's z. Where a step first forms a Newton value w, w goes into the copy
// and the helpers act on it.
#include "dated_series.h"

namespace {

Cplx c1{0.0, 0.0};  // per-pixel factor of records 6 to 8

void formula05_image_init(IterState*) {}

// 0: z := z*z + c
void formula05_00_pixel_init(IterState*) {}
void formula05_00_iterate(IterState* v) { dated_quadratic_step(v); }

// Newton value of z^3 - 1 that records 1 and 2 put into the copy:
// w := z - (z^3 - 1)/(3z^2) + c
void cube_newton_into_copy(IterState* v) {
    begin_step(v);
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    z = z - (p3 - real(1)) / (real(3) * p2) + c;
}

// 1: w := Newton value; z := w - tan w
void formula05_01_pixel_init(IterState*) {}
void formula05_01_iterate(IterState* v) {
    cube_newton_into_copy(v);
    const Cplx tw = ctan_z();
    set_z(v, z - tw);
}

// 2: w := Newton value; z := w - sin w
void formula05_02_pixel_init(IterState*) {}
void formula05_02_iterate(IterState* v) {
    cube_newton_into_copy(v);
    const Cplx sw = csin_z();
    set_z(v, z - sw);
}

// 3: c := cos c; z := z - c*(z^3 - cos z)/(3z^2) + c
void formula05_03_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, ccos_c());
}
void formula05_03_iterate(IterState* v) {
    begin_step(v);
    const Cplx co = ccos_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - c * (p3 - co) / (real(3) * p2) + c);
}

// Step of records 4 and 5: z := z - (z^3 - exp z)/(3z^2) + c
void exponential_step(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - e) / (real(3) * p2) + c);
}

// 4: c := exp of the pixel's z in a Julia picture, exp c otherwise; z := sin z
void formula05_04_pixel_init(IterState* v) {
    z = state_z(v);
    c = state_c(v);
    set_c(v, mandelbrot_picture(v) ? cexp_c() : cexp_z());
    set_z(v, csin_z());
}
void formula05_04_iterate(IterState* v) { exponential_step(v); }

// 5: c := exp c; z := exp z
void formula05_05_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, cexp_c());
    z = state_z(v);
    set_z(v, cexp_z());
}
void formula05_05_iterate(IterState* v) { exponential_step(v); }

// Step of records 6 and 7: z := z - (z^3 - c1*exp z)/(3z^2) + c
void scaled_exponential_step(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - c1 * e) / (real(3) * p2) + c);
}

// 6: c1 := sin of the pixel's z in a Julia picture, sin c otherwise; z := 1
void formula05_06_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) {
        c = state_c(v);
        c1 = csin_c();
    } else {
        z = state_z(v);
        c1 = csin_z();
    }
    set_z(v, real(1));
}
void formula05_06_iterate(IterState* v) { scaled_exponential_step(v); }

// 7: c1 := 1/cos c; z := 1
void formula05_07_pixel_init(IterState* v) {
    c = state_c(v);
    c1 = real(1) / ccos_c();
    set_z(v, real(1));
}
void formula05_07_iterate(IterState* v) { scaled_exponential_step(v); }

// 8: c1 := exp of the pixel's z; z := 1; z := z - (z^3 + c1 + exp z)/(3z^2) + c
void formula05_08_pixel_init(IterState* v) {
    z = state_z(v);
    c1 = cexp_z();
    set_z(v, real(1));
}
void formula05_08_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 + c1 + e) / (real(3) * p2) + c);
}

// 9: z := z - (z^3 - z)/(3z^2 - exp z) + c
void formula05_09_pixel_init(IterState*) {}
void formula05_09_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - z) / (real(3) * p2 - e) + c);
}

// 10: z := z - (z^3 + exp z)/(3z^2 + 1) + c
void formula05_10_pixel_init(IterState*) {}
void formula05_10_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 + e) / (real(3) * p2 + real(1)) + c);
}

// 11: z := z - tan z*(z^3 - exp z)/(3z^2) + c
void formula05_11_pixel_init(IterState*) {}
void formula05_11_iterate(IterState* v) {
    begin_step(v);
    const Cplx tz = ctan_z();
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - tz * (p3 - e) / (real(3) * p2) + c);
}

// 12: c := cos c; z := z - (z^2 - exp z)/(2z - 1) + c
void formula05_12_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, ccos_c());
}
void formula05_12_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2);
    set_z(v, z - (p2 - e) / (real(2) * z - real(1)) + c);
}

// 13: c := sin c; z := z - (z^2 + exp z)/(2z) + c
void formula05_13_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, csin_c());
}
void formula05_13_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2);
    set_z(v, z - (p2 + e) / (real(2) * z) + c);
}

// 14: z := z - (z^3 - cos z*exp z)/(3z^2) + c
void formula05_14_pixel_init(IterState*) {}
void formula05_14_iterate(IterState* v) {
    begin_step(v);
    const Cplx co = ccos_z();
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - (p3 - co * e) / (real(3) * p2) + c);
}

// 15: z := z - (z^4 - exp z)/(3z^2) + c
void formula05_15_pixel_init(IterState*) {}
void formula05_15_iterate(IterState* v) {
    begin_step(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p4 = power(z, 4);
    set_z(v, z - (p4 - e) / (real(3) * p2) + c);
}

// 16: z := sin z in both modes; w := z - (z^5 - z)/(5z^4 - z); z := w*w*exp w*c
void formula05_16_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, csin_z());
}
void formula05_16_iterate(IterState* v) {
    begin_step(v);
    const Cplx p4 = power(z, 4), p5 = power(z, 5);
    z = z - (p5 - z) / (real(5) * p4 - z);
    const Cplx e = cexp_z();
    set_z(v, z * z * e * c);
}

// 17: z := -(3z)/5 in both modes;
//     w := z - (z^5 + z^4*c + z + c)/(5z^4 + 4z^3*c + 1); z := exp w / c
void formula05_17_pixel_init(IterState* v) {
    z = state_z(v);
    set_z(v, -(real(3) * z) / real(5));
}
void formula05_17_iterate(IterState* v) {
    begin_step(v);
    const Cplx p3 = power(z, 3), p4 = power(z, 4), p5 = power(z, 5);
    z = z - (p5 + p4 * c + z + c) / (real(5) * p4 + real(4) * p3 * c + real(1));
    const Cplx e = cexp_z();
    set_z(v, e / c);
}

// 18: c := sin c; Mandelbrot start exp z; z := z - sin z*(z^3 - z)/(3z^2 - z) + c
void formula05_18_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, csin_c());
    if (mandelbrot_picture(v)) {
        z = state_z(v);
        set_z(v, cexp_z());
    }
}
void formula05_18_iterate(IterState* v) {
    begin_step(v);
    const Cplx s = csin_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - s * (p3 - z) / (real(3) * p2 - z) + c);
}

// 19: c := cos c; Mandelbrot start sin z;
//     z := z - cos z*(z^3 - exp z)/(3z^2 - z) + c
void formula05_19_pixel_init(IterState* v) {
    c = state_c(v);
    set_c(v, ccos_c());
    if (mandelbrot_picture(v)) {
        z = state_z(v);
        set_z(v, csin_z());
    }
}
void formula05_19_iterate(IterState* v) {
    begin_step(v);
    const Cplx co = ccos_z();
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - co * (p3 - e) / (real(3) * p2 - z) + c);
}

// 20: Mandelbrot only c := cos c; z := sin z in both modes;
//     z := z - s*(z^3 - exp z)/(3z^2) + c with s the state's z, unclamped
void formula05_20_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) {
        c = state_c(v);
        set_c(v, ccos_c());
    }
    z = state_z(v);
    set_z(v, csin_z());
}
void formula05_20_iterate(IterState* v) {
    begin_step(v);
    const Cplx s = state_z(v);
    const Cplx e = cexp_z();
    const Cplx p2 = power(z, 2), p3 = power(z, 3);
    set_z(v, z - s * (p3 - e) / (real(3) * p2) + c);
}

}  // namespace

#define F05(n) formula05_image_init, formula05_##n##_pixel_init, formula05_##n##_iterate

VOLMAR_PLUGIN_INFO(21) = {
    {F05(00), kDatedQuadraticText, kDatedQuadraticNote},
    {F05(01), "z = (z-(z*z*z-1)/(3*z*z)+c); z=z-tan(z); ", " "},
    {F05(02), "z = (z-(z*z*z-1)/(3*z*z)+c); z=z-sin(z); ", " "},
    {F05(03), "z = z-cos(c)*(z*z*z-cos(z))/(3*z*z)+cos(c); ", " "},
    {F05(04), "init z=exp(z); z = z-(z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {F05(05), "init c=exp(c); init z=exp(z); z = z - (z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {F05(06), "init c1=sin(z);   z = z-(z*z*z-c1*cexp(z))/(3*z*z)+c; ", " "},
    {F05(07), "init c1=1/cos(c); z = z-(z*z*z-c1*exp(z))/(3*z*z)+c; ", " "},
    {F05(08), "init c1=exp(z);   z = z-(z*z*z+c1+exp(z))/(3*z*z)+c; ", " "},
    {F05(09), "z = z-(z*z*z-z)/(3*z*z-exp(z))+c; ", " "},
    {F05(10), "z = z-z*z*z+exp(z))/(3*z*z+1)+c; ", " "},
    {F05(11), "z = z-tan(z)*(z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {F05(12), "z = z-(z*z-exp(z))/(2*z-1)+c; ", " "},
    {F05(13), "init c=sin(c); z = z - (z*z+exp(z))/(2*z)+c; ", " "},
    {F05(14), "z = z-(z*z*z-cos(z)*exp(z))/(3*z*z)+c; ", " "},
    {F05(15), "z = z-(z*z*z*z-exp(z))/(3*z*z)+c; ", " "},
    {F05(16), "init z=sin(z); z = z-((z^5)-z)/(5*(z^4)-z); z=z*z*exp(z)*c;", " "},
    {F05(17), "init z = -(3*z)/5; z = z-(z2*z2*z + z2*z2*c + z + c)/(5*z2*z2 + 4*z2*z*c + 1); ", " "},
    {F05(18), "init c=sin(c); init z=sin(z); z = z-sin(z)*(z*z*z-z)/(3*z*z-z)+c; ", " "},
    {F05(19), "init c=cos(c); init z=sin(z); z = z-cos(z)*(z*z*z-exp(z))/(3*z*z-z)+c; ", " "},
    {F05(20), "init c=cos(c); init z=sin(z); z = z-z*(z*z*z-exp(z))/(3*z*z)+c; ", " "},
};
