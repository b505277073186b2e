// Binding of the engine library VolmarDLL.so for one fractal window, and the
// wrappers through which the window calls it.
#pragma once

#include <string>

#include "VolmarShared.h"
#include "plugin_table.h"

namespace volmar::viewer {

// The seven entry slots of a window, in binding order. An empty slot is never
// called; its wrapper goes on as if the entry had returned 0.
struct EngineSlots {
    VolmarVoidEntry Formula_Total = nullptr;
    VolmarRecordEntry Free_DLLFiles = nullptr;
    VolmarRecordEntry Load_DLLFiles = nullptr;
    VolmarRecordEntry Init_Image = nullptr;
    VolmarRecordEntry DLLDraw = nullptr;
    VolmarRecordEntry Get_Info = nullptr;
    VolmarRecordEntry UpdateDescriptions = nullptr;
};

// The engine is always loaded from the program's own folder, never through the
// loader's search path. Tests point it elsewhere.
std::string engineLibraryPath();
void setEngineLibraryPath(const std::string& path);

// The engine keeps one state for the whole process: a plug-in load or a render
// must never start while another one is under way (it would change the
// engine's tables under it). Both hold an EngineUse while they run.
bool engineInUse();
class EngineUse {
public:
    EngineUse();
    ~EngineUse();
    EngineUse(const EngineUse&) = delete;
    EngineUse& operator=(const EngineUse&) = delete;
};

// Binds the engine for the window that owns `rec` and loads its plug-ins (the
// engine may run its open-file dialogs). Returns false when the library itself
// could not be loaded (the title is then "ERROR" and the slots stay as they
// were) or when the engine is in use (nothing done; callers wait for it).
// Afterwards the record's descriptions are those of its own plug-ins; one whose
// plug-in did not load (a dialog cancelled, a library that failed) keeps the
// text it had before.
bool InitializeMainDLL(FractalParams* rec, EngineSlots& entries);

// True when the engine will refuse every pixel of a picture of this record:
// Maximum Iterations above its limit, no formula or render plug-in loaded, or
// a formula or render entry outside its file's table. The engine's set-up call
// then shows its one message and computes nothing, so a render ends there.
bool engineRefusesPicture(const FractalParams& rec);

// A window's own copies of the plug-in paths it was drawn with. The engine
// points a record at its own path buffer after a dialog choice; that buffer is
// one for the whole process and holds the path chosen last by any window.
struct PluginPaths {
    char formulaFile[kPathBufferSize] = {};
    char renderFile[kPathBufferSize] = {};
};

// After every plug-in load: the record's plug-in paths are copied into `own`
// (cut to 99 characters and a NUL) and the record points there, whichever
// buffer it pointed into before (the engine's, a parameter file's, the zoom
// hand-over). A path of none stays none.
void keepPluginPaths(FractalParams& rec, PluginPaths& own);

int32_t DLL_Volmar_Init_Image(FractalParams* rec, const EngineSlots& entries);
void DLL_DrawMandel(FractalParams* rec, const EngineSlots& entries);
// The description texts of a window's own plug-ins: read from the tables of
// the libraries that its record holds (`formulaModule`, `renderModule`), never
// from the engine's tables, which are those of whichever window loaded or drew
// last. Reading them leaves the engine alone, so a render running in another
// window goes on undisturbed. An entry has a text when it is below both the
// count that the engine took for the record and the records that the table
// holds; its text is the empty text when the plug-in's own is not readable.
class OwnDescriptions {
public:
    explicit OwnDescriptions(const FractalParams& rec);
    // The text of an entry, or none (an entry outside the table, a plug-in not
    // loaded or without Info).
    const char* formula(int32_t index) const { return formula_.text(index); }
    const char* render(int32_t index) const { return render_.text(index); }
    // The record's two descriptions := the texts of its current entries; a
    // field without such a text stays as it was.
    void applyTo(FractalParams& rec) const;

private:
    struct Kind {
        PluginTable table;
        int32_t total = 0;
        const char* text(int32_t index) const {
            return index < total && table.at(index) ? table.description(index) : nullptr;
        }
    };
    Kind formula_, render_;
};

// Sets the record's two descriptions to the texts of its current entries in
// its own plug-ins; a field without such a text stays as it was.
void GetDLLDescriptions(FractalParams* rec);

}  // namespace volmar::viewer
