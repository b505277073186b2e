// What a process has read from files, for tests that bound the bytes a
// reader takes from a file (run the read in a child, see child_run.h).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace volmar::testing {

// Bytes that this process has read through read(2) and its kin.
inline int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace volmar::testing
