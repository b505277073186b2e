// A library whose Info is a routine of some hundred bytes, not a table, under
// a Total of a thousand million. Read as records, its code would be taken for
// routine addresses.
#include "plugin_frame.h"

const int32_t volmar_plugin_record_count = 1000000000;

extern "C" VOLMAR_PLUGIN_EXPORT void Info() { asm volatile(".fill 400, 1, 0x90"); }
