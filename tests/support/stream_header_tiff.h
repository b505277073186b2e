// TIFF files whose coded streams state their own pictures in their headers,
// for the tests and the benchmark of what reading them costs: JBIG and WebP
// (lossless) streams whose headers claim far more than their strips or tiles,
// a JPEG stream whose frame does, and the same files as written. Written with
// libtiff (the hostile streams as raw strips or tiles, or patched into its
// own).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture.h"
#include "rgb_tiff_fields.h"

namespace volmar::testing {

using imaging::blueOf;
using imaging::Colour;
using imaging::greenOf;
using imaging::makeColour;
using imaging::Picture;
using imaging::redOf;

// A JBIG-coded bilevel TIFF of 64 by 40 pixels in one strip, written by
// libtiff, with the header of its JBIG stream (the first 20 bytes of the
// strip) stating `planes` bit planes of `width` by `height` pixels, or as
// written where `planes` is 0; `picture` gets the picture written.
inline QByteArray jbigTiff(Picture& picture, int planes = 0, uint32_t width = 0, uint32_t height = 0) {
    const uint32_t w = 64, h = 40;
    picture = Picture(int(w), int(h));
    std::vector<uint8_t> bits(w / 8 * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool white = (x * 3 + y * 5) % 7 < 3 || x == y;
            picture.setPixel(int(x), int(y), white ? makeColour(255, 255, 255) : makeColour(0, 0, 0));
            if (white) bits[y * w / 8 + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("jbig.tif")));
    TIFF* t = TIFFOpen(path.constData(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JBIG));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    const tmsize_t written = TIFFWriteEncodedStrip(t, 0, bits.data(), tmsize_t(bits.size()));
    TIFFClose(t);
    if (written < 0) return {};
    t = TIFFOpen(path.constData(), "r");
    if (!t) return {};
    const uint64_t at = TIFFGetStrileOffset(t, 0);
    TIFFClose(t);
    QFile f(QFile::decodeName(path));
    QByteArray file = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (planes == 0 || at + 20 > uint64_t(file.size())) return file;
    // libtiff keeps the stream with the bits of each byte reversed (the
    // file's fill order is the usual one).
    uint8_t* head = reinterpret_cast<uint8_t*>(file.data()) + at;
    TIFFReverseBits(head, 20);
    head[2] = uint8_t(planes);
    for (int i = 0; i < 4; ++i) {
        head[4 + i] = uint8_t(width >> (24 - 8 * i));
        head[8 + i] = uint8_t(height >> (24 - 8 * i));
    }
    TIFFReverseBits(head, 20);
    return file;
}

// A lossless WebP file whose stream claims `side` by `side` pixels and holds
// only what its header carries, which the decoder reads before it compares
// the picture with the buffer it is given: two transforms and the map of its
// codes, each an image of a quarter of the side (a code of one symbol takes
// no bits a pixel, so each decodes from a few bits into side^2 / 4 bytes).
inline QByteArray webpLosslessClaiming(uint32_t side) {
    QByteArray stream;
    int at = 0;  // bits written
    const auto bits = [&](uint32_t v, int count) {
        for (int i = 0; i < count; ++i, ++at) {
            if (at % 8 == 0) stream.append('\0');
            stream[at / 8] = char(uint8_t(stream[at / 8]) | ((v >> i) & 1) << (at % 8));
        }
    };
    // Colour cache none, then the five codes of one group, each of one symbol.
    const auto codes = [&] {
        bits(0, 1);
        for (int k = 0; k < 5; ++k) bits(1, 1), bits(0, 1), bits(0, 1), bits(0, 1);
    };
    bits(0x2f, 8);
    bits(side - 1, 14), bits(side - 1, 14), bits(0, 1), bits(0, 3);
    bits(1, 1), bits(0, 2), bits(0, 3), codes();  // predictor, blocks of 4 by 4
    bits(1, 1), bits(1, 2), bits(0, 3), codes();  // cross colour, the same
    bits(0, 1);
    bits(0, 1);                                    // no colour cache
    bits(1, 1), bits(0, 3), codes();               // a map of codes, the same
    for (int k = 0; k < 5; ++k) bits(1, 1), bits(0, 1), bits(0, 1), bits(0, 1);
    stream += QByteArray(64, '\0');
    const auto le32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
        return b;
    };
    return QByteArray("RIFF") + le32(uint32_t(stream.size()) + 12) + QByteArray("WEBPVP8L") +
           le32(uint32_t(stream.size())) + stream;
}

