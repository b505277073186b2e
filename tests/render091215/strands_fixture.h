// The three epsilon strands libraries loaded directly, an IterState of our own
// with four history arrays of 4000 doubles, and the calls the engine makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_harness.h"
#include "plugin_library.h"

inline const std::vector<std::string>& strandsLibraries() {
    static const std::vector<std::string> names = {"render09", "render12", "render15"};
    return names;
}

// One loaded copy of each library for the whole test program.
inline PluginLibrary& strandsLibrary(const std::string& name) { return loadedOnce(binPath(name + ".rll")); }

class StrandsPixel : public DirectPixel {
public:
    static constexpr int kCapacity = 4000;

    explicit StrandsPixel(const std::string& library) : DirectPixel(kCapacity), lib_(strandsLibrary(library)) {
        st.scale = st.scale2 = 1.0;
        st.maxit = 100;
    }

    bool loaded() const { return lib_.loaded(); }
    const PluginLibrary& library() const { return lib_; }

    // ImageInit, then the engine's per-pixel fill and the record's PixelInit.
    void start(int record, double cx, double cy, double epsilon) {
        record_ = record;
        st.cx = cx;
        st.cy = cy;
        st.epsilon = epsilon;
        DirectPixel::start(lib_.entry(record));
    }
    // One render step at iteration `iter` with z as the formula left it.
    void step(int iter, double zx, double zy) { DirectPixel::step(lib_.entry(record_), iter, zx, zy); }

private:
    PluginLibrary& lib_;
    int record_ = 0;
};
