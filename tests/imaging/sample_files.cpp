/*
 * Builds test pictures from fixed formulas of x and y and serialises them into image files
 * independently of the codecs under test. The BMP, PCX and TGA builders append header, palette and
 * pixels to a byte array through the little-endian helpers p8, p16 and p32, and pack their rows
 * with run-length code kept here. The TIFF builder lets libtiff write a temporary file and reads
 * that back. Nothing is shared between calls, so equal arguments describe equal pictures.
 */
#include "sample_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdlib>

#include <tiffio.h>

namespace volmar::imaging::samples {

namespace {

// Keeps the low byte only, so callers may pass values with higher bits set.
void p8(QByteArray& b, int v) { b.append(char(uint8_t(v))); }
// Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
void p16(QByteArray& b, uint32_t v) {
    p8(b, int(v & 255));
    p8(b, int((v >> 8) & 255));
}
// Low half first, which makes four little-endian bytes; a negative number cast to uint32_t comes
// out in two's complement.
void p32(QByteArray& b, uint32_t v) {
    p16(b, v & 0xffff);
    p16(b, v >> 16);
}

int index(const Picture& p, int x, int y) { return p.is8Bit() ? p.index(x, y) : 0; }

// RLE8 / RLE4 of one row: an absolute packet for the first three pixels when
// the row is long enough, then runs.
void rleRow(QByteArray& b, const Picture& p, int y, bool four) {
    int x = 0;
    const int w = p.width();
    // In BMP run-length data a zero followed by 0, 1 or 2 is an escape code, so three pixels is
    // the shortest absolute packet there can be.
    if (w >= 4) {
        p8(b, 0);
        p8(b, 3);
        if (four) {
            // Two pixels share a byte, the left one in the high half. Three pixels fill two bytes,
            // already the even length that absolute packets need.
            p8(b, (index(p, 0, y) << 4) | index(p, 1, y));
            p8(b, index(p, 2, y) << 4);
        } else {
            p8(b, index(p, 0, y));
            p8(b, index(p, 1, y));
            p8(b, index(p, 2, y));
            // Pads the three index bytes to an even length; without it the reader would take the
            // next packet from the wrong byte.
            p8(b, 0);
        }
        x = 3;
    }
    while (x < w) {
        const int v = index(p, x, y);
        // The count has one byte, hence the limit of 255; a longer run continues in another
        // packet.
        int n = 1;
        while (x + n < w && n < 255 && index(p, x + n, y) == v) ++n;
        p8(b, n);
        // An RLE4 run alternates between the two halves of its byte, so a run of one index carries
        // it twice: index 5 gives 0x55.
        p8(b, four ? ((v << 4) | v) : v);
        x += n;
    }
    // Two zeros end the row. bmpFile relies on them being the last two bytes.
    p8(b, 0);
    p8(b, 0);
}

// Works on one scan line at a time, so no run crosses into the next line.
void pcxRle(QByteArray& b, const QByteArray& line) {
    for (int i = 0; i < line.size();) {
        int n = 1;
        while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
        // A byte with both top bits set is read as a count, whose other six bits limit a run to
        // 63. A single 0xc5 must therefore be written as c1 c5, while a single 0x25 stands for
        // itself.
        if (n > 1 || (uint8_t(line[i]) & 0xc0) == 0xc0) p8(b, 0xc0 | n);
        b.append(line[i]);
        i += n;
    }
}

}  // namespace

Picture colourPicture(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, makeColour(x * 37 + y * 11, x * 5 + y * 53 + 7, (x ^ y) * 29 + 3));
    return p;
}

Picture palettePicture(int w, int h, int colours) {
    QList<QRgb> table;
    // The multipliers are odd, so each channel takes a different value for each of up to 256
    // entries, and a wrong index shows as a wrong colour.
    for (int i = 0; i < colours; ++i) table.append(qRgb((i * 53 + 5) & 255, (i * 101 + 40) & 255, (i * 197 + 17) & 255));
    Picture p(w, h, table);
    // With two or more colours, horizontal neighbours differ, so the run-length writers meet runs
    // of one pixel here.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setIndex(x, y, (x + 3 * y) % colours);
    return p;
}

