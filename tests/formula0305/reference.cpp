/*
 * Computes the start and step values that the formula tests expect from libraries 3 and 5. Small
 * complex helpers come first, and buildModels combines them into one start and one step function
 * per record, which model looks up. A start turns the pixel's z, c and Julia flag into the z, c
 * and per-pixel value k that the steps then receive. Results are compared for exact equality, so
 * the grouping of products and quotients matters as much as the algebra: a rewrite that is equal
 * on paper can round differently.
 */
#include "reference.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace ref {

Z operator+(Z a, Z b) { return {a.re + b.re, a.im + b.im}; }
Z operator-(Z a, Z b) { return {a.re - b.re, a.im - b.im}; }
Z operator-(Z a) { return {-a.re, -a.im}; }
Z operator*(Z a, Z b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// A zero divisor is not treated specially and gives non-finite parts: -0.5 divided by 0 + 0i
// becomes 0/0, which is NaN in both parts.
Z operator/(Z a, Z b) {
    // product with the conjugate of the divisor, over its squared modulus
    const Z num = a * Z{b.re, -b.im};
    const double m = b.re * b.re + b.im * b.im;
    return {num.re / m, num.im / m};
}
// Constants go through the full complex product and quotient. Dividing by K(5) multiplies by 5 and
// then divides by 25, which can differ in the last bit from dividing each part by 5.
Z K(double k) { return {k, 0.0}; }

// Multiplies from the left, so pw(w, 3) is (w * w) * w. The loop runs k - 1 times, and a k below 2
// returns w unchanged.
Z pw(Z w, int k) {
    Z p = w;
    while (--k > 0) p = p * w;
    return p;
}

// The parts are limited independently, so -130 + 0.3i becomes -100 + 0.3i. Infinities become plus
// or minus 100, while NaN fails both comparisons and passes through.
Z clamp(Z w) {
    auto part = [](double p) {
        if (p > 100.0) return 100.0;
        if (p < -100.0) return -100.0;
        return p;
    };
    return {part(w.re), part(w.im)};
}

namespace {
// Hyperbolic cosine and sine of the same argument.
struct Hyp {
    double ch, sh;
};
// Both values come from a single exponential and its reciprocal. The callers pass a clamped part,
// so e^y stays between about 3.7e-44 and 2.7e43 and neither it nor its reciprocal overflows.
Hyp hyp(double y) {
    const double e = std::exp(y);
    return {(1.0 / e + e) * 0.5, 0.5 * (e - 1.0 / e)};
}
}  // namespace

// The complex sine, not sin(x)/x: for a + bi it is sin a cosh b + i cos a sinh b.
Z sinc(Z w) {
    const Z u = clamp(w);
    const Hyp h = hyp(u.im);
    return {std::sin(u.re) * h.ch, std::cos(u.re) * h.sh};
}
Z cosc(Z w) {
    const Z u = clamp(w);
    const Hyp h = hyp(u.im);
    return {std::cos(u.re) * h.ch, -std::sin(u.re) * h.sh};
}
// Both helpers clamp w themselves and so see the same operand. Passing a value that is already
// clamped changes nothing.
Z tanc(Z w) { return sinc(w) / cosc(w); }
// Clamping also affects the angle, not just the size: an imaginary part of 120 is taken as an
// angle of 100 radians.
Z expc(Z w) {
    const Z u = clamp(w);
    const double ex = std::exp(u.re);
    return {std::cos(u.im) * ex, std::sin(u.im) * ex};
}
// Natural logarithm of the modulus, with the angle from atan2 between minus pi and pi. At zero the
// real part is minus infinity and the angle of 0 + 0i is 0.
Z logc(Z w) {
    const Z u = clamp(w);
    return {std::log(std::sqrt(u.re * u.re + u.im * u.im)), std::atan2(u.im, u.re)};
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool same(Z a, Z b) { return same(a.re, b.re) && same(a.im, b.im); }
std::string show(Z w) {
    // A double printed with 17 significant digits takes at most 24 characters, so two of them with
    // the punctuation fit in 80. Seventeen digits also tell any two different doubles apart in a
    // failure message.
    char buf[80];
    std::snprintf(buf, sizeof buf, "(%.17g, %.17g)", w.re, w.im);
    return buf;
}

namespace {

const Z kZero{0.0, 0.0};

// Start for records that use the pixel's z and c as they come, in both modes.
Start keep(Z z, Z c, bool) { return {z, c, kZero}; }

// Newton-type step z - num/den + c, every z the clamped one.
Z newton(Z z, Z num, Z den, Z c) { return z - num / den + c; }

// The step and start lambdas copy what they use, such as one or cubeNewton, because they live on
// in the map after this function has returned. Capturing those locals by reference would leave
// dangling references.
std::map<std::pair<int, int>, RecordModel> buildModels() {
    std::map<std::pair<int, int>, RecordModel> m;
    auto add = [&](int lib, int rec, auto start, auto step) { m[{lib, rec}] = RecordModel{start, step}; };
    const Z one = K(1);

    // formula03
    auto quad = [](Z z, Z c, Z) { return z * z + c; };
    add(3, 0, keep, quad);
    add(3, 1, keep, [=](Z z, Z c, Z) { return z - (pw(z, 3) - z) / (K(3) * pw(z, 2) - one) + c; });
    // In a Mandelbrot picture z starts at 1 and the pixel acts through c; in a Julia picture z
    // starts at the pixel.
    auto startOneInM = [=](Z z, Z c, bool julia) { return Start{julia ? z : one, c, kZero}; };
    add(3, 2, startOneInM, [=](Z z, Z c, Z) { return z - (pw(z, 4) - z) / (K(4) * pw(z, 3) - one) + c; });
    add(3, 3, startOneInM, [=](Z z, Z c, Z) { return z - (pw(z, 5) - one) / (K(5) * pw(z, 4) - one) + c; });
    add(3, 4, keep, [=](Z z, Z c, Z) { return z - (pw(z, 4) * c - z + c) / (K(4) * pw(z, 3) * c); });
    add(3, 5, keep, [=](Z z, Z c, Z) { return z - (pw(z, 4) * c - z + c - one) / (K(4) * pw(z, 3) * c) + c; });
    // The exponential of the pixel's z is taken once at the start and handed to each step as k. It
    // is not recomputed as z moves.
    add(3, 6, [](Z z, Z c, bool) { return Start{z, c, expc(z)}; },
        [=](Z z, Z c, Z ez) { return z - ez * (pw(z, 3) - one) / (K(3) * pw(z, 2)) + c; });
    // records 7 to 9: the square is taken before the clamp
    auto cosExp = [](Z z, Z c, Z) {
        const Z z2 = z * z;
        const Z w = clamp(z);
        return w - (w * z2 - expc(w)) / (K(3) * z2) + c;
    };
    // Here c is replaced by the cosine of the incoming z in both modes, so the c passed in has no
    // effect. Record 8 does the same with the sine.
    add(3, 7, [=](Z z, Z, bool julia) { return Start{julia ? z : one, cosc(z), kZero}; }, cosExp);
    add(3, 8, [=](Z z, Z, bool julia) { return Start{julia ? z : one, sinc(z), kZero}; }, cosExp);
    add(3, 9, [](Z z, Z c, bool) { return Start{logc(z), c, kZero}; }, cosExp);
    add(3, 10, keep, [=](Z z, Z c, Z) {
        return z - (pw(z, 3) - pw(z, 2) - z) / (K(3) * pw(z, 2) - K(2) * z - one) + c;
    });
    add(3, 11, [](Z z, Z c, bool) { return Start{cosc(z), c, kZero}; }, [=](Z z, Z c, Z) {
        return z - (pw(z, 4) - pw(z, 3) - pw(z, 2) - z) / (K(4) * pw(z, 3) - K(3) * pw(z, 2) - K(2) * z) + c;
    });
    add(3, 12, [](Z z, Z c, bool) { return Start{z, c, sinc(c)}; }, [](Z z, Z, Z c1) {
        const Z w = clamp(z);
        return sinc(w) / cosc(w) + w * c1;
    });
    auto cot = [](Z z, Z, Z c1) {
        const Z w = clamp(z);
        return cosc(w) / sinc(w) + w * c1;
    };
    add(3, 13, [](Z z, Z c, bool) { return Start{z, c, cosc(c)}; }, cot);
    add(3, 14, [](Z z, Z c, bool) { return Start{z, c, expc(z)}; }, cot);
    // The minus applies to the product before the division, and the division is the complex one by
    // 5 + 0i. Records 15 and 16 share this start.
    auto threeFifths = [](Z z, Z c, bool) { return Start{-(K(3) * z) / K(5), c, kZero}; };
    add(3, 15, threeFifths, [](Z z, Z c, Z) {
        return z - (pw(z, 5) + pw(z, 4) * c + c) / (K(5) * pw(z, 4) + K(4) * pw(z, 3) * c);
    });
    add(3, 16, threeFifths, [=](Z z, Z c, Z) {
        return z - (pw(z, 5) + pw(z, 4) * c + z + c) / (K(5) * pw(z, 4) + K(4) * pw(z, 3) * c + one);
    });
    add(3, 17, [](Z z, Z c, bool) { return Start{K(-0.5) / z, c, kZero}; }, [=](Z z, Z c, Z) {
        return z - (pw(z, 4) * c + pw(z, 3) + z + c) / (K(4) * pw(z, 3) * c + K(3) * pw(z, 2) + one);
    });
    add(3, 18, [](Z z, Z c, bool julia) { return Start{julia ? z : K(0), c, kZero}; }, [=](Z z, Z c, Z) {
        // With z = 0 and c = 0 the quotient is -1 / -2 = 0.5, and the step returns 0.25.
        const Z q = (z * z + c - one) / (K(2) * z + c - K(2));
        return q * q;
    });
    add(3, 19, [](Z z, Z c, bool) { return Start{K(-4896) / (K(5814) * z), c, kZero}; }, [=](Z z, Z c, Z) {
        return z - (K(19) * pw(z, 18) * c + K(18) * pw(z, 17) - z) /
                       (K(342) * pw(z, 17) * c + K(306) * pw(z, 16) - one);
    });
    add(3, 20, [](Z z, Z c, bool) { return Start{-(K(24) * z) / K(25), c, kZero}; }, [=](Z z, Z c, Z) {
        return z - (pw(z, 50) + pw(z, 49) * c - z) / (K(50) * pw(z, 49) + K(49) * pw(z, 48) * c - one);
    });

    // formula05: every z of a step with a helper is the clamped one
    add(5, 0, keep, quad);
    // A Newton step for z^3 = 1 on the unclamped z, plus c. Records 1 and 2 clamp its result
    // before subtracting the tangent or sine.
    auto cubeNewton = [=](Z z, Z c) { return z - (pw(z, 3) - one) / (K(3) * pw(z, 2)) + c; };
    add(5, 1, keep, [=](Z z, Z c, Z) {
        const Z w = clamp(cubeNewton(z, c));
        return w - tanc(w);
    });
    add(5, 2, keep, [=](Z z, Z c, Z) {
        const Z w = clamp(cubeNewton(z, c));
        return w - sinc(w);
    });
    // The start has already put cos(c) in place of c, so the step uses its c directly, both as
    // factor and as addend.
    add(5, 3, [](Z z, Z c, bool) { return Start{z, cosc(c), kZero}; }, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return w - c * (pw(w, 3) - cosc(w)) / (K(3) * pw(w, 2)) + c;
    });
    auto expStep = [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) - expc(w), K(3) * pw(w, 2), c);
    };
    // In Julia mode the new c comes from the pixel's z as it was before the sine replaced it, not
    // from the z this start returns.
    add(5, 4, [](Z z, Z c, bool julia) { return Start{sinc(z), julia ? expc(z) : expc(c), kZero}; }, expStep);
    add(5, 5, [](Z z, Z c, bool) { return Start{expc(z), expc(c), kZero}; }, expStep);
    auto scaledExp = [](Z z, Z c, Z c1) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) - c1 * expc(w), K(3) * pw(w, 2), c);
    };
    // z starts at 1 in both modes, so the incoming z reaches a Julia picture only through k.
    add(5, 6, [=](Z z, Z c, bool julia) { return Start{one, c, julia ? sinc(z) : sinc(c)}; }, scaledExp);
    add(5, 7, [=](Z, Z c, bool) { return Start{one, c, one / cosc(c)}; }, scaledExp);
    add(5, 8, [=](Z z, Z c, bool) { return Start{one, c, expc(z)}; }, [](Z z, Z c, Z c1) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) + c1 + expc(w), K(3) * pw(w, 2), c);
    });
    add(5, 9, keep, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) - w, K(3) * pw(w, 2) - expc(w), c);
    });
    add(5, 10, keep, [=](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) + expc(w), K(3) * pw(w, 2) + one, c);
    });
    add(5, 11, keep, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        // The factor multiplies the numerator first and the product is then divided. Multiplying
        // the finished quotient instead could round differently.
        return w - tanc(w) * (pw(w, 3) - expc(w)) / (K(3) * pw(w, 2)) + c;
    });
    add(5, 12, [](Z z, Z c, bool) { return Start{z, cosc(c), kZero}; }, [=](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 2) - expc(w), K(2) * w - one, c);
    });
    add(5, 13, [](Z z, Z c, bool) { return Start{z, sinc(c), kZero}; }, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 2) + expc(w), K(2) * w, c);
    });
    add(5, 14, keep, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 3) - cosc(w) * expc(w), K(3) * pw(w, 2), c);
    });
    add(5, 15, keep, [](Z z, Z c, Z) {
        const Z w = clamp(z);
        return newton(w, pw(w, 4) - expc(w), K(3) * pw(w, 2), c);
    });
    add(5, 16, [](Z z, Z c, bool) { return Start{sinc(z), c, kZero}; }, [](Z z, Z c, Z) {
        const Z w = clamp(z - (pw(z, 5) - z) / (K(5) * pw(z, 4) - z));
        return w * w * expc(w) * c;
    });
    add(5, 17, [](Z z, Z c, bool) { return Start{-(K(3) * z) / K(5), c, kZero}; }, [=](Z z, Z c, Z) {
        // This w is left unclamped because it is used only as the operand of expc, which clamps
        // it.
        const Z w = z - (pw(z, 5) + pw(z, 4) * c + z + c) / (K(5) * pw(z, 4) + K(4) * pw(z, 3) * c + one);
        return expc(w) / c;
    });
    add(5, 18, [](Z z, Z c, bool julia) { return Start{julia ? z : expc(z), sinc(c), kZero}; },
        [](Z z, Z c, Z) {
            const Z w = clamp(z);
            return w - sinc(w) * (pw(w, 3) - w) / (K(3) * pw(w, 2) - w) + c;
        });
    add(5, 19, [](Z z, Z c, bool julia) { return Start{julia ? z : sinc(z), cosc(c), kZero}; },
        [](Z z, Z c, Z) {
            const Z w = clamp(z);
            return w - cosc(w) * (pw(w, 3) - expc(w)) / (K(3) * pw(w, 2) - w) + c;
        });
    // record 20: the outer factor is the unclamped z
    add(5, 20, [](Z z, Z c, bool julia) { return Start{sinc(z), julia ? c : cosc(c), kZero}; },
        [](Z z, Z c, Z) {
            const Z w = clamp(z);
            return w - z * (pw(w, 3) - expc(w)) / (K(3) * pw(w, 2)) + c;
        });
    return m;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A pair outside the table, such as library 4, makes at() throw std::out_of_range.
const RecordModel& model(int lib, int record) {
    static const std::map<std::pair<int, int>, RecordModel> models = buildModels();
    return models.at({lib, record});
}

}  // namespace ref
