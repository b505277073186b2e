// Frame shared by every formula and render plug-in library.
//
// A library defines its table with VOLMAR_PLUGIN_INFO(N) = { ... };
// the frame supplies `Total` and the library entry `LibMain`, which sets
// `Total` to N when the library is attached. Only `Info` and `Total` are
// exported; everything else in a plug-in has hidden visibility.
#pragma once

#include <cstdint>

#include "VolmarShared.h"

#define VOLMAR_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {
VOLMAR_PLUGIN_EXPORT extern int32_t Total;
// Library entry: reason 1 process attach, 0 process detach, 2 and 3 thread
// attach and detach. Always returns 1.
int32_t LibMain(void* instance, uint32_t reason, void* reserved);
}

// Number of records in the library's Info table (defined by the macro below).
extern const int32_t volmar_plugin_record_count;

#define VOLMAR_PLUGIN_INFO(N)                                        \
    const int32_t volmar_plugin_record_count = (N);                  \
    extern "C" VOLMAR_PLUGIN_EXPORT const PluginEntry Info[N];       \
    extern "C" VOLMAR_PLUGIN_EXPORT const PluginEntry Info[N]
