// A library whose Info is a data symbol without a size, under a Total of a
// thousand million. Its two real records count every call of their routines
// in `probeCalls`.
#include "plugin_frame.h"

extern "C" {

VOLMAR_PLUGIN_EXPORT int32_t probeCalls = 0;

__attribute__((visibility("hidden"), used)) void probe_counted(IterState*) { ++probeCalls; }
__attribute__((visibility("hidden"), used)) extern const char probe_text0[] = "probe 0 ";
__attribute__((visibility("hidden"), used)) extern const char probe_text1[] = "probe 1 ";
__attribute__((visibility("hidden"), used)) extern const char probe_blank[] = " ";
}

const int32_t volmar_plugin_record_count = 1000000000;

// Two records of five pointers each, under a symbol that carries no size.
static_assert(sizeof(PluginEntry) == 5 * sizeof(void*) && sizeof(void*) == 8);
asm(R"(
    .section .data.rel.ro,"aw"
    .p2align 3
    .globl Info
    .type Info, %object
Info:
    .quad probe_counted, probe_counted, probe_counted, probe_text0, probe_blank
    .quad probe_counted, probe_counted, probe_counted, probe_text1, probe_blank
    .previous
)");
