// Working variables and clamped complex helpers of one formula library.
//
// Include this header in exactly one source file of a formula library, after
// defining VOLMAR_HELPER_CLAMP as 50 or 100. Each library thus carries its own
// copy of the working variables `z`, `c`, `t`, `zsin`, `zcos` (zero when the
// library is loaded) and of the helpers, compiled with its own clamp limit.
// A helper forces each part of its operand into [-L, L] (imaginary part first)
// and writes the forced value back into the working variable.
#pragma once

#include <cmath>

#include "complex.h"

#ifndef VOLMAR_HELPER_CLAMP
#error "define VOLMAR_HELPER_CLAMP (50 or 100) before including formula_helpers.h"
#endif
static_assert(VOLMAR_HELPER_CLAMP == 50 || VOLMAR_HELPER_CLAMP == 100, "clamp 50 or clamp 100");

namespace {

constexpr double kHelperClamp = VOLMAR_HELPER_CLAMP;
constexpr double kHelperTiny = 1e-24;

// The library's shared working variables.
Cplx z{0.0, 0.0};
Cplx c{0.0, 0.0};
Cplx t{0.0, 0.0};
Cplx zsin{0.0, 0.0};
Cplx zcos{0.0, 0.0};

inline void clamp_part(double& v) {
    if (std::fabs(v) > kHelperClamp) v = v > 0 ? kHelperClamp : -kHelperClamp;
}

inline void clamp_operand(Cplx& v) {
    clamp_part(v.im);
    clamp_part(v.re);
}

inline void lift_part(double& v) {
    if (std::fabs(v) < kHelperTiny) v = v > 0 ? kHelperTiny : -kHelperTiny;
}

inline Cplx sine_of(Cplx v) {
    const double e = std::exp(v.im);
    const double ch = (1.0 / e + e) * 0.5;
    const double sh = 0.5 * (e - 1.0 / e);
    return {std::sin(v.re) * ch, std::cos(v.re) * sh};
}

inline Cplx cosine_of(Cplx v) {
    const double e = std::exp(v.im);
    const double ch = (1.0 / e + e) * 0.5;
    const double sh = 0.5 * (e - 1.0 / e);
    return {std::cos(v.re) * ch, -std::sin(v.re) * sh};
}

inline Cplx exp_of(Cplx v) {
    const double ex = std::exp(v.re);
    return {std::cos(v.im) * ex, std::sin(v.im) * ex};
}

[[maybe_unused]] Cplx csin_z() {
    clamp_operand(z);
#if VOLMAR_HELPER_CLAMP == 50
    lift_part(z.im);
    lift_part(z.re);
#endif
    return sine_of(z);
}

[[maybe_unused]] Cplx ccos_z() {
    clamp_operand(z);
    return cosine_of(z);
}

[[maybe_unused]] Cplx ctan_z() {
    clamp_operand(z);
    return sine_of(z) / cosine_of(z);
}

[[maybe_unused]] Cplx cexp_z() {
    clamp_operand(z);
    return exp_of(z);
}

[[maybe_unused]] Cplx clog_z() {
    clamp_operand(z);
    return {std::log(std::sqrt(z.re * z.re + z.im * z.im)), std::atan2(z.im, z.re)};
}

[[maybe_unused]] void zsin_zcos() {
    clamp_operand(z);
    zsin = sine_of(z);
    zcos = cosine_of(z);
}

[[maybe_unused]] Cplx csin_c() {
    clamp_operand(c);
    return sine_of(c);
}

[[maybe_unused]] Cplx ccos_c() {
    clamp_operand(c);
    return cosine_of(c);
}

[[maybe_unused]] Cplx cexp_c() {
    clamp_operand(c);
    return exp_of(c);
}

[[maybe_unused]] Cplx csin_t() {
    clamp_operand(t);
    return sine_of(t);
}

[[maybe_unused]] Cplx csin_arg(Cplx v) {
    clamp_operand(v);
    return sine_of(v);
}

[[maybe_unused]] double cmod2_z() { return z.re * z.re + z.im * z.im; }

}  // namespace
