// Loads a formula and a render plug-in through the engine, draws one pixel and
// ends; a debugger stops it in pluginsLoaded() once both are loaded.
//   load_under_debugger <formula file> <render file>
#include <cstdio>

#include "engine_api.h"

extern "C" __attribute__((noinline)) void pluginsLoaded() { asm volatile(""); }

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    EngineApi& api = EngineApi::get();
    FractalParams rec = newRecord();
    rec.formulaFile = argv[1];
    rec.renderFile = argv[2];
    api.Load_DLLFiles(&rec);
    if (!rec.formulaModule || !rec.renderModule) return 1;
    api.Init_Image(&rec);
    api.DLLDraw(&rec);
    pluginsLoaded();
    std::printf("drawn\n");
    return 0;
}
