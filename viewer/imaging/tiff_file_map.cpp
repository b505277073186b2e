#include "tiff_file_map.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace volmar::imaging::codec::tiff {

namespace {

// The file is read in pieces of this size, each when it is first touched.
constexpr uint64_t kPiece = uint64_t(64) << 10;
// Pieces kept at once (16 MiB); beyond them the oldest is given back.
constexpr uint32_t kKept = 256;

// The maps in use, for the fault handler: a slot holds a map and the range of
// addresses it serves. A slot is filled and emptied by the thread whose map
// it holds; the handler, on the thread that faulted, looks for the slot whose
// range holds the address (ranges of maps in use never overlap).
struct Slot {
    std::atomic<FileMap*> map{nullptr};
    std::atomic<uintptr_t> begin{0}, end{0};
};
constexpr int kSlots = 32;
Slot g_slots[kSlots];

std::atomic<void (*)(uint64_t)> g_readHook{nullptr};

// The handler that was there before ours; ours is there only while a map
// is in use, and the one before comes back after it. (The engine puts its
// handler in place when it sets up a picture, never while a picture file is
// read: no two handlers keep each other as the one before.)
struct sigaction g_previous {};
std::mutex g_installing;
int g_users = 0;

// Every fault that is not a map's goes to the handler that was there before.
void chain(int sig, siginfo_t* info, void* context) {
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL &&
               g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        // The instruction runs again and the default action takes place.
        std::signal(sig, SIG_DFL);
    }
}

void onFault(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        FileMap* map = slot.map.load(std::memory_order_acquire);
        if (!map || address < slot.begin.load(std::memory_order_relaxed) ||
            address >= slot.end.load(std::memory_order_relaxed) || slot.map.load(std::memory_order_acquire) != map)
            continue;
        if (map->load(address)) {
            errno = savedErrno;
            return;
        }
        break;
    }
    errno = savedErrno;
    chain(sig, info, context);
}

// Puts the handler in place for one more map.
bool useHandler() {
    const std::lock_guard<std::mutex> lock(g_installing);
    if (g_users == 0) {
        struct sigaction sa {};
        sa.sa_sigaction = onFault;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        if (sigaction(SIGSEGV, &sa, &g_previous) != 0) return false;
    }
    ++g_users;
    return true;
}

// The handler that was there before comes back with the last map (unless
// another has been put in place meanwhile, which keeps ours as its previous).
void releaseHandler() {
    const std::lock_guard<std::mutex> lock(g_installing);
    if (--g_users > 0) return;
    struct sigaction current {};
    if (sigaction(SIGSEGV, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFault)
        sigaction(SIGSEGV, &g_previous, nullptr);
}

int takeSlot(FileMap* map, uintptr_t begin, uintptr_t end) {
    static std::mutex taking;
    const std::lock_guard<std::mutex> lock(taking);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.map.load(std::memory_order_relaxed)) continue;
        slot.begin.store(begin, std::memory_order_relaxed);
        slot.end.store(end, std::memory_order_relaxed);
        slot.map.store(map, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

std::unique_ptr<FileMap> FileMap::of(const Source& source) {
    if (source.memory() || source.descriptor() < 0 || source.size() == 0 || !useHandler()) return nullptr;
    std::unique_ptr<FileMap> map(new FileMap);
    map->handled_ = true;
    map->fd_ = source.descriptor();
    map->size_ = source.size();
    map->pieces_ = (map->size_ + kPiece - 1) / kPiece;
    if (map->pieces_ > UINT32_MAX || map->pieces_ * kPiece > uint64_t(SIZE_MAX)) return nullptr;
    const size_t reserved = size_t(map->pieces_ * kPiece);
    void* base = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    map->base_ = static_cast<uint8_t*>(base);
    map->present_.reset(new uint8_t[size_t(map->pieces_)]());
    map->ring_.reset(new uint32_t[kKept]);
    map->slot_ = takeSlot(map.get(), uintptr_t(base), uintptr_t(base) + reserved);
    if (map->slot_ < 0) return nullptr;  // the destructor gives the range back
    return map;
}

FileMap::~FileMap() {
    if (slot_ >= 0) g_slots[slot_].map.store(nullptr, std::memory_order_release);
    if (base_) ::munmap(base_, size_t(pieces_ * kPiece));
    if (handled_) releaseHandler();
}

void FileMap::evictOldest() {
    const uint32_t piece = ring_[ringStart_];
    ringStart_ = (ringStart_ + 1) % kKept;
    --ringCount_;
    uint8_t* at = base_ + piece * kPiece;
    // Given back, the pages read as zeros when next made accessible.
    ::madvise(at, size_t(kPiece), MADV_DONTNEED);
    ::mprotect(at, size_t(kPiece), PROT_NONE);
    present_[piece] = 0;
}

bool FileMap::load(uintptr_t address) {
    const uintptr_t begin = uintptr_t(base_);
    if (address < begin) return false;
    const uint64_t piece = (address - begin) / kPiece;
    if (piece >= pieces_ || present_[piece]) return false;
    if (ringCount_ == kKept) evictOldest();
    uint8_t* at = base_ + piece * kPiece;
    if (::mprotect(at, size_t(kPiece), PROT_READ | PROT_WRITE) != 0) return false;
    present_[piece] = 1;
    ring_[(ringStart_ + ringCount_) % kKept] = uint32_t(piece);
    ++ringCount_;
    const uint64_t offset = piece * kPiece;
    const size_t length = size_t(std::min<uint64_t>(kPiece, size_ - offset));
    if (auto hook = g_readHook.load(std::memory_order_relaxed)) hook(offset);
    const uint64_t before = read_.load(std::memory_order_relaxed);
    if (before + length > limit_) {
        overRead_.store(true, std::memory_order_relaxed);
        return true;  // zeros
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, at + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_.store(errno, std::memory_order_relaxed);
            break;
        }
        if (got == 0) {
            shortened_.store(true, std::memory_order_relaxed);
            break;
        }
        done += size_t(got);
    }
    read_.store(before + done, std::memory_order_relaxed);
    return true;
}

QString FileMap::fault() const {
    if (shortened_.load(std::memory_order_relaxed)) return QStringLiteral("the file changed while it was read");
    if (const int code = error_.load(std::memory_order_relaxed)) return QString::fromLocal8Bit(std::strerror(code));
    if (overRead_.load(std::memory_order_relaxed))
        return QStringLiteral("the TIFF strips or tiles read the same parts of the file over and over");
    return QString();
}

FileStamp FileStamp::of(const Source& source) {
    FileStamp s;
    struct stat st {};
    if (source.descriptor() < 0 || ::fstat(source.descriptor(), &st) != 0) return s;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.known = true;
    return s;
}

bool FileStamp::operator==(const FileStamp& o) const {
    return known == o.known && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

void setFileMapReadHookForTests(void (*hook)(uint64_t offset)) { g_readHook.store(hook, std::memory_order_relaxed); }

}  // namespace volmar::imaging::codec::tiff
