// Image files: every written format read back, the settings that change the
// files, files of every readable kind made by hand, by libtiff or by Qt.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstring>
#include <string>

#include "image_io.h"
#include "palette.h"
#include "sample_files.h"

using namespace volmar::imaging;
namespace s = volmar::imaging::samples;

namespace {

// The pointer stays usable only while the array lives unchanged.
const uint8_t* bytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// A failure is recorded without ending the test, and whatever the encoder left is returned.
// Without an argument the settings are freshly built defaults, so tests do not depend on the
// process-wide object.
QByteArray encode(const Picture& p, ImageFormat f, const ImageSettings& settings = {}) {
    QByteArray out;
    const QString error = encodeImage(p, f, out, settings);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return out;
}

// The format comes from the caller, not from a file name. As in encode, an error marks the test as
// failed but still returns the picture.
Picture decode(const QByteArray& data, ImageFormat f, const ImageSettings& settings = {}) {
    const ReadResult r = decodeImage(bytes(data), size_t(data.size()), f, settings);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.picture;
}

// A smooth picture for the lossy format.
Picture smoothPicture(int w, int h) {
    // Slow gradients with a constant blue have little fine detail for JPEG to lose. The values
    // stay below 255: column 63 of 64 gives 251.
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setPixel(x, y, makeColour(x * 255 / w, y * 255 / h, 128));
    return p;
}

// A TIFF held in memory opened with libtiff, through a temporary file.
struct TiffFile {
    // The folder must outlast the open handle. The destructor body closes the handle first, and
    // only then is this member destroyed and the folder removed.
    QTemporaryDir dir;
    TIFF* tif = nullptr;
    explicit TiffFile(const QByteArray& data) {
        const QString path = dir.filePath(QStringLiteral("t.tif"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(data);
        // Closing flushes the bytes to disk before libtiff opens the file by its path.
        f.close();
        // Null when libtiff rejects the data. The getters pass the handle on unchecked, so tests
        // assert it first.
        tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    }
    ~TiffFile() {
        if (tif) TIFFClose(tif);
    }
    // TIFFGetField is variadic and writes through the pointer, so the variable must have the tag's
    // exact type. -1 cannot be a 16-bit value and therefore means that the tag is absent.
    int u16(ttag_t tag) {
        uint16_t v = 0;
        return TIFFGetField(tif, tag, &v) ? v : -1;
    }
    // The same with a float, the type in which libtiff hands out resolutions; -1 again stands for
    // an absent tag.
    double f32(ttag_t tag) {
        float v = 0;
        return TIFFGetField(tif, tag, &v) ? v : -1;
    }
};

// The value of the PNG chunk `name`, or an empty array.
QByteArray pngChunk(const QByteArray& png, const char* name) {
    // Skips the eight signature bytes in front of the first chunk.
    int at = 8;
    // A chunk has twelve bytes besides its data: length, name and checksum. Requiring them keeps
    // the reads below inside the array.
    while (at + 12 <= png.size()) {
        // PNG stores lengths with the high byte first.
        const uint32_t length = (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
                                uint8_t(png[at + 3]);
        if (png.mid(at + 4, 4) == name) return png.mid(at + 8, int(length));
        // Past an IHDR of 13 data bytes this goes from 8 to 33.
        at += 12 + int(length);
    }
    return {};
}

// The buffer writes straight into the returned array. A quality of -1 leaves the choice to Qt.
QByteArray qtWritten(const QImage& image, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return out;
}

// A four-component JPEG with an Adobe marker, made with libjpeg: stored as
// Adobe's programs store it (inverted), so the values (R, G, B, 255) mean the
// colour (R, G, B).
QByteArray cmykJpeg(const Picture& p) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must live as long as the compressor. The standard one ends the process on
    // a fatal error, so no error path is needed here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the memory and may replace it while it grows, so both variables are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(p.width());
    cinfo.image_height = JDIMENSION(p.height());
    cinfo.input_components = 4;
    // Must precede jpeg_set_defaults, which picks the file's colour space from it; for CMYK it
    // also turns on the Adobe marker.
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(p.width()) * 4);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < p.width(); ++x) {
            const Colour c = p.pixel(x, int(cinfo.next_scanline));
            row[size_t(x) * 4] = uint8_t(redOf(c));
            row[size_t(x) * 4 + 1] = uint8_t(greenOf(c));
            row[size_t(x) * 4 + 2] = uint8_t(blueOf(c));
            // In the inverted form 255 means no black ink, so the colour rests on the other three
            // components alone.
            row[size_t(x) * 4 + 3] = 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    // The memory destination uses malloc, and destroying the compressor does not release it, so it
    // is freed here after the copy.
    std::free(buffer);
    return out;
}

}  // namespace

TEST(RoundTrip, LosslessFormatsGiveThePictureBack) {
    const struct {
        ImageFormat format;
        Picture picture;
        // False means that the depth is not checked, not that the result must have 24 bits.
        bool keeps8Bit;
        const char* name;
    } cases[] = {
        {ImageFormat::Bmp, s::colourPicture(13, 7), false, "BMP 24"},
        {ImageFormat::Bmp, s::palettePicture(13, 7, 200), true, "BMP 8"},
        {ImageFormat::Png, s::colourPicture(13, 7), false, "PNG 24"},
        {ImageFormat::Png, s::palettePicture(13, 7, 5), true, "PNG 8"},
        {ImageFormat::Tga, s::colourPicture(13, 7), false, "TGA 24"},
        {ImageFormat::Tga, s::palettePicture(13, 7, 256), true, "TGA 8"},
        {ImageFormat::Tiff, s::colourPicture(13, 7), false, "TIF 24"},
        {ImageFormat::Tiff, s::palettePicture(13, 7, 40), false, "TIF palette"},
        {ImageFormat::Tiff, s::grayPicture(13, 7, 2), false, "TIF grey 2"},
        {ImageFormat::Tiff, s::grayPicture(13, 7, 16), false, "TIF grey 16"},
        {ImageFormat::Tiff, s::grayPicture(13, 7, 256), false, "TIF grey 256"},
        {ImageFormat::Ppm, s::colourPicture(13, 7), false, "PPM"},
        {ImageFormat::Pgm, s::grayPicture(13, 7, 256), true, "PGM"},
        {ImageFormat::Pbm, s::grayPicture(13, 7, 2), true, "PBM"},
        {ImageFormat::Bmp, reduceToPalette(s::colourPicture(30, 20)), true, "BMP reduced"},
    };
    // The whole table runs with both PNM forms, and the same settings go to the writer and the
    // reader.
    for (bool binary : {false, true}) {
        ImageSettings settings;
        settings.PXMWriteBinary = binary;
        for (const auto& c : cases) {
            const Picture back = decode(encode(c.picture, c.format, settings), c.format, settings);
            EXPECT_TRUE(back.samePixels(c.picture)) << c.name << (binary ? " binary" : " ascii");
            if (c.keeps8Bit) {
                EXPECT_TRUE(back.is8Bit()) << c.name;
            }
        }
    }
}

TEST(RoundTrip, PbmAndPgmKeepBlackWhiteAndLuminance) {
    const Picture src = s::colourPicture(9, 5);
    const Picture pgm = decode(encode(src, ImageFormat::Pgm), ImageFormat::Pgm);
    const Picture pbm = decode(encode(src, ImageFormat::Pbm), ImageFormat::Pbm);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            // Grey files keep the luminance in all three channels; bitmaps split it at 128, so 127
            // turns black and 128 white.
            const int l = luminanceOf(src.pixel(x, y));
            EXPECT_EQ(pgm.pixel(x, y), makeColour(l, l, l));
            EXPECT_EQ(pbm.pixel(x, y), l < 128 ? 0u : makeColour(255, 255, 255));
        }
}

