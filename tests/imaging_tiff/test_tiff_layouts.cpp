// TIFF files laid out as other programs write them, written here with
// libtiff: RGB and grey (black or white is zero), with and without an
// unassociated alpha sample, 8 and 16 bits, samples of a pixel together or in
// planes, in strips, in one strip or in tiles of any size that libtiff
// accepts (partial tiles at the edges), plain or compressed, in every
// orientation. Each reads as written, opened by name as the program opens a
// file and from bytes in memory: 8-bit samples as stored, 16-bit samples to
// the nearest 8-bit value, grey as stored (inverted where white is zero),
// alpha dropped and the colours under it as stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image_io.h"
#include "tiff_builder.h"
#include "tiff_file_reads.h"

namespace volmar::imaging {
namespace {

// Pixels as 8-bit red, green, blue, alpha.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;
    const uint8_t* at(int x, int y) const { return samples.data() + (size_t(y) * width + x) * 4; }
};

// Colours everywhere, alpha of 0, 1, 77, 128, 254 and 255 in turn, so that
// colours under alpha 0 and under partial alpha are both there.
Rgba source(int width, int height) {
    static const uint8_t alphas[] = {0, 1, 77, 128, 254, 255};
    Rgba s;
    s.width = width;
    s.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s.samples.push_back(uint8_t(40 + x * 5));
            s.samples.push_back(uint8_t(200 - y * 6));
            s.samples.push_back(uint8_t((x * y * 7 + 13) % 256));
            s.samples.push_back(alphas[(x + 2 * y) % 6]);
        }
    return s;
}

Picture pictureOf(const Rgba& s) {
    Picture p(s.width, s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) p.setPixel(x, y, makeColour(s.at(x, y)[0], s.at(x, y)[1], s.at(x, y)[2]));
    return p;
}

struct Layout {
    int bits = 8;         // 8 or 16 bits a sample
    bool alpha = false;   // a further, unassociated alpha sample
    bool separate = false;  // one plane a sample
    int tileWidth = 0, tileHeight = 0;  // 0: strips of 8 rows
    int compression = COMPRESSION_NONE;
    // Rows a strip: 8; 0 for one strip of all rows. The tag may say more
    // rows than the picture has (up to 2^32 - 1, "one strip" in any picture).
    uint32_t rowsPerStrip = 8;
    int sampleFormat = 0;  // 0: no SampleFormat tag
    int photometric = PHOTOMETRIC_RGB;  // or MINISBLACK, MINISWHITE: the red samples as greys
    int orientation = ORIENTATION_TOPLEFT;
    bool bigEndian = false;     // bytes of a 16-bit sample, highest first
    bool reversedBits = false;  // FillOrder 2: the bits of each byte lowest first
    bool grey() const { return photometric != PHOTOMETRIC_RGB; }
};

// The 16-bit sample written for the 8-bit value `v` of sample `k` at (x, y):
// v * 257 moved by up to 128 either way, so that it still lies nearest to v
// but its high byte alone does not always give v.
uint16_t wideSample(int v, int x, int y, int k) {
    const int moved = v * 257 + (x * 31 + y * 17 + k * 7) % 257 - 128;
    return uint16_t(std::clamp(moved, 0, 65535));
}

// A sample as the reader is to give it: 16-bit samples to the nearest 8-bit
// value; signed ones counted from their least value (-128 black, 0 a middle
// grey of 128, 127 white).
int eightBits(int stored, int bits, bool isSigned = false) {
    if (isSigned) stored ^= bits == 16 ? 0x8000 : 0x80;
    return bits == 16 ? (stored + 128) / 257 : stored;
}

// Where the stored pixel (x, y) of a stored picture of w by h pixels shows,
// as the TIFF rules place it: orientation 1 keeps it, 2 mirrors the rows, 3
// turns the picture half round, 4 turns it upside down; in 5 to 8 the stored
// rows are columns: the first stored row is the left column (5, 8) or the
// right one (6, 7), the first stored column the top row (5, 6) or the bottom
// one (7, 8).
struct Shown {
    int x, y;
};
Shown shownAt(int orientation, int w, int h, int x, int y) {
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return {w - 1 - x, y};
    case ORIENTATION_BOTRIGHT: return {w - 1 - x, h - 1 - y};
    case ORIENTATION_BOTLEFT: return {x, h - 1 - y};
    case ORIENTATION_LEFTTOP: return {y, x};
    case ORIENTATION_RIGHTTOP: return {h - 1 - y, x};
    case ORIENTATION_RIGHTBOT: return {h - 1 - y, w - 1 - x};
    case ORIENTATION_LEFTBOT: return {y, w - 1 - x};
    default: return {x, y};
    }
}
bool exchangesRowsAndColumns(int orientation) { return orientation >= ORIENTATION_LEFTTOP; }

// The value stored for sample `k` (0 to 2 colour, or 0 grey; the last alpha)
// of the pixel at (x, y).
int storedSample(const Rgba& s, const Layout& l, int x, int y, int k) {
    const int v = s.at(x, y)[l.grey() && k > 0 ? 3 : k];
    return l.bits == 16 ? wideSample(v, x, y, k) : v;
}

