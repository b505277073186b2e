// TIFF files laid out as other programs write them: in tiles of any size that
// libtiff accepts (8 and 16 bits, plain and compressed, whole or partial tiles
// at the edges) and with an unassociated alpha sample. They read like the same
// picture kept in strips, and with alpha like the PNG file of the same pixels:
// the stored colours, alpha dropped.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_io.h"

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
    bool alpha = false;   // a fourth, unassociated alpha sample
    bool separate = false;  // one plane a sample
    int tileWidth = 0, tileHeight = 0;  // 0: strips of 8 rows
    int compression = COMPRESSION_NONE;
    bool oneStrip = false;  // one strip of all rows instead of strips of 8
    int photometric = PHOTOMETRIC_RGB;  // or MINISBLACK, MINISWHITE: the red samples as greys
    bool grey() const { return photometric != PHOTOMETRIC_RGB; }
};

QByteArray readBack(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture as a TIFF file of the layout, written with libtiff.
QByteArray tiffOf(const Rgba& s, const Layout& l) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.tif"));
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return {};
    const int spp = (l.grey() ? 1 : 3) + (l.alpha ? 1 : 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(l.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(l.photometric));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(l.compression));
    if (l.alpha) {
        const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    const bool tiled = l.tileWidth > 0;
    const int blockWidth = tiled ? l.tileWidth : s.width,
              blockHeight = tiled ? l.tileHeight : l.oneStrip ? s.height : 8;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(l.tileWidth));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(l.tileHeight));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(blockHeight));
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
                            const int sample = l.separate ? plane : k;
                            const int v = s.at(left + x, top + y)[l.grey() && sample > 0 ? 3 : sample];
                            uint8_t* p = block.data() + ((size_t(y) * blockWidth + x) * perPixel + k) * bytes;
                            if (bytes == 1) {
                                *p = uint8_t(v);
                            } else {
                                const uint16_t wide = uint16_t(v * 257);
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
    return ok ? readBack(path) : QByteArray();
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
    if (l.oneStrip) n += ", one strip";
    return n;
}

// The source stored in layout `l` reads as `expected`.
void expectReadsAs(const Rgba& src, const Layout& l, const Picture& expected) {
    SCOPED_TRACE(nameOf(l));
    const QByteArray file = tiffOf(src, l);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(read(file, ImageFormat::Tiff).samePixels(expected));
}

TEST(TiffLayouts, TiledFilesReadLikeTheirStripCopies) {
    // 40 by 30: tiles of 16 leave partial tiles at the right and bottom edges,
    // a tile of 64 is larger than the whole picture.
    const Rgba src = source(40, 30);
    const Picture expected = pictureOf(src);
    const int tiles[][2] = {{16, 16}, {32, 16}, {16, 48}, {64, 64}};
    for (int bits : {8, 16}) {
        Layout strips;
        strips.bits = bits;
        const Picture stripCopy = read(tiffOf(src, strips), ImageFormat::Tiff);
        ASSERT_TRUE(stripCopy.samePixels(expected)) << bits;
        for (const auto& tile : tiles)
            for (int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE})
                for (bool separate : {false, true}) {
                    Layout l = strips;
                    l.tileWidth = tile[0];
                    l.tileHeight = tile[1];
                    l.compression = compression;
                    l.separate = separate;
                    expectReadsAs(src, l, stripCopy);
                }
    }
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
                l.oneStrip = true;
                l.compression = compression;
                expectReadsAs(src, l, stripCopy);
            }
        }
}

}  // namespace
}  // namespace volmar::imaging