TEST(RoundTrip, JpegStaysCloseForEveryDctMethod) {
    const Picture src = smoothPicture(64, 48);
    // Writer and reader methods are mixed freely, 18 combinations in all, because the method
    // affects the precision of the transform and not the file format.
    for (int write : {kDctIntegerPrecise, kDctIntegerFast, kDctFloatingPoint})
        for (int read : {kDctIntegerPrecise, kDctIntegerFast, kDctFloatingPoint})
            for (bool progressive : {false, true}) {
                ImageSettings settings;
                settings.JPEGWriteDCTMethod = write;
                settings.JPEGReadDCTMethod = read;
                settings.JPEGWriteProgressive = progressive;
                settings.JPEGWriteQuality = 90;
                const Picture back = decode(encode(src, ImageFormat::Jpeg, settings), ImageFormat::Jpeg, settings);
                EXPECT_LE(s::largestDifference(back, src), 12) << write << " " << read << " " << progressive;
            }
    // A grey 8-bit picture is written as a one-component JPEG and read as 8 bits.
    const Picture grey = s::grayPicture(32, 8, 2);
    const QByteArray data = encode(grey, ImageFormat::Jpeg);
    const Picture back = decode(data, ImageFormat::Jpeg);
    // Only the depth and width are checked for the grey picture, since its hard steps from black
    // to white do not survive JPEG exactly.
    EXPECT_TRUE(back.is8Bit());
    EXPECT_EQ(back.width(), 32);
}

TEST(Settings, JpegQualityAndProgressiveChangeTheFile) {
    const Picture src = s::colourPicture(64, 64);
    ImageSettings low, high, progressive;
    low.JPEGWriteQuality = 10;
    high.JPEGWriteQuality = 95;
    progressive.JPEGWriteProgressive = true;
    const QByteArray a = encode(src, ImageFormat::Jpeg, low), b = encode(src, ImageFormat::Jpeg, high);
    EXPECT_LT(a.size(), b.size());
    const QByteArray base = encode(src, ImageFormat::Jpeg), prog = encode(src, ImageFormat::Jpeg, progressive);
    // FF C0 starts a baseline frame and FF C2 a progressive one. In the entropy-coded data an FF
    // is followed by a zero or a restart marker, so neither pair turns up there by chance.
    EXPECT_TRUE(base.contains(QByteArray("\xff\xc0", 2)));
    EXPECT_FALSE(base.contains(QByteArray("\xff\xc2", 2)));
    EXPECT_TRUE(prog.contains(QByteArray("\xff\xc2", 2)));
    ImageSettings fast, floating;
    fast.JPEGWriteDCTMethod = kDctIntegerFast;
    floating.JPEGWriteDCTMethod = kDctFloatingPoint;
    // The two methods round coefficients differently, so unequal bytes show that the setting
    // reaches the encoder.
    EXPECT_NE(encode(src, ImageFormat::Jpeg, fast), encode(src, ImageFormat::Jpeg, floating));
    // Qualities beyond libjpeg's range are written at its ends.
    ImageSettings zero, top;
    zero.JPEGWriteQuality = 0;
    top.JPEGWriteQuality = 255;
    ImageSettings one, hundred;
    one.JPEGWriteQuality = 1;
    hundred.JPEGWriteQuality = 100;
    EXPECT_EQ(encode(src, ImageFormat::Jpeg, zero), encode(src, ImageFormat::Jpeg, one));
    EXPECT_EQ(encode(src, ImageFormat::Jpeg, top), encode(src, ImageFormat::Jpeg, hundred));
}

