// A plug-in library's exported table (`Info` and `Total`), read only where the
// library's loaded memory holds it. The engine takes the records' routines from
// it; the viewer takes each window's description texts from its own libraries'
// tables with it.
#pragma once

#include <cstdint>
#include <vector>

#include "VolmarShared.h"

namespace volmar {

// A plug-in's table with the number of records that may be read, and the
// description of each of those records as checked when the table was read.
struct PluginTable {
    const PluginEntry* entries = nullptr;
    int32_t count = 0;
    bool hasTotal = false;
    std::vector<const char*> descriptions;

    const PluginEntry* at(int32_t index) const {
        return (entries && index >= 0 && index < count) ? &entries[index] : nullptr;
    }
    // The description of record `index`; the index must be one of the table's.
    const char* description(int32_t index) const { return descriptions[static_cast<size_t>(index)]; }
};

// The table behind a loaded library's exported Info. Info and Total count only
// where they lie in the library's loaded memory; Info counts only when it is a
// data object that holds at least one record (a routine or a symbol without a
// size is taken as no Info at all). The count is Total bounded by the records
// that the object's size and the memory hold, and by a generous most, so
// neither an index nor a loop over the table reads past it. A description is
// the plug-in's own text where it starts in the library's loaded memory and
// ends with a NUL there, else the empty text. No module: no table.
PluginTable pluginTableOf(void* module);

}  // namespace volmar
