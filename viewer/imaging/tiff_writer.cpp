// Writing makes one strip-organised TIFF image with the settings'
// compression, byte order, colour kind and resolution.
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "codecs.h"
#include "tiff_io.h"

namespace volmar::imaging::codec {

using tiff::Handle;
using tiff::Memory;
using tiff::why;

// The tags come first, since libtiff needs the layout before it takes a row; then the rows from
// the top down, then the directory. `out` is assigned only after the last check, so it keeps its
// old content until the whole file is written.
void writeTiff(const Picture& pic, const ImageSettings& settings, QByteArray& out) {
    // The buffer and `m` are declared before the handle, so they outlive it: libtiff may still
    // write through them while it closes.
    std::vector<uint8_t> bytes;
    Memory m;
    m.out = &bytes;
    // "b" and "l" select the byte order of the file, highest or lowest byte first.
    Handle tif(m, settings.TIFFWriteByteOrderM ? "wb" : "wl", 0);
    if (!tif.get()) fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "no handle")));
    TIFF* t = tif.get();
    const uint32_t w = uint32_t(pic.width()), h = uint32_t(pic.height());

    // The kind of image: grey (1, 4 or 8 bits), palette, RGB or CMYK.
    const bool indexed = pic.is8Bit();
    const bool gray = indexed && pic.hasGrayPalette();
    int grayBits = 8;
    if (gray) {
        // The fewest bits that keep every palette level exactly: 1 where all are 0 or 255, 4 where
        // all are multiples of 17 (255 / 15), else 8. Levels 0, 17 and 170 give 4 bits; a single
        // 100 among them gives 8. Red stands for the level, as the palette is grey.
        bool two = true, sixteen = true;
        for (int i = 0; i < pic.paletteSize(); ++i) {
            const int g = redOf(pic.paletteColour(i));
            two = two && (g == 0 || g == 255);
            sixteen = sixteen && g % 17 == 0;
        }
        grayBits = two ? 1 : sixteen ? 4 : 8;
    }
    // CMYK applies to 24-bit pictures only; one with a palette keeps its single sample.
    const bool cmyk = !indexed && settings.TIFFWriteCMYK;
    const int samples = indexed ? 1 : cmyk ? 4 : 3;
    const int bits = gray ? grayBits : 8;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 uint16_t(settings.TIFFWriteCompression == kTiffCompressionPackBits ? COMPRESSION_PACKBITS : COMPRESSION_NONE));
    std::vector<uint16_t> map[3];
    if (gray) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     uint16_t(settings.TIFFWriteWhiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    } else if (indexed) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
        // At 8 bits a sample libtiff reads 256 entries from each channel, however short the
        // palette is, so the rest are filled with 0.
        for (auto& channel : map) channel.assign(256, 0);
        for (int i = 0; i < pic.paletteSize(); ++i) {
            const Colour c = pic.paletteColour(i);
            // Times 257 spreads 8 bits over the full 16: 255 becomes 65535, and 128 becomes 32896.
            map[0][size_t(i)] = uint16_t(redOf(c) * 257);
            map[1][size_t(i)] = uint16_t(greenOf(c) * 257);
            map[2][size_t(i)] = uint16_t(blueOf(c) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    } else if (cmyk) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
        TIFFSetField(t, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    }
    const int unit = settings.TIFFWriteResUnit;
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT,
                 uint16_t(unit == kTiffResNoUnit ? RESUNIT_NONE : unit == kTiffResCentimeter ? RESUNIT_CENTIMETER : RESUNIT_INCH));
    // The two resolutions go together (libtiff writes both or neither); a
    // denominator of 0 or a negative value leaves both out.
    const int32_t* res = settings.TIFFWriteResolution;
    if (res[0] >= 0 && res[1] > 0 && res[2] >= 0 && res[3] > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(double(res[0]) / res[1]));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(double(res[2]) / res[3]));
    }
    // Asked for only now, because libtiff works out its default from the size of a row, and so
    // from the width, samples and bits set above.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

    // Rounded up to whole bytes: 10 pixels of 1 bit take 2. The product is made in 64 bits, as a
    // wide row's bit count can pass 32.
    std::vector<uint8_t> line(size_t((uint64_t(w) * samples * bits + 7) / 8));
    uint8_t grayOf[256] = {};
    for (int i = 0; i < pic.paletteSize(); ++i) grayOf[i] = uint8_t(redOf(pic.paletteColour(i)));
    const int top = (1 << bits) - 1;
    for (uint32_t y = 0; y < h; ++y) {
        // The grey branch ors its pixels in, so the previous row must be gone; the unused bits at
        // the row's end stay 0.
        std::fill(line.begin(), line.end(), 0);
        if (gray) {
            const uchar* src = pic.row8(int(y));
            for (uint32_t x = 0; x < w; ++x) {
                // Exact for the depth chosen above: at 4 bits level 170 becomes 170 * 15 / 255 =
                // 10.
                int v = grayOf[src[x]] * top / 255;
                if (settings.TIFFWriteWhiteIsZero) v = top - v;
                const uint64_t bit = uint64_t(x) * bits;
                // Pixels fill a byte from its highest bits down. At 4 bits pixel 3 begins at bit
                // 12, so it goes into byte 1 with a shift of 0, the lower half.
                line[size_t(bit / 8)] |= uint8_t(v << (8 - bits - int(bit % 8)));
            }
        } else if (indexed) {
            std::memcpy(line.data(), pic.row8(int(y)), w);
        } else {
            const QRgb* src = pic.row24(int(y));
            uint8_t* p = line.data();
            for (uint32_t x = 0; x < w; ++x) {
                // Each ink is the complement of its colour and black stays 0, so a black pixel is
                // written as full cyan, magenta and yellow.
                if (cmyk) {
                    *p++ = uint8_t(255 - qRed(src[x]));
                    *p++ = uint8_t(255 - qGreen(src[x]));
                    *p++ = uint8_t(255 - qBlue(src[x]));
                    *p++ = 0;
                } else {
                    *p++ = uint8_t(qRed(src[x]));
                    *p++ = uint8_t(qGreen(src[x]));
                    *p++ = uint8_t(qBlue(src[x]));
                }
            }
        }
        if (TIFFWriteScanline(t, line.data(), y, 0) < 0)
            fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "scanline")));
    }
    // A message left in `m` counts as a failure even where the call reports success.
    if (!TIFFWriteDirectory(t) || m.message[0])
        fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "directory")));
    // Closing can still write, so the message is looked at once more afterwards, and the bytes are
    // taken only then.
    tif.close();
    if (m.message[0]) fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "")));
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace volmar::imaging::codec