TEST(Settings, DefaultsAndTheQualityRule) {
    const ImageSettings d;
    // Plain numbers instead of the named constants, so a renumbered constant fails here too.
    EXPECT_EQ(d.JPEGWriteDCTMethod, 2);
    EXPECT_EQ(d.JPEGWriteQuality, 80);
    EXPECT_FALSE(d.JPEGWriteProgressive);
    EXPECT_EQ(d.JPEGReadDCTMethod, 0);
    EXPECT_FALSE(d.PXMWriteBinary);
    EXPECT_EQ(d.TIFFWriteCompression, 1);
    EXPECT_FALSE(d.TIFFWriteCMYK);
    EXPECT_FALSE(d.TIFFWriteWhiteIsZero);
    EXPECT_FALSE(d.TIFFWriteByteOrderM);
    EXPECT_EQ(d.TIFFWriteResUnit, 1);
    EXPECT_EQ(d.TIFFWriteResolution[0], 300);
    EXPECT_EQ(d.TIFFWriteResolution[1], 1);
    EXPECT_EQ(d.TIFFWriteResolution[2], 300);
    EXPECT_EQ(d.TIFFWriteResolution[3], 1);
    EXPECT_TRUE(d.PNGWriteGamma);
    // Compared as long double: a default written as the double 1.8 would differ in its last bits
    // where long double is wider.
    EXPECT_EQ(d.ScreenGamma, 1.8L);
    EXPECT_TRUE(d.GammaCorrectionOnRead);
    // Values are clamped, not cut to a byte: 300 would otherwise give 44, 256 would give 0, and -1
    // would give 255.
    EXPECT_EQ(qualityFromInteger(300), 100);
    EXPECT_EQ(qualityFromInteger(80), 80);
    EXPECT_EQ(qualityFromInteger(256), 100);
    EXPECT_EQ(qualityFromInteger(-1), 0);
    // The process-wide settings are one object.
    EXPECT_EQ(&imageSettings(), &imageSettings());
}

TEST(Settings, PnmAsciiAndBinaryHoldTheSamePixels) {
    const Picture src = s::colourPicture(31, 4);
    ImageSettings ascii, binary;
    binary.PXMWriteBinary = true;
    const struct {
        ImageFormat format;
        const char *asciiMagic, *binaryMagic;
    } kinds[] = {{ImageFormat::Pbm, "P1\n", "P4\n"}, {ImageFormat::Pgm, "P2\n", "P5\n"}, {ImageFormat::Ppm, "P3\n", "P6\n"}};
    for (const auto& k : kinds) {
        const QByteArray a = encode(src, k.format, ascii), b = encode(src, k.format, binary);
        EXPECT_TRUE(a.startsWith(k.asciiMagic));
        EXPECT_TRUE(b.startsWith(k.binaryMagic));
        EXPECT_LT(b.size(), a.size());
        // Plain PNM files keep their lines to 70 characters. The piece after the final newline is
        // empty and passes as well.
        for (const QByteArray& line : a.split('\n')) EXPECT_LE(line.size(), 70);
        EXPECT_TRUE(decode(a, k.format).samePixels(decode(b, k.format))) << k.asciiMagic;
    }
    // Pins the exact header, width before height; the samples begin right after the newline that
    // follows 255.
    EXPECT_TRUE(encode(src, ImageFormat::Ppm, binary).startsWith("P6\n31 4\n255\n"));
}

