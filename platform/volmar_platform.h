// Small platform layer shared by the engine library and the viewer program:
// modal message boxes and the engine's open-file dialog. The viewer installs
// handlers that show real dialogs; tests install scripted ones. Without a
// handler a message goes to standard error and a dialog counts as cancelled.
#pragma once

#include <string>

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
// loader's search path is never consulted. On failure `errorCode` receives a
// number for the message (an errno value such as ENOENT when the file cannot be
// opened, ENOEXEC when it is no loadable library) and `errorText` the loader's text.
VOLMAR_PLATFORM_API void* loadLibrary(const std::string& path, long& errorCode, std::string& errorText);
VOLMAR_PLATFORM_API void* findSymbol(void* module, const char* name);
// Size in bytes of the data object behind a symbol found in a loaded library,
// or 0 when the loader does not know it.
VOLMAR_PLATFORM_API std::size_t symbolSize(const void* address);
VOLMAR_PLATFORM_API void freeLibrary(void* module);

// Folder of the running program (no trailing slash).
VOLMAR_PLATFORM_API std::string programFolder();

}  // namespace volmar::platform