Picture grayPicture(int w, int h, int levels) {
    QList<QRgb> table;
    for (int i = 0; i < levels; ++i) {
        // Needs at least two levels, or it divides by zero. Two levels give 0 and 255, sixteen
        // give steps of 17, and 256 give the index itself.
        const int g = i * 255 / (levels - 1);
        table.append(qRgb(g, g, g));
    }
    Picture p(w, h, table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setIndex(x, y, (x + 2 * y) % levels);
    return p;
}

Picture fiveBitPicture(const Picture& src) {
    Picture p(src.width(), src.height());
    // Drops the low three bits and scales 0..31 back to 0..255, with 15 added to round to nearest:
    // 100 becomes 12, then 3075 / 31 = 99.
    const auto five = [](int c) { return ((c >> 3) * 255 + 15) / 31; };
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const Colour c = src.pixel(x, y);
            p.setPixel(x, y, makeColour(five(redOf(c)), five(greenOf(c)), five(blueOf(c))));
        }
    return p;
}

QByteArray bmpFile(const Picture& p, const BmpOptions& o) {
    const int w = p.width(), h = p.height();
    const bool indexed = o.bpp <= 8;
    const int colours = indexed ? p.paletteSize() : 0;
    // The BMP codes: 0 plain, 1 RLE8, 2 RLE4, 3 bit masks.
    const uint32_t compression = o.rle ? (o.bpp == 8 ? 1 : 2) : o.bitfields ? 3 : 0;
    QByteArray pixels;
    for (int r = 0; r < h; ++r) {
        // BMP rows run from the bottom up unless the height is negative, so the first row written
        // is normally the last of the picture.
        const int y = o.topDown ? r : h - 1 - r;
        if (o.rle) {
            rleRow(pixels, p, y, o.bpp == 4);
            continue;
        }
        QByteArray row;
        if (indexed) {
            // Zeroed first because the indices are combined into the bytes with OR.
            row.fill('\0', (w * o.bpp + 7) / 8);
            for (int x = 0; x < w; ++x) {
                const int bit = x * o.bpp;
                // The leftmost pixel takes the highest bits. With 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0; with 1 bit, pixel 10 goes to byte 1, shifted by 5.
                row[bit / 8] = char(uint8_t(row[bit / 8]) | (index(p, x, y) << (8 - o.bpp - bit % 8)));
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const Colour c = p.pixel(x, y);
                if (o.bpp == 16) {
                    p16(row, uint32_t(((redOf(c) >> 3) << 10) | ((greenOf(c) >> 3) << 5) | (blueOf(c) >> 3)));
                } else if (o.bpp == 24) {
                    p8(row, blueOf(c));
                    p8(row, greenOf(c));
                    p8(row, redOf(c));
                } else if (o.bitfields) {
                    p32(row, c);  // red in the low byte: masks 0xff, 0xff00, 0xff0000
                } else {
                    p8(row, blueOf(c));
                    p8(row, greenOf(c));
                    p8(row, redOf(c));
                    p8(row, 0);
                }
            }
        }
        while (row.size() % 4) row.append('\0');
        // The row now fills a multiple of four bytes, as BMP requires: 13 pixels of 24 bits take
        // 39 bytes and one of padding.
        pixels.append(row);
    }
    if (o.rle) {
        // The last row's end-of-row code is exchanged for the end-of-picture code 0 1.
        pixels.chop(2);
        p8(pixels, 0);
        p8(pixels, 1);
    }

    QByteArray info;
    if (o.core) {
        // This header holds 16-bit sizes and no compression field, so it cannot announce
        // run-length data, masks or a top-down order.
        p32(info, 12);
        p16(info, uint32_t(w));
        p16(info, uint32_t(h));
        p16(info, 1);
        p16(info, uint32_t(o.bpp));
    } else {
        p32(info, 40);
        p32(info, uint32_t(w));
        p32(info, uint32_t(o.topDown ? -h : h));
        p16(info, 1);
        p16(info, uint32_t(o.bpp));
        p32(info, compression);
        p32(info, uint32_t(pixels.size()));
        p32(info, 2835);
        p32(info, 2835);
        p32(info, uint32_t(colours));
        p32(info, 0);
        // The masks follow the 40 bytes and count towards info.size(), which moves the pixel
        // offset below along with them.
        if (o.bitfields) {
            p32(info, 0x0000ff);
            p32(info, 0x00ff00);
            p32(info, 0xff0000);
        }
    }
    // The OS/2 header has no colour count: its palette is always full.
    for (int i = 0; i < (o.core && indexed ? 1 << o.bpp : colours); ++i) {
        const Colour c = p.paletteColour(i);
        p8(info, blueOf(c));
        p8(info, greenOf(c));
        p8(info, redOf(c));
        // Palette entries have three bytes after the OS/2 header and a fourth, zero one after the
        // other.
        if (!o.core) p8(info, 0);
    }
    QByteArray file;
    if (!o.packed) {
        file.append("BM");
        p32(file, uint32_t(14 + info.size() + pixels.size()));
        p32(file, 0);
        // The offset of the pixels from the start of the file, 14 + 40 = 54 for a plain 24-bit
        // picture.
        p32(file, uint32_t(14 + info.size()));
    }
    return file + info + pixels;
}

