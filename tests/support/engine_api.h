// The real engine library, loaded the way the viewer loads it.
#pragma once

#include <string>

#include "VolmarShared.h"

struct EngineApi {
    void* module = nullptr;
    VolmarRecordEntry Load_DLLFiles = nullptr;
    VolmarRecordEntry Free_DLLFiles = nullptr;
    VolmarRecordEntry Init_Image = nullptr;
    VolmarRecordEntry DLLDraw = nullptr;
    VolmarRecordEntry UpdateDescriptions = nullptr;
    VolmarVoidEntry Formula_Total = nullptr;
    VolmarRecordEntry Get_Info = nullptr;

    // Loads VolmarDLL.so from the program folder once per process.
    static EngineApi& get();
};

// Paths of the build's program folder and of the test-only plug-ins.
std::string binPath(const std::string& file);
std::string testPluginPath(const std::string& file);

// A record as a new window's "NEW" command leaves it (plug-in files none).
FractalParams newRecord();