QByteArray readBack(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the picture as a TIFF file of the layout with libtiff; the rows and
// columns are stored in the file's order, whatever its orientation.
bool writeTiff(const QString& path, const Rgba& s, const Layout& l) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), l.bigEndian ? "wb" : "wl");
    if (!t) return false;
    const int spp = (l.grey() ? 1 : 3) + (l.alpha ? 1 : 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(l.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(l.photometric));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(l.compression));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(l.orientation));
    if (l.sampleFormat) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(l.sampleFormat));
    if (l.reversedBits) TIFFSetField(t, TIFFTAG_FILLORDER, uint16_t(FILLORDER_LSB2MSB));
    if (l.alpha) {
        const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    const bool tiled = l.tileWidth > 0;
    const int blockWidth = tiled ? l.tileWidth : s.width,
              blockHeight = tiled ? l.tileHeight
                            : l.rowsPerStrip == 0 || l.rowsPerStrip > uint32_t(s.height) ? s.height
                                                                                          : int(l.rowsPerStrip);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(l.tileWidth));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(l.tileHeight));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip ? l.rowsPerStrip : uint32_t(s.height));
    }
    const int bytes = l.bits / 8;
    const int planes = l.separate ? spp : 1, perPixel = l.separate ? 1 : spp;
    std::vector<uint8_t> block(size_t(blockWidth) * blockHeight * perPixel * bytes);
    bool ok = true;
    for (int plane = 0; plane < planes; ++plane)
        for (int top = 0; top < s.height; top += blockHeight)
            for (int left = 0; left < s.width; left += blockWidth) {
                std::fill(block.begin(), block.end(), 0);
                int rows = 0;
                for (int y = 0; y < blockHeight && top + y < s.height; ++y, ++rows)
                    for (int x = 0; x < blockWidth && left + x < s.width; ++x)
                        for (int k = 0; k < perPixel; ++k) {
                            const int v = storedSample(s, l, left + x, top + y, l.separate ? plane : k);
                            uint8_t* p = block.data() + ((size_t(y) * blockWidth + x) * perPixel + k) * bytes;
                            if (bytes == 1) {
                                *p = uint8_t(v);
                            } else {
                                const uint16_t wide = uint16_t(v);
                                std::memcpy(p, &wide, 2);
                            }
                        }
                tmsize_t n;
                if (tiled) {
                    n = TIFFWriteTile(t, block.data(), uint32_t(left), uint32_t(top), 0, uint16_t(plane));
                } else {
                    const uint32_t strip = TIFFComputeStrip(t, uint32_t(top), uint16_t(plane));
                    n = TIFFWriteEncodedStrip(t, strip, block.data(),
                                              tmsize_t(size_t(rows) * blockWidth * perPixel * bytes));
                }
                ok = ok && n >= 0;
            }
    TIFFClose(t);
    return ok;
}

// The picture as the bytes of a TIFF file of the layout.
QByteArray tiffOf(const Rgba& s, const Layout& l) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.tif"));
    return writeTiff(path, s, l) ? readBack(path) : QByteArray();
}

// The picture that the file of layout `l` shows, from the values written:
// the file's first row is the top row and its first column the left one
// unless its orientation says otherwise.
Picture writtenPicture(const Rgba& s, const Layout& l) {
    const int o = l.orientation;
    const bool isSigned = l.sampleFormat == SAMPLEFORMAT_INT;
    Picture p(exchangesRowsAndColumns(o) ? s.height : s.width, exchangesRowsAndColumns(o) ? s.width : s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k) c[k] = eightBits(storedSample(s, l, x, y, l.grey() ? 0 : k), l.bits, isSigned);
            if (l.photometric == PHOTOMETRIC_MINISWHITE) c[0] = c[1] = c[2] = 255 - c[0];
            const Shown at = shownAt(o, s.width, s.height, x, y);
            p.setPixel(at.x, at.y, makeColour(c[0], c[1], c[2]));
        }
    return p;
}

void writePngBytes(png_structp png, png_bytep data, size_t n) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(n));
}
void flushPng(png_structp) {}

// The picture as an RGBA PNG file, written with libpng.
QByteArray pngOf(const Rgba& s) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, writePngBytes, flushPng);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y) png_write_row(png, s.at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Picture read(const QByteArray& data, ImageFormat format) {
    const ReadResult r = decodeImage(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), format);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.picture;
}

std::string nameOf(const Layout& l) {
    std::string n = std::to_string(l.bits) + " bits";
    if (l.tileWidth) n += ", tiles " + std::to_string(l.tileWidth) + "x" + std::to_string(l.tileHeight);
    if (l.separate) n += ", planes";
    if (l.compression != COMPRESSION_NONE) n += ", compression " + std::to_string(l.compression);
    if (l.alpha) n += ", alpha";
    if (l.grey()) n += l.photometric == PHOTOMETRIC_MINISWHITE ? ", white is zero" : ", grey";
    if (!l.tileWidth && l.rowsPerStrip != 8) n += ", rows a strip " + std::to_string(l.rowsPerStrip);
    if (l.sampleFormat) n += ", sample format " + std::to_string(l.sampleFormat);
    if (l.orientation != ORIENTATION_TOPLEFT) n += ", orientation " + std::to_string(l.orientation);
    if (l.bigEndian) n += ", big-endian";
    if (l.reversedBits) n += ", bits lowest first";
    return n;
}

// The source stored in layout `l` reads as `expected`.
void expectReadsAs(const Rgba& src, const Layout& l, const Picture& expected) {
    SCOPED_TRACE(nameOf(l));
    const QByteArray file = tiffOf(src, l);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(read(file, ImageFormat::Tiff).samePixels(expected));
}

// The file of layout `l`, written into `dir`, reads as written: opened by
// name as the program opens a file, and from its bytes in memory.
void expectReadsAsWritten(const QTemporaryDir& dir, const Rgba& src, const Layout& l) {
    SCOPED_TRACE(nameOf(l));
    const QString path = dir.filePath(QStringLiteral("layout.tif"));
    ASSERT_TRUE(writeTiff(path, src, l));
    const Picture expected = writtenPicture(src, l);
    const ReadResult fromFile = readImageFile(path);
    EXPECT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
    EXPECT_TRUE(fromFile.picture.samePixels(expected)) << "opened by name";
    EXPECT_TRUE(read(readBack(path), ImageFormat::Tiff).samePixels(expected)) << "read from memory";
}

