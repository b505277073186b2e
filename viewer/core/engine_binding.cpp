/*
 * Loads the engine library, fills a window's entry slots from it and wraps the calls made through
 * them. InitializeMainDLL comes first: it stores the library handle in the record, has the engine
 * load the plug-ins, then replaces the descriptions with texts read from the record's own plug-in
 * tables. A process-wide use count turns away a second load while one is running. The wrappers
 * check their slot before calling, so an entry that was not found does not crash them.
 */
#include "engine_binding.h"

#include <dlfcn.h>

#include <cstring>

#include <QString>

#include "app_title.h"
#include "volmar_platform.h"

namespace volmar::viewer {
namespace {

int g_engineUse = 0;

std::string& pathOverride() {
    static std::string p;
    return p;
}

template <typename Entry>
void bind(void* module, const char* name, Entry& slot) {
    // dlsym gives null for a name the library lacks, which leaves the slot empty.
    slot = reinterpret_cast<Entry>(::dlsym(module, name));
}

}  // namespace

std::string engineLibraryPath() {
    // Setting an empty path brings back the default beside the program.
    if (!pathOverride().empty()) return pathOverride();
    return volmar::platform::programFolder() + "/VolmarDLL.so";
}

void setEngineLibraryPath(const std::string& path) { pathOverride() = path; }

bool engineInUse() { return g_engineUse > 0; }
EngineUse::EngineUse() { ++g_engineUse; }
EngineUse::~EngineUse() { --g_engineUse; }

bool InitializeMainDLL(FractalParams* rec, EngineSlots& entries) {
    if (engineInUse()) return false;
    // Held until the function returns on any path, so a nested call made while the load shows a
    // dialog is refused above.
    EngineUse use;
    const std::string path = engineLibraryPath();
    // Every call takes one more reference on the same library; it is never freed.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Stored before the test, so after a failed load the record holds null and not an earlier
    // handle.
    rec->engineModule = module;
    if (!module) {
        showMessage(QStringLiteral("Error loading DLL: ") + QString::fromLocal8Bit(path.c_str()));
        setApplicationTitle(QStringLiteral("ERROR"));
        return false;
    }
    bind(module, "Volmar_Load_DLLFiles", entries.Load_DLLFiles);
    bind(module, "Volmar_Free_DLLFiles", entries.Free_DLLFiles);
    // The engine sets the descriptions from its own tables after a load, which
    // for a plug-in that did not load for this record are another window's:
    // the record takes its own plug-ins' texts and keeps the ones it had
    // where it has none.
    const char* const formulaBefore = rec->formulaDescription;
    const char* const renderBefore = rec->renderDescription;
    const int32_t loaded = entries.Load_DLLFiles ? entries.Load_DLLFiles(rec) : 0;
    // A failed plug-in load is reported but does not stop the binding: true means that the library
    // opened, not that the plug-ins are there.
    if (loaded == 0) showMessage(QStringLiteral("Error, Loading DLL Files..."));
    rec->formulaDescription = formulaBefore;
    rec->renderDescription = renderBefore;
    GetDLLDescriptions(rec);
    bind(module, "Volmar_Formula_Total", entries.Formula_Total);
    const int32_t total = entries.Formula_Total ? entries.Formula_Total() : 0;
    if (total == 0) showMessage(QStringLiteral("Error, Total formula = 0"));
    bind(module, "Volmar_Get_Info", entries.Get_Info);
    bind(module, "Volmar_Init_Image", entries.Init_Image);
    bind(module, "Volmar_DLLDraw", entries.DLLDraw);
    bind(module, "Volmar_UpdateDescriptions", entries.UpdateDescriptions);
    return true;
}

namespace {

const char* keepPath(char (&own)[kPathBufferSize], const char* path) {
    if (!path) return nullptr;
    // `path` may already be `own`: memmove and a cut that never reads past it.
    const size_t n = ::strnlen(path, kPathBufferSize - 1);
    // With a 120-character path, n is 99: the first 99 characters are kept and the NUL goes into
    // the last byte.
    std::memmove(own, path, n);
    own[n] = '\0';
    return own;
}

}  // namespace

void keepPluginPaths(FractalParams& rec, PluginPaths& own) {
    rec.formulaFile = keepPath(own.formulaFile, rec.formulaFile);
    rec.renderFile = keepPath(own.renderFile, rec.renderFile);
}

bool engineRefusesPicture(const FractalParams& rec) {
    // Valid entries run from 0 to total - 1, so a total of 0 refuses every index.
    const auto outside = [](int32_t index, int32_t total) { return index < 0 || index >= total; };
    return rec.Maxit > kIterationLimit || !rec.formulaModule || !rec.renderModule ||
           outside(rec.formulaIndex, rec.formulaTotal) || outside(rec.renderIndex, rec.renderTotal);
}

int32_t DLL_Volmar_Init_Image(FractalParams* rec, const EngineSlots& entries) {
    const int32_t result = entries.Init_Image ? entries.Init_Image(rec) : 0;
    if (result == 0) showMessage(QStringLiteral("error with init_image"));
    return result;
}

void DLL_DrawMandel(FractalParams* rec, const EngineSlots& entries) {
    if (!entries.DLLDraw) return;
    try {
        entries.DLLDraw(rec);
    } catch (...) {
        showMessage(QStringLiteral("Kestrane detected an exception from the DLL"));
        // The same exception goes on to the caller, which must still end its draw.
        throw;
    }
}

// Tables and totals are taken here, while applyTo reads the entry indices at each call, so one
// object can serve a record whose indices change as long as its plug-ins stay the same.
OwnDescriptions::OwnDescriptions(const FractalParams& rec) {
    formula_.table = pluginTableOf(rec.formulaModule);
    formula_.total = rec.formulaTotal;
    render_.table = pluginTableOf(rec.renderModule);
    render_.total = rec.renderTotal;
}

void OwnDescriptions::applyTo(FractalParams& rec) const {
    if (const char* text = formula(rec.formulaIndex)) rec.formulaDescription = text;
    if (const char* text = render(rec.renderIndex)) rec.renderDescription = text;
}

void GetDLLDescriptions(FractalParams* rec) { OwnDescriptions(*rec).applyTo(*rec); }

}  // namespace volmar::viewer
