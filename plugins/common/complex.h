// Complex values of the plug-ins: pairs of doubles with textbook arithmetic.
// The quotient divides by the squared modulus of the divisor, with no scaling
// and no zero test.
#pragma once

struct Cplx {
    double re;
    double im;
};

inline Cplx operator+(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx operator-(Cplx a, Cplx b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx operator-(Cplx a) { return {-a.re, -a.im}; }
inline Cplx operator*(Cplx a, Cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cplx operator/(Cplx a, Cplx b) {
    const double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
// Real scalar times a complex value.
inline Cplx operator*(double k, Cplx a) { return {k * a.re, k * a.im}; }
inline Cplx operator*(Cplx a, double k) { return {a.re * k, a.im * k}; }
inline bool operator==(Cplx a, Cplx b) { return a.re == b.re && a.im == b.im; }