TEST(TiffLayouts, EveryLayoutReadsAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 67 by 45: tiles of 16, 32 and 48 leave partial tiles at the right and
    // bottom edges (tiles of 16 by 16 hold 768 bytes of 8-bit RGB, 256 of
    // grey: no whole number of KiB), and a tile of 80 by 64 is larger than
    // the whole picture.
    const Rgba src = source(67, 45);
    // 0: strips of 8 rows; -1: one strip; -2: strips of more rows than the
    // picture has; -3: strips of 2^32 - 1 rows.
    const int blocks[][2] = {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {16, 16}, {32, 32}, {48, 48}, {16, 48}, {80, 64}};
    for (const auto& block : blocks)
        for (int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW, COMPRESSION_PACKBITS})
            for (int bits : {8, 16})
                for (int photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE})
                    for (bool alpha : {false, true})
                        for (bool separate : {false, true}) {
                            Layout l;
                            const uint32_t rows[] = {8, 0, 1000, 0xFFFFFFFFu};
                            l.rowsPerStrip = rows[std::max(-block[0], 0)];
                            l.tileWidth = std::max(block[0], 0);
                            l.tileHeight = block[1];
                            l.compression = compression;
                            l.bits = bits;
                            l.photometric = photometric;
                            l.alpha = alpha;
                            l.separate = separate;
                            expectReadsAsWritten(dir, src, l);
                        }
}

// Uncompressed tiles are read from the file as stored, only as far as their
// rows in the picture reach: their bytes and bits come out in the order that
// the file gives, whatever the machine's.
TEST(TiffLayouts, UncompressedTilesReadInEitherByteAndBitOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rgba src = source(67, 45);
    for (const int tile : {16, 48, 80})
        for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW})
            for (int bits : {8, 16})
                for (bool separate : {false, true})
                    for (bool bigEndian : {false, true})
                        for (bool reversedBits : {false, true}) {
                            Layout l;
                            l.tileWidth = l.tileHeight = tile;
                            l.compression = compression;
                            l.bits = bits;
                            l.alpha = separate;
                            l.separate = separate;
                            l.bigEndian = bigEndian;
                            l.reversedBits = reversedBits;
                            expectReadsAsWritten(dir, src, l);
                        }
}

// The file with the byte count of its last tile (a classic TIFF's, the
// tile that lies last among the blocks) changed to reach `beyond` bytes
// past the file's end; empty where the file has no such entry.
QByteArray lastTileClaimingPastTheEnd(QByteArray file, int beyond) {
    if (file.size() < 8) return {};
    const bool little = file[0] == 'I';
    const auto number = [&](qsizetype at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(file[at + (little ? i : bytes - 1 - i)])) << (8 * i);
        return v;
    };
    const auto put = [&](qsizetype at, int bytes, uint32_t v) {
        for (int i = 0; i < bytes; ++i) file[at + (little ? i : bytes - 1 - i)] = char((v >> (8 * i)) & 255);
    };
    const uint32_t ifd = number(4, 4);
    // Where the entries of a tag's values lie, and their size.
    const auto values = [&](uint16_t tag, qsizetype& at, int& size, uint32_t& count) {
        for (uint32_t i = 0, n = number(ifd, 2); i < n; ++i) {
            const qsizetype e = qsizetype(ifd) + 2 + 12 * qsizetype(i);
            if (number(e, 2) != tag) continue;
            size = number(e + 2, 2) == 3 ? 2 : 4;
            count = number(e + 4, 4);
            at = count * uint32_t(size) <= 4 ? e + 8 : qsizetype(number(e + 8, 4));
            return true;
        }
        return false;
    };
    qsizetype offsets = 0, counts = 0;
    int offsetSize = 0, countSize = 0;
    uint32_t tiles = 0, countEntries = 0;
    if (!values(TIFFTAG_TILEOFFSETS, offsets, offsetSize, tiles) ||
        !values(TIFFTAG_TILEBYTECOUNTS, counts, countSize, countEntries) || tiles != countEntries || tiles == 0)
        return {};
    uint32_t last = 0;
    for (uint32_t i = 1; i < tiles; ++i)
        if (number(offsets + qsizetype(i) * offsetSize, offsetSize) >
            number(offsets + qsizetype(last) * offsetSize, offsetSize))
            last = i;
    const uint32_t at = number(offsets + qsizetype(last) * offsetSize, offsetSize);
    const uint32_t claim = uint32_t(file.size()) - at + uint32_t(beyond);
    if (countSize == 2 && claim > 0xFFFF) return {};
    put(counts + qsizetype(last) * countSize, countSize, claim);
    return file;
}

