// libtiff over the imaging layer's sources: the handle and its callbacks,
// the fault text libtiff gives, and the small helpers that every stage of the
// TIFF reader shares.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "codecs.h"

namespace volmar::imaging::codec::tiff {

class FileMap;

struct Memory {
    const Source* source = nullptr;  // reading
    FileMap* map = nullptr;  // a file read as though mapped (see tiff_file_map.h), else none
    std::vector<uint8_t>* out = nullptr;  // writing
    uint64_t size = 0;
    uint64_t pos = 0;
    char message[300] = {};
    TIFF* tif = nullptr;  // the handle open on it
};

// An open libtiff handle that closes itself.
class Handle {
public:
    Handle(Memory& m, const char* mode, tmsize_t maxAlloc) { open(m, mode, maxAlloc); }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    TIFF* get() const { return tif_; }
    // Opens the file (again, from its start) in `mode`.
    void open(Memory& m, const char* mode, tmsize_t maxAlloc);
    void close() {
        if (tif_) TIFFClose(tif_);
        tif_ = nullptr;
        if (m_) m_->tif = nullptr;
    }

private:
    TIFF* tif_ = nullptr;
    Memory* m_ = nullptr;
};

// libtiff's first fault text, or `fallback` where it told none.
QString why(const Memory& m, const char* fallback);
// Refuses the picture with libtiff's fault text. libtiff tells nothing of a
// tile of a mapped file (bytes in memory, or a file's map) that reaches
// beyond its end: that is told here, as libtiff tells it of a strip (for
// files of up to kWholeTables blocks, whose tables are loaded whole).
[[noreturn]] void cannotRead(const Memory& m);

// Files of up to this many strips or tiles have their tables of offsets and
// byte counts loaded whole when they are opened; the tables of larger ones
// are loaded as the blocks are read (see readTiff).
constexpr uint32_t kWholeTables = 65536;

// The strips or tiles of the file.
uint32_t blocksOf(TIFF* tif);

// Whether the file keeps the bits of each byte in the other order (least
// significant first).
bool bitsReversed(TIFF* tif);

// a * b, or the greatest value where that does not fit.
uint64_t times(uint64_t a, uint64_t b);

// A buffer that reads as zeros. A large one takes fresh pages of the system,
// which take no memory until they are written: a decoder that fails early
// touches little of a block that a file only claims.
class ZeroedBuffer {
public:
    explicit ZeroedBuffer(uint64_t size) {
        if (size > uint64_t(SIZE_MAX)) fail(QStringLiteral("not enough memory to read the picture"));
        bytes_.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_t(size), 1), 1)));
        if (!bytes_) fail(QStringLiteral("not enough memory to read the picture"));
    }
    uint8_t* get() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
};

}  // namespace volmar::imaging::codec::tiff
