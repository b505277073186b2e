// A plug-in library loaded directly, for calling its records' routines.
#pragma once

#include <string>

#include "VolmarShared.h"

// Not copyable, because the destructor closes the handle; records and routines taken from an
// object must not be used after it is gone.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::string& error() const { return error_; }
    // Gives -1 when the library did not load or has no Total symbol.
    int32_t total() const { return total_ ? *total_ : -1; }
    // Needs a non-null info(); the index is not checked.
    const PluginEntry& entry(int i) const { return info_[i]; }
    const PluginEntry* info() const { return info_; }
    void* module() const { return module_; }

private:
    void* module_ = nullptr;
    const PluginEntry* info_ = nullptr;
    const int32_t* total_ = nullptr;
    std::string error_;
};
