// Where the decoder here takes the compressed bytes of strips and tiles
// from: a window of the file read as it goes, a block read by itself, or
// bytes held in memory; and how much of a block each coding's decoder is
// handed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <tiffio.h>

#include "codecs.h"
#include "tiff_io.h"
#include "tiff_samples.h"

namespace volmar::imaging::codec::tiff {

// The compressed bytes of blocks (strips or tiles) as the decoder here reads
// them, handed to libtiff's decoders from its own buffers: libtiff would read
// each block's whole byte count from the file, each time, into a buffer of
// its own, which blocks that all claim the same megabyte made gigabytes.
// Blocks that lie one after the other are taken from a window of the file
// read as it goes, a block that lies elsewhere is read by itself (and kept
// for a block that takes the same bytes), and bytes held in memory are used
// where they are. The windows start further on each time, so together they
// read the file at most twice; a block read by itself reads no more than its
// decoder may need (see BlockReader).
class BlockBytes {
public:
    BlockBytes(const Source& source, bool bitsReversed)
        : source_(source),
          size_(source.size()),
          // libtiff reverses the bits of reversed bytes where they lie, and
          // back: bytes held in memory are not the reader's to change.
          memory_(bitsReversed ? nullptr : source.memory()) {}
    uint64_t size() const { return size_; }
    // The `n` bytes (at least 1) from `offset`, which the caller has found
    // inside the file; valid until the next call.
    uint8_t* get(uint64_t offset, size_t n) {
        if (memory_) return const_cast<uint8_t*>(memory_) + offset;
        if (offset >= windowAt_ && offset - windowAt_ + n <= window_.size()) return window_.data() + (offset - windowAt_);
        if (offset >= aloneAt_ && offset - aloneAt_ + n <= alone_.size()) return alone_.data() + (offset - aloneAt_);
        if (n <= kWindow / 2 && (window_.empty() || offset >= windowAt_)) {
            fill(window_, windowAt_, offset, std::max<uint64_t>(n, std::min<uint64_t>(kWindow, size_ - offset)));
            return window_.data();
        }
        fill(alone_, aloneAt_, offset, n);
        return alone_.data();
    }

private:
    static constexpr size_t kWindow = size_t(1) << 18;
    void fill(std::vector<uint8_t>& to, uint64_t& at, uint64_t offset, uint64_t n) {
        to.clear();
        try {
            to.resize(size_t(n));
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("not enough memory to read the picture"));
        }
        if (source_.readAt(offset, to.data(), to.size()) != to.size()) {
            to.clear();
            cannotHold();
        }
        at = offset;
    }
    const Source& source_;
    const uint64_t size_;
    const uint8_t* memory_;
    std::vector<uint8_t> window_, alone_;
    uint64_t windowAt_ = 0, aloneAt_ = 0;
};

// Decodes strips or tiles for the decoder here: the first `size` bytes of a
// block decoded (the rows of it that are wanted). In codings whose decoders
// read their data from its start and fail where it ends too soon (none,
// LZW, Deflate, PackBits, Zstandard, LZMA), a block's decoder is handed no
// more of its bytes than an encoder makes of the decoded size at worst, with
// room to spare (twice it and a little more; exactly it uncompressed): a
// byte count of a megabyte for a tile of one pixel reads a few bytes. A block
// that fails so, or any other, is read and decoded by libtiff as it stands.
class BlockReader {
public:
    BlockReader(TIFF* tif, Memory& m, const Source& source, const Samples& s)
        : tif_(tif), m_(m), tiled_(TIFFIsTiled(tif)), bytes_(source, bitsReversed(tif)) {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        plain_ = compression == COMPRESSION_NONE;
        switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_ZSTD: slack_ = 64; break;
        case COMPRESSION_LZMA: slack_ = 4096; break;  // its stream's headers and index
        default: slack_ = -1; break;
        }
        swapped_ = s.bytes == 2 && TIFFIsByteSwapped(tif);
        whole_ = uint64_t(tiled_ ? TIFFTileSize64(tif) : TIFFStripSize64(tif));
    }
    // Whether blocks are handed their bytes here (else libtiff reads them).
    bool own() const { return slack_ >= 0; }
    bool read(uint32_t index, uint8_t* out, uint64_t size) {
        // A fault that libtiff has already told of stands.
        if (m_.message[0]) return false;
        if (own()) {
            int error = 0;
            const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, index, &error);
            const uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(tif_, index, &error);
            const uint64_t most = plain_ ? size : size * 2 + uint64_t(slack_);
            const uint64_t n = std::min(count, most);
            // A block that reaches beyond the file, an uncompressed one that
            // claims fewer bytes than its pixels take, and one that libtiff
            // refuses stay libtiff's to read or refuse as before.
            if (!error && n > 0 && offset < bytes_.size() && count <= bytes_.size() - offset && (!plain_ || count >= size) &&
                !libtiffRefuses(count)) {
                if (TIFFReadFromUserBuffer(tif_, index, bytes_.get(offset, size_t(n)), tmsize_t(n), out, tmsize_t(size)) &&
                    !m_.message[0])
                    return true;
                m_.message[0] = '\0';
            }
        }
        if (plain_ && tiled_) return readPlain(index, out, size);
        return (tiled_ ? TIFFReadEncodedTile(tif_, index, out, tmsize_t(size))
                       : TIFFReadEncodedStrip(tif_, index, out, tmsize_t(size))) >= 0;
    }

private:
    // libtiff refuses a block that claims more than 1 MiB and more than ten
    // times its whole decoded size and 4 KiB, where it reads the block whole
    // (a strip of less than 10 MiB, a tile not read as stored): such a block
    // stays libtiff's to refuse.
    bool libtiffRefuses(uint64_t count) const {
        const uint64_t mib = uint64_t(1) << 20;
        if (plain_ && tiled_) return false;
        return count > mib && (count - 4096) / 10 > whole_ && (tiled_ || count < 10 * mib);
    }
    // An uncompressed tile read as stored, only as far as the wanted rows
    // reach (libtiff would first read it whole), as libtiff hands
    // decoded samples on: bits in their usual order, 16-bit samples in the
    // machine's byte order.
    bool readPlain(uint32_t index, uint8_t* out, uint64_t size) {
        const tmsize_t n = tmsize_t(size);
        if (TIFFReadRawTile(tif_, index, out, n) != n) return false;
        if (bitsReversed(tif_)) TIFFReverseBits(out, n);
        if (swapped_) TIFFSwabArrayOfShort(reinterpret_cast<uint16_t*>(out), n / 2);
        return true;
    }
    TIFF* tif_;
    Memory& m_;
    const bool tiled_;
    BlockBytes bytes_;
    bool plain_ = false, swapped_ = false;
    int slack_ = -1;
    uint64_t whole_ = 0;  // bytes of a whole strip or tile decoded
};

}  // namespace volmar::imaging::codec::tiff
