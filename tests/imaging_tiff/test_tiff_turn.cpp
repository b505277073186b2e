// TIFF pictures in every orientation whose sides are no multiple of the
// squares in which the reader turns them: each opened by name, as the
// program opens a file, reads as written, pixel by pixel. The kinds go
// through every way of placing: the reader's own decoder (RGB, RGB with
// alpha in planes, 16-bit grey, a palette of 4 bits) and libtiff's RGBA
// interface (4-bit grey); the blocks are strips of one row, strips taller
// than a square, one strip, and tiles that leave partial tiles at the edges.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image_io.h"

namespace volmar::imaging {
namespace {

struct Kind {
    const char* name;
    int photometric;
    int bits;          // of a sample
    int samples;       // of a pixel
    bool separate;     // one plane a sample
};

// Strips of `rows` rows, or tiles of `tileWidth` by `tileHeight`.
struct Blocks {
    uint32_t rows;
    uint32_t tileWidth, tileHeight;
};

std::vector<uint16_t> paletteMap() {
    std::vector<uint16_t> map;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 16; ++i) map.push_back(uint16_t(((i * (37 + 54 * channel) + 11 * channel) % 256) * 257));
    return map;
}

// The value stored for sample `k` of the pixel at (x, y): every pixel of a
// row or column differs from its neighbours in 8 bits, and so do most pixels
// of a 4-bit kind.
int storedSample(const Kind& kind, int x, int y, int k) {
    const int v = (x * 7 + y * 13 + k * 101 + (x * y) % 11) & 255;
    if (kind.bits == 16) return std::clamp(v * 257 + (x * 31 + y * 17 + k * 7) % 257 - 128, 0, 65535);
    if (kind.bits == 4) return (x * 5 + y * 3 + (x / 7) * (y % 5)) & 15;
    return v;
}

// The colour that the pixel at (x, y) shows.
Colour shownColour(const Kind& kind, const std::vector<uint16_t>& map, int x, int y) {
    const int v = storedSample(kind, x, y, 0);
    if (kind.photometric == PHOTOMETRIC_PALETTE) return makeColour(map[size_t(v)] / 257, map[size_t(16 + v)] / 257, map[size_t(32 + v)] / 257);
    if (kind.photometric == PHOTOMETRIC_RGB) return makeColour(v, storedSample(kind, x, y, 1), storedSample(kind, x, y, 2));
    const int grey = kind.bits == 16 ? (v + 128) / 257 : kind.bits == 4 ? v * 17 : v;
    return makeColour(grey, grey, grey);
}

// Where the stored pixel (x, y) of a w by h picture shows, as the TIFF rules
// place it.
void shownAt(int orientation, int w, int h, int x, int y, int& sx, int& sy) {
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: sx = w - 1 - x; sy = y; break;
    case ORIENTATION_BOTRIGHT: sx = w - 1 - x; sy = h - 1 - y; break;
    case ORIENTATION_BOTLEFT: sx = x; sy = h - 1 - y; break;
    case ORIENTATION_LEFTTOP: sx = y; sy = x; break;
    case ORIENTATION_RIGHTTOP: sx = h - 1 - y; sy = x; break;
    case ORIENTATION_RIGHTBOT: sx = h - 1 - y; sy = w - 1 - x; break;
    case ORIENTATION_LEFTBOT: sx = y; sy = w - 1 - x; break;
    default: sx = x; sy = y; break;
    }
}

// The bytes of one block of plane `plane`: `rows` rows of `columns` pixels
// from (left, top), pixels beyond the picture zero.
std::vector<uint8_t> blockBytes(const Kind& kind, int w, int h, int left, int top, int columns, int rows, int plane) {
    const int perPixel = kind.separate ? 1 : kind.samples;
    const size_t rowBytes = (size_t(columns) * size_t(perPixel) * size_t(kind.bits) + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * size_t(rows), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int j = 0; j < perPixel; ++j) {
                if (left + x >= w || top + y >= h) continue;
                const int v = storedSample(kind, left + x, top + y, kind.separate ? plane : j);
                const size_t bit = size_t(y) * rowBytes * 8 + (size_t(x) * size_t(perPixel) + size_t(j)) * size_t(kind.bits);
                uint8_t* p = bytes.data() + bit / 8;
                if (kind.bits == 16) {
                    const uint16_t wide = uint16_t(v);
                    std::memcpy(p, &wide, 2);
                } else if (kind.bits == 8) {
                    *p = uint8_t(v);
                } else {
                    *p |= uint8_t(v << (8 - kind.bits - int(bit % 8)));
                }
            }
    return bytes;
}

