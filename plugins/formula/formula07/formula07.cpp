// formula07: the sine-and-cosine Newton maps of the dated series with helpers
// bound at 50. Most starts apply only in a Mandelbrot picture; in a Julia
// picture the pixel point is kept.
#include "sine_newton_steps.h"

namespace {

void formula07_image_init(IterState*) {}

void formula07_00_pixel_init(IterState*) {}

void formula07_01_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, three_fifths_negated(state_z(v)));
}

void formula07_02_pixel_init(IterState* v) { set_z(v, state_z(v) + real(1.0)); }

void formula07_03_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, three_fifths_negated(state_z(v)));
}

// Records 4 and 5 leave t alone in a Julia picture: their steps then read
// whatever the library's last start left in it.
void formula07_04_pixel_init(IterState* v) {
    if (!mandelbrot_picture(v)) return;
    t = state_z(v);
    set_z(v, four_fifths(state_z(v)));
}

void formula07_05_pixel_init(IterState* v) {
    if (!mandelbrot_picture(v)) return;
    t = state_z(v);
    set_z(v, real(1.0));
}

// The step does not read t; the start sets it to 1 all the same.
void formula07_06_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, real(1.0));
    t = real(1.0);
}

// t takes z after the start: 1 in a Mandelbrot picture, the pixel point in a Julia one.
void formula07_07_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) set_z(v, real(1.0));
    t = state_z(v);
}

void sine_of_pixel_then_one(IterState* v) {
    if (mandelbrot_picture(v)) {
        t = csin_arg(state_z(v));
        set_z(v, real(1.0));
    } else {
        t = real(1.0);
    }
}
void formula07_08_pixel_init(IterState* v) { sine_of_pixel_then_one(v); }
void formula07_09_pixel_init(IterState* v) { sine_of_pixel_then_one(v); }

void pixel_then_one(IterState* v) {
    if (mandelbrot_picture(v)) {
        t = state_z(v);
        set_z(v, real(1.0));
    } else {
        t = real(1.0);
    }
}
void formula07_10_pixel_init(IterState* v) { pixel_then_one(v); }
void formula07_11_pixel_init(IterState* v) { pixel_then_one(v); }
void formula07_12_pixel_init(IterState* v) { pixel_then_one(v); }

// csin_z clamps and lifts the working copy; t keeps the pixel's own z.
void formula07_13_pixel_init(IterState* v) {
    if (mandelbrot_picture(v)) {
        t = state_z(v);
        z = state_z(v);
        set_z(v, csin_z());
    } else {
        t = real(1.0);
    }
}

void formula07_14_pixel_init(IterState*) {}
void formula07_15_pixel_init(IterState*) {}
void formula07_16_pixel_init(IterState*) {}
void formula07_17_pixel_init(IterState*) {}
void formula07_18_pixel_init(IterState*) {}
void formula07_19_pixel_init(IterState*) {}
void formula07_20_pixel_init(IterState*) {}

}  // namespace

VOLMAR_PLUGIN_INFO(21) = {
    {formula07_image_init, formula07_00_pixel_init, sine_newton_00_iterate, kDatedQuadraticText, kDatedQuadraticNote},
    {formula07_image_init, formula07_01_pixel_init, sine_newton_01_iterate, kText01, kNote},
    {formula07_image_init, formula07_02_pixel_init, sine_newton_02_iterate, kText02, kNote},
    {formula07_image_init, formula07_03_pixel_init, sine_newton_03_iterate, kText03, kNote},
    {formula07_image_init, formula07_04_pixel_init, sine_newton_04_iterate, kText04, kNote},
    {formula07_image_init, formula07_05_pixel_init, sine_newton_05_iterate, kText05, kNote},
    {formula07_image_init, formula07_06_pixel_init, sine_newton_06_iterate, kText06, kNote},
    {formula07_image_init, formula07_07_pixel_init, sine_newton_07_iterate, kText07, kNote},
    {formula07_image_init, formula07_08_pixel_init, sine_newton_08_iterate, kText08, kNote},
    {formula07_image_init, formula07_09_pixel_init, sine_newton_09_iterate, kText09, kNote},
    {formula07_image_init, formula07_10_pixel_init, sine_newton_10_iterate, kText10, kNote},
    {formula07_image_init, formula07_11_pixel_init, sine_newton_11_iterate, kText11, kNote},
    {formula07_image_init, formula07_12_pixel_init, sine_newton_12_iterate, kText12, kNote},
    {formula07_image_init, formula07_13_pixel_init, sine_newton_13_iterate, kText13, kNote},
    {formula07_image_init, formula07_14_pixel_init, sine_newton_14_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_15_pixel_init, sine_newton_15_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_16_pixel_init, sine_newton_16_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_17_pixel_init, sine_newton_17_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_18_pixel_init, sine_newton_18_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_19_pixel_init, sine_newton_19_iterate, kTextTest, kNote},
    {formula07_image_init, formula07_20_pixel_init, sine_newton_20_iterate, kTextTest, kNote},
};