TEST(Settings, TiffTagsFollowTheSettings) {
    const Picture colour = s::colourPicture(20, 9);
    const Picture grey = s::grayPicture(20, 9, 256);
    const Picture twoGreys = s::grayPicture(20, 9, 2);
    const Picture sixteen = s::grayPicture(20, 9, 16);
    const struct {
        const char* name;
        const Picture* picture;
        int compression;
        // The "two greys" case sets CMYK and still expects one sample of one bit, so the setting
        // concerns colour pictures only.
        bool cmyk, whiteIsZero, bigEndian;
        // The setting counts 0, 1, 2 for none, inch, centimetre, one less than the values in the
        // TIFF tag.
        int unit;
        // Numerator and denominator for x, then for y: {5, 2, 7, 4} means 2.5 and 1.75.
        int32_t res[4];
        int photometric, samples, bits, resUnit;
    } cases[] = {
        {"rgb", &colour, 1, false, false, false, 1, {300, 1, 300, 1}, PHOTOMETRIC_RGB, 3, 8, RESUNIT_INCH},
        {"packbits M", &colour, 32773, false, false, true, 2, {72, 1, 144, 2}, PHOTOMETRIC_RGB, 3, 8, RESUNIT_CENTIMETER},
        {"cmyk", &colour, 1, true, false, false, 0, {5, 2, 7, 4}, PHOTOMETRIC_SEPARATED, 4, 8, RESUNIT_NONE},
        {"grey black", &grey, 1, false, false, false, 1, {300, 1, 300, 1}, PHOTOMETRIC_MINISBLACK, 1, 8, RESUNIT_INCH},
        {"grey white", &grey, 32773, false, true, true, 1, {300, 1, 300, 1}, PHOTOMETRIC_MINISWHITE, 1, 8, RESUNIT_INCH},
        {"two greys", &twoGreys, 1, true, true, false, 1, {300, 1, 300, 1}, PHOTOMETRIC_MINISWHITE, 1, 1, RESUNIT_INCH},
        {"sixteen greys", &sixteen, 1, false, false, false, 1, {300, 1, 300, 1}, PHOTOMETRIC_MINISBLACK, 1, 4, RESUNIT_INCH},
    };
    for (const auto& c : cases) {
        ImageSettings settings;
        settings.TIFFWriteCompression = c.compression;
        settings.TIFFWriteCMYK = c.cmyk;
        settings.TIFFWriteWhiteIsZero = c.whiteIsZero;
        settings.TIFFWriteByteOrderM = c.bigEndian;
        settings.TIFFWriteResUnit = c.unit;
        // Copies all four numbers in one go, so the element type and count of the two arrays must
        // agree.
        std::memcpy(settings.TIFFWriteResolution, c.res, sizeof c.res);
        const QByteArray data = encode(*c.picture, ImageFormat::Tiff, settings);
        // The byte order mark is followed by 42 in that same order. The explicit lengths keep the
        // zero byte, which would end a plain string.
        EXPECT_TRUE(data.startsWith(c.bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4))) << c.name;
        TiffFile t(data);
        // Stops here on failure, since the getters below would hand libtiff a null handle.
        ASSERT_TRUE(t.tif) << c.name;
        EXPECT_EQ(t.u16(TIFFTAG_COMPRESSION), c.compression) << c.name;
        EXPECT_EQ(t.u16(TIFFTAG_PHOTOMETRIC), c.photometric) << c.name;
        EXPECT_EQ(t.u16(TIFFTAG_SAMPLESPERPIXEL), c.samples) << c.name;
        EXPECT_EQ(t.u16(TIFFTAG_BITSPERSAMPLE), c.bits) << c.name;
        EXPECT_EQ(t.u16(TIFFTAG_RESOLUTIONUNIT), c.resUnit) << c.name;
        // The tag comes back as a float, hence the tolerance.
        EXPECT_NEAR(t.f32(TIFFTAG_XRESOLUTION), double(c.res[0]) / c.res[1], 1e-4) << c.name;
        EXPECT_NEAR(t.f32(TIFFTAG_YRESOLUTION), double(c.res[2]) / c.res[3], 1e-4) << c.name;
        EXPECT_EQ(bool(TIFFIsBigEndian(t.tif)), c.bigEndian) << c.name;
        if (c.cmyk && c.picture == &colour) {
            EXPECT_EQ(t.u16(TIFFTAG_INKSET), INKSET_CMYK);
        }
        // Holds for the separated and the white-is-zero files too, so both conversions must be
        // undone exactly on reading.
        EXPECT_TRUE(decode(data, ImageFormat::Tiff).samePixels(*c.picture)) << c.name;
    }
}

TEST(Settings, TiffPackBitsIsSmallerOnFlatPictures) {
    Picture flat(200, 50);
    flat.fill(makeColour(40, 40, 40));  // byte runs for PackBits
    ImageSettings packbits;
    packbits.TIFFWriteCompression = kTiffCompressionPackBits;
    // A row is 600 equal bytes. PackBits covers up to 128 of them with two bytes, so about 10
    // bytes a row remain, far below the quarter asked for.
    EXPECT_LT(encode(flat, ImageFormat::Tiff, packbits).size() * 4, encode(flat, ImageFormat::Tiff).size());
}

TEST(Settings, TiffResolutionWithoutDenominatorIsLeftOut) {
    // Positions 1 and 3 are the denominators of x and y. One zero is enough to leave out both
    // resolutions, while the unit is still written.
    for (int bad : {1, 3}) {
        ImageSettings settings;
        settings.TIFFWriteResolution[bad] = 0;
        TiffFile t(encode(s::colourPicture(4, 4), ImageFormat::Tiff, settings));
        ASSERT_TRUE(t.tif);
        EXPECT_EQ(t.f32(TIFFTAG_XRESOLUTION), -1);
        EXPECT_EQ(t.f32(TIFFTAG_YRESOLUTION), -1);
        EXPECT_EQ(t.u16(TIFFTAG_RESOLUTIONUNIT), RESUNIT_INCH);
    }
}

TEST(Settings, PngGammaChunk) {
    const Picture src = s::colourPicture(8, 8);
    ImageSettings settings;
    const QByteArray withGamma = encode(src, ImageFormat::Png, settings);
    const QByteArray gama = pngChunk(withGamma, "gAMA");
    // Stops the test before the four bytes are indexed.
    ASSERT_EQ(gama.size(), 4);
    // Put together with the high byte first, the order of PNG.
    const uint32_t value = (uint8_t(gama[0]) << 24) | (uint8_t(gama[1]) << 16) | (uint8_t(gama[2]) << 8) | uint8_t(gama[3]);
    EXPECT_EQ(value, 55556u);  // 100000 / 1.8
    settings.PNGWriteGamma = false;
    EXPECT_TRUE(pngChunk(encode(src, ImageFormat::Png, settings), "gAMA").isEmpty());
    // Shows that pngChunk does find chunks in such a file, so an empty result for gAMA means that
    // it is absent.
    EXPECT_TRUE(pngChunk(encode(src, ImageFormat::Png, settings), "IHDR").size() == 13);
    settings.PNGWriteGamma = true;
    settings.ScreenGamma = 0;  // no usable gamma: no chunk rather than a broken one
    EXPECT_TRUE(pngChunk(encode(src, ImageFormat::Png, settings), "gAMA").isEmpty());
}

