#include "volmar_platform.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace volmar::platform {
namespace {

void defaultMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

bool defaultOpenFile(const std::string&, const std::string&, const std::string&, std::string&) {
    return false;
}

MessageBoxHandler g_messageBox = defaultMessageBox;
OpenFileHandler g_openFile = defaultOpenFile;

std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string out = cwd;
    if (out.empty() || out.back() != '/') out += '/';
    return out + path;
}

}  // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler old = g_messageBox;
    g_messageBox = handler ? handler : defaultMessageBox;
    return old;
}

OpenFileHandler setOpenFileHandler(OpenFileHandler handler) {
    OpenFileHandler old = g_openFile;
    g_openFile = handler ? handler : defaultOpenFile;
    return old;
}

void messageBox(const std::string& text, const std::string& caption) { g_messageBox(text, caption); }

bool openFileDialog(const std::string& defaultExtension, const std::string& filter,
                    const std::string& initialName, std::string& chosen) {
    return g_openFile(defaultExtension, filter, initialName, chosen);
}

void* loadLibrary(const std::string& path, long& errorCode, std::string& errorText) {
    errorCode = 0;
    errorText.clear();
    const std::string full = absolutePath(path);
    struct stat st {};
    if (full.empty() || ::stat(full.c_str(), &st) != 0) {
        errorCode = full.empty() ? ENOENT : errno;
        errorText = full + ": cannot open the file";
        return nullptr;
    }
    void* module = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        errorCode = ENOEXEC;
        const char* why = ::dlerror();
        errorText = why ? why : "cannot load the library";
    }
    return module;
}

void* findSymbol(void* module, const char* name) {
    if (!module) return nullptr;
    ::dlerror();
    return ::dlsym(module, name);
}

std::size_t symbolSize(const void* address) {
    if (!address) return 0;
    Dl_info info {};
    const ElfW(Sym)* sym = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(const_cast<ElfW(Sym)**>(&sym)), RTLD_DL_SYMENT) == 0 || !sym)
        return 0;
    if (info.dli_saddr != address) return 0;
    return static_cast<std::size_t>(sym->st_size);
}

void freeLibrary(void* module) {
    if (module) ::dlclose(module);
}

std::string programFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = '\0';
    std::string p(buf);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace volmar::platform
