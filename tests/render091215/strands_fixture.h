// The three epsilon strands libraries loaded directly, an IterState of our own
// with four history arrays of 4000 doubles, and the calls the engine makes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_api.h"
#include "plugin_library.h"

inline const std::vector<std::string>& strandsLibraries() {
    static const std::vector<std::string> names = {"render09", "render12", "render15"};
    return names;
}

// One loaded copy of each library for the whole test program.
inline PluginLibrary& strandsLibrary(const std::string& name) {
    static std::vector<std::pair<std::string, std::unique_ptr<PluginLibrary>>> loaded;
    for (auto& [n, lib] : loaded)
        if (n == name) return *lib;
    loaded.emplace_back(name, std::make_unique<PluginLibrary>(binPath(name + ".rll")));
    return *loaded.back().second;
}

class StrandsPixel {
public:
    static constexpr int kCapacity = 4000;

    explicit StrandsPixel(const std::string& library) : lib_(strandsLibrary(library)) {
        std::memset(&st, 0, sizeof st);
        for (auto* a : {&xhist, &yhist, &orbitx, &orbity}) a->assign(kCapacity, 0.0);
        st.xhist = xhist.data();
        st.yhist = yhist.data();
        st.orbitx = orbitx.data();
        st.orbity = orbity.data();
        st.scale = st.scale2 = 1.0;
        st.maxit = 100;
    }

    bool loaded() const { return lib_.loaded(); }
    const PluginLibrary& library() const { return lib_; }

    // ImageInit, then the engine's per-pixel fill and the record's PixelInit.
    void start(int record, double cx, double cy, double epsilon) {
        record_ = record;
        lib_.entry(record).ImageInit(&st);
        st.cx = cx;
        st.cy = cy;
        st.epsilon = epsilon;
        st.done = 0;
        st.iter = -1;
        lib_.entry(record).PixelInit(&st);
    }
    // One render step at iteration `iter` with z as the formula left it.
    void step(int iter, double zx, double zy) {
        st.iter = iter;
        st.zx = zx;
        st.zy = zy;
        lib_.entry(record_).Iterate(&st);
    }
    // The finish routine with the count the engine's loop ended with.
    void finish(int iter) {
        st.iter = iter;
        st.PixelDone(&st);
    }

    IterState st;
    std::vector<double> xhist, yhist, orbitx, orbity;

private:
    PluginLibrary& lib_;
    int record_ = 0;
};