TEST(Settings, PngGammaCorrectionOnRead) {
    Picture src(2, 1);
    src.setPixel(0, 0, makeColour(128, 128, 128));
    src.setPixel(1, 0, makeColour(255, 0, 64));
    ImageSettings written;
    written.ScreenGamma = 2.2L;  // gAMA 1 / 2.2
    const QByteArray data = encode(src, ImageFormat::Png, written);

    // "off" keeps the default screen gamma of 1.8, which differs from the file's 2.2, so only its
    // switch prevents a correction. For "same" the exponent is 2.2 / 2.2 = 1 and nothing changes.
    ImageSettings same = written, other, off;
    other.ScreenGamma = 1.8L;
    off.GammaCorrectionOnRead = false;
    EXPECT_TRUE(decode(data, ImageFormat::Png, same).samePixels(src));
    EXPECT_TRUE(decode(data, ImageFormat::Png, off).samePixels(src));
    // 255 * (128 / 255) ^ (2.2 / 1.8) = 109.6
    const Picture corrected = decode(data, ImageFormat::Png, other);
    EXPECT_NEAR(redOf(corrected.pixel(0, 0)), 110, 1);
    // 0 and 255 are fixed points of the power curve, so they must come back exactly.
    EXPECT_EQ(redOf(corrected.pixel(1, 0)), 255);
    EXPECT_EQ(greenOf(corrected.pixel(1, 0)), 0);
    // The palette of an 8-bit picture is corrected too.
    const Picture mapped = decode(encode(s::grayPicture(4, 4, 256), ImageFormat::Png, written), ImageFormat::Png, other);
    // Only the depth is checked: the correction must not turn the picture into a 24-bit one.
    EXPECT_TRUE(mapped.is8Bit());
}

TEST(Reading, BmpVariants) {
    const Picture colour = s::colourPicture(11, 5);
    // What 5-5-5 pixels can hold; the 16-bit case is compared with this instead of the source.
    const Picture five = s::fiveBitPicture(colour);
    const Picture two = s::palettePicture(11, 5, 2);
    const Picture sixteen = s::palettePicture(11, 5, 16);
    const Picture many = s::palettePicture(11, 5, 256);
    const struct {
        const char* name;
        const Picture* picture;
        const Picture* expected;
        // Filled by position: bits, top-down, run-length, masks, OS/2 header, packed. {8, true,
        // true} is thus a top-down RLE8 file.
        s::BmpOptions options;
    } cases[] = {
        {"1 bit", &two, &two, {1}},
        {"4 bits", &sixteen, &sixteen, {4}},
        {"8 bits", &many, &many, {8}},
        {"8 bits top-down", &many, &many, {8, true}},
        {"RLE8", &many, &many, {8, false, true}},
        {"RLE8 top-down", &many, &many, {8, true, true}},
        {"RLE4", &sixteen, &sixteen, {4, false, true}},
        {"16 bits", &colour, &five, {16}},
        {"24 bits", &colour, &colour, {24}},
        {"32 bits", &colour, &colour, {32}},
        {"32 bits with masks", &colour, &colour, {32, false, false, true}},
        {"OS/2 8 bits", &many, &many, {8, false, false, false, true}},
        {"OS/2 24 bits", &colour, &colour, {24, false, false, false, true}},
        {"packed DIB", &sixteen, &sixteen, {4, false, false, false, false, true}},
        {"packed DIB 32 masks", &colour, &colour, {32, true, false, true, false, true}},
    };
    for (const auto& c : cases) {
        const QByteArray file = s::bmpFile(*c.picture, c.options);
        const Picture back = decode(file, ImageFormat::Bmp);
        EXPECT_TRUE(back.samePixels(*c.expected)) << c.name;
        // Files of up to 8 bits must stay palette pictures, and deeper ones must not become them.
        EXPECT_EQ(back.is8Bit(), c.options.bpp <= 8) << c.name;
    }
}

TEST(Reading, BmpPaletteShorterThanItsCount) {
    // An OS/2 bitmap of 8 bits with only 4 palette entries before its pixels.
    const Picture src = s::palettePicture(5, 3, 4);
    // bmpFile writes all 256 entries after an OS/2 header, which gives the 768 bytes that are
    // shortened next.
    QByteArray file = s::bmpFile(src, {8, false, false, false, true});
    const int full = 256 * 3, kept = 4 * 3;
    // Keeps the 12 bytes of the first four entries behind the two headers and removes the 756
    // after them.
    file.remove(14 + 12 + kept, full - kept);
    const uint32_t offset = 14 + 12 + kept;
    // The pixel offset at byte 10 becomes 38. It is the only hint at the palette's length: (38 -
    // 26) / 3 = 4 entries.
    for (int i = 0; i < 4; ++i) file[10 + i] = char((offset >> (8 * i)) & 255);
    EXPECT_TRUE(decode(file, ImageFormat::Bmp).samePixels(src));
}

