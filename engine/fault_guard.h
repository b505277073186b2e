// Guard around the engine's per-pixel work: floating-point traps for invalid
// operation, division by zero and overflow are enabled only while a pixel is
// computed, and a trap or an access fault raised there jumps back to the
// guard instead of ending the process. Outside the guarded region the
// handlers pass every signal on to whatever handled it before.
#pragma once

#include <csetjmp>
#include <cstdint>

namespace volmar::engine {

// On x86-64 all double arithmetic of the engine and the plug-ins runs in the
// SSE unit, so the guard arms the SSE control register only; the x87 control
// word (long double only) is left alone, which keeps the guard cheap.
struct FpControl {
    uint32_t mxcsr;
    uint16_t x87;
};

FpControl saveFpControl();
void restoreFpControl(const FpControl& saved);
void enableFpTraps();
void clearFpStatus();

// Installs the fault handlers once per picture (cheap to call again).
void installFaultHandlers();

extern sigjmp_buf g_faultJump;
extern volatile int g_inPixelWork;

}  // namespace volmar::engine
