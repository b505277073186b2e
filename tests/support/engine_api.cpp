/*
 * Resolves the engine's entry points from VolmarDLL.so into one table shared by the whole process,
 * and supplies a record of usable defaults for tests to adjust. A missing library or symbol aborts
 * the test program with a message, so whoever gets the table back finds each entry bound.
 */
#include "engine_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string binPath(const std::string& file) { return std::string(VOLMAR_BIN_DIR) + "/" + file; }
std::string testPluginPath(const std::string& file) { return std::string(VOLMAR_TEST_PLUGIN_DIR) + "/" + file; }

EngineApi& EngineApi::get() {
    // The initializer runs on the first call alone, and concurrent first callers wait for it. The
    // handle is not closed here, so the bound pointers stay usable.
    static EngineApi api = [] {
        EngineApi a;
        const std::string path = binPath("VolmarDLL.so");
        // RTLD_NOW makes an unresolved function fail here, with dlerror's text, rather than in the
        // middle of a test.
        a.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!a.module) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
            std::abort();
        }
        auto bind = [&](const char* name) {
            void* p = dlsym(a.module, name);
            if (!p) {
                std::fprintf(stderr, "VolmarDLL.so lacks %s\n", name);
                std::abort();
            }
            return p;
        };
        a.Load_DLLFiles = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_Load_DLLFiles"));
        a.Free_DLLFiles = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_Free_DLLFiles"));
        a.Init_Image = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_Init_Image"));
        a.DLLDraw = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_DLLDraw"));
        a.UpdateDescriptions = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_UpdateDescriptions"));
        a.Formula_Total = reinterpret_cast<VolmarVoidEntry>(bind("Volmar_Formula_Total"));
        a.Get_Info = reinterpret_cast<VolmarRecordEntry>(bind("Volmar_Get_Info"));
        return a;
    }();
    return api;
}

FractalParams newRecord() {
    FractalParams r;
    // Clears the fields not set below, among them the plug-in file pointers that choosePlugins
    // fills later.
    std::memset(&r, 0, sizeof r);
    r.xmin = -2.0;
    r.xmax = 2.0;
    r.ymin = -2.0;
    r.ymax = 2.0;
    r.zoomX1 = -2.0;
    r.zoomX2 = 2.0;
    r.zoomY1 = -2.0;
    r.zoomY2 = 2.0;
    r.newMagnification = 1.0;
    r.magnification = 1.0;
    r.dFactor3 = 1.0;
    r.dFactor4 = 2.0;
    r.dFactor5 = 3.0;
    r.epsilon = 0.05;
    r.RedStep = 1.0;
    r.BluStep = 1.0;
    r.GrnStep = 1.0;
    r.RedStart = 68.0;
    r.BluStart = 161.0;
    r.GrnStart = 100.0;
    r.imageWidth = 160;
    r.imageHeight = 120;
    r.Bailout = 4;
    r.Maxit = 100;
    r.formulaIndex = 0;
    r.renderIndex = 1;
    r.fractalType = 1;
    r.blendMethod = 2;
    r.rgbOrder = 1;
    return r;
}