TEST(Reading, RleDeltasAndRowEndsLeaveTheRestBlack) {
    // 4 by 3, RLE8: row 0 (bottom) "1 1", end of row; delta (1, 1) to row 2,
    // one pixel 2; end of picture.
    QByteArray file("BM");
    // In order: run of two pixels of index 1, end of row, delta of one right and one up, one pixel
    // of index 2, end of picture. The length is given because the zeros would end the string.
    const QByteArray rle("\x02\x01\x00\x00\x00\x02\x01\x01\x01\x02\x00\x01", 12);
    auto p32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 255));
    };
    // File header, info header, three palette entries of four bytes and twelve bytes of packets,
    // 78 in all.
    p32(file, 14 + 40 + 12 + 12);
    p32(file, 0);
    p32(file, 14 + 40 + 12);
    QByteArray info;
    p32(info, 40);
    p32(info, 4);
    p32(info, 3);
    // One plane and 8 bits per pixel, as two 16-bit numbers.
    info.append("\x01\x00\x08\x00", 4);
    p32(info, 1);
    p32(info, 12);
    p32(info, 0);
    p32(info, 0);
    p32(info, 3);
    p32(info, 0);
    // Entries are stored blue, green, red, zero, so red is 00 00 ff 00.
    info.append(QByteArray("\0\0\0\0\0\0\xff\0\xff\0\0\0", 12));  // black, red, blue
    const Picture p = decode(file + info + rle, ImageFormat::Bmp);
    ASSERT_EQ(p.width(), 4);
    // Rows are stored from the bottom, so the first one is y = 2 in the picture.
    EXPECT_EQ(p.pixel(0, 2), makeColour(255, 0, 0));
    EXPECT_EQ(p.pixel(1, 2), makeColour(255, 0, 0));
    EXPECT_EQ(p.pixel(2, 2), 0u);
    // The end of row leads to x = 0 in the middle row, and the delta from there to x = 1 in the
    // top row. What it passes over keeps index 0, black.
    EXPECT_EQ(p.pixel(1, 0), makeColour(0, 0, 255));
    EXPECT_EQ(p.pixel(0, 0), 0u);
    EXPECT_EQ(p.pixel(0, 1), 0u);
}

TEST(Reading, PcxVariants) {
    // Black and white in this order, because pcxFile stores no palette for the one-bit kind. The
    // odd width of 13 also leaves unused bits and padding at the end of the lines.
    const Picture mono = s::grayPicture(13, 6, 2);
    const Picture sixteen = s::palettePicture(13, 6, 16);
    const Picture many = s::palettePicture(13, 6, 256);
    const Picture colour = s::colourPicture(13, 6);
    const struct {
        const Picture* picture;
        int kind;
    } cases[] = {{&mono, 1}, {&sixteen, 4}, {&many, 8}, {&colour, 24}};
    for (const auto& c : cases)
        for (bool rle : {true, false}) {
            const Picture back = decode(s::pcxFile(*c.picture, c.kind, rle), ImageFormat::Pcx);
            EXPECT_TRUE(back.samePixels(*c.picture)) << c.kind << " rle " << rle;
        }
}

TEST(Reading, TgaVariants) {
    const Picture colour = s::colourPicture(9, 7);
    const Picture five = s::fiveBitPicture(colour);
    const Picture mapped = s::palettePicture(9, 7, 20);
    // 120 pixels with only the last one different. From the left they make one run of 119 across
    // all rows; from the right the odd pixel comes after 80, and a run of 39 follows it.
    Picture flat(40, 3);  // long runs across rows
    flat.fill(makeColour(1, 2, 3));
    flat.setPixel(39, 2, makeColour(9, 9, 9));
    const Picture grey = s::grayPicture(9, 7, 256);
    const struct {
        const char* name;
        const Picture* picture;
        const Picture* expected;
        // The bits matter to tgaFile for true colour only; mapped and grey pixels take 8.
        int type, bits;
        bool topDown, rightToLeft;
    } cases[] = {
        {"24 bottom-up", &colour, &colour, 2, 24, false, false},
        {"24 top-down", &colour, &colour, 2, 24, true, false},
        {"24 right-to-left", &colour, &colour, 2, 24, false, true},
        {"24 top-down right-to-left", &colour, &colour, 2, 24, true, true},
        {"32", &colour, &colour, 2, 32, false, false},
        {"16", &colour, &five, 2, 16, true, false},
        {"mapped", &mapped, &mapped, 1, 8, false, false},
        {"mapped right-to-left", &mapped, &mapped, 1, 8, false, true},
        {"grey", &grey, &grey, 3, 8, true, false},
        {"RLE 24", &colour, &colour, 10, 24, false, false},
        {"RLE runs", &flat, &flat, 10, 24, true, false},
        {"RLE runs top-down right-to-left", &flat, &flat, 10, 24, true, true},
        {"RLE mapped", &mapped, &mapped, 9, 8, true, false},
        {"RLE grey", &grey, &grey, 11, 8, false, false},
        {"RLE grey right-to-left", &grey, &grey, 11, 8, false, true},
        {"RLE 16", &colour, &five, 10, 16, false, false},
    };
    for (const auto& c : cases) {
        const Picture back = decode(s::tgaFile(*c.picture, c.type, c.bits, c.topDown, c.rightToLeft), ImageFormat::Tga);
        EXPECT_TRUE(back.samePixels(*c.expected)) << c.name;
    }
}

