// Working variables of formula01 and formula02: one set per library, shared by
// its records, zero after the library is loaded, and the replaced c of
// formula 50 across the steps of a pixel.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "expect.h"

namespace {

using namespace f0102;

constexpr int kF37 = 16;  // formula01: z - (z^3 - z + c)/(3 z^2)
constexpr int kF50 = 9;   // formula02: c := cos(c) at the start, z := sin(z) * c
constexpr int kF51 = 10;  // formula02: z := c * sin(z^4)
constexpr int kF52 = 11;  // formula02: reads z1, which nothing sets

bool residentNow(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}

// Runs the record's step once on z without its start routine: the step reads
// the working variables that the library holds now.
Z stepOnly(const PluginLibrary& lib, int record, Z z) {
    IterState s = makeState(z, {9.0, 9.0}, 0);
    lib.entry(record).Iterate(&s);
    return stateZ(s);
}

Z firstStep(const PluginLibrary& lib, int record, Z z, Z c, int julia) {
    IterState s = makeState(z, c, julia);
    lib.entry(record).PixelInit(&s);
    lib.entry(record).Iterate(&s);
    return stateZ(s);
}

TEST(F0102ReplacedC, HoldsForEveryStepOfThePixelAndIsTakenAfreshNextPixel) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    for (int julia = 0; julia <= 1; ++julia) {
        IterState s = makeState(kZ0, kC0, julia);
        lib.entry(kF50).PixelInit(&s);
        EXPECT_EQ(kZ0.re, s.zx);  // z unchanged in both modes
        EXPECT_EQ(kZ0.im, s.zy);
        const Z cc = cosine(kC0);
        const Z z1 = sine(kZ0) * cc;
        lib.entry(kF50).Iterate(&s);
        EXPECT_TRUE(close(stateZ(s), z1, 1e-13));
        lib.entry(kF50).Iterate(&s);
        EXPECT_TRUE(close(stateZ(s), sine(z1) * cc, 1e-13));  // not cos(cos(c))
        EXPECT_EQ(kC0.re, s.cx);
        EXPECT_EQ(kC0.im, s.cy);
    }
    // The next pixel replaces its own c, not the one replaced before.
    const Z other{0.7, -0.2};
    EXPECT_TRUE(close(firstStep(lib, kF50, kZ0, other, 0), sine(kZ0) * cosine(other), 1e-13));
}

TEST(F0102Shared, RecordsOfOneLibraryShareTheirC) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    IterState s = makeState(kZ0, kC0, 0);
    lib.entry(kF50).PixelInit(&s);
    // Formula 51's step, run without its own start, reads the c that formula
    // 50's start replaced.
    EXPECT_TRUE(close(stepOnly(lib, kF51, kZ0), cosine(kC0) * sine(pw(kZ0, 4)), 1e-13));
    // Its own start takes the state's c again.
    EXPECT_TRUE(close(firstStep(lib, kF51, kZ0, kC0, 0), kC0 * sine(pw(kZ0, 4)), 1e-13));
}

TEST(F0102Shared, EachLibraryHasItsOwnSet) {
    PluginLibrary one(libraryPath(1));
    PluginLibrary two(libraryPath(2));
    ASSERT_TRUE(one.loaded()) << one.error();
    ASSERT_TRUE(two.loaded()) << two.error();
    const Z c1{0.1, 0.2};
    IterState s = makeState(kZ0, c1, 0);
    one.entry(kF37).PixelInit(&s);
    IterState t = makeState(kZ0, kC0, 0);
    two.entry(kF50).PixelInit(&t);
    const Z want = kZ0 - (pw(kZ0, 3) - kZ0 + c1) / (3.0 * pw(kZ0, 2));
    EXPECT_TRUE(close(stepOnly(one, kF37, kZ0), want, 1e-13));
}

// Formula 52 gives the same first step whatever record ran before it.
TEST(F0102Shared, Formula52IsTheSameAfterEveryOtherRecord) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Z fresh = firstStep(lib, kF52, kZ0, kC0, 0);
    EXPECT_TRUE(sixDigits(fresh, {0.0327424, 0.043445}));
    for (int record = 0; record < 20; ++record) {
        if (record == kF52) continue;
        IterState s = makeState({1.3, -0.6}, {0.9, 1.7}, 0);
        lib.entry(record).PixelInit(&s);
        for (int i = 0; i < 3; ++i) lib.entry(record).Iterate(&s);
        const Z after = firstStep(lib, kF52, kZ0, kC0, 0);
        EXPECT_EQ(fresh.re, after.re) << "after record " << record;
        EXPECT_EQ(fresh.im, after.im) << "after record " << record;
    }
}

// Loading a library gives zero working variables; unloading it and loading it
// again gives zero ones again, whatever the records left behind.
TEST(F0102Shared, ZeroAfterLoadAndAgainAfterReload) {
    const Z want37 = kZ0 - (pw(kZ0, 3) - kZ0) / (3.0 * pw(kZ0, 2));  // c = 0
    const Z want52 = kZ0 - (pw(kZ0, 8) - kZ0) / (7.0 * pw(kZ0, 6) * kC0 - 1.0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_FALSE(residentNow(libraryPath(1))) << "formula01 is held by someone else";
        ASSERT_FALSE(residentNow(libraryPath(2))) << "formula02 is held by someone else";
        auto one = std::make_unique<PluginLibrary>(libraryPath(1));
        auto two = std::make_unique<PluginLibrary>(libraryPath(2));
        ASSERT_TRUE(one->loaded()) << one->error();
        ASSERT_TRUE(two->loaded()) << two->error();

        EXPECT_TRUE(close(stepOnly(*one, kF37, kZ0), want37, 1e-13));
        const Z zero51 = stepOnly(*two, kF51, kZ0);  // 0 times the sine
        EXPECT_EQ(0.0, zero51.re);
        EXPECT_EQ(0.0, zero51.im);

        // Leave every working variable set by some record.
        for (PluginLibrary* lib : {one.get(), two.get()}) {
            for (int record = 0; record < 20; ++record) {
                IterState s = makeState({0.8, -1.1}, {-0.7, 0.6}, 0);
                lib->entry(record).PixelInit(&s);
                lib->entry(record).Iterate(&s);
            }
        }
        IterState s = makeState(kZ0, kC0, 0);
        two->entry(kF50).PixelInit(&s);
        EXPECT_NE(0.0, stepOnly(*two, kF51, kZ0).re);
        // z1 of formula 52 is still 0.
        IterState u = makeState(kZ0, kC0, 1);
        two->entry(kF52).PixelInit(&u);
        two->entry(kF52).Iterate(&u);
        EXPECT_TRUE(close(stateZ(u), want52, 1e-12));

        one.reset();
        two.reset();
        EXPECT_FALSE(residentNow(libraryPath(1)));
        EXPECT_FALSE(residentNow(libraryPath(2)));
    }
}

}  // namespace
