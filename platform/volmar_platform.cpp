#include "volmar_platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool readAt(int fd, void* buffer, std::size_t size, off_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// The ELF header of this very library as the loader mapped it: the class, data
// encoding and machine that a library must have to load into this process.
const ElfW(Ehdr)& ownHeader() {
    static const ElfW(Ehdr)* header = [] {
        Dl_info info{};
        ::dladdr(reinterpret_cast<void*>(&readAt), &info);
        return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
    }();
    return *header;
}

// Whether the open file of `size` bytes is a shared object for this machine
// whose program headers and loadable segments lie within the file. The loader
// maps segments straight from the file, and touching a mapped page beyond the
// end of a cut-short file kills the process.
bool isLoadableLibrary(int fd, std::uint64_t size) {
    ElfW(Ehdr) eh;
    if (size < sizeof eh || !readAt(fd, &eh, sizeof eh, 0)) return false;
    const ElfW(Ehdr)& own = ownHeader();
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        eh.e_ident[EI_DATA] != own.e_ident[EI_DATA] || eh.e_ident[EI_VERSION] != EV_CURRENT ||
        eh.e_type != ET_DYN || eh.e_machine != own.e_machine || eh.e_version != EV_CURRENT)
        return false;
    if (eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM) return false;
    const std::uint64_t tableBytes = std::uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr));
    if (eh.e_phoff > size || tableBytes > size - eh.e_phoff) return false;
    std::vector<ElfW(Phdr)> ph(eh.e_phnum);
    if (!readAt(fd, ph.data(), tableBytes, static_cast<off_t>(eh.e_phoff))) return false;
    bool loadable = false;
    for (const ElfW(Phdr)& p : ph) {
        if (p.p_type != PT_LOAD) continue;
        if (p.p_offset > size || p.p_filesz > size - p.p_offset) return false;
        loadable = true;
    }
    return loadable;
}

}  // namespace

void* loadLibrary(const std::string& path, long& errorCode, std::string& errorText) {
    errorCode = 0;
    errorText.clear();
    auto fail = [&](long code, const std::string& why) -> void* {
        errorCode = code;
        errorText = why;
        return nullptr;
    };
    const std::string full = absolutePath(path);
    if (full.empty()) return fail(ENOENT, std::strerror(ENOENT));
    // The library is loaded under its real name, so debuggers, backtraces and
    // the loader's own $ORIGIN see the file itself.
    char real[PATH_MAX];
    if (!::realpath(full.c_str(), real)) {
        const int err = errno;
        return fail(err, std::strerror(err));
    }
    // A FIFO, a device or a folder is refused before it is opened (opening
    // may block or act on a device); the descriptor is checked again.
    struct stat st {};
    if (::stat(real, &st) != 0) {
        const int err = errno;
        return fail(err, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) return fail(ENOEXEC, "not a regular file");
    const int fd = ::open(real, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return fail(err, std::strerror(err));
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool complete = regular && isLoadableLibrary(fd, static_cast<std::uint64_t>(st.st_size));
    ::close(fd);
    if (!regular) return fail(ENOEXEC, "not a regular file");
    if (!complete) return fail(ENOEXEC, "not a complete shared library for this machine");
    // Between the check above and the loader opening the file again by its
    // name, the file could be replaced. Only someone who may already write the
    // plug-in folder can do that, and such a person could as well replace the
    // plug-in itself, so nothing is gained by holding the file open.
    ::dlerror();
    void* module = ::dlopen(real, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        return fail(ENOEXEC, why ? why : "the system loader refused the library");
    }
    return module;
}

void* findSymbol(void* module, const char* name) {
    if (!module) return nullptr;
    ::dlerror();
    return ::dlsym(module, name);
}

std::size_t dataObjectSize(const void* address) {
    if (!address) return 0;
    Dl_info info {};
    void* entry = nullptr;
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry) return 0;
    const auto* sym = static_cast<const ElfW(Sym)*>(entry);
    if (info.dli_saddr != address || ELF64_ST_TYPE(sym->st_info) != STT_OBJECT) return 0;
    return static_cast<std::size_t>(sym->st_size);
}

void freeLibrary(void* module) {
    if (module) ::dlclose(module);
}

std::vector<AddressRange> loadedSegments(void* module) {
    struct Search {
        const link_map* library;
        std::vector<AddressRange> ranges;
    } search{nullptr, {}};
    link_map* library = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &library) != 0 || !library) return {};
    search.library = library;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_addr != s->library->l_addr || !info->dlpi_name || !s->library->l_name ||
                std::strcmp(info->dlpi_name, s->library->l_name) != 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& p = info->dlpi_phdr[i];
                if (p.p_type != PT_LOAD || !(p.p_flags & PF_R) || p.p_memsz == 0) continue;
                const std::uintptr_t begin = info->dlpi_addr + p.p_vaddr;
                s->ranges.push_back({begin, begin + p.p_memsz});
            }
            return 1;
        },
        &search);
    std::vector<AddressRange>& ranges = search.ranges;
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.begin < b.begin; });
    std::vector<AddressRange> joined;
    for (const AddressRange& r : ranges) {
        if (r.end <= r.begin) continue;
        if (!joined.empty() && r.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, r.end);
        else
            joined.push_back(r);
    }
    return joined;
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