// The two origin bits of the descriptor, on a file written out by hand: two
// pixels stored blue then red, in one row.
TEST(Reading, TgaOriginAtTheRight) {
    // The first 17 of the 18 header bytes, for a 2 by 1 picture of 24 bits; each case appends its
    // own descriptor byte.
    const QByteArray header("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x18", 17);
    const QByteArray pixels("\xff\0\0\0\0\xff", 6);  // blue, red as stored (B, G, R)
    const Colour red = makeColour(255, 0, 0), blue = makeColour(0, 0, 255);
    const struct {
        int descriptor;
        Colour left, right;
    } cases[] = {{0x00, blue, red}, {0x20, blue, red}, {0x10, red, blue}, {0x30, red, blue}};
    for (const auto& c : cases) {
        // tgaFile applies the column order itself, so bytes fixed by hand settle the meaning of
        // the bit apart from that writer.
        const Picture p = decode(header + QByteArray(1, char(c.descriptor)) + pixels, ImageFormat::Tga);
        ASSERT_EQ(2, p.width()) << c.descriptor;
        EXPECT_EQ(c.left, p.pixel(0, 0)) << "descriptor " << c.descriptor;
        EXPECT_EQ(c.right, p.pixel(1, 0)) << "descriptor " << c.descriptor;
    }
}

TEST(Reading, PnmHeadersCommentsAndWideSamples) {
    const struct {
        const char* name;
        // Files with zero bytes get an explicit length, as their text would otherwise end early:
        // 13 bytes of header and 4 of samples make 17.
        QByteArray file;
        // In P1 and P4 a 1 is black, and P1 digits need no spaces between them. Other samples
        // scale by the maximum and round: 1 of 4 gives 63.75, so 64, and 0x01f4 = 500 of 1000
        // gives 127.5, so 128.
        std::vector<Colour> pixels;
    } cases[] = {
        {"P1 with comments", QByteArray("P1\n# a comment\n3 2\n0 1 0\n# another\n110"),
         {0xffffffu, 0, 0xffffffu, 0, 0, 0xffffffu}},
        {"P2 maxval 4", QByteArray("P2 2 1 4 1 4\n"), {makeColour(64, 64, 64), makeColour(255, 255, 255)}},
        {"P3", QByteArray("P3\n1 1\n255\n1 2 3\n"), {makeColour(1, 2, 3)}},
        {"P5 16 bits", QByteArray("P5\n2 1\n65535\n\x00\x00\xff\xff", 17), {0, makeColour(255, 255, 255)}},
        {"P6 16 bits", QByteArray("P6 1 1 1000\n\x01\xf4\x00\x00\x03\xe8", 18), {makeColour(128, 0, 255)}},
        {"P4", QByteArray("P4\n10 1\n\xa0\x40", 10), {0, 0xffffffu, 0, 0xffffffu, 0xffffffu, 0xffffffu, 0xffffffu, 0xffffffu, 0xffffffu, 0}},
    };
    for (const auto& c : cases) {
        // One format value serves P1 to P6; the magic number in the data picks the variant.
        const Picture p = decode(c.file, ImageFormat::Ppm);
        // Must hold before the loop, which derives x and y from the position and the width.
        ASSERT_EQ(size_t(p.width()) * size_t(p.height()), c.pixels.size()) << c.name;
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(p.pixel(int(i) % p.width(), int(i) / p.width()), c.pixels[i]) << c.name << " pixel " << i;
    }
}

TEST(Reading, CmykJpeg) {
    const Picture src = smoothPicture(40, 24);
    const Picture back = decode(cmykJpeg(src), ImageFormat::Jpeg);
    EXPECT_FALSE(back.is8Bit());
    // Exact equality is out of reach after JPEG; a reader that missed the inversion would be far
    // beyond 8.
    EXPECT_LE(s::largestDifference(back, src), 8);
}

TEST(Reading, TiffMadeWithLibtiff) {
    // Eight rows in strips of three leave a last strip of only two.
    const Picture colour = s::colourPicture(10, 8);
    const Picture mapped = s::palettePicture(10, 8, 30);
    for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS})
        for (bool big : {false, true}) {
            EXPECT_TRUE(decode(s::tiffFile(colour, compression, big), ImageFormat::Tiff).samePixels(colour)) << compression;
            EXPECT_TRUE(decode(s::tiffFile(mapped, compression, big), ImageFormat::Tiff).samePixels(mapped)) << compression;
        }
}

TEST(Reading, FilesWrittenByQt) {
    const Picture colour = s::colourPicture(17, 9);
    const QImage image = colour.image();
    const struct {
        const char* qtFormat;
        ImageFormat format;
    } kinds[] = {{"BMP", ImageFormat::Bmp}, {"PNG", ImageFormat::Png}, {"PPM", ImageFormat::Ppm}};
    for (const auto& k : kinds) EXPECT_TRUE(decode(qtWritten(image, k.qtFormat), k.format).samePixels(colour)) << k.qtFormat;
    // Once Qt has reduced the colours the original no longer fits, so each of these files is
    // compared with the converted image it was written from.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_TRUE(decode(qtWritten(grey, "PGM"), ImageFormat::Pgm).samePixels(Picture::fromImage(grey)));
    // Qt dithers on the way to one bit, so the pattern cannot be predicted from the colours alone.
    const QImage mono = image.convertToFormat(QImage::Format_Mono);
    EXPECT_TRUE(decode(qtWritten(mono, "PBM"), ImageFormat::Pbm).samePixels(Picture::fromImage(mono)));
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
    EXPECT_TRUE(decode(qtWritten(indexed, "BMP"), ImageFormat::Bmp).samePixels(Picture::fromImage(indexed)));
    const Picture smooth = smoothPicture(40, 30);
    EXPECT_LE(s::largestDifference(decode(qtWritten(smooth.image(), "JPEG", 95), ImageFormat::Jpeg), smooth), 8);
    // Our files read by Qt.
    for (ImageFormat f : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Ppm}) {
        const QByteArray data = encode(colour, f);
        // Qt gets no format name and has to recognise each file from its contents.
        EXPECT_TRUE(Picture::fromImage(QImage::fromData(data)).samePixels(colour));
    }
}

