// Guard around the engine's per-pixel work. A pixel first runs with the
// caller's floating-point masks and clean status flags; when it leaves the
// flag of an invalid operation, a division by zero or an overflow behind, it
// runs again with those traps enabled, so that it stops at the fault. (Enabling
// and disabling the traps for every pixel changes the control register's masks
// twice, which drains the floating-point pipeline each time.) A trap or an
// access fault raised while a pixel runs jumps back to the guard instead of
// ending the process. Outside the guarded region the handlers pass every
// signal on to whatever handled it before.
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

// The caller's control with the flags of the three watched faults cleared (the
// masks stay as they are, which keeps it cheap).
void startWatching(const FpControl& caller);
// True when an invalid operation, a division by zero or an overflow has set
// its flag since startWatching.
bool watchedFaultRaised();

// Installs the fault handlers once per picture (cheap to call again).
void installFaultHandlers();

extern sigjmp_buf g_faultJump;
extern volatile int g_inPixelWork;

}  // namespace volmar::engine
