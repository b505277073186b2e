// Small platform layer shared by the engine library and the viewer program:
// modal message boxes and the engine's open-file dialog. The viewer installs
// handlers that show real dialogs; tests install scripted ones. Without a
// handler a message goes to standard error and a dialog counts as cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(VOLMAR_PLATFORM_BUILD)
#define VOLMAR_PLATFORM_API __attribute__((visibility("default")))
#else
#define VOLMAR_PLATFORM_API
#endif

namespace volmar::platform {

// An OK-only message box without owner window.
using MessageBoxHandler = void (*)(const std::string& text, const std::string& caption);

// An open-file dialog in open mode. `filter` is pairs of display text and
// pattern separated by '|', ending with "||". Returns true and sets `chosen`
// to the full path when the user picks a file, false when cancelled.
using OpenFileHandler = bool (*)(const std::string& defaultExtension, const std::string& filter,
                                 const std::string& initialName, std::string& chosen);

VOLMAR_PLATFORM_API MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
VOLMAR_PLATFORM_API OpenFileHandler setOpenFileHandler(OpenFileHandler handler);

VOLMAR_PLATFORM_API void messageBox(const std::string& text, const std::string& caption);
VOLMAR_PLATFORM_API bool openFileDialog(const std::string& defaultExtension, const std::string& filter,
                                        const std::string& initialName, std::string& chosen);

// Dynamic libraries. `path` is made absolute against the current folder, so the
// loader's search path is never consulted. Only a regular file that is a shared
// object for this machine, with its program headers and loadable segments
// within the file, is handed to the loader, by its absolute real path; no
// descriptor stays open. On failure `errorCode` receives a number for the
// message (an errno value such as ENOENT when the file cannot be opened, ENOEXEC
// when it is no loadable library) and `errorText` the reason, for the user: "not
// a regular file", "not a complete shared library for this machine", the
// system's text for an error such as a missing file, or the system loader's own
// text.
VOLMAR_PLATFORM_API void* loadLibrary(const std::string& path, long& errorCode, std::string& errorText);
VOLMAR_PLATFORM_API void* findSymbol(void* module, const char* name);
// Size in bytes of the data object (an ELF object symbol) that starts at an
// address found in a loaded library; 0 for a routine, a symbol without a size,
// or an address the loader does not know.
VOLMAR_PLATFORM_API std::size_t dataObjectSize(const void* address);
VOLMAR_PLATFORM_API void freeLibrary(void* module);

// A range of addresses [begin, end).
struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};
// The readable memory of a loaded library as the loader mapped it: each
// loadable segment from its first byte to its last, its zero-filled tail
// included; segments that meet are one range. Sorted by address; empty for a
// module the loader does not know.
VOLMAR_PLATFORM_API std::vector<AddressRange> loadedSegments(void* module);

// Folder of the running program (no trailing slash).
VOLMAR_PLATFORM_API std::string programFolder();

}  // namespace volmar::platform
