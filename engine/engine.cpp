// VolmarDLL: loads one formula and one render plug-in and computes pixels.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VolmarShared.h"
#include "fault_guard.h"
#include "plugin_table.h"
#include "volmar_platform.h"

#define VOLMAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace volmar::engine {
namespace {

namespace pf = volmar::platform;

constexpr const char* kBug = "bug";

IterState g_state;
PluginTable g_formulaTable;
PluginTable g_renderTable;
double g_scale = 0.0;
double g_scale2 = 0.0;
double g_divergeLimit = 0.0;
double g_historyA[kIterationLimit];
double g_historyB[kIterationLimit];
double g_historyC[kIterationLimit];
double g_historyD[kIterationLimit];

std::string g_formulaName;
std::string g_renderName;
char g_formulaPath[kPathBufferSize];
char g_renderPath[kPathBufferSize];

// Each per-pixel report is shown at most once per picture.
struct Reported {
    bool refusal = false;
    bool exception = false;
    bool xtot = false;
    bool fractalType = false;
    bool index = false;
} g_reported;

FpControl g_callerFp;
bool g_handlersInstalled = false;

// The engine and the plug-ins are plain SSE code. A caller that ran 256-bit AVX
// code and left the upper halves of the vector registers in use would slow every
// SSE instruction of theirs on some processors (by half for a whole picture), so
// every entry point clears them first. The processor is asked once, when the
// library is loaded; without AVX there is nothing to clear.
const bool g_hasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

inline void clearUpperVectorHalves() {
    // Written out rather than compiled for AVX, which this library is not; the
    // lower halves that SSE code uses are left as they are.
    if (g_hasAvx) __asm__ volatile("vzeroupper");
}

void report(const std::string& text, const char* caption = kBug) { pf::messageBox(text, caption); }

void reportOnce(bool& shown, const std::string& text, const char* caption = kBug) {
    if (shown) return;
    shown = true;
    report(text, caption);
}

// A report from inside the guarded pixel work: the caller's floating-point
// settings while the box is up, and the pixel's own (traps, flags) again after.
void reportOnceInPixel(bool& shown, const char* text) {
    if (shown) return;
    const FpControl pixel = saveFpControl();
    g_inPixelWork = 0;
    restoreFpControl(g_callerFp);
    reportOnce(shown, text);
    restoreFpControl(pixel);
    g_inPixelWork = 1;
}

std::string refusalText(int32_t maxit) {
    return "Maximum Iterations " + std::to_string(maxit) + " is above the limit of " +
           std::to_string(kIterationLimit);
}

std::string cut99(const char* text) {
    if (!text) return std::string();
    return std::string(text, strnlen(text, kPathBufferSize - 1));
}

void copyCut(char* buffer, const std::string& text) {
    const size_t n = text.size() < kPathBufferSize - 1 ? text.size() : kPathBufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The tables of the libraries loaded so far, checked once when each was
// loaded. A library's table is forgotten when the engine frees the library, as
// the same handle may later stand for another library.
std::vector<std::pair<void*, PluginTable>> g_checkedTables;

const PluginTable& checkedTable(void* module) {
    static const PluginTable none;
    if (!module) return none;
    for (const auto& [m, table] : g_checkedTables)
        if (m == module) return table;
    g_checkedTables.emplace_back(module, pluginTableOf(module));
    return g_checkedTables.back().second;
}

void forgetTable(void* module) {
    g_checkedTables.erase(std::remove_if(g_checkedTables.begin(), g_checkedTables.end(),
                                         [module](const auto& entry) { return entry.first == module; }),
                          g_checkedTables.end());
}

void releaseLibrary(void* module) {
    if (!module) return;
    forgetTable(module);
    pf::freeLibrary(module);
}

struct PluginKind {
    std::string* name;
    PluginTable* table;
    void* FractalParams::*module;
    const char* FractalParams::*description;
    int32_t FractalParams::*index;
    int32_t FractalParams::*total;
    const char* infoMissing;
};

const PluginKind kFormulaKind{&g_formulaName, &g_formulaTable, &FractalParams::formulaModule,
                              &FractalParams::formulaDescription, &FractalParams::formulaIndex,
                              &FractalParams::formulaTotal, "Formula Load Error: GetProcAddress(Info)"};
const PluginKind kRenderKind{&g_renderName, &g_renderTable, &FractalParams::renderModule,
                             &FractalParams::renderDescription, &FractalParams::renderIndex,
                             &FractalParams::renderTotal, "Render Load Error: GetProcAddress(R_Info)"};

// LoadFormulaDll and LoadRenderDll.
void loadPluginDll(FractalParams* rec, const PluginKind& kind) {
    if (kind.name->empty()) return;
    if (rec->*kind.module) releaseLibrary(rec->*kind.module);
    long code = 0;
    std::string why;
    void* module = pf::loadLibrary(*kind.name, code, why);
    rec->*kind.module = module;
    if (!module) {
        char text[512];
        std::snprintf(text, sizeof text, "Cannot load dll '%s' fails err=0x%lX = %ld", kind.name->c_str(),
                      static_cast<unsigned long>(code), code);
        report(std::string(text) + "\n" + why);
        return;
    }
    // A library loaded again may have been unloaded and replaced meanwhile:
    // its table is checked anew.
    forgetTable(module);
    *kind.table = checkedTable(module);
    if (!kind.table->entries) {
        report(kind.infoMissing);
        return;
    }
    if (kind.table->at(rec->*kind.index)) rec->*kind.description = kind.table->description(rec->*kind.index);
    if (!kind.table->hasTotal) {
        report("Error: GetProcAddress(Total)");
        return;
    }
    // The count the table holds, which the viewer's list and every loop over
    // the entries go by.
    rec->*kind.total = kind.table->count;
}

void loadFormulaDll(FractalParams* rec) { loadPluginDll(rec, kFormulaKind); }
void loadRenderDll(FractalParams* rec) { loadPluginDll(rec, kRenderKind); }

void chooseRenderFile(FractalParams* rec) {
    std::string chosen;
    if (pf::openFileDialog("*.rll", "Fractal RLL Files (*.rll)|*.rll|All Files (*.*)|*.*||", g_renderName,
                           chosen)) {
        g_renderName = chosen;
        loadRenderDll(rec);
        copyCut(g_renderPath, g_renderName);
        rec->renderFile = g_renderPath;
    } else {
        report("You must load a rll file");
    }
}

void loadPlugins(FractalParams* rec) {
    g_formulaName = cut99(rec->formulaFile);
    if (!g_formulaName.empty()) {
        loadFormulaDll(rec);
    } else {
        std::string chosen;
        if (pf::openFileDialog("*.fll", "Fractal FLL Files (*.fll)|*.fll|All Files (*.*)|*.*||", g_formulaName,
                               chosen)) {
            g_formulaName = chosen;
            loadFormulaDll(rec);
            copyCut(g_formulaPath, g_formulaName);
            rec->formulaFile = g_formulaPath;
        } else {
            report("You must load a fll file");
            g_formulaName.clear();
            return;
        }
    }
    g_renderName = cut99(rec->renderFile);
    if (!cut99(rec->renderFile).empty()) {
        loadRenderDll(rec);
        return;
    }
    chooseRenderFile(rec);
}

// The plug-ins store the parts of z one at a time; reading them back one at a
// time lets the processor forward each store straight into the load (a single
// wide load over two narrow stores would stall on every iteration).
inline double part(const double& field) { return *static_cast<const volatile double*>(&field); }

inline void liftTiny(double& value) {
    if (std::fabs(value) < kSmallValue) value = kReplacement;
}

inline void invert(double& re, double& im) {
    const double d = im * im + re * re;
    re = re / d;
    im = im / d;
}

// One pass's steps: the formula, then the render method, then in the warped
// modes the exchange of the parts of z. Leaves z in (zx, zy).
inline void step(IterState& s, PluginRoutine formulaStep, PluginRoutine renderStep, bool warp, double& zx,
                 double& zy) {
    if (formulaStep) formulaStep(&s);
    if (renderStep) renderStep(&s);
    zx = part(s.zx);
    zy = part(s.zy);
    if (warp) {
        s.zx = zy;
        s.zy = zx;
        const double t = zx;
        zx = zy;
        zy = t;
    }
}

// Steps 3 to 13 of a pixel; runs inside the fault guard.
__attribute__((noinline)) void computePixel(FractalParams* rec, const PluginEntry* formula,
                                            const PluginEntry* render) {
    IterState& s = g_state;
    const int32_t mode = rec->fractalType;

    double px = rec->zx, py = rec->zy;
    double qx = rec->cx, qy = rec->cy;
    liftTiny(px);
    liftTiny(py);
    liftTiny(qx);
    liftTiny(qy);
    if (rec->insideOut) {
        if (!(rec->juliaMode && rec->juliaFixed)) invert(qx, qy);
        invert(px, py);
    }

    s.done = 0;
    s.julia = rec->juliaMode;
    s.iter = 0;
    s.avgtot = 0.0;
    s.epsilon = rec->epsilon;
    s.scale = g_scale;
    s.scale2 = g_scale2;
    s.bailout = static_cast<double>(rec->Bailout);
    s.diverge_limit = g_divergeLimit;
    s.maxit = rec->Maxit;
    s.cx = qy;  // the swap: the plug-ins see the row coordinate as the real part
    s.cy = qx;
    s.zx = py;
    s.zy = px;
    s.iter = -1;

    if (formula->PixelInit) formula->PixelInit(&s);
    const PluginRoutine formulaStep = formula->Iterate;
    if (render->PixelInit) render->PixelInit(&s);
    const PluginRoutine renderStep = render->Iterate;

    if (s.xtot != 0.0) reportOnceInPixel(g_reported.xtot, "xtot problem....");

    if (mode == 2) {
        s.zx = 0.0;
        s.zy = 0.0;
    }
    if (std::fabs(s.zx) < kSmallValue) s.zx = kReplacement;
    if (std::fabs(s.zy) < kSmallValue) s.zy = kReplacement;

    const int32_t maxit = rec->Maxit;
    if (mode == 0 || mode == 2) {
        const bool warp = mode == 2;
        for (;;) {
            const int32_t k = s.iter;
            s.iter = k + 1;
            if (maxit <= k || s.done) break;
            double zx, zy;
            step(s, formulaStep, renderStep, warp, zx, zy);
            const double m = zy * zy + zx * zx;
            if (m > s.bailout || m < kSmallValue) break;
        }
    } else if (mode == 1 || mode == 3) {
        const bool warp = mode == 3;
        for (;;) {
            const int32_t k = s.iter;
            s.iter = k + 1;
            if (maxit <= k || s.done) break;
            const double ox = part(s.zx), oy = part(s.zy);
            double zx, zy;
            step(s, formulaStep, renderStep, warp, zx, zy);
            const double dy = oy - zy, dx = ox - zx;
            const double d = dy * dy + dx * dx;
            if (d < kSmallValue || d > g_divergeLimit) s.done = 1;
        }
    } else {
        reportOnceInPixel(g_reported.fractalType, "Fractal type not implemented");
    }

    if (s.PixelDone) s.PixelDone(&s);
}

// Step 14: the pixel's results into the record.
inline void copyOut(FractalParams* rec) {
    const IterState& s = g_state;
    rec->renderX = s.xtot;
    rec->renderY = s.ytot;
    rec->fdimX = s.xaux;
    rec->fdimY = s.yaux;
    rec->iterationCount = s.iter;
}

}  // namespace
}  // namespace volmar::engine

