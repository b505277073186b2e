#include "tiff_stream_headers.h"

#include <algorithm>
#include <cstring>

#include "tiff_io.h"

namespace volmar::imaging::codec::tiff {

namespace {

// The picture that a WebP stream states in its header (`n` bytes of its
// start): in its RIFF file or bare, lossy ("VP8 ": 14 bits each after the
// start code of a key frame), lossless ("VP8L": 14 bits each less one, after
// its signature) or extended ("VP8X": the canvas, 24 bits each less one,
// which libwebp holds the image within to equal). False where none is told.
bool webpPictureOf(const uint8_t* p, size_t n, uint32_t& width, uint32_t& height) {
    const auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(p[at + size_t(i)]) << (8 * i);
        return v;
    };
    const auto lossy = [&] { return n >= 10 && p[3] == 0x9d && p[4] == 0x01 && p[5] == 0x2a; };
    const auto lossless = [&] { return n >= 5 && p[0] == 0x2f && (p[4] >> 5) == 0; };
    if (n >= 20 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        const bool extended = std::memcmp(p + 12, "VP8X", 4) == 0, simple = std::memcmp(p + 12, "VP8 ", 4) == 0,
                   bare = std::memcmp(p + 12, "VP8L", 4) == 0;
        p += 20, n -= 20;
        if (extended && n >= 10) {
            width = le(4, 3) + 1, height = le(7, 3) + 1;
            return true;
        }
        if ((simple && !lossy()) || (bare && !lossless()) || (!simple && !bare)) return false;
    }
    if (lossy()) {
        width = le(6, 2) & 0x3fff, height = le(8, 2) & 0x3fff;
        return true;
    }
    if (lossless()) {
        width = (le(1, 4) & 0x3fff) + 1, height = ((le(1, 4) >> 14) & 0x3fff) + 1;
        return true;
    }
    return false;
}

}  // namespace

void checkJbigHeader(TIFF* tif, const Source& source, uint32_t width, uint32_t height) {
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rows = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JBIG || TIFFIsTiled(tif) || TIFFNumberOfStrips(tif) != 1) return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    rows = std::min(rows, height);
    uint8_t head[20];
    if (TIFFGetStrileByteCount(tif, 0) < sizeof head ||
        source.readAt(TIFFGetStrileOffset(tif, 0), head, sizeof head) < sizeof head)
        return;
    // libtiff stores the stream with the bits of each byte reversed in a file
    // of the usual fill order (and as it is in the other).
    if (!bitsReversed(tif)) TIFFReverseBits(head, sizeof head);
    const auto number = [&](int at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    const uint32_t planes = head[2], streamWidth = number(4), streamHeight = number(8);
    if (planes != 1 || streamWidth > width || streamHeight > rows)
        fail(QStringLiteral("the JBIG data of the TIFF claims a picture of %1 by %2 pixels in %3 bit planes, which "
                            "does not fit its strip of %4 by %5 pixels")
                 .arg(streamWidth)
                 .arg(streamHeight)
                 .arg(planes)
                 .arg(width)
                 .arg(rows));
}

void checkWebpHeaders(TIFF* tif, const Source& source, uint32_t width, uint32_t height) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_WEBP) return;
    const bool reversed = bitsReversed(tif);
    const bool tiled = TIFFIsTiled(tif);
    uint32_t blockWidth = width, blockHeight = height, rows = height;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::max<uint32_t>(std::min(rows, height), 1);
    }
    const uint32_t strips = (height - 1) / rows + 1;
    for (uint32_t block = 0, blocks = blocksOf(tif); block < blocks; ++block) {
        // The last strip of the picture may have fewer rows.
        if (!tiled) blockHeight = std::min(rows, height - block % strips * rows);
        uint8_t head[30];
        const size_t n = size_t(std::min<uint64_t>(TIFFGetStrileByteCount(tif, block), sizeof head));
        const size_t got = n ? source.readAt(TIFFGetStrileOffset(tif, block), head, n) : 0;
        // libtiff hands the stream on with the bits of each byte reversed in
        // a file of the other fill order.
        if (reversed) TIFFReverseBits(head, tmsize_t(got));
        uint32_t streamWidth = 0, streamHeight = 0;
        if (webpPictureOf(head, got, streamWidth, streamHeight) &&
            (streamWidth > blockWidth || streamHeight > blockHeight))
            fail(QStringLiteral("the WebP data of the TIFF claims a picture of %1 by %2 pixels, which does not fit its "
                                "%3 of %4 by %5 pixels")
                     .arg(streamWidth)
                     .arg(streamHeight)
                     .arg(tiled ? QStringLiteral("tile") : QStringLiteral("strip"))
                     .arg(blockWidth)
                     .arg(blockHeight));
    }
}

}  // namespace volmar::imaging::codec::tiff
