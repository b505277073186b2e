// Inside the imaging layer: the format readers and writers behind image_io.h.
// Readers and writers throw CodecError with a text for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "image_io.h"

namespace volmar::imaging::codec {

struct CodecError {
    QString message;
};

[[noreturn]] void fail(const QString& message);
[[noreturn]] inline void truncated() { fail(QStringLiteral("the file is truncated")); }

// Checks a picture size against the limits (throws when it has no pixels or
// is too large).
void checkSize(int64_t width, int64_t height, const ReadLimits& limits);
// A new picture of a checked size; throws when storage cannot be had.
Picture newPicture(int width, int height, PictureDepth depth);
Picture newPicture(int width, int height, const QList<QRgb>& palette);

// Bounded little- and big-endian reading of a byte buffer.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    void seek(size_t p) {
        if (p > size_) truncated();
        pos_ = p;
    }
    void skip(size_t n) { seek(n > remaining() ? size_ + 1 : pos_ + n); }
    const uint8_t* take(size_t n) {
        if (n > remaining()) truncated();
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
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
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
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

Picture readBmp(const uint8_t* data, size_t size, const ReadLimits& limits);
Picture readPcx(const uint8_t* data, size_t size, const ReadLimits& limits);
Picture readTga(const uint8_t* data, size_t size, const ReadLimits& limits);
Picture readPnm(const uint8_t* data, size_t size, const ReadLimits& limits);
Picture readJpeg(const uint8_t* data, size_t size, const ImageSettings& settings, const ReadLimits& limits);
Picture readPng(const uint8_t* data, size_t size, const ImageSettings& settings, const ReadLimits& limits);
Picture readTiff(const uint8_t* data, size_t size, const ReadLimits& limits);

void writeBmp(const Picture& picture, QByteArray& out);
void writeTga(const Picture& picture, QByteArray& out);
// kind: 1 PBM, 2 PGM, 3 PPM.
void writePnm(const Picture& picture, int kind, bool binary, QByteArray& out);
void writeJpeg(const Picture& picture, const ImageSettings& settings, QByteArray& out);
void writePng(const Picture& picture, const ImageSettings& settings, QByteArray& out);
void writeTiff(const Picture& picture, const ImageSettings& settings, QByteArray& out);

}  // namespace volmar::imaging::codec