using namespace volmar;
using namespace volmar::engine;

VOLMAR_EXPORT int32_t Volmar_UpdateDescriptions(FractalParams* rec);

VOLMAR_EXPORT int32_t Volmar_Load_DLLFiles(FractalParams* rec) {
    clearUpperVectorHalves();
    g_scale = 1.0;
    g_scale2 = 1.0;
    g_divergeLimit = kDivergeLimit;
    g_formulaName.clear();
    g_renderName.clear();
    rec->formulaModule = nullptr;
    rec->renderModule = nullptr;
    loadPlugins(rec);
    if (!g_formulaName.empty()) {
        Volmar_UpdateDescriptions(rec);
    }
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_Free_DLLFiles(FractalParams* rec) {
    clearUpperVectorHalves();
    if (rec->formulaModule) releaseLibrary(rec->formulaModule);
    if (rec->renderModule) releaseLibrary(rec->renderModule);
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_Init_Image(FractalParams* rec) {
    clearUpperVectorHalves();
    g_reported = Reported{};
    if (rec->Maxit > kIterationLimit) {
        reportOnce(g_reported.refusal, refusalText(rec->Maxit));
        return 1;
    }
    installFaultHandlers();
    g_handlersInstalled = true;

    g_formulaTable = checkedTable(rec->formulaModule);
    if (!g_formulaTable.entries) {
        report("Formula Load Error: GetProcAddress(Info)");
        return 1;
    }
    const PluginEntry* formula = g_formulaTable.at(rec->formulaIndex);
    if (formula) {
        if (formula->ImageInit) formula->ImageInit(&g_state);
    } else {
        reportOnce(g_reported.index, "Formula entry " + std::to_string(rec->formulaIndex) +
                                         " is not in the formula file (it has " +
                                         std::to_string(g_formulaTable.count) + " entries)");
    }

    g_renderTable = checkedTable(rec->renderModule);
    if (!g_renderTable.entries) {
        report("Render Load Error: GetProcAddress(R_Info)");
        return 1;
    }
    // The render set-up runs when this record names its render file. The
    // engine's own render name belongs to whichever record loaded last (a
    // cancelled dialog in another window leaves it empty), so it cannot say
    // whether this record's method is to be installed.
    if (!cut99(rec->renderFile).empty()) {
        if (const PluginEntry* render = g_renderTable.at(rec->renderIndex)) {
            if (render->ImageInit) render->ImageInit(&g_state);
        } else {
            reportOnce(g_reported.index, "Render entry " + std::to_string(rec->renderIndex) +
                                             " is not in the render file (it has " +
                                             std::to_string(g_renderTable.count) + " entries)");
        }
    }

    const int32_t n = rec->Maxit > 0 ? rec->Maxit : 0;
    g_state.xhist = g_historyA;
    g_state.yhist = g_historyB;
    std::memset(g_historyA, 0, sizeof(double) * n);
    std::memset(g_historyB, 0, sizeof(double) * n);
    g_state.orbitx = g_historyC;
    g_state.orbity = g_historyD;
    std::memset(g_historyC, 0, sizeof(double) * n);
    std::memset(g_historyD, 0, sizeof(double) * n);
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_DLLDraw(FractalParams* rec) {
    clearUpperVectorHalves();
    if (rec->Maxit > kIterationLimit) {
        reportOnce(g_reported.refusal, refusalText(rec->Maxit));
        return 1;
    }
    const PluginEntry* formula = g_formulaTable.at(rec->formulaIndex);
    const PluginEntry* render = g_renderTable.at(rec->renderIndex);
    if (!formula || !render) return 1;

    if (!g_handlersInstalled) {
        installFaultHandlers();
        g_handlersInstalled = true;
    }
    g_callerFp = saveFpControl();
    if (sigsetjmp(g_faultJump, 0) != 0) {
        g_inPixelWork = 0;
        restoreFpControl(g_callerFp);
        clearFpStatus();
        reportOnce(g_reported.exception, "exception", "floating point failure");
        return 1;
    }
    startWatching(g_callerFp);
    g_inPixelWork = 1;
    computePixel(rec, formula, render);
    g_inPixelWork = 0;
    if (watchedFaultRaised()) {
        // Again with the traps enabled: the plug-ins set what they read, so the
        // pixel takes the same course and the trap stops it where it faulted,
        // leaving the state as the fault found it. The pixel counts as faulted
        // even if it should get through this time.
        enableFpTraps();
        g_inPixelWork = 1;
        computePixel(rec, formula, render);
        g_inPixelWork = 0;
        restoreFpControl(g_callerFp);
        clearFpStatus();
        reportOnce(g_reported.exception, "exception", "floating point failure");
        return 1;
    }
    restoreFpControl(g_callerFp);
    copyOut(rec);
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_UpdateDescriptions(FractalParams* rec) {
    clearUpperVectorHalves();
    if (g_formulaTable.at(rec->formulaIndex)) rec->formulaDescription = g_formulaTable.description(rec->formulaIndex);
    if (g_renderTable.at(rec->renderIndex)) rec->renderDescription = g_renderTable.description(rec->renderIndex);
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_Formula_Total() {
    clearUpperVectorHalves();
    g_state.xhist = nullptr;
    g_state.yhist = nullptr;
    g_state.orbitx = nullptr;
    g_state.orbity = nullptr;
    return 1;
}

VOLMAR_EXPORT int32_t Volmar_Get_Info(FractalParams* rec) {
    clearUpperVectorHalves();
    double zx = rec->zx, zy = rec->zy;
    const double cre = rec->zx, cim = rec->zy;
    int32_t k = rec->iterationCount;
    rec->iterationCount = k + 1;
    if (rec->Maxit <= k) return 1;
    while (zx * zx + zy * zy < kInfoEscape) {
        const double nx = zx * zx - zy * zy + cre;
        const double ny = 2.0 * zx * zy + cim;
        zx = nx;
        zy = ny;
        k = rec->iterationCount;
        rec->iterationCount = k + 1;
        if (rec->Maxit <= k) return 1;
    }
    return 1;
}