// An uncompressed tile whose byte count reaches past the file's end (a
// writer that wrote no more of the bottom tiles than their rows in the
// picture) reads as far as those rows reach, its bytes and bits in the order
// that the file gives; one that reaches exactly to the end reads as well.
TEST(TiffLayouts, AnUncompressedTileClaimingPastTheFilesEndReadsAsFarAsItsRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    // 67 by 45 in tiles of 16: the bottom tiles hold 13 rows of the picture.
    const Rgba src = source(67, 45);
    for (int bits : {8, 16})
        for (bool bigEndian : {false, true})
            for (bool reversedBits : {false, true})
                for (int beyond : {0, 1}) {
                    Layout l;
                    l.tileWidth = l.tileHeight = 16;
                    l.bits = bits;
                    l.bigEndian = bigEndian;
                    l.reversedBits = reversedBits;
                    SCOPED_TRACE(nameOf(l) + (beyond ? ", the last tile claiming a byte past the end"
                                                     : ", the last tile claiming up to the end"));
                    const QByteArray file = lastTileClaimingPastTheEnd(tiffOf(src, l), beyond);
                    ASSERT_FALSE(file.isEmpty());
                    QFile out(path);
                    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    ASSERT_EQ(file.size(), out.write(file));
                    out.close();
                    const ReadResult r = readImageFile(path);
                    EXPECT_TRUE(r.ok()) << r.error.toStdString();
                    EXPECT_TRUE(r.picture.samePixels(writtenPicture(src, l)));
                }
}

// Every orientation, those that exchange rows and columns too (a stored 67
// by 45 picture of orientation 6 shows 45 by 67), in strips and in tiles,
// samples together and in planes.
TEST(TiffLayouts, EveryOrientationReadsAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rgba src = source(67, 45);
    for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation)
        for (int tile : {0, 16})
            for (int photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_MINISBLACK})
                for (bool separate : {false, true}) {
                Layout l;
                l.separate = separate;
                l.alpha = separate;
                l.orientation = orientation;
                l.tileWidth = l.tileHeight = tile;
                l.photometric = photometric;
                l.bits = 16;
                expectReadsAsWritten(dir, src, l);
            }
}

// Kinds that libtiff's RGBA interface reads: palette pictures of 8 and 4 bits
// in tiles of 16 by 16 (256 and 128 bytes, no whole number of KiB), opened by
// name, in every orientation.
TEST(TiffLayouts, TiledPalettePicturesOpenFromTheirFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int width = 67, height = 45;
    std::vector<uint16_t> map[3];
    for (int i = 0; i < 256; ++i) {
        map[0].push_back(uint16_t((i * 37 % 256) * 257));
        map[1].push_back(uint16_t((i * 91 % 256) * 257));
        map[2].push_back(uint16_t((255 - i) * 257));
    }
    for (int bits : {8, 4})
        for (int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE})
            for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
            SCOPED_TRACE(std::to_string(bits) + " bits, compression " + std::to_string(compression) + ", orientation " +
                         std::to_string(orientation));
            const QString path = dir.filePath(QStringLiteral("palette.tif"));
            TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
            ASSERT_TRUE(t);
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
            TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
            TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
            TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(16));
            TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(16));
            TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(orientation));
            const int colours = 1 << bits;
            const auto index = [&](int x, int y) { return (x * 7 + y * 3) % colours; };
            const bool exchanged = exchangesRowsAndColumns(orientation);
            Picture expected(exchanged ? height : width, exchanged ? width : height);
            bool written = true;
            for (int top = 0; top < height; top += 16)
                for (int left = 0; left < width; left += 16) {
                    std::vector<uint8_t> tile(16 * 16 * bits / 8, 0);
                    for (int y = 0; y < 16 && top + y < height; ++y)
                        for (int x = 0; x < 16 && left + x < width; ++x) {
                            const int i = index(left + x, top + y);
                            const int bit = (y * 16 + x) * bits;
                            tile[size_t(bit / 8)] |= uint8_t(i << (8 - bits - bit % 8));
                            const Shown at = shownAt(orientation, width, height, left + x, top + y);
                            expected.setPixel(at.x, at.y, makeColour(map[0][i] / 257, map[1][i] / 257, map[2][i] / 257));
                        }
                    written = written && TIFFWriteTile(t, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
                }
            TIFFClose(t);
            ASSERT_TRUE(written);
            const ReadResult r = readImageFile(path);
            EXPECT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_TRUE(r.picture.samePixels(expected));
            EXPECT_TRUE(read(readBack(path), ImageFormat::Tiff).samePixels(expected)) << "read from memory";
        }
}

// Where a refusal quotes libtiff, it names no handle of libtiff's; the file's
// name comes first.
TEST(TiffLayouts, ARefusalQuotesLibtiffWithoutAHandleName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("short.tif"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("II*\0\x08\0\0", 7));  // a header cut short
    }
    const ReadResult r = readImageFile(path);
    EXPECT_EQ("Cannot read the image file \"" + path.toStdString() +
                  "\": the TIFF data cannot be read (Cannot read TIFF header)",
              r.error.toStdString());
}

TEST(TiffLayouts, UnassociatedAlphaReadsAsItsPngSource) {
    const Rgba src = source(40, 30);
    ASSERT_EQ(0, src.at(0, 0)[3]);  // a colour that alpha 0 must not turn black
    ASSERT_NE(0, src.at(0, 0)[1]);
    const Picture fromPng = read(pngOf(src), ImageFormat::Png);
    ASSERT_TRUE(fromPng.samePixels(pictureOf(src)));
    for (int bits : {8, 16})
        for (bool separate : {false, true})
            for (int tile : {0, 16}) {
                Layout l;
                l.bits = bits;
                l.alpha = true;
                l.separate = separate;
                l.tileWidth = l.tileHeight = tile;
                expectReadsAs(src, l, fromPng);
            }
}