bool writeTiff(const QString& path, const Kind& kind, int w, int h, const Blocks& b, int orientation) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(kind.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(kind.samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(kind.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(kind.photometric));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(orientation));
    if (kind.samples == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    std::vector<uint16_t> map = paletteMap();
    if (kind.photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 16, map.data() + 32);
    bool ok = true;
    const int planes = kind.separate ? kind.samples : 1;
    if (b.tileWidth) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, b.tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, b.tileHeight);
        for (int plane = 0; plane < planes; ++plane)
            for (int top = 0; top < h; top += int(b.tileHeight))
                for (int left = 0; left < w; left += int(b.tileWidth)) {
                    std::vector<uint8_t> tile = blockBytes(kind, w, h, left, top, int(b.tileWidth), int(b.tileHeight), plane);
                    ok = ok && TIFFWriteTile(t, tile.data(), uint32_t(left), uint32_t(top), 0, uint16_t(plane)) >= 0;
                }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, b.rows);
        const int stripRows = int(std::min<uint32_t>(b.rows, uint32_t(h)));
        for (int plane = 0; plane < planes; ++plane)
            for (int top = 0; top < h; top += stripRows) {
                const int rows = std::min(stripRows, h - top);
                std::vector<uint8_t> strip = blockBytes(kind, w, h, 0, top, w, rows, plane);
                const uint32_t index = TIFFComputeStrip(t, uint32_t(top), uint16_t(plane));
                ok = ok && TIFFWriteEncodedStrip(t, index, strip.data(), tmsize_t(strip.size())) >= 0;
            }
    }
    TIFFClose(t);
    return ok;
}

// Sides of 131 by 70 (two squares and 3 columns more; a band of 64 rows and
// one of 6), 65 by 129, a column and a row of one pixel; in strips of one
// row, strips of 100 rows (taller than a square: two squares of 50 rows),
// one strip, and tiles of 16 by 48.
TEST(TiffTurns, PicturesWhoseSidesAreNoMultipleOfTheTurningSquareReadAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Kind kinds[] = {{"RGB", PHOTOMETRIC_RGB, 8, 3, false},
                          {"RGB with alpha in planes", PHOTOMETRIC_RGB, 8, 4, true},
                          {"16-bit grey", PHOTOMETRIC_MINISBLACK, 16, 1, false},
                          {"palette of 4 bits", PHOTOMETRIC_PALETTE, 4, 1, false},
                          {"4-bit grey (RGBA interface)", PHOTOMETRIC_MINISBLACK, 4, 1, false}};
    const int sides[][2] = {{131, 70}, {65, 129}, {1, 150}, {150, 1}};
    const Blocks blocks[] = {{1, 0, 0}, {100, 0, 0}, {1000, 0, 0}, {0, 16, 48}};
    const std::vector<uint16_t> map = paletteMap();
    const QString path = dir.filePath(QStringLiteral("turned.tif"));
    for (const Kind& kind : kinds)
        for (const auto& side : sides)
            for (const Blocks& b : blocks)
                for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
                    const int w = side[0], h = side[1];
                    SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(w) + " by " + std::to_string(h) +
                                 (b.tileWidth ? ", tiles" : ", strips of " + std::to_string(b.rows) + " rows") +
                                 ", orientation " + std::to_string(orientation));
                    ASSERT_TRUE(writeTiff(path, kind, w, h, b, orientation));
                    const bool exchanged = orientation >= ORIENTATION_LEFTTOP;
                    Picture expected(exchanged ? h : w, exchanged ? w : h);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            int sx = 0, sy = 0;
                            shownAt(orientation, w, h, x, y, sx, sy);
                            expected.setPixel(sx, sy, shownColour(kind, map, x, y));
                        }
                    const ReadResult r = readImageFile(path);
                    ASSERT_TRUE(r.ok()) << r.error.toStdString();
                    EXPECT_TRUE(r.picture.samePixels(expected));
                }
}

}  // namespace
}  // namespace volmar::imaging
