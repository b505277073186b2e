/*
 * Opens a plug-in and looks up its Info table and Total count; a failed open leaves an error text
 * instead of throwing.
 */
#include "plugin_library.h"

#include <dlfcn.h>

PluginLibrary::PluginLibrary(const std::string& path) {
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return;
    }
    info_ = static_cast<const PluginEntry*>(dlsym(module_, "Info"));
    total_ = static_cast<const int32_t*>(dlsym(module_, "Total"));
}

PluginLibrary::~PluginLibrary() {
    if (module_) dlclose(module_);
}
