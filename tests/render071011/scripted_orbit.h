// The orbit that the scripted formula library follows: step k sets z to
// z[k], or to the last entry once k reaches `length`; its PixelInit replaces
// c when `setC` is nonzero.
#pragma once

#include <cstdint>

struct ScriptedOrbit {
    static constexpr int kEntries = 64;
    int32_t length;
    int32_t setC;
    double cx, cy;
    double z[kEntries][2];
};