// Read through libtiff's RGBA interface (JPEG is), colours under an
// unassociated alpha are kept as stored too, not multiplied by the alpha:
// flat colours under alpha 0 and 128 read as stored, to within JPEG's loss.
TEST(TiffLayouts, UnassociatedAlphaInAJpegTiffKeepsTheStoredColours) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alpha.tif"));
    const int red = 200, green = 150, blue = 100;
    for (const int alpha : {0, 128}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha));
        Rgba flat;
        flat.width = 48;
        flat.height = 32;
        for (int i = 0; i < flat.width * flat.height; ++i)
            flat.samples.insert(flat.samples.end(), {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)});
        Layout l;
        l.alpha = true;
        l.compression = COMPRESSION_JPEG;
        l.rowsPerStrip = 16;
        ASSERT_TRUE(writeTiff(path, flat, l));
        const ReadResult r = readImageFile(path);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_EQ(flat.width, r.picture.width());
        ASSERT_EQ(flat.height, r.picture.height());
        int worst = 0;
        for (int y = 0; y < flat.height; ++y)
            for (int x = 0; x < flat.width; ++x) {
                const Colour c = r.picture.pixel(x, y);
                worst = std::max({worst, std::abs(redOf(c) - red), std::abs(greenOf(c) - green),
                                  std::abs(blueOf(c) - blue)});
            }
        EXPECT_LE(worst, 3) << "the colours most unlike those stored";
    }
}

// A picture of one compressed strip is read a row at a time: it reads as its
// copy in strips of 8 rows, which goes through libtiff's RGBA interface.
TEST(TiffLayouts, OneCompressedStripReadsLikeItsStrips) {
    const Rgba src = source(40, 30);
    for (int photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE})
        for (bool alpha : {false, true}) {
            Layout strips;
            strips.photometric = photometric;
            strips.alpha = alpha;
            const Picture stripCopy = read(tiffOf(src, strips), ImageFormat::Tiff);
            ASSERT_FALSE(stripCopy.isEmpty());
            if (!strips.grey()) {
                ASSERT_TRUE(stripCopy.samePixels(pictureOf(src)));
            }
            for (int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS, COMPRESSION_LZW}) {
                Layout l = strips;
                l.rowsPerStrip = 0;
                l.compression = compression;
                expectReadsAs(src, l, stripCopy);
            }
        }
}

// Samples of no stated format (SampleFormat 4) read as unsigned ones, like the
// same samples without the tag; signed samples (SampleFormat 2) read from
// their least value as black to their greatest as white. Grey in tiles with
// partial tiles at the right, white-is-zero grey with alpha in planes, RGB in
// strips; 8 and 16 bits.
TEST(TiffLayouts, VoidAndSignedSamplesReadAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rgba src = source(67, 45);
    Layout greyTiles;
    greyTiles.photometric = PHOTOMETRIC_MINISBLACK;
    greyTiles.tileWidth = greyTiles.tileHeight = 16;
    Layout whiteIsZeroPlanes;
    whiteIsZeroPlanes.photometric = PHOTOMETRIC_MINISWHITE;
    whiteIsZeroPlanes.alpha = whiteIsZeroPlanes.separate = true;
    Layout rgbStrips;
    rgbStrips.compression = COMPRESSION_ADOBE_DEFLATE;
    for (const Layout& base : {greyTiles, whiteIsZeroPlanes, rgbStrips})
        for (int format : {SAMPLEFORMAT_VOID, SAMPLEFORMAT_INT})
            for (int bits : {8, 16}) {
                Layout l = base;
                l.sampleFormat = format;
                l.bits = bits;
                expectReadsAsWritten(dir, src, l);
            }
}

// Signed samples in a kind of picture that is read through libtiff's RGBA
// interface are refused, not shown as their bit patterns.
TEST(TiffLayouts, SignedSamplesOfOtherKindsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("signed.tif"));
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(t);
    std::vector<uint16_t> map(256, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(8));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(8));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_INT));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    std::vector<uint8_t> strip(64, 3);
    ASSERT_GE(TIFFWriteEncodedStrip(t, 0, strip.data(), tmsize_t(strip.size())), 0);
    TIFFClose(t);
    const ReadResult r = readImageFile(path);
    EXPECT_EQ("Cannot read the image file \"" + path.toStdString() +
                  "\": this kind of TIFF picture is not supported (signed samples are read only in RGB and grey "
                  "pictures of 8 or 16 bits)",
              r.error.toStdString());
}

