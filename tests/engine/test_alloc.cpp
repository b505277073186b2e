// The per-pixel path allocates nothing: malloc is counted while pixels run.
#include <atomic>
#include <cstdlib>

#include "engine_fixture.h"

#if !defined(__SANITIZE_ADDRESS__)
// Replaces malloc for the test program with a version that forwards to __libc_malloc and counts
// calls while a flag is set; the test raises the flag around 1200 pixels and expects a count of
// zero.
extern "C" void* __libc_malloc(size_t);
static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocations{0};

extern "C" void* malloc(size_t n) {
    // Touches only atomics, since an allocation here would call this function again.
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    return __libc_malloc(n);
}
#endif

namespace {

class AllocTest : public EngineTest {};

TEST_F(AllocTest, PixelsAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime owns malloc";
#else
    // Loading the plug-ins may allocate, so it comes before counting starts.
    bind(kQuad, kRecord, 0, 500);
    g_allocations = 0;
    g_counting = true;
    for (int row = 0; row < 30; ++row)
        for (int col = 0; col < 40; ++col)
            draw(-2.0 + col * 0.1, -1.5 + row * 0.1, -2.0 + col * 0.1, -1.5 + row * 0.1);
    g_counting = false;
    EXPECT_EQ(0, g_allocations.load());
#endif
}

}  // namespace
