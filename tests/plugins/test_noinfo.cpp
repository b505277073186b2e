// A library without an Info table.
#include "plugin_frame.h"

const int32_t volmar_plugin_record_count = 3;
