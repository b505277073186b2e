/*
 * Ties the library entry to the dynamic loader: a constructor calls it with reason 1, which copies
 * the table's record count into `Total`, and a destructor calls it with reason 0.
 */
#include "plugin_frame.h"

#include <dlfcn.h>

#include <cstdio>

extern "C" {
VOLMAR_PLUGIN_EXPORT int32_t Total = 0;
}

namespace {

// LibMain's own text buffer; nothing reads it.
char g_libMainText[32];

void* ownModule() {
    Dl_info info{};
    // dladdr returns 0 on failure; the null handle then goes to LibMain, which ignores it.
    if (dladdr(reinterpret_cast<void*>(&LibMain), &info) == 0) return nullptr;
    return info.dli_fbase;
}

__attribute__((constructor)) void attachLibrary() { LibMain(ownModule(), 1, nullptr); }
__attribute__((destructor)) void detachLibrary() { LibMain(ownModule(), 0, nullptr); }

}  // namespace

extern "C" int32_t LibMain(void* /*instance*/, uint32_t reason, void* /*reserved*/) {
    switch (reason) {
        case 1:
            std::snprintf(g_libMainText, sizeof g_libMainText, "%s", "LibMain(): DLL loaded");
            Total = volmar_plugin_record_count;
            break;
        case 0:
            std::snprintf(g_libMainText, sizeof g_libMainText, "%s", "LibMain(): DLL unloaded");
            break;
        default:
            break;
    }
    return 1;
}