QByteArray pcxFile(const Picture& p, int kind, bool rle) {
    const int w = p.width(), h = p.height();
    const int bits = kind == 1 || kind == 4 ? 1 : 8;
    const int planes = kind == 4 ? 4 : kind == 24 ? 3 : 1;
    int bytesPerLine = (w * bits + 7) / 8;
    // PCX lines have an even length per plane: 13 pixels of 8 bits take 14 bytes.
    bytesPerLine += bytesPerLine % 2;
    QByteArray b;
    p8(b, 10);
    p8(b, 5);
    p8(b, rle ? 1 : 0);
    p8(b, bits);
    p16(b, 0);
    p16(b, 0);
    // The header stores the last column and row, not the size.
    p16(b, uint32_t(w - 1));
    p16(b, uint32_t(h - 1));
    p16(b, 72);
    p16(b, 72);
    for (int i = 0; i < 16; ++i) {
        // Only the sixteen-colour kind keeps its palette in the header; the others leave these 48
        // bytes zero.
        const Colour c = kind == 4 ? p.paletteColour(i) : 0;
        p8(b, redOf(c));
        p8(b, greenOf(c));
        p8(b, blueOf(c));
    }
    p8(b, 0);
    p8(b, planes);
    p16(b, uint32_t(bytesPerLine));
    p16(b, 1);
    // Fills the 70 bytes written so far up to the fixed header length of 128.
    b.append(QByteArray(58, '\0'));
    for (int y = 0; y < h; ++y) {
        QByteArray line(bytesPerLine * planes, '\0');
        for (int plane = 0; plane < planes; ++plane)
            for (int x = 0; x < w; ++x) {
                // The planes of a line lie one after another, each bytesPerLine long.
                char* dst = line.data() + plane * bytesPerLine;
                if (kind == 24) {
                    const Colour c = p.pixel(x, y);
                    dst[x] = char(plane == 0 ? redOf(c) : plane == 1 ? greenOf(c) : blueOf(c));
                } else if (kind == 8) {
                    dst[x] = char(p.index(x, y));
                } else {
                    // Each plane takes one bit of the index: 5 sets the pixel's bit in planes 0
                    // and 2.
                    const int bit = (p.index(x, y) >> plane) & 1;
                    dst[x / 8] = char(uint8_t(dst[x / 8]) | (bit << (7 - x % 8)));
                }
            }
        if (rle) pcxRle(b, line);
        else b.append(line);
    }
    if (kind == 8) {
        // The byte 12 announces the palette, which puts the marker 769 bytes before the end of the
        // file.
        p8(b, 12);
        for (int i = 0; i < 256; ++i) {
            const Colour c = p.paletteColour(i);
            p8(b, redOf(c));
            p8(b, greenOf(c));
            p8(b, blueOf(c));
        }
    }
    return b;
}

