// Inside the imaging layer: the format readers and writers behind image_io.h.
// Readers and writers throw CodecError with a text for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QString>

#include "image_io.h"

namespace volmar::imaging::codec {

struct CodecError {
    QString message;
};

[[noreturn]] void fail(const QString& message);
[[noreturn]] void truncated();

// Checks a picture size against the limits (throws when it has no pixels or
// is too large).
void checkSize(int64_t width, int64_t height, const ReadLimits& limits);
// Before a picture is made, every reader makes sure that the file can hold
// it: `units` is what the picture needs, counted as the format's coding counts
// (bytes of pixel data, pixels, rows, MCUs), and `fileBytes` what the file has
// for them. One step of `bytesPerStep` file bytes gives at most `perStep`
// units: 1 and 1 where the data is stored plain, the coding's greatest ratio
// where it is compressed. checkFileHolds throws "the file is truncated or
// corrupt" when the file falls short, so that a small file cannot claim a
// large picture; fileCanHold only tells.
bool fileCanHold(uint64_t units, uint64_t fileBytes, uint64_t perStep, uint64_t bytesPerStep = 1);
void checkFileHolds(uint64_t units, uint64_t fileBytes, uint64_t perStep, uint64_t bytesPerStep = 1);
[[noreturn]] void cannotHold();

// The greatest ratios of the codings, as units per step of file bytes.
// Arithmetic-coded JPEG, JBIG, WebP and LERC have none that bounds anything
// (a few dozen bytes can stand for the largest picture allowed): the picture
// limits alone bound them.
struct Ratio {
    uint64_t perStep;
    uint64_t bytesPerStep = 1;
};
namespace ratio {
// Stored plain: a byte of data is a byte of the file.
constexpr Ratio kPlain{1};
// Deflate (PNG, TIFF): a match of 258 bytes in two one-bit codes.
constexpr Ratio kDeflate{1032};
// TIFF's LZW: codes of 9 to 12 bits, each string at most one longer than the
// one before until the table is full, give about 1362 bytes per byte.
constexpr Ratio kLzw{1400};
// PackBits (TIFF): a run of 128 bytes in two.
constexpr Ratio kPackBits{128, 2};
// LZMA (TIFF): a repeated match of 273 bytes in about 14 range-coded decisions
// of 0.022 bits each gives about 7100 bytes per byte.
constexpr Ratio kLzma{8192};
// Zstandard (TIFF): a run-length block of 128 KiB in 4 bytes.
constexpr Ratio kZstd{32768};
// Huffman-coded JPEG: every block of 8 by 8 samples takes at least one bit:
// 8 MCUs per byte; inside TIFF, where the sampling is not looked at, a block
// covers at most 256 pixels of the component sampled most finely: 2048 pixels
// per byte.
constexpr Ratio kJpegMcus{8};
constexpr Ratio kJpegPixels{2048};
// CCITT fax coding (TIFF): a row takes at least one bit.
constexpr Ratio kFaxRows{8};
// The rarer TIFF codings: NeXT spends at least a byte on every row;
// ThunderScan's run code gives 63 pixels in a byte; PixarLog is Deflate over
// samples of two bytes; SGI LogLuv runs give 129 bytes of one of at least two
// byte planes in two bytes, and its 24-bit form is stored plain, 3 bytes a
// pixel.
constexpr Ratio kNextRows{1};
constexpr Ratio kThunderPixels{63};
constexpr Ratio kPixarLogSamples{516};
constexpr Ratio kSgiLogPixels{129, 4};
constexpr Ratio kSgiLog24Pixels{1, 3};
// BMP RLE8 and RLE4: a run of 255 pixels in two bytes (a file that leaves
// more of its picture to skips or to an early end of the bitmap is refused).
constexpr Ratio kBmpRlePixels{255, 2};
// PCX: a run of 63 bytes in two.
constexpr Ratio kPcxRle{63, 2};
// Targa: a run of 128 pixels in a packet of one byte and one pixel
// (bytesPerStep is 1 + the pixel's bytes).
constexpr uint64_t kTgaRunPixels = 128;
}  // namespace ratio

inline void checkFileHolds(uint64_t units, uint64_t fileBytes, Ratio r) {
    checkFileHolds(units, fileBytes, r.perStep, r.bytesPerStep);
}
inline bool fileCanHold(uint64_t units, uint64_t fileBytes, Ratio r) {
    return fileCanHold(units, fileBytes, r.perStep, r.bytesPerStep);
}

// A new picture of a checked size; throws when storage cannot be had.
Picture newPicture(int width, int height, PictureDepth depth);
Picture newPicture(int width, int height, const QList<QRgb>& palette);

// The bytes of a picture file: held in memory, or read from an open file as
// they are needed, so that reading a picture does not first copy the whole
// file. The size is fixed when the source is made; a file that turns out
// shorter reads as truncated.
class Source {
public:
    Source(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    Source(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const { return size_; }
    // The whole contents when they are held in memory, else null.
    const uint8_t* memory() const { return data_; }
    // The open file read, or -1 for contents held in memory.
    int descriptor() const { return data_ ? -1 : fd_; }
    // Copies up to `n` bytes from `offset` into `to`; gives how many it
    // copied (fewer only at the end). Throws when the file cannot be read.
    size_t readAt(uint64_t offset, void* to, size_t n) const;

private:
    const uint8_t* data_ = nullptr;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Bounded little-endian reading of a source. A pointer from take() stays
// valid until the next read through the same reader; reading from a file
// keeps a window of it, a little larger than the largest single take.
class ByteReader {
public:
    explicit ByteReader(const Source& source) : source_(source), size_(source.size()), memory_(source.memory()) {}
    uint64_t size() const { return size_; }
    uint64_t pos() const { return pos_; }
    uint64_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    void seek(uint64_t p) {
        if (p > size_) truncated();
        pos_ = p;
    }
    void skip(uint64_t n) {
        if (n > remaining()) truncated();
        pos_ += n;
    }
    const uint8_t* take(size_t n) {
        if (n > remaining()) truncated();
        const uint8_t* p;
        if (memory_) p = memory_ + pos_;
        else if (pos_ >= windowAt_ && pos_ - windowAt_ + n <= windowLength_) p = window_.data() + (pos_ - windowAt_);
        else p = fill(n);
        pos_ += n;
        return p;
    }
    // The next byte without taking it.
    uint8_t peek() {
        const uint8_t v = *take(1);
        --pos_;
        return v;
    }
    uint8_t u8() { return *take(1); }
    uint16_t u16le() {
        const uint8_t* p = take(2);
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t u32le() {
        const uint8_t* p = take(4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    int32_t i32le() { return int32_t(u32le()); }

private:
    const uint8_t* fill(size_t n);

    const Source& source_;
    uint64_t size_;
    const uint8_t* memory_;
    uint64_t pos_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowAt_ = 0;
    size_t windowLength_ = 0;
};

// Little-endian writing into a byte array.
inline void put8(QByteArray& out, int v) { out.append(char(uint8_t(v))); }
inline void put16le(QByteArray& out, uint32_t v) {
    put8(out, int(v & 255));
    put8(out, int((v >> 8) & 255));
}
inline void put32le(QByteArray& out, uint32_t v) {
    put16le(out, v & 0xffff);
    put16le(out, v >> 16);
}

Picture readBmp(const Source& source, const ReadLimits& limits);
Picture readPcx(const Source& source, const ReadLimits& limits);
Picture readTga(const Source& source, const ReadLimits& limits);
Picture readPnm(const Source& source, const ReadLimits& limits);
Picture readJpeg(const Source& source, const ImageSettings& settings, const ReadLimits& limits);
Picture readPng(const Source& source, const ImageSettings& settings, const ReadLimits& limits);
Picture readTiff(const Source& source, const ReadLimits& limits);

void writeBmp(const Picture& picture, QByteArray& out);
void writeTga(const Picture& picture, QByteArray& out);
// kind: 1 PBM, 2 PGM, 3 PPM.
void writePnm(const Picture& picture, int kind, bool binary, QByteArray& out);
void writeJpeg(const Picture& picture, const ImageSettings& settings, QByteArray& out);
void writePng(const Picture& picture, const ImageSettings& settings, QByteArray& out);
void writeTiff(const Picture& picture, const ImageSettings& settings, QByteArray& out);

}  // namespace volmar::imaging::codec