// The bytes of a file with the value of its first directory's entry for
// `tag` (a SHORT) replaced by `value`.
QByteArray withShortTag(QByteArray file, int tag, int value) {
    const auto u16 = [&](int at) { return int(uint8_t(file[at])) | int(uint8_t(file[at + 1])) << 8; };
    EXPECT_EQ('I', file[0]);
    const int ifd = u16(4) | u16(6) << 16;
    for (int i = 0, n = u16(ifd); i < n; ++i) {
        const int entry = ifd + 2 + 12 * i;
        if (u16(entry) == tag) {
            file[entry + 8] = char(value & 255);
            file[entry + 9] = char(value >> 8);
            return file;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return file;
}

// libtiff's messages, quoted in a refusal, read as sentences: no empty name
// of a handle (": :") in them.
TEST(TiffLayouts, ARefusalQuotingLibtiffReadsWell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orientation.tif"));
    const QByteArray file = withShortTag(tiffOf(source(8, 8), Layout{}), TIFFTAG_ORIENTATION, 9);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const ReadResult r = readImageFile(path);
    EXPECT_EQ("Cannot read the image file \"" + path.toStdString() +
                  "\": the TIFF data cannot be read (_TIFFVSetField: Bad value 9 for \"Orientation\" tag)",
              r.error.toStdString());
}

// ---- Blocks that share their bytes, tiles of one pixel, turned pictures ----

// How the blocks of a file lie.
enum class Bytes {
    Own,           // each block its own bytes, one after the other
    OwnBackwards,  // each block its own bytes, the last block's first in the file
    Shared,        // three blocks' bytes, which all blocks take in turn
};

struct Blocks {
    const char* name;
    int width, height;
    int tileWidth, tileHeight;  // tileWidth 0: strips of tileHeight rows
    int paletteBits;            // 0: 8-bit RGB; else palette of 1, 2, 4 or 8 bits
    int compression;
    Bytes bytes;
    bool claimMegabyte;  // every block claims 1 MiB of bytes (the file holds them)
    int orientation = ORIENTATION_TOPLEFT;
    bool grey4 = false;  // 4-bit grey (read through libtiff's RGBA interface)
};

std::vector<uint16_t> paletteMap(int bits) {
    std::vector<uint16_t> map;
    const int n = 1 << bits;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < n; ++i) {
            const int v = channel == 0 ? i * 37 % 256 : channel == 1 ? i * 91 % 256 : 255 - i;
            map.push_back(uint16_t(v * 257));
        }
    return map;
}

// The file of `b` with pixels from `src`, and the picture it shows, worked
// out from what each block holds.
std::string blocksFile(const Rgba& src, const Blocks& b, Picture& expected) {
    const bool tiled = b.tileWidth > 0;
    const int bw = tiled ? b.tileWidth : b.width, bh = b.tileHeight;
    const int across = (b.width + bw - 1) / bw, down = (b.height + bh - 1) / bh, count = across * down;
    const int bits = b.grey4 ? 4 : b.paletteBits ? b.paletteBits : 8, samples = b.paletteBits || b.grey4 ? 1 : 3;
    const std::vector<uint16_t> map = b.paletteBits ? paletteMap(b.paletteBits) : std::vector<uint16_t>();
    const auto valueAt = [&](int x, int y) {  // the index or grey level of a stored pixel
        const uint8_t* p = src.at(x, y);
        return ((p[0] + 3 * p[1] + p[2]) & 255) >> (8 - bits);
    };
    const auto colourOf = [&](int x, int y) {
        if (b.grey4) return makeColour(valueAt(x, y) * 17, valueAt(x, y) * 17, valueAt(x, y) * 17);
        if (b.paletteBits) {
            const int i = valueAt(x, y), n = 1 << b.paletteBits;
            return makeColour(map[i] / 257, map[n + i] / 257, map[2 * n + i] / 257);
        }
        return makeColour(src.at(x, y)[0], src.at(x, y)[1], src.at(x, y)[2]);
    };
    // The content of block k: its pixels of the source, rows of whole bytes.
    const auto content = [&](int k) {
        const int left = (k % across) * bw, top = (k / across) * bh;
        const int rows = tiled ? bh : std::min(bh, b.height - top);
        const int rowBytes = (bw * samples * bits + 7) / 8;
        std::vector<uint8_t> raw(size_t(rows) * rowBytes, 0);
        for (int y = 0; y < rows && top + y < b.height; ++y)
            for (int x = 0; x < bw && left + x < b.width; ++x) {
                uint8_t* row = raw.data() + size_t(y) * rowBytes;
                if (samples == 3) {
                    std::memcpy(row + 3 * x, src.at(left + x, top + y), 3);
                } else {
                    const int bit = x * bits;
                    row[bit / 8] |= uint8_t(valueAt(left + x, top + y) << (8 - bits - bit % 8));
                }
            }
        return b.compression == COMPRESSION_ADOBE_DEFLATE ? volmar::testing::TiffBuilder::deflated(raw) : raw;
    };
    // Block k shows the content of block `shownBlock(k)`.
    const int kinds = b.bytes == Bytes::Shared ? std::min(3, count) : count;
    const auto shownBlock = [&](int k) { return b.bytes == Bytes::Shared ? k % kinds : k; };
    volmar::testing::TiffBuilder t;
    std::vector<uint32_t> offsets(static_cast<size_t>(kinds)), counts(static_cast<size_t>(kinds));
    for (int i = 0; i < kinds; ++i) {
        const int k = b.bytes == Bytes::OwnBackwards ? kinds - 1 - i : i;
        const std::vector<uint8_t> bytes = content(k);
        offsets[size_t(k)] = t.addData(bytes);
        counts[size_t(k)] = uint32_t(bytes.size());
    }
    if (b.claimMegabyte) {
        t.addData(std::vector<uint8_t>(size_t(1) << 20, 0));
        for (uint32_t& c : counts) c = uint32_t(1) << 20;
    }
    std::vector<uint32_t> allOffsets, allCounts;
    for (int k = 0; k < count; ++k) {
        allOffsets.push_back(offsets[size_t(shownBlock(k))]);
        allCounts.push_back(counts[size_t(shownBlock(k))]);
    }
    t.setLayout(uint32_t(b.width), uint32_t(b.height), uint32_t(b.tileWidth), uint32_t(b.tileHeight),
                b.paletteBits ? PHOTOMETRIC_PALETTE : b.grey4 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB,
                uint16_t(samples), uint16_t(bits), uint16_t(b.compression), allOffsets, allCounts);
    t.set(TIFFTAG_ORIENTATION, volmar::testing::TiffBuilder::kShort, uint32_t(b.orientation));
    if (b.paletteBits) t.set(TIFFTAG_COLORMAP, volmar::testing::TiffBuilder::kShort, std::vector<uint32_t>(map.begin(), map.end()));
    const bool exchanged = exchangesRowsAndColumns(b.orientation);
    expected = Picture(exchanged ? b.height : b.width, exchanged ? b.width : b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const int k = (y / bh) * across + x / bw, shown = shownBlock(k);
            const int sx = (shown % across) * bw + x % bw, sy = (shown / across) * bh + y % bh;
            const Shown at = shownAt(b.orientation, b.width, b.height, x, y);
            // (The blocks shared here lie wholly inside the picture.)
            expected.setPixel(at.x, at.y, colourOf(sx, sy));
        }
    return t.bytes();
}

// Tiles of one pixel and of 16 by 16, strips of one row and of a few, RGB,
// palettes of 1 to 8 bits and grey of 4 bits, in every orientation, their
// blocks' bytes one after the other, last to first, or shared by all blocks,
// each block claiming its own size or a whole megabyte: each reads as it was
// made, opened by name, and reading it reads from the file no more than twice
// the file and sixteen times the picture (a block's bytes read each time a
// block names them, whole, read a megabyte a tile of one pixel).
TEST(TiffLayouts, SharedAndTinyBlocksReadAsMadeReadingLittleOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rgba src = source(67, 45);
    const int deflate = COMPRESSION_ADOBE_DEFLATE, plain = COMPRESSION_NONE;
    std::vector<Blocks> cases = {
        {"rgb, deflate, tiles of 1, shared, 1 MiB", 40, 30, 1, 1, 0, deflate, Bytes::Shared, true},
        {"rgb, deflate, tiles of 16, shared, 1 MiB", 67, 45, 16, 16, 0, deflate, Bytes::Shared, true},
        {"rgb, deflate, tiles of 1, last to first, 1 MiB", 40, 30, 1, 1, 0, deflate, Bytes::OwnBackwards, true},
        {"palette 4, deflate, tiles of 16, shared, 1 MiB", 67, 45, 16, 16, 4, deflate, Bytes::Shared, true},
        {"rgb, deflate, strips of 1, shared, 1 MiB", 67, 45, 0, 1, 0, deflate, Bytes::Shared, true},
        {"palette 8, deflate, strips of 1, last to first, 1 MiB", 67, 45, 0, 1, 8, deflate, Bytes::OwnBackwards, true},
        {"palette 1, plain, strips of 5", 67, 45, 0, 5, 1, plain, Bytes::Own, false},
    };
    for (int o = ORIENTATION_TOPLEFT; o <= ORIENTATION_LEFTBOT; ++o) {
        cases.push_back({"rgb, plain, tiles of 1", 67, 45, 1, 1, 0, plain, Bytes::Own, false, o});
        cases.push_back({"palette 8, plain, tiles of 1", 67, 45, 1, 1, 8, plain, Bytes::Own, false, o});
        cases.push_back({"palette 2, deflate, strips of 1", 67, 45, 0, 1, 2, deflate, Bytes::Own, false, o});
        cases.push_back({"rgb, deflate, strips of 3", 67, 45, 0, 3, 0, deflate, Bytes::Own, false, o});
        cases.push_back({"palette 8, deflate, tiles of 16, 1 MiB", 67, 45, 16, 16, 8, deflate, Bytes::Own, true, o});
        Blocks grey{"grey 4, plain, strips of 3", 67, 45, 0, 3, 0, plain, Bytes::Own, false, o};
        grey.grey4 = true;
        cases.push_back(grey);
        grey.name = "grey 4, plain, tiles of 16";
        grey.tileWidth = grey.tileHeight = 16;
        cases.push_back(grey);
    }
    const QString path = dir.filePath(QStringLiteral("blocks.tif"));
    for (const Blocks& b : cases) {
        SCOPED_TRACE(std::string(b.name) + ", orientation " + std::to_string(b.orientation));
        Picture expected;
        const std::string bytes = blocksFile(src, b, expected);
        ASSERT_TRUE(volmar::testing::writeFileBytes(path, bytes));
        const volmar::testing::NamedRead r = volmar::testing::readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
        const int64_t read = r.bytesRead;
        EXPECT_LE(read, 2 * int64_t(bytes.size()) + 16 * 4 * int64_t(b.width) * b.height) << "bytes read";
    }
}

// A block that claims more than a megabyte and more than ten times its
// decoded size (and 4 KiB) is refused as libtiff refuses it, strips and tiles
// alike, however few of its bytes its decoder needs.
TEST(TiffLayouts, ABlockClaimingFarMoreThanItsSizeIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        volmar::testing::TiffBuilder t;
        // The data of one pixel of a tile, or of a strip's row of 4.
        const uint32_t at = t.addData(volmar::testing::TiffBuilder::deflated(std::vector<uint8_t>(tiled ? 3 : 12, 77)));
        t.addData(std::vector<uint8_t>(size_t(3) << 20, 0));
        t.setLayout(4, 4, tiled ? 1 : 0, 1, PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE,
                    std::vector<uint32_t>(tiled ? 16 : 4, at), std::vector<uint32_t>(tiled ? 16 : 4, 2u << 20));
        const std::string bytes = t.bytes();
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(qint64(bytes.size()), f.write(bytes.data(), qint64(bytes.size())));
        }
        const ReadResult r = readImageFile(path);
        EXPECT_NE(std::string::npos, r.error.toStdString().find(tiled ? "Too large tile byte count 2097152"
                                                                        : "Too large strip byte count 2097152"))
            << r.error.toStdString();
    }
}