QByteArray tgaFile(const Picture& p, int type, int bits, bool topDown, bool rightToLeft) {
    const int w = p.width(), h = p.height();
    // The low bits give the kind of picture and bit 8 the run-length form: type 10 is kind 2 with
    // packets.
    const int kind = type & 7;
    const bool rle = type & 8;
    const int pixelBits = kind == 2 ? bits : 8;
    QByteArray b;
    p8(b, 3);  // an image id of three bytes
    p8(b, kind == 1 ? 1 : 0);
    p8(b, type);
    p16(b, 0);
    p16(b, uint32_t(kind == 1 ? p.paletteSize() : 0));
    p8(b, kind == 1 ? 24 : 0);
    p16(b, 0);
    p16(b, 0);
    p16(b, uint32_t(w));
    p16(b, uint32_t(h));
    p8(b, pixelBits);
    p8(b, (topDown ? 0x20 : 0) | (rightToLeft ? 0x10 : 0) | (pixelBits == 32 ? 8 : 0));
    // Lies between header and palette, so a reader that ignores the id length in the first byte
    // takes everything after it from the wrong place.
    b.append("id!");
    if (kind == 1)
        for (int i = 0; i < p.paletteSize(); ++i) {
            const Colour c = p.paletteColour(i);
            p8(b, blueOf(c));
            p8(b, greenOf(c));
            p8(b, redOf(c));
        }
    // Whole pixels in file order, so that packets compare pixels rather than bytes and may run
    // across rows.
    QVector<QByteArray> px;
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        for (int column = 0; column < w; ++column) {
            const int x = rightToLeft ? w - 1 - column : column;
            QByteArray one;
            const Colour c = p.pixel(x, y);
            if (kind == 1) p8(one, p.index(x, y));
            else if (kind == 3) p8(one, redOf(c));
            else if (bits == 16) p16(one, uint32_t(0x8000 | ((redOf(c) >> 3) << 10) | ((greenOf(c) >> 3) << 5) | (blueOf(c) >> 3)));
            else {
                p8(one, blueOf(c));
                p8(one, greenOf(c));
                p8(one, redOf(c));
                if (bits == 32) p8(one, 255);
            }
            px.append(one);
        }
    }
    if (!rle) {
        for (const QByteArray& one : px) b.append(one);
        return b;
    }
    for (int i = 0; i < px.size();) {
        int n = 1;
        while (i + n < px.size() && n < 128 && px[i + n] == px[i]) ++n;
        if (n >= 2) {
            // The top bit marks a run and the other seven hold its length less one, up to 128
            // pixels.
            p8(b, 0x80 | (n - 1));
            b.append(px[i]);
            i += n;
            continue;
        }
        // A raw packet stops where two equal pixels begin: for A B C C it takes A and B, with the
        // header byte 1, and leaves the pair to a run.
        int j = i;
        while (j < px.size() && j - i < 128 && !(j + 1 < px.size() && px[j] == px[j + 1])) ++j;
        if (j == i) j = i + 1;
        p8(b, j - i - 1);
        for (int k = i; k < j; ++k) b.append(px[k]);
        i = j;
    }
    return b;
}

QByteArray tiffFile(const Picture& p, int compression, bool bigEndian) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.tif"));
    // "wb" makes libtiff write big-endian and "wl" little-endian, whatever the machine.
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), bigEndian ? "wb" : "wl");
    if (!t) return {};
    const uint32_t w = uint32_t(p.width()), h = uint32_t(p.height());
    const bool indexed = p.is8Bit();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(indexed ? 1 : 3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    // Short strips make a picture of more than three rows span several of them.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(3));
    std::vector<uint16_t> map[3];
    if (indexed) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
        // An 8-bit palette tag needs 256 values per channel, so the unused ones stay zero.
        for (int ch = 0; ch < 3; ++ch) map[ch].assign(256, 0);
        for (int i = 0; i < p.paletteSize(); ++i) {
            const Colour c = p.paletteColour(i);
            // Widens 8 bits to 16 exactly: 255 * 257 = 65535.
            map[0][size_t(i)] = uint16_t(redOf(c) * 257);
            map[1][size_t(i)] = uint16_t(greenOf(c) * 257);
            map[2][size_t(i)] = uint16_t(blueOf(c) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    }
    std::vector<uint8_t> line(size_t(w) * (indexed ? 1 : 3));
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            if (indexed) {
                line[x] = uint8_t(p.index(int(x), int(y)));
            } else {
                const Colour c = p.pixel(int(x), int(y));
                line[3 * x] = uint8_t(redOf(c));
                line[3 * x + 1] = uint8_t(greenOf(c));
                line[3 * x + 2] = uint8_t(blueOf(c));
            }
        }
        TIFFWriteScanline(t, line.data(), y, 0);
    }
    // Closing writes out the buffered strip and the directory, so the file must not be read before
    // this.
    TIFFClose(t);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int largestDifference(const Picture& a, const Picture& b) {
    // Beyond any real channel difference, so a wrong size exceeds every tolerance.
    if (a.width() != b.width() || a.height() != b.height()) return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Colour p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(redOf(p) - redOf(q)), std::abs(greenOf(p) - greenOf(q)),
                              std::abs(blueOf(p) - blueOf(q))});
        }
    return worst;
}

}  // namespace volmar::imaging::samples
