// The entry points clear the upper halves of the 256-bit vector registers that a
// caller left in use (after AVX code of its own), so that the SSE code of the
// engine and the plug-ins never runs in the slow mixed state. The processor
// tells whether those halves are in use through XGETBV with ECX = 1 (bit 2 of
// the result); where it cannot, or has no AVX2 to fill them with, the test is
// skipped.
#include <cpuid.h>

#include <cstdint>
#include <functional>
#include <ostream>

#include "engine_fixture.h"

namespace {

constexpr uint64_t kUpperHalvesInUse = uint64_t(1) << 2;

bool canObserve() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 0xD) return false;
    if (!__builtin_cpu_supports("avx2")) return false;
    __cpuid_count(0xD, 1, a, b, c, d);
    return (a & (1u << 2)) != 0;  // XGETBV with ECX = 1
}

uint64_t componentsInUse() {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (uint64_t(hi) << 32) | lo;
}

// Written out in a function that is not compiled for AVX: the compiler would
// clear the halves again before such a function returns.
__attribute__((noinline)) void fillUpperHalves() { __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }

enum class After { Clear, InUse, NotObservable };

void PrintTo(After a, std::ostream* os) {
    *os << (a == After::Clear ? "clear" : a == After::InUse ? "in use" : "not observable");
}

// Nothing between the filling, the call and the reading may run library code
// that uses AVX itself (such code clears the halves on its way out).
After upperHalvesAfter(const std::function<void()>& call) {
    fillUpperHalves();
    if (!(componentsInUse() & kUpperHalvesInUse)) return After::NotObservable;
    call();
    return (componentsInUse() & kUpperHalvesInUse) ? After::InUse : After::Clear;
}

TEST_F(EngineTest, EveryEntryPointClearsTheUpperVectorHalvesItsCallerLeftInUse) {
    if (!canObserve()) GTEST_SKIP() << "the processor does not report the state of the vector registers";
    bind(kQuad, kCount, 0);
    rec.zx = rec.zy = rec.cx = rec.cy = 0.1;
    // Volmar_Free_DLLFiles gets a record without module handles, so that it
    // leaves the plug-ins loaded for the other cases and tests of this process.
    // The record is made here: copying it inside the call could run a library
    // copy routine that clears the halves itself.
    FractalParams unloaded = rec;
    unloaded.formulaModule = nullptr;
    unloaded.renderModule = nullptr;
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"Volmar_DLLDraw", [&] { api().DLLDraw(&rec); }},
        {"Volmar_Get_Info", [&] { api().Get_Info(&rec); }},
        {"Volmar_Init_Image", [&] { api().Init_Image(&rec); }},
        {"Volmar_UpdateDescriptions", [&] { api().UpdateDescriptions(&rec); }},
        {"Volmar_Load_DLLFiles", [&] { api().Load_DLLFiles(&rec); }},
        {"Volmar_Formula_Total", [&] { api().Formula_Total(); }},
        {"Volmar_Free_DLLFiles", [&] { api().Free_DLLFiles(&unloaded); }},
    };
    for (const auto& c : cases) {
        rec.iterationCount = 0;
        const After after = upperHalvesAfter(c.call);
        if (after == After::NotObservable) GTEST_SKIP() << "filling the upper halves does not show";
        EXPECT_EQ(After::Clear, after) << c.name;
    }
}

}  // namespace
