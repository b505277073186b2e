#include "fault_guard.h"

#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace volmar::engine {

sigjmp_buf g_faultJump;
volatile int g_inPixelWork = 0;

namespace {

struct sigaction g_previous[3];
const int kSignals[3] = {SIGFPE, SIGSEGV, SIGBUS};
bool g_altStackReady = false;

int slotOf(int sig) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

void faultHandler(int sig, siginfo_t* info, void* context) {
    if (g_inPixelWork) {
        g_inPixelWork = 0;
        siglongjmp(g_faultJump, sig);
    }
    // Not raised by a pixel: hand it to the previous owner, or let the
    // default action happen when the faulting instruction runs again.
    const int slot = slotOf(sig);
    const struct sigaction* prev = slot >= 0 ? &g_previous[slot] : nullptr;
    if (prev && (prev->sa_flags & SA_SIGINFO) && prev->sa_sigaction) {
        prev->sa_sigaction(sig, info, context);
        return;
    }
    if (prev && !(prev->sa_flags & SA_SIGINFO) && prev->sa_handler != SIG_DFL &&
        prev->sa_handler != SIG_IGN) {
        prev->sa_handler(sig);
        return;
    }
    std::signal(sig, SIG_DFL);
}

}  // namespace

FpControl saveFpControl() {
    FpControl c{};
#if defined(__x86_64__)
    __asm__ volatile("stmxcsr %0" : "=m"(c.mxcsr));
#else
    fenv_t env;
    fegetenv(&env);
    std::memcpy(&c, &env, sizeof c < sizeof env ? sizeof c : sizeof env);
#endif
    return c;
}

void restoreFpControl(const FpControl& saved) {
#if defined(__x86_64__)
    __asm__ volatile("ldmxcsr %0" : : "m"(saved.mxcsr));
#else
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void enableFpTraps() {
#if defined(__x86_64__)
    // Clear pending status first, so unmasking does not fire at once.
    uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr &= ~0x3Fu;                          // status flags
    mxcsr &= ~((1u << 7) | (1u << 9) | (1u << 10));  // unmask invalid, divide, overflow
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}

void clearFpStatus() { feclearexcept(FE_ALL_EXCEPT); }

#if defined(__x86_64__)
namespace {
// MXCSR status flags: invalid operation (bit 0), divide by zero (2), overflow (3).
constexpr uint32_t kWatchedFlags = (1u << 0) | (1u << 2) | (1u << 3);
}  // namespace
#endif

void startWatching(const FpControl& caller) {
#if defined(__x86_64__)
    if (caller.mxcsr & kWatchedFlags) {
        const uint32_t clean = caller.mxcsr & ~kWatchedFlags;
        __asm__ volatile("ldmxcsr %0" : : "m"(clean));
    }
#else
    (void)caller;
    feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}

bool watchedFaultRaised() {
#if defined(__x86_64__)
    uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    return (mxcsr & kWatchedFlags) != 0;
#else
    return fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
#endif
}

void installFaultHandlers() {
    if (!g_altStackReady) {
        // A fault from a runaway recursion in a plug-in needs a stack of its own.
        static char altStack[64 * 1024];
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            stack_t ss{};
            ss.ss_sp = altStack;
            ss.ss_size = sizeof altStack;
            sigaltstack(&ss, nullptr);
        }
        g_altStackReady = true;
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == faultHandler) continue;
        struct sigaction sa {};
        sa.sa_sigaction = faultHandler;
        sigemptyset(&sa.sa_mask);
        // SA_NODEFER keeps the signal unblocked, so jumping out of the handler
        // needs no mask restore (and no system call per pixel).
        sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        g_previous[i] = current;
        sigaction(kSignals[i], &sa, nullptr);
    }
}

}  // namespace volmar::engine
