// A file read by libtiff as though it were mapped into memory: a range of
// addresses the size of the file, into which each piece of the file is read
// the first time anything touches it. libtiff reads a file that it may map
// without copying: a decoder takes its strip's or tile's bytes where they
// lie and touches only what it decodes. Read through the reader's callbacks
// instead, libtiff copies the whole byte count of a block, each time a block
// is read (blocks that all claim the same megabyte read it once per block).
//
// The range is reserved without access; a touch of a piece not yet read
// faults, and the fault handler here reads the piece from the file and lets
// the touch go on. The pieces read are kept up to a bound of memory, the
// oldest given back beyond it (a touch reads it again). A file that comes up
// short (it was shortened while it was read), that cannot be read, or whose
// blocks read the same parts over and over far beyond its size reads as
// zeros from there on, and fault() tells why the picture cannot stand.
//
// A map is read by the thread that made it; several maps may be in use at
// once in different threads. (A debugger stops at each such fault unless it
// is told to pass SIGSEGV on: `handle SIGSEGV nostop noprint` in gdb.)
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include <QString>

#include "codecs.h"

namespace volmar::imaging::codec::tiff {

class FileMap {
public:
    // A map of the file that `source` reads; none where the source is held
    // in memory, or where no range of addresses or no place in the fault
    // handler's table can be had (libtiff then reads through the callbacks).
    static std::unique_ptr<FileMap> of(const Source& source);
    ~FileMap();
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    uint8_t* base() const { return base_; }
    uint64_t size() const { return size_; }
    // Pieces read from the file may take at most `bytes` in all (reading the
    // same piece again counts again); past that they read as zeros.
    void limitReads(uint64_t bytes) { limit_ = bytes; }
    // Bytes read from the file so far.
    uint64_t bytesRead() const { return read_.load(std::memory_order_relaxed); }
    // Why what was read cannot stand, or empty.
    QString fault() const;

    // Called by the fault handler: reads the piece at `address` if it lies in
    // this map and is not present. False where the address is not this map's
    // to serve.
    bool load(uintptr_t address);

private:
    FileMap() = default;
    void evictOldest();

    int fd_ = -1;
    uint8_t* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pieces_ = 0;
    std::unique_ptr<uint8_t[]> present_;
    // The pieces present, oldest first (a ring).
    std::unique_ptr<uint32_t[]> ring_;
    uint32_t ringStart_ = 0, ringCount_ = 0;
    uint64_t limit_ = UINT64_MAX;
    std::atomic<uint64_t> read_{0};
    std::atomic<bool> shortened_{false}, overRead_{false};
    std::atomic<int> error_{0};
    int slot_ = -1;
    bool handled_ = false;  // the fault handler is in place for this map
};

// What a file was when its reading began: its size and the time it was last
// written. A file cut or written to meanwhile no longer matches (a file only
// renamed or linked elsewhere still does).
struct FileStamp {
    off_t size = 0;
    timespec modified{};
    bool known = false;
    // The stamp of the file that `source` reads (not known for bytes in memory).
    static FileStamp of(const Source& source);
    bool operator==(const FileStamp& other) const;
};

// For the tests only: called with the offset of each piece of a file just
// before the map reads it (inside the fault handler: only calls that are
// safe in a signal handler, such as truncate or pwrite, may be made).
void setFileMapReadHookForTests(void (*hook)(uint64_t offset));

}  // namespace volmar::imaging::codec::tiff
