// Expected values for the formula libraries formula03 and formula05, written
// out here from each record's formula with arithmetic of the test's own: complex
// values as pairs of doubles, the textbook product and quotient, real
// constants as complex values with imaginary part 0, and functions whose
// operands have each part clamped to plus or minus 100.
#pragma once

#include <functional>
#include <string>

namespace ref {

struct Z {
    double re;
    double im;
};

Z operator+(Z a, Z b);
Z operator-(Z a, Z b);
Z operator-(Z a);
Z operator*(Z a, Z b);
Z operator/(Z a, Z b);
Z K(double k);         // real constant
Z pw(Z w, int k);      // k-fold product
Z clamp(Z w);          // each part into [-100, 100]
Z sinc(Z w);           // functions of the clamped operand
Z cosc(Z w);
Z tanc(Z w);
Z expc(Z w);
Z logc(Z w);

// Same value: equal doubles (either zero sign) or both NaN.
bool same(double a, double b);
bool same(Z a, Z b);
std::string show(Z w);

// What a record's start leaves: z, c, and the record's per-pixel value k
// (c1 or ez; zero where the record has none).
struct Start {
    Z z;
    Z c;
    Z k;
};

struct RecordModel {
    // From the pixel's z and c as the engine sets them, and the Julia flag.
    std::function<Start(Z z, Z c, bool julia)> start;
    // One step from the state's z and c, with the per-pixel value k.
    std::function<Z(Z z, Z c, Z k)> step;
};

// lib 3 or 5, record 0 to 20.
const RecordModel& model(int lib, int record);

}  // namespace ref
