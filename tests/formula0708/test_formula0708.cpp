// formula07 and formula08 through the loaded libraries: texts, starts in both
// modes, steps against the bounded working copy, the per-pixel value t, and
// whole pictures through the real engine.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine_api.h"
#include "expected.h"
#include "plugin_library.h"
#include "scripted_platform.h"

namespace {

using namespace f0708;

constexpr int kRecords = 21;

const char* const kDescriptions[kRecords] = {
    "z^2+c ",
    "init z = -(3*z)/5; z = z-(z*z4+z4*c-zsin)/(5*z4+4*z3*c-zcos); ",
    "init z = 1; v->z = z - ((z4-1)/(4*z3))+v->c; [Welmacott Nova] ",
    "init z = -(3*z)/5; z = z-(z*z4+z4*c-zsin-z)/(5*z4+4*z3*c - zcos - z); ",
    "init z =  (4*z)/5; z = z-(z5*z5-z5*z4*c+c*zcos)/(10*z5*z4-9*z4*z4*c-zsin); ",
    "init z = 1; z = z-(z*z3-c*zcos)/(4*z3-zsin)+c; ",
    "init z = 1; z = z-(z*z3-t*zcos-z)/(4*z3-zsin-z)+c; ",
    "init z = 1; z = z-(z*z3-c*zsin-z)/(4*z3-zcos-z)+c; ",
    "init t=sin(z); init z=1; z = z-(z*z4-t*zcos)/(5*z4-zsin)+c; ",
    "init t=sin(z); init z=1; z = z-(z3*z4-t*zcos)/(7*z3*z3-zsin)+c; ",
    "init z = 1; init t = z;  z = z-(z3-zcos*t)/(3*z2-zsin)+c; ",
    "init z = 1; init t = z;  z = z-(z2-zcos*t)/(2*z-zsin)+c; ",
    "init z = 1; init t = z;  z = z-(zcos*t-z3)/(zsin-2*z2)+c; ",
    "init z=sin(z); init t=z; z = z-(z2-t*zcos)/(2*z-zsin); ",
    "test ", "test ", "test ", "test ", "test ", "test ", "test ",
};

// Calls a library's routines directly on a state of its own.
class Direct {
public:
    explicit Direct(const Lib& lib) : lib_(lib), plugin_(std::make_unique<PluginLibrary>(binPath(lib.file))) {}

    PluginLibrary& plugin() { return *plugin_; }
    void unload() { plugin_.reset(); }
    void reload() { plugin_ = std::make_unique<PluginLibrary>(binPath(lib_.file)); }

