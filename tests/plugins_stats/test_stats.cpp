// A render library whose records call the orbit statistics helpers the way
// the render libraries do, and probes of every reset variant.
#include "render_frame.h"
#include "orbit_stats.h"
#include "stats_records.h"

namespace {

// Gives each reset_state<V> a plain IterState* signature, so that its address can serve as the
// template argument of reset_pixel_init.
template <ResetVariant V>
void reset(IterState* v) {
    reset_state<V>(v);
}

constexpr PluginRoutine kResetA = reset_pixel_init<reset<ResetVariant::A>>;

void orbit_step(IterState* v) { record_orbit(v); }
void orbit_done(IterState* v) { orbit_stats<OrbitGuard::n_above_1>(v); }

void values_orbit_step(IterState* v) {
    record_values(v);
    record_orbit(v);
}
void values_orbit_done(IterState* v) {
    value_stats(v);
    orbit_stats<OrbitGuard::n_above_1>(v);
}

// Both recorders are fed through the shared xsample and ysample, which hold z for the value
// recorder and are then overwritten with c for the orbit recorder. Each pair of assignments
// therefore has to stay directly ahead of its own call.
void samples_step(IterState* v) {
    xsample = v->zx;
    ysample = v->zy;
    record_sample_values(v);
    xsample = v->cx;
    ysample = v->cy;
    record_sample_orbit(v);
}
void samples_done(IterState* v) {
    abs_value_stats(v);
    abs_orbit_stats(v);
}

void orbit_or_zero_step(IterState* v) { record_orbit_or_zero(v); }
void orbit_or_zero_done(IterState* v) { orbit_stats<OrbitGuard::n_above_2>(v); }

void stats_step(IterState* v) { update_stats(v); }
// Steps 0 and 1 are left out, so the first update a pixel gets is the one at iter 2.
void stats_from2_step(IterState* v) {
    if (v->iter < 2) return;
    update_stats(v);
}
// xstat and ystat live outside the IterState, so they are copied into it, and only after
// finish_stats has run.
void stats_done(IterState* v) {
    finish_stats(v);
    v->xaux = xstat;
    v->yaux = ystat;
}

void stats_orbit_step(IterState* v) {
    update_stats(v);
    update_orbit_stats(v);
}
void stats_orbit_done(IterState* v) {
    finish_stats(v);
    finish_orbit_stats(v);
}

// Copies values kept outside the IterState into its result fields. The probe records iterate with
// none_iterate, so no step recorder runs between reset and copy. Here xstat lands in yaux, whereas
// stats_done puts it in xaux.
void probe_done(IterState* v) {
    v->xtot = limit;
    v->ytot = dStrands_HI;
    v->xaux = dStrands_LO;
    v->yaux = xstat;
    v->total = ystat;
}

template <ResetVariant V>
constexpr PluginEntry probe(const char* text) {
    return {install<probe_done>, reset_pixel_init<reset<V>>, none_iterate, text, " "};
}

}  // namespace

// A row's position is its record number: 1 to 7 run the helpers, 8 to 14 probe the reset variants.
VOLMAR_PLUGIN_INFO(kStatsRecordCount) = {
    {install<none_pixel_done>, kResetA, none_iterate, "none ", " "},
    {install<orbit_done>, kResetA, orbit_step, "orbit ", " "},
    {install<values_orbit_done>, kResetA, values_orbit_step, "values and orbit ", " "},
    {install<samples_done>, reset_pixel_init<reset<ResetVariant::APrime>>, samples_step, "samples ", " "},
    {install<orbit_or_zero_done>, kResetA, orbit_or_zero_step, "orbit or zero ", " "},
    {install<stats_done>, reset_pixel_init<reset<ResetVariant::C>>, stats_step, "stats ", " "},
    {install<stats_done>, reset_pixel_init<reset<ResetVariant::B>>, stats_from2_step, "stats from 2 ", " "},
    {install<stats_orbit_done>, kResetA, stats_orbit_step, "stats and orbit ", " "},
    probe<ResetVariant::A>("probe A "),
    probe<ResetVariant::APrime>("probe A' "),
    probe<ResetVariant::B>("probe B "),
    probe<ResetVariant::C>("probe C "),
    probe<ResetVariant::D>("probe D "),
    probe<ResetVariant::E>("probe E "),
    probe<ResetVariant::F>("probe F "),
};
