// formula08: the sine-and-cosine Newton maps of the dated series with helpers
// bound at 100. No start tests the Julia flag: every start applies in both modes.
#include "../formula07/sine_newton_steps.h"

namespace {

void formula08_image_init(IterState*) {}

// Record 0 sets no start value, so its step iterates from the z the state already holds.
void formula08_00_pixel_init(IterState*) {}
// Scales the state's z by -3/5: 5+10i becomes -3-6i. Works on the state, so no working copy has to
// be loaded first.
void formula08_01_pixel_init(IterState* v) { set_z(v, three_fifths_negated(state_z(v))); }
// The step divides by 4z^3, which is 4 at this start. Its quotient is then (1-1)/4 = 0, so the
// first result is 1 + c.
void formula08_02_pixel_init(IterState* v) { set_z(v, real(1.0)); }
void formula08_03_pixel_init(IterState* v) { set_z(v, three_fifths_negated(state_z(v))); }

void formula08_04_pixel_init(IterState* v) {
    // t must be taken before set_z overwrites the state: step 4 multiplies the cosine by the
    // unscaled z. For 5+10i, t stays 5+10i while z starts at 4+8i.
    t = state_z(v);
    set_z(v, four_fifths(state_z(v)));
}

// Start of records 5, 7, 10, 11 and 12, whose steps read t as a factor of the sine or cosine. With
// the two lines swapped, t would be 1 for each pixel.
void pixel_then_one(IterState* v) {
    t = state_z(v);
    set_z(v, real(1.0));
}
void formula08_05_pixel_init(IterState* v) { pixel_then_one(v); }

// The step does not read t; the start sets it to 1 all the same.
void formula08_06_pixel_init(IterState* v) {
    set_z(v, real(1.0));
    t = real(1.0);
}

void formula08_07_pixel_init(IterState* v) { pixel_then_one(v); }

void sine_of_pixel_then_one(IterState* v) {
    // csin_arg is handed its operand, so the working copy z need not be loaded. The sine has to be
    // taken before the state's z becomes 1.
    t = csin_arg(state_z(v));
    set_z(v, real(1.0));
}
void formula08_08_pixel_init(IterState* v) { sine_of_pixel_then_one(v); }
void formula08_09_pixel_init(IterState* v) { sine_of_pixel_then_one(v); }

void formula08_10_pixel_init(IterState* v) { pixel_then_one(v); }
void formula08_11_pixel_init(IterState* v) { pixel_then_one(v); }
void formula08_12_pixel_init(IterState* v) { pixel_then_one(v); }

void formula08_13_pixel_init(IterState* v) {
    t = state_z(v);
    // csin_z takes no argument and works on the working copy, so z is loaded first; otherwise the
    // sine would be of a value left from earlier work. t is the pixel's z itself, not its sine,
    // and comes from the state, so a clamp of the copy does not reach it.
    z = state_z(v);
    set_z(v, csin_z());
}

void formula08_14_pixel_init(IterState*) {}
// Record 15's step is empty as well, so z keeps its entry value throughout.
void formula08_15_pixel_init(IterState*) {}
void formula08_16_pixel_init(IterState*) {}
void formula08_17_pixel_init(IterState*) {}
void formula08_18_pixel_init(IterState*) {}
void formula08_19_pixel_init(IterState*) {}
void formula08_20_pixel_init(IterState*) {}

}  // namespace

// Row n pairs start n with step n. Keep the pairs together: a step that reads t relies on its own
// start having set it.
VOLMAR_PLUGIN_INFO(21) = {
    {formula08_image_init, formula08_00_pixel_init, sine_newton_00_iterate, kDatedQuadraticText, kDatedQuadraticNote},
    {formula08_image_init, formula08_01_pixel_init, sine_newton_01_iterate, kText01, kNote},
    {formula08_image_init, formula08_02_pixel_init, sine_newton_02_iterate, kText02, kNote},
    {formula08_image_init, formula08_03_pixel_init, sine_newton_03_iterate, kText03, kNote},
    {formula08_image_init, formula08_04_pixel_init, sine_newton_04_iterate, kText04, kNote},
    {formula08_image_init, formula08_05_pixel_init, sine_newton_05_iterate, kText05, kNote},
    {formula08_image_init, formula08_06_pixel_init, sine_newton_06_iterate, kText06, kNote},
    {formula08_image_init, formula08_07_pixel_init, sine_newton_07_iterate, kText07, kNote},
    {formula08_image_init, formula08_08_pixel_init, sine_newton_08_iterate, kText08, kNote},
    {formula08_image_init, formula08_09_pixel_init, sine_newton_09_iterate, kText09, kNote},
    {formula08_image_init, formula08_10_pixel_init, sine_newton_10_iterate, kText10, kNote},
    {formula08_image_init, formula08_11_pixel_init, sine_newton_11_iterate, kText11, kNote},
    {formula08_image_init, formula08_12_pixel_init, sine_newton_12_iterate, kText12, kNote},
    {formula08_image_init, formula08_13_pixel_init, sine_newton_13_iterate, kText13, kNote},
    {formula08_image_init, formula08_14_pixel_init, sine_newton_14_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_15_pixel_init, sine_newton_15_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_16_pixel_init, sine_newton_16_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_17_pixel_init, sine_newton_17_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_18_pixel_init, sine_newton_18_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_19_pixel_init, sine_newton_19_iterate, kTextTest, kNote},
    {formula08_image_init, formula08_20_pixel_init, sine_newton_20_iterate, kTextTest, kNote},
};