// A WebP-coded (or JPEG-coded) RGB TIFF of 64 by 64 pixels in one strip or
// tile (or in strips of `rows` rows, or tiles of `tileWidth` by `tileHeight`
// pixels), written by libtiff: the picture, or the raw `stream` as its strip
// or tile.
inline QByteArray webpTiff(const Picture& picture, bool tiled, const QByteArray& stream = {},
                    int compression = COMPRESSION_WEBP, uint32_t rows = 0, uint32_t tileWidth = 0,
                    uint32_t tileHeight = 0) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("webp.tif")));
    TIFF* t = TIFFOpen(path.constData(), "w");
    if (!t) return {};
    const uint32_t side = uint32_t(picture.width());
    setRgbFields(t, side, side);
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    if (compression == COMPRESSION_WEBP) TIFFSetField(t, TIFFTAG_WEBP_LOSSLESS, 1);
    const uint32_t blockWidth = tiled && tileWidth ? tileWidth : side;
    const uint32_t blockHeight = tiled ? (tileHeight ? tileHeight : side) : rows ? rows : side;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, blockWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, blockHeight);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, blockHeight);
    }
    void* raw = const_cast<char*>(stream.constData());
    tmsize_t written = 0;
    if (!stream.isEmpty()) {
        written = tiled ? TIFFWriteRawTile(t, 0, raw, stream.size()) : TIFFWriteRawStrip(t, 0, raw, stream.size());
    } else {
        // Each block's pixels, rows of a tile beyond the picture black.
        std::vector<uint8_t> block;
        for (uint32_t top = 0; top < side && written >= 0; top += blockHeight)
            for (uint32_t left = 0; left < side && written >= 0; left += blockWidth) {
                const uint32_t height = tiled ? blockHeight : std::min(blockHeight, side - top);
                block.assign(size_t(blockWidth) * height * 3, 0);
                for (uint32_t y = 0; y < height && top + y < side; ++y)
                    for (uint32_t x = 0; x < blockWidth && left + x < side; ++x) {
                        const Colour c = picture.pixel(int(left + x), int(top + y));
                        uint8_t* p = block.data() + (size_t(y) * blockWidth + x) * 3;
                        p[0] = uint8_t(redOf(c)), p[1] = uint8_t(greenOf(c)), p[2] = uint8_t(blueOf(c));
                    }
                written = tiled ? TIFFWriteTile(t, block.data(), left, top, 0, 0)
                                : TIFFWriteEncodedStrip(t, top / blockHeight, block.data(), tmsize_t(block.size()));
            }
    }
    TIFFClose(t);
    if (written < 0) return {};
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The WebP-coded TIFF `file` (little-endian, written by libtiff) with the
// lossless stream of its strip or tile `block` changed to claim `width` by
// `height` pixels; empty where that stream is no lossless one in a RIFF file.
inline QByteArray withWebpClaim(QByteArray file, uint32_t block, uint32_t width, uint32_t height) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claim.tif"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) return {};
    }
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t) return {};
    const uint64_t at = TIFFGetStrileOffset(t, block);
    TIFFClose(t);
    if (at + 25 > uint64_t(file.size()) || file.mid(qsizetype(at), 4) != "RIFF" ||
        file.mid(qsizetype(at) + 12, 4) != "VP8L" || uint8_t(file[qsizetype(at) + 20]) != 0x2f)
        return {};
    // 14 bits of the width less one, then 14 of the height less one, lowest
    // bits first, after the signature.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(file[qsizetype(at) + 21 + i])) << (8 * i);
    v = (v & ~0x0fffffffu) | (width - 1) | (height - 1) << 14;
    for (int i = 0; i < 4; ++i) file[qsizetype(at) + 21 + i] = char(v >> (8 * i));
    return file;
}

// The JPEG-coded TIFF of the picture in one strip, its JPEG stream's frame
// header changed to claim `side` by `side` pixels.
inline QByteArray jpegTiffClaiming(const Picture& picture, int side) {
    QByteArray file = webpTiff(picture, false, {}, COMPRESSION_JPEG);
    const int sof = int(file.indexOf(QByteArray("\xff\xc0", 2)));
    if (sof < 0) return {};
    for (int at : {sof + 5, sof + 7}) {
        file[at] = char(side >> 8);
        file[at + 1] = char(side & 255);
    }
    return file;
}

}  // namespace volmar::testing