TEST(Files, WriteAndReadByExtension) {
    QTemporaryDir dir;
    const Picture src = smoothPicture(48, 40);
    // Covers the alternative extensions and upper case; .dib and .rle are compared without
    // tolerance, like .bmp.
    for (const char* name : {"a.bmp", "a.BMP", "a.png", "a.tga", "a.tif", "a.tiff", "a.ppm", "a.dib", "a.rle", "a.jpg", "a.jpeg"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeImageFile(src, path).isEmpty()) << name;
        const ReadResult r = readImageFile(path);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error.toStdString();
        // ".jp" matches both JPEG extensions, which get the tolerance of 12; the other files must
        // match exactly.
        EXPECT_LE(s::largestDifference(r.picture, src), QString::fromLatin1(name).contains(u".jp") ? 12 : 0) << name;
    }
    // The contents decide over a wrong extension.
    QFile::copy(dir.filePath("a.png"), dir.filePath("png-named.bmp"));
    EXPECT_TRUE(readImageFile(dir.filePath("png-named.bmp")).picture.samePixels(src));
    // PCX and TGA have no signature: their extension decides.
    QFile pcx(dir.filePath("b.PCX"));
    ASSERT_TRUE(pcx.open(QIODevice::WriteOnly));
    // Made with pcxFile because writeImageFile refuses this extension. The upper case also tests
    // the comparison of extensions on reading.
    pcx.write(s::pcxFile(src, 24, true));
    pcx.close();
    EXPECT_TRUE(readImageFile(dir.filePath("b.PCX")).picture.samePixels(src));
}

TEST(Files, ErrorsNameTheFileAndLoseNothing) {
    QTemporaryDir dir;
    const Picture src = s::colourPicture(5, 5);
    const QString keep = dir.filePath("keep.png");
    ASSERT_TRUE(writeImageFile(src, keep).isEmpty());
    // The bytes of a good file, compared again after the failed writes.
    const QByteArray before = [&] {
        QFile f(keep);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // An unknown extension, a picture without pixels, a folder in the way.
    const QString unknown = writeImageFile(src, dir.filePath("x.gif"));
    EXPECT_TRUE(unknown.startsWith("Cannot write the image file \"")) << unknown.toStdString();
    EXPECT_TRUE(unknown.contains("x.gif"));
    // Aims at the existing file: an empty picture has to be refused without truncating or
    // replacing it.
    EXPECT_FALSE(writeImageFile(Picture(0, 4), keep).isEmpty());
    EXPECT_FALSE(writeImageFile(src, dir.filePath("no/such/folder/x.png")).isEmpty());
    // PCX can be read but not written.
    EXPECT_FALSE(writeImageFile(src, dir.filePath("x.pcx")).isEmpty());
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    const ReadResult missing = readImageFile(dir.filePath("missing.bmp"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains("missing.bmp"));
    // A failed read gives a message and no pixels, so callers cannot mistake a partial picture for
    // a result.
    EXPECT_TRUE(missing.picture.isEmpty());
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    const ReadResult unknownKind = readImageFile(dir.filePath("notes.txt"));
    EXPECT_FALSE(unknownKind.ok());
    EXPECT_FALSE(readImageFile(dir.path()).ok());  // a folder
}

TEST(Files, FormatsByName) {
    const struct {
        const char* name;
        // Empty where the name selects no writable format. In "dir.png/x" the dot belongs to the
        // folder, so the file counts as having no extension.
        std::optional<ImageFormat> write;
    } cases[] = {{"x.bmp", ImageFormat::Bmp},   {"x.jpg", ImageFormat::Jpeg}, {"x.pbm", ImageFormat::Pbm},
                 {"x.pgm", ImageFormat::Pgm},   {"x.png", ImageFormat::Png},  {"x.ppm", ImageFormat::Ppm},
                 {"x.tga", ImageFormat::Tga},   {"x.tif", ImageFormat::Tiff}, {"x.Tif", ImageFormat::Tiff},
                 {"x.pcx", std::nullopt},       {"x", std::nullopt},          {"x.gif", std::nullopt},
                 {"dir.png/x", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(writeFormatForPath(QString::fromLatin1(c.name)), c.write) << c.name;
    // With no data at all, the extension alone decides.
    EXPECT_EQ(readFormatOf(nullptr, 0, "a.rle"), ImageFormat::Bmp);
    EXPECT_EQ(readFormatOf(nullptr, 0, "a.jif"), ImageFormat::Jpeg);
    EXPECT_EQ(readFormatOf(nullptr, 0, "a.pcx"), ImageFormat::Pcx);
    // The P5 signature wins over the .tga name, and on reading a grey map is reported as Ppm, the
    // value shared by the PNM family.
    EXPECT_EQ(readFormatOf(reinterpret_cast<const uint8_t*>("P5 1 1"), 6, "a.tga"), ImageFormat::Ppm);
}