// Pictures in every orientation whose sides are no multiple of the squares
// in which the reader turns them, opened by name, through every way of
// placing: the reader's own decoder (RGB, RGB with alpha in planes, 16-bit
// grey, a palette of 4 bits) and libtiff's RGBA interface (4-bit grey); in
// strips of one row, strips taller than a square, one strip, and tiles that
// leave partial tiles at the edges.
struct TurnKind {
    const char* name;
    int photometric;
    int bits;       // of a sample
    int samples;    // of a pixel
    bool separate;  // one plane a sample
};

// Strips of `rows` rows, or tiles of `tileWidth` by `tileHeight`.
struct TurnBlocks {
    uint32_t rows;
    uint32_t tileWidth, tileHeight;
};

// The value stored for sample `k` of the pixel at (x, y): every pixel of a
// row or column differs from its neighbours in 8 bits, and so do most pixels
// of a 4-bit kind.
int turnSample(const TurnKind& kind, int x, int y, int k) {
    const int v = (x * 7 + y * 13 + k * 101 + (x * y) % 11) & 255;
    if (kind.bits == 16) return std::clamp(v * 257 + (x * 31 + y * 17 + k * 7) % 257 - 128, 0, 65535);
    if (kind.bits == 4) return (x * 5 + y * 3 + (x / 7) * (y % 5)) & 15;
    return v;
}

