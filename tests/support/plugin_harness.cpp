/*
 * Exercises plug-in records along two paths: directly, on an IterState the test owns, and through
 * the loaded engine, on a window record. On the direct path, start comes before step and finish;
 * on the engine path, bindPicture prepares the record that drawPixel then reuses for one point
 * after another.
 */
#include "plugin_harness.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine_api.h"

IterState pixelState(double zx, double zy, double cx, double cy, int julia) {
    IterState s;
    std::memset(&s, 0, sizeof s);
    s.zx = zx;
    s.zy = zy;
    s.cx = cx;
    s.cy = cy;
    s.julia = julia;
    s.iter = -1;
    return s;
}

EmulatedPixel emulatePixel(const PluginEntry& formula, int mode, int julia, double px, double py, double qx,
                           double qy, int maxit, double bailout, const std::function<bool(const IterState&)>& stop) {
    // The sign is lost in the lift: -1e-30 becomes 0.01, while 1e-20 is kept. With the exchange
    // below, the point (0, 0.5) starts as zx 0.5, zy 0.01.
    auto lifted = [](double part) { return std::fabs(part) < 1e-24 ? 0.01 : part; };
    IterState s = pixelState(lifted(py), lifted(px), lifted(qy), lifted(qx), julia);
    s.bailout = bailout;
    s.maxit = maxit;
    // Cleared before PixelInit, so that a fault in the formula's start counts towards `raised`
    // too.
    std::feclearexcept(FE_ALL_EXCEPT);
    formula.PixelInit(&s);
    s.zx = lifted(s.zx);
    s.zy = lifted(s.zy);
    bool stopped = false;
    for (;;) {
        // The limit is tested on the old count: with maxit 2, Iterate runs at iter 0, 1 and 2, and
        // the loop ends with 3.
        const int k = s.iter;
        s.iter = k + 1;
        if (maxit <= k || s.done) break;
        const double ox = s.zx, oy = s.zy;
        formula.Iterate(&s);
        if (stop && stop(s)) {
            stopped = true;
            break;
        }
        if (mode == 0) {
            const double m = s.zy * s.zy + s.zx * s.zx;
            if (m > bailout || m < 1e-24) break;
        } else {
            const double dy = oy - s.zy, dx = ox - s.zx;
            const double d = dy * dy + dx * dx;
            // Setting done lets the next pass raise iter once more before the loop ends, so
            // convergence at step 5 returns 6, whereas an escape at step 5 returns 5.
            if (d < 1e-24 || d > 1e24) s.done = 1;
        }
    }
    const bool raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    return {s.iter, raised, stopped};
}

DirectPixel::DirectPixel(int length, double fill) : length_(length), fill_(fill) { clear(); }

void DirectPixel::clear() {
    // This wipes the four array pointers as well, hence their renewal after the arrays are filled.
    std::memset(&st, 0, sizeof st);
    for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) a->assign(length_, fill_);
    st.xhist = xhist.data();
    st.yhist = yhist.data();
    st.orbitx = orbitx.data();
    st.orbity = orbity.data();
}

// The arrays keep what an earlier pixel wrote unless clear() is called first.
void DirectPixel::start(const PluginEntry& record) {
    record.ImageInit(&st);
    st.done = 0;
    st.iter = -1;
    record.PixelInit(&st);
}

void DirectPixel::step(const PluginEntry& record, int iter, double zx, double zy) {
    st.iter = iter;
    st.zx = zx;
    st.zy = zy;
    record.Iterate(&st);
}

void DirectPixel::finish(int iter) {
    st.iter = iter;
    // PixelDone is null after clear(), so a routine of the record must have set it by now.
    st.PixelDone(&st);
}

PluginLibrary& loadedOnce(const std::string& path) {
    static std::map<std::string, std::unique_ptr<PluginLibrary>> loaded;
    // A failed load is kept as well and not tried again; callers check loaded().
    auto& lib = loaded[path];
    if (!lib) lib = std::make_unique<PluginLibrary>(path);
    return *lib;
}

void choosePlugins(FractalParams& rec, const std::string& formula, int formulaIndex, const std::string& render,
                   int renderIndex, int mode, int maxit) {
    rec.formulaFile = formula.c_str();
    rec.renderFile = render.c_str();
    rec.formulaIndex = formulaIndex;
    rec.renderIndex = renderIndex;
    rec.fractalType = mode;
    rec.Maxit = maxit;
}

void bindPicture(FractalParams& rec, const std::string& formula, int formulaIndex, const std::string& render,
                 int renderIndex, int mode, int maxit) {
    choosePlugins(rec, formula, formulaIndex, render, renderIndex, mode, maxit);
    EngineApi& api = EngineApi::get();
    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for the failure.
    ASSERT_EQ(1, api.Load_DLLFiles(&rec));
    ASSERT_EQ(1, api.Formula_Total());
    ASSERT_EQ(1, api.Init_Image(&rec));
}

void drawPixel(FractalParams& rec, double zx, double zy, double cx, double cy) {
    rec.zx = zx;
    rec.zy = zy;
    rec.cx = cx;
    rec.cy = cy;
    ASSERT_EQ(1, EngineApi::get().DLLDraw(&rec));
}