    // Runs the start of record r for pixel point p and constant k; returns z.
    C start(int r, bool julia, C p, C k = {0.3, -0.2}) {
        std::memset(&s_, 0, sizeof s_);
        s_.zx = p.re;
        s_.zy = p.im;
        s_.cx = k.re;
        s_.cy = k.im;
        s_.julia = julia ? 1 : 0;
        s_.iter = -1;
        plugin_->entry(r).PixelInit(&s_);
        return {s_.zx, s_.zy};
    }
    // One step of record r from the state's z (or from z when given).
    C step(int r) {
        ++s_.iter;
        plugin_->entry(r).Iterate(&s_);
        return {s_.zx, s_.zy};
    }
    C step(int r, C z) {
        s_.zx = z.re;
        s_.zy = z.im;
        return step(r);
    }
    C c() const { return {s_.cx, s_.cy}; }

private:
    const Lib& lib_;
    std::unique_ptr<PluginLibrary> plugin_;
    IterState s_{};
};

bool isLoaded(const Lib& lib) {
    void* h = dlopen(binPath(lib.file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

void expectNear(C expected, C actual, C operand, const std::string& what) {
    const double tol = tolerance(expected, operand);
    EXPECT_NEAR(expected.re, actual.re, tol) << what << " (real part)";
    EXPECT_NEAR(expected.im, actual.im, tol) << what << " (imaginary part)";
}

class Formula0708 : public ::testing::TestWithParam<const Lib*> {};

INSTANTIATE_TEST_SUITE_P(Libraries, Formula0708, ::testing::Values(&kFormula07, &kFormula08),
                         [](const auto& info) { return std::string(info.param->file).substr(0, 9); });

TEST_P(Formula0708, TotalTextsAndRoutines) {
    PluginLibrary lib(binPath(GetParam()->file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    ASSERT_EQ(kRecords, lib.total());
    for (int r = 0; r < kRecords; ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        EXPECT_STREQ(kDescriptions[r], lib.entry(r).description);
        EXPECT_STREQ(r == 0 ? "2nd order Mandelbrot " : " ", lib.entry(r).note);
        EXPECT_EQ(lib.entry(0).ImageInit, lib.entry(r).ImageInit);  // one shared empty routine
        for (int q = 0; q < r; ++q) {
            EXPECT_NE(lib.entry(q).PixelInit, lib.entry(r).PixelInit);
            EXPECT_NE(lib.entry(q).Iterate, lib.entry(r).Iterate);
        }
    }
    IterState s;
    std::memset(&s, 0x5a, sizeof s);
    IterState before = s;
    lib.entry(0).ImageInit(&s);
    EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
}

TEST_P(Formula0708, RecordZeroIsTheQuadraticMap) {
    Direct d(*GetParam());
    for (bool julia : {false, true}) {
        EXPECT_EQ(0.5, d.start(0, julia, {0.5, 0.0}, {0.0, 0.0}).re);
        C z = d.step(0);
        EXPECT_EQ(0.25, z.re);
        EXPECT_EQ(0.0, z.im);
        z = d.step(0);
        EXPECT_EQ(0.0625, z.re);
        EXPECT_EQ(0.0, d.c().re);
        EXPECT_EQ(0.0, d.c().im);
    }
    d.start(0, false, {0.5, -1.5}, {0.25, 0.75});
    C z = d.step(0);
    EXPECT_EQ(0.5 * 0.5 - 1.5 * 1.5 + 0.25, z.re);
    EXPECT_EQ(2 * 0.5 * -1.5 + 0.75, z.im);

    // Where zx*zy is subnormal, 2*zx*zy keeps a bit that zx*zy + zy*zx loses.
    const double sx = 1.1343642441124011e-160, sy = 1.8474337369372327e-162;
    ASSERT_NE(2 * sx * sy, sx * sy + sy * sx);
    d.start(0, true, {sx, sy}, {0.0, 0.0});
    EXPECT_EQ(2 * sx * sy, d.step(0).im);
}

// Every record from the starts of a Mandelbrot picture, then one step from the
// start value and from points inside and beyond the helper bounds.
TEST_P(Formula0708, MandelbrotStartsAndStepsAgainstTheBoundedCopy) {
    const Lib& lib = *GetParam();
    Direct d(lib);
    const C k{0.3, -0.2};
    const C pixels[] = {{0.6, -0.2}, {70.0, 0.3}, {-0.35, 0.45}};
    const C points[] = {{0.7, 0.4}, {-130.0, 0.3}, {65.0, 0.3}, {-1.2, -0.8}};
    for (int r = 1; r < kRecords; ++r) {
        for (C p : pixels) {
            for (int from = -1; from < 4; ++from) {
                const std::string what = std::string(lib.file) + " record " + std::to_string(r) + " pixel " +
                                         std::to_string(p.re) + " from " + std::to_string(from);
                const Start st = start(lib, r, false, p, {0, 0});
                const C z0 = d.start(r, false, p, k);
                expectNear(st.z, z0, p, what + " start");
                const C zin = from < 0 ? z0 : points[from];
                const C got = from < 0 ? d.step(r) : d.step(r, zin);
                expectNear(f0708::step(r, zin, k, st.t, lib.bound), got, zin, what + " step");
                EXPECT_EQ(k.re, d.c().re) << what;
                EXPECT_EQ(k.im, d.c().im) << what;
            }
        }
    }
}

// The named powers of a step keep the true z while the copy, zsin and zcos see
// the bounded one: at -130 + 0.3i in both libraries, at 65 + 0.3i in formula07.
TEST_P(Formula0708, NamedPowersKeepTheirUnboundedValue) {
    const Lib& lib = *GetParam();
    Direct d(lib);
    const C k{0.3, -0.2};
    struct Case { int record; C z; } cases[] = {
        {1, {-130.0, 0.3}}, {1, {65.0, 0.3}}, {4, {65.0, 0.3}}, {9, {-130.0, 0.3}},
        {10, {65.0, 0.3}}, {12, {-130.0, 0.3}}, {20, {-130.0, 0.3}},
    };
    for (const Case& c : cases) {
        d.start(c.record, false, {0.6, -0.2}, k);
        const C t = start(lib, c.record, false, {0.6, -0.2}, {0, 0}).t;
        const C got = d.step(c.record, c.z);
        const bool beyond = std::fabs(c.z.re) > lib.bound;
        // The rule against its two plain readings: all bounded, all unbounded.
        const C allBounded = f0708::step(c.record, clampC(c.z, lib.bound), k, t, lib.bound);
        const C unbounded = f0708::step(c.record, c.z, k, t, 1e300);
        expectNear(f0708::step(c.record, c.z, k, t, lib.bound), got, c.z, "record " + std::to_string(c.record));
        if (beyond) {
            if (c.record != 20) {  // record 20 has no named power
                EXPECT_GT(mag(got - allBounded), 1e-6 * mag(got)) << "record " << c.record;
            }
            EXPECT_GT(mag(got - unbounded), 1e-6 * mag(got)) << "record " << c.record;
        } else {
            expectNear(unbounded, got, c.z, "record " + std::to_string(c.record) + " within the bound");
        }
    }
}

// formula07 keeps the pixel point in a Julia picture in records 1 and 3 to 13
// and sets t := 1 in records 6 and 8 to 13; formula08 starts as in a
// Mandelbrot picture. Before each start the library holds t = q.
TEST_P(Formula0708, JuliaStartsAgainstMandelbrotStarts) {
    const Lib& lib = *GetParam();
    Direct d(lib);
    const C k{-0.4, 0.6}, p{0.6, -0.2}, q{-0.35, 0.45}, zin{0.7, 0.4};
    for (int r = 1; r < kRecords; ++r) {
        for (bool julia : {false, true}) {
            const std::string what = std::string(lib.file) + " record " + std::to_string(r) + (julia ? " julia" : " mandelbrot");
            d.start(10, false, q, k);  // leaves t = q
            const Start st = start(lib, r, julia, p, q);
            const C z0 = d.start(r, julia, p, k);
            expectNear(st.z, z0, p, what + " start");
            expectNear(f0708::step(r, zin, k, st.t, lib.bound), d.step(r, zin), zin, what + " step");
            EXPECT_EQ(k.re, d.c().re) << what;
            EXPECT_EQ(k.im, d.c().im) << what;
        }
    }
    // The two libraries part where the rows say so.
    const bool f07 = lib.juliaAware;
    C z = d.start(1, true, p, k);
    EXPECT_EQ(f07 ? p.re : -3.0 * p.re / 5.0, z.re);
    z = d.start(2, true, {0.5, 0.5}, k);
    EXPECT_EQ(f07 ? 1.5 : 1.0, z.re);
    EXPECT_EQ(f07 ? 0.5 : 0.0, z.im);
    z = d.start(2, false, {0.5, 0.5}, k);
    EXPECT_EQ(f07 ? 1.5 : 1.0, z.re);
}

// formula07 record 13: the sine of the lifted copy; formula08 takes the plain sine.
TEST_P(Formula0708, RecordThirteenStartsAtTheSineOfThePixel) {
    const Lib& lib = *GetParam();
    Direct d(lib);
    const bool lifts = lib.juliaAware;
    C z = d.start(13, false, {1e-30, 0.5});
    const double re = lifts ? std::sin(1e-24) * std::cosh(0.5) : std::sin(1e-30) * std::cosh(0.5);
    EXPECT_NEAR(re, z.re, 1e-15 * re);
    EXPECT_NEAR(std::sinh(0.5), z.im, 1e-15);
    if (lifts) {
        EXPECT_NEAR(1.1276e-24, z.re, 1e-28);
    }
    EXPECT_NEAR(0.5211, z.im, 1e-4);

    z = d.start(13, false, {0.0, 0.0});
    EXPECT_EQ(lifts ? -1e-24 : 0.0, z.re);  // sin(-1e-24); exp(-1e-24) rounds to 1
    EXPECT_EQ(0.0, z.im);

    // t is the pixel's own z, not the lifted copy and not the sine.
    const C p{1e-30, 0.5}, zin{0.7, 0.4};
    d.start(13, false, p);
    expectNear(f0708::step(13, zin, {0.3, -0.2}, p, lib.bound), d.step(13, zin), zin, "record 13");

    // Beyond the bound the sine is that of the bounded pixel point.
    z = d.start(13, false, {70.0, 0.3});
    expectNear(sinC(clampC({70.0, 0.3}, lib.bound)), z, C{1, 0}, "record 13 at 70 + 0.3i");
    z = d.start(8, false, {70.0, 0.3});
    EXPECT_EQ(1.0, z.re);
    expectNear(f0708::step(8, zin, {0.3, -0.2}, sinC(clampC({70.0, 0.3}, lib.bound)), lib.bound),
                 d.step(8, zin), zin, "record 8 t at 70 + 0.3i");
}

TEST_P(Formula0708, RecordFifteenLeavesZAlone) {
    Direct d(*GetParam());
    d.start(15, false, {0.7, -0.4});
    for (int i = 0; i < 3; ++i) {
        C z = d.step(15);
        EXPECT_EQ(0.7, z.re);
        EXPECT_EQ(-0.4, z.im);
    }
}

// formula07 records 4 and 5 in a Julia picture read whatever t the library's
// last start left: 0 after loading, and again 0 after an unload and reload.
TEST(Formula0708JuliaT, RecordsFourAndFiveReadTheLastStartsT) {
    ASSERT_FALSE(isLoaded(kFormula07)) << "another holder keeps formula07 loaded";
    Direct d(kFormula07);
    const C k{-0.4, 0.6}, p{0.6, -0.2}, q{-0.35, 0.45}, zin{0.7, 0.4};
    const C zero{0, 0}, one{1, 0};
    auto check = [&](int r, C t, const char* what) {
        const C z0 = d.start(r, true, p, k);
        EXPECT_EQ(p.re, z0.re) << what;  // the pixel point is kept
        EXPECT_EQ(p.im, z0.im) << what;
        expectNear(f0708::step(r, zin, k, t, 50.0), d.step(r, zin), zin, what);
    };
    check(4, zero, "fresh library");
    check(5, zero, "fresh library");
    d.start(8, false, q, k);
    check(5, sinC(q), "after record 8 in a Mandelbrot picture");
    d.start(4, false, q, k);
    check(5, q, "after record 4 in a Mandelbrot picture");
    d.start(6, true, q, k);
    check(4, one, "after record 6");
    d.start(7, true, q, k);
    check(4, q, "after record 7 in a Julia picture");
    d.start(12, true, q, k);
    check(5, one, "after record 12 in a Julia picture");
    d.start(3, false, q, k);  // a start that does not touch t
    check(4, one, "after record 3");

    d.unload();
    ASSERT_FALSE(isLoaded(kFormula07));
    d.reload();
    check(4, zero, "after unload and reload");
}

// formula08 sets every value its steps read in their own starts, so only the
// reload itself shows: the library leaves the process and comes back whole.
TEST(Formula0708Reload, UnloadsAndLoadsAgain) {
    ASSERT_FALSE(isLoaded(kFormula08)) << "another holder keeps formula08 loaded";
    Direct d(kFormula08);
    const C k{-0.4, 0.6}, p{0.6, -0.2}, zin{0.7, 0.4};
    d.start(4, true, p, k);
    expectNear(f0708::step(4, zin, k, p, 100.0), d.step(4, zin), zin, "record 4");
    d.unload();
    ASSERT_FALSE(isLoaded(kFormula08));
    d.reload();
    ASSERT_TRUE(d.plugin().loaded());
    EXPECT_EQ(kRecords, d.plugin().total());
    d.start(4, true, p, k);
    expectNear(f0708::step(4, zin, k, p, 100.0), d.step(4, zin), zin, "record 4 after reload");
}

// ---- through the real engine ----

class Formula0708Engine : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        renderPath = testPluginPath("test_render.rll");
        rec = newRecord();
    }
    void TearDown() override { release(); }

    void release() {
        if (rec.formulaModule || rec.renderModule) EngineApi::get().Free_DLLFiles(&rec);
        rec.formulaModule = rec.renderModule = nullptr;
    }

    void load(const Lib& lib, int renderIndex) {
        release();
        formulaPath = binPath(lib.file);
        rec.formulaFile = formulaPath.c_str();
        rec.renderFile = renderPath.c_str();
        rec.renderIndex = renderIndex;
        ASSERT_EQ(1, EngineApi::get().Load_DLLFiles(&rec));
        ASSERT_EQ(1, EngineApi::get().Formula_Total());
        ASSERT_EQ(kRecords, rec.formulaTotal);
    }

    void picture(int formulaIndex, int mode, bool julia, int maxit) {
        rec.formulaIndex = formulaIndex;
        rec.fractalType = mode;
        rec.juliaMode = julia ? 1 : 0;
        rec.Maxit = maxit;
        ASSERT_EQ(1, EngineApi::get().Init_Image(&rec));
    }

    // Draws one pixel: the plug-ins see z = (zy, zx) and c = (cy, cx).
    void draw(C pixel, C k) {
        rec.zx = pixel.im;
        rec.zy = pixel.re;
        rec.cx = k.im;
        rec.cy = k.re;
        rec.iterationCount = kUntouched;
        ASSERT_EQ(1, EngineApi::get().DLLDraw(&rec));
    }

    static constexpr int kCount = 0, kProbe = 1, kFirst = 6;
    static constexpr int kUntouched = -7;
    std::string formulaPath, renderPath;
    FractalParams rec{};
};

// The probe render reports the z that the formula's start left (fdimX, fdimY,
// before the engine's floor) and c after the pixel (renderX, renderY).
TEST_F(Formula0708Engine, StartsOfJuliaAndMandelbrotPicturesAndCNeverReplaced) {
    const C p{0.6, -0.2}, k{-0.4, 0.6};
    for (const Lib* lib : {&kFormula07, &kFormula08}) {
        load(*lib, kProbe);
        for (int r = 0; r < kRecords; ++r) {
            for (bool julia : {false, true}) {
                const std::string what = std::string(lib->file) + " record " + std::to_string(r) + (julia ? " julia" : " mandelbrot");
                picture(r, 0, julia, 5);
                draw(p, k);
                const C expected = start(*lib, r, julia, p, {0, 0}).z;
                expectNear(expected, (C{rec.fdimX, rec.fdimY}), p, what);
                EXPECT_EQ(k.re, rec.renderX) << what;  // c as the engine set it
                EXPECT_EQ(k.im, rec.renderY) << what;
            }
        }
    }
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// formula08 record 2 starts at 1, which enters the loop as 1 + 0.01i.
TEST_F(Formula0708Engine, FirstStepStartsFromTheEnginesFloor) {
    const C k{0.3, -0.2};
    load(kFormula08, kFirst);
    picture(2, 1, false, 10);
    draw({0.5, 0.5}, k);
    const C from{1.0, 0.01};
    expectNear(f0708::step(2, from, k, {0, 0}, 100.0), (C{rec.fdimX, rec.fdimY}), from, "formula08 record 2");

    load(kFormula07, kFirst);
    picture(2, 1, true, 10);
    draw({0.5, 0.5}, k);
    const C from07{1.5, 0.5};
    expectNear(f0708::step(2, from07, k, {0, 0}, 50.0), (C{rec.fdimX, rec.fdimY}), from07, "formula07 record 2");
}

// A Julia picture of formula07 record 4 after a Mandelbrot picture of it: the
// Julia pixels read the t that the last Mandelbrot pixel saved.
TEST_F(Formula0708Engine, Formula07RecordFourJuliaPictureReadsTheLastMandelbrotT) {
    const C k{-0.4, 0.6}, q{-0.35, 0.45}, p{0.6, -0.2};
    load(kFormula07, kFirst);
    picture(4, 0, false, 10);
    draw(q, q);
    picture(4, 0, true, 10);
    draw(p, k);
    expectNear(f0708::step(4, p, k, q, 50.0), (C{rec.fdimX, rec.fdimY}), p, "first Julia pixel");
    draw({0.25, 0.3}, k);  // the Julia pixels do not change t
    expectNear(f0708::step(4, {0.25, 0.3}, k, q, 50.0), (C{rec.fdimX, rec.fdimY}), C{0.25, 0.3}, "second Julia pixel");

    // formula08 sets t in a Julia picture too.
    load(kFormula08, kFirst);
    picture(4, 0, false, 10);
    draw(q, q);
    picture(4, 0, true, 10);
    draw(p, k);
    const C z0 = start(kFormula08, 4, true, p, {0, 0}).z;
    expectNear(f0708::step(4, z0, k, p, 100.0), (C{rec.fdimX, rec.fdimY}), p, "formula08 Julia pixel");
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// A whole small picture of every record in Mandelbrot and Newton mode, in
// Mandelbrot and Julia pictures. A pixel whose arithmetic raises a fault is
// reported by the engine as "exception" and keeps the sentinel count; the
// faulting records are listed on the output.
TEST_F(Formula0708Engine, EveryRecordDrawsAWholeSmallPicture) {
    constexpr int kWidth = 16, kHeight = 12, kMaxit = 50;
    std::vector<std::string> faulting;
    for (const Lib* lib : {&kFormula07, &kFormula08}) {
        load(*lib, kCount);
        for (int r = 0; r < kRecords; ++r) {
            for (int mode : {0, 1}) {
                for (bool julia : {false, true}) {
                    ScriptedPlatform::messages.clear();
                    picture(r, mode, julia, kMaxit);
                    int faults = 0;
                    for (int row = 0; row < kHeight; ++row) {
                        for (int col = 0; col < kWidth; ++col) {
                            const C pixel{-2.0 + 4.0 * col / (kWidth - 1), -1.5 + 3.0 * row / (kHeight - 1)};
                            draw(pixel, julia ? C{-0.4, 0.6} : pixel);
                            if (rec.iterationCount == kUntouched) {
                                ++faults;
                            } else {
                                EXPECT_GE(rec.iterationCount, 0);
                                EXPECT_LE(rec.iterationCount, kMaxit + 1);
                            }
                        }
                    }
                    const std::string what = std::string(lib->file) + " record " + std::to_string(r) + " mode " +
                                             std::to_string(mode) + (julia ? " julia" : " mandelbrot");
                    for (const ShownMessage& m : ScriptedPlatform::messages) {
                        EXPECT_EQ("exception", m.text) << what;
                        EXPECT_EQ("floating point failure", m.caption) << what;
                    }
                    EXPECT_EQ(faults > 0, !ScriptedPlatform::messages.empty()) << what;
                    if (faults > 0)
                        faulting.push_back(what + ": " + std::to_string(faults) + " of " +
                                           std::to_string(kWidth * kHeight) + " pixels");
                }
            }
        }
    }
    for (const std::string& f : faulting) std::cout << "[ fault    ] " << f << "\n";
    ::testing::Test::RecordProperty("faulting_pictures", static_cast<int>(faulting.size()));
}

}  // namespace