// The colour that the pixel at (x, y) shows.
Colour turnColour(const TurnKind& kind, const std::vector<uint16_t>& map, int x, int y) {
    const int v = turnSample(kind, x, y, 0);
    if (kind.photometric == PHOTOMETRIC_PALETTE)
        return makeColour(map[size_t(v)] / 257, map[size_t(16 + v)] / 257, map[size_t(32 + v)] / 257);
    if (kind.photometric == PHOTOMETRIC_RGB) return makeColour(v, turnSample(kind, x, y, 1), turnSample(kind, x, y, 2));
    const int grey = kind.bits == 16 ? (v + 128) / 257 : kind.bits == 4 ? v * 17 : v;
    return makeColour(grey, grey, grey);
}

// The bytes of one block of plane `plane`: `rows` rows of `columns` pixels
// from (left, top), pixels beyond the picture zero.
std::vector<uint8_t> turnBlockBytes(const TurnKind& kind, int w, int h, int left, int top, int columns, int rows,
                                    int plane) {
    const int perPixel = kind.separate ? 1 : kind.samples;
    const size_t rowBytes = (size_t(columns) * size_t(perPixel) * size_t(kind.bits) + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * size_t(rows), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int j = 0; j < perPixel; ++j) {
                if (left + x >= w || top + y >= h) continue;
                const int v = turnSample(kind, left + x, top + y, kind.separate ? plane : j);
                const size_t bit =
                    size_t(y) * rowBytes * 8 + (size_t(x) * size_t(perPixel) + size_t(j)) * size_t(kind.bits);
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

bool writeTurnTiff(const QString& path, const TurnKind& kind, int w, int h, const TurnBlocks& b, int orientation) {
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
    std::vector<uint16_t> map = paletteMap(4);
    if (kind.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 16, map.data() + 32);
    bool ok = true;
    const int planes = kind.separate ? kind.samples : 1;
    if (b.tileWidth) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, b.tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, b.tileHeight);
        for (int plane = 0; plane < planes; ++plane)
            for (int top = 0; top < h; top += int(b.tileHeight))
                for (int left = 0; left < w; left += int(b.tileWidth)) {
                    std::vector<uint8_t> tile =
                        turnBlockBytes(kind, w, h, left, top, int(b.tileWidth), int(b.tileHeight), plane);
                    ok = ok && TIFFWriteTile(t, tile.data(), uint32_t(left), uint32_t(top), 0, uint16_t(plane)) >= 0;
                }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, b.rows);
        const int stripRows = int(std::min<uint32_t>(b.rows, uint32_t(h)));
        for (int plane = 0; plane < planes; ++plane)
            for (int top = 0; top < h; top += stripRows) {
                const int rows = std::min(stripRows, h - top);
                std::vector<uint8_t> strip = turnBlockBytes(kind, w, h, 0, top, w, rows, plane);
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
TEST(TiffLayouts, PicturesWhoseSidesAreNoMultipleOfTheTurningSquareReadAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TurnKind kinds[] = {{"RGB", PHOTOMETRIC_RGB, 8, 3, false},
                          {"RGB with alpha in planes", PHOTOMETRIC_RGB, 8, 4, true},
                          {"16-bit grey", PHOTOMETRIC_MINISBLACK, 16, 1, false},
                          {"palette of 4 bits", PHOTOMETRIC_PALETTE, 4, 1, false},
                          {"4-bit grey (RGBA interface)", PHOTOMETRIC_MINISBLACK, 4, 1, false}};
    const int sides[][2] = {{131, 70}, {65, 129}, {1, 150}, {150, 1}};
    const TurnBlocks blocks[] = {{1, 0, 0}, {100, 0, 0}, {1000, 0, 0}, {0, 16, 48}};
    const std::vector<uint16_t> map = paletteMap(4);
    const QString path = dir.filePath(QStringLiteral("turned.tif"));
    for (const TurnKind& kind : kinds)
        for (const auto& side : sides)
            for (const TurnBlocks& b : blocks)
                for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
                    const int w = side[0], h = side[1];
                    SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(w) + " by " + std::to_string(h) +
                                 (b.tileWidth ? ", tiles" : ", strips of " + std::to_string(b.rows) + " rows") +
                                 ", orientation " + std::to_string(orientation));
                    ASSERT_TRUE(writeTurnTiff(path, kind, w, h, b, orientation));
                    const bool exchanged = exchangesRowsAndColumns(orientation);
                    Picture expected(exchanged ? h : w, exchanged ? w : h);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const Shown at = shownAt(orientation, w, h, x, y);
                            expected.setPixel(at.x, at.y, turnColour(kind, map, x, y));
                        }
                    const ReadResult r = readImageFile(path);
                    ASSERT_TRUE(r.ok()) << r.error.toStdString();
                    EXPECT_TRUE(r.picture.samePixels(expected));
                }
}

}  // namespace
}  // namespace volmar::imaging
