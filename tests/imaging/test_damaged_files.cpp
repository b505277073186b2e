// Files that were whole once and have been cut or damaged so that they still
// look like pictures of their kind: a palette cut off, pixel data ended early
// and closed again. Each is refused as truncated or corrupt; files that are
// merely unusual but whole still read.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <tiffio.h>

#include <string>
#include <vector>

#include "image_io.h"
#include "sample_files.h"

namespace volmar::imaging {
namespace {

namespace s = samples;

// The tests compare this text in full, so a file refused for another reason fails them as surely
// as one that reads.
const std::string kDamaged = "the file is truncated or corrupt";

// Gives an empty array when the file cannot be opened. A missing corpus file therefore stops at
// the first assertion of expectRefused and does not pass as a refused one.
QByteArray corpusFile(const char* name) {
    QFile f(QStringLiteral(VOLMAR_IMAGING_CORPUS "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outcome of encodeImage is not looked at here. A failed encoding shows up in expectRefused,
// which wants the whole file to be non-empty and to decode.
QByteArray encoded(const Picture& p, ImageFormat f) {
    QByteArray out;
    encodeImage(p, f, out);
    return out;
}

ReadResult decode(const QByteArray& data, ImageFormat format) {
    return decodeImage(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), format);
}

// The first `percent` per cent of a file.
QByteArray cut(const QByteArray& whole, int percent) { return whole.left(qsizetype(whole.size() * percent / 100)); }

// The first half of a JPEG's bytes, closed with an end-of-image marker.
QByteArray halfClosed(const QByteArray& whole) { return whole.left(whole.size() / 2) + QByteArray("\xff\xd9", 2); }

// Keeps the whole file next to its damaged form, so that each case carries its own proof that the
// damage alone causes the refusal.
struct Damage {
    const char* name;
    QByteArray whole;
    QByteArray damaged;
    ImageFormat format;
};

// Reads the whole file first as a control. A failed ASSERT leaves only this function, so the
// caller's loop goes on with its remaining cases, and the trace names the case that failed.
void expectRefused(const Damage& d) {
    SCOPED_TRACE(d.name);
    ASSERT_FALSE(d.whole.isEmpty());
    const ReadResult whole = decode(d.whole, d.format);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    const ReadResult r = decode(d.damaged, d.format);
    EXPECT_EQ(kDamaged, r.error.toStdString());
    // Rows decoded before the damage was met must not be handed back along with the error.
    EXPECT_TRUE(r.picture.isEmpty());
}

// An 8-bit palette picture of 320 by 240 pixels in a BigTIFF written with
// libtiff, its palette at the file's end, after its directory.
QByteArray bigTiffPalette() {
    // Removes the directory and the file in it when the function returns. It is declared before
    // the QFile below, so that file is closed first.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("palette.tif"));
    // The 8 in the mode asks libtiff for a BigTIFF, which a picture this small would not otherwise
    // need.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!t) return {};
    const uint32_t width = 320, height = 240;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    // TIFFSetField takes variable arguments, so nothing converts a value to the type of its tag.
    // The casts here, and the uint32_t of width and height, must match what libtiff reads.
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        // TIFF palettes hold 16-bit values, and 257 stretches 0 to 255 over the full range: 255 *
        // 257 = 65535.
        red[size_t(i)] = uint16_t(i * 257);
        green[size_t(i)] = uint16_t((255 - i) * 257);
        blue[size_t(i)] = uint16_t((i * 7 % 256) * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    std::vector<uint8_t> row(width);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        // Only indices 0 to 199 occur, and each row is shifted by three against the one above.
        for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t((x + 3 * y) % 200);
        ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
    }
    // Closing writes out the remaining strip data and the directory, so the file can be read back
    // only after this.
    TIFFClose(t);
    QFile f(path);
    return ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DamagedFiles, APaletteTiffCutShortIsRefused) {
    ImageSettings packBits = imageSettings();
    packBits.TIFFWriteCompression = kTiffCompressionPackBits;
    const Picture picture = s::palettePicture(320, 240, 200);
    QByteArray packed;
    encodeImage(picture, ImageFormat::Tiff, packed, packBits);
    const QByteArray plain = encoded(picture, ImageFormat::Tiff);
    const QByteArray lzw = corpusFile("tiff/ok-lzw-palette.tif");
    // The palette takes 256 * 3 * 2 = 1536 bytes and the pixels 76800, so losing 1 % (nearly 800
    // bytes) cuts into the palette while all the pixels remain.
    const QByteArray big = bigTiffPalette();
    for (const Damage& d : {Damage{"plain, 98 %", plain, cut(plain, 98), ImageFormat::Tiff},
                            Damage{"plain, 99 %", plain, cut(plain, 99), ImageFormat::Tiff},
                            Damage{"packbits, 98 %", packed, cut(packed, 98), ImageFormat::Tiff},
                            Damage{"packbits, 99 %", packed, cut(packed, 99), ImageFormat::Tiff},
                            Damage{"lzw, 98 %", lzw, cut(lzw, 98), ImageFormat::Tiff},
                            Damage{"lzw, 99 %", lzw, cut(lzw, 99), ImageFormat::Tiff},
                            Damage{"BigTIFF, 98 %", big, cut(big, 98), ImageFormat::Tiff},
                            Damage{"BigTIFF, 99 %", big, cut(big, 99), ImageFormat::Tiff}})
        expectRefused(d);
}

// The closing palette of a PCX is a marker byte and 256 * 3 colour bytes, 769 in all. Cutting 300
// bytes leaves the marker and 156 of the 256 colours.
TEST(DamagedFiles, APcxWithoutItsClosingPaletteIsRefused) {
    const QByteArray written = s::pcxFile(s::palettePicture(64, 48, 256), 8, true);
    const QByteArray corpus = corpusFile("pcx/ok-256.pcx");
    for (const Damage& d : {Damage{"written, palette cut off", written, written.left(written.size() - 769), ImageFormat::Pcx},
                            Damage{"written, palette cut", written, written.left(written.size() - 300), ImageFormat::Pcx},
                            Damage{"written, 99 %", written, cut(written, 99), ImageFormat::Pcx},
                            Damage{"corpus, palette cut off", corpus, corpus.left(corpus.size() - 769), ImageFormat::Pcx},
                            Damage{"corpus, 99 %", corpus, cut(corpus, 99), ImageFormat::Pcx}})
        expectRefused(d);
}

// A 16-colour PCX has its palette in the header, so here the cut takes pixel data, and no missing
// palette can give it away.
TEST(DamagedFiles, ASixteenColourPcxCutShortIsRefused) {
    const QByteArray written = s::pcxFile(s::palettePicture(64, 48, 16), 4, true);
    const QByteArray corpus = corpusFile("pcx/ok-16.pcx");
    for (const Damage& d : {Damage{"written, 99 %", written, cut(written, 99), ImageFormat::Pcx},
                            Damage{"corpus, 99 %", corpus, cut(corpus, 99), ImageFormat::Pcx}})
        expectRefused(d);
}

// With the end marker put back, the file starts and ends as a JPEG should, and only the missing
// scan data shows the damage. The case cut at 90 % has no such marker added.
TEST(DamagedFiles, HalfAJpegClosedWithItsEndMarkerIsRefused) {
    ImageSettings progressive = imageSettings();
    progressive.JPEGWriteProgressive = true;
    QByteArray stepwise;
    encodeImage(s::colourPicture(320, 240), ImageFormat::Jpeg, stepwise, progressive);
    const QByteArray colour = encoded(s::colourPicture(320, 240), ImageFormat::Jpeg);
    const QByteArray grey = encoded(s::grayPicture(320, 240, 256), ImageFormat::Jpeg);
    for (const Damage& d : {Damage{"colour", colour, halfClosed(colour), ImageFormat::Jpeg},
                            Damage{"colour, cut at 90 %", colour, cut(colour, 90), ImageFormat::Jpeg},
                            Damage{"grey", grey, halfClosed(grey), ImageFormat::Jpeg},
                            Damage{"progressive", stepwise, halfClosed(stepwise), ImageFormat::Jpeg}})
        expectRefused(d);
}

// An 8-bit PCX of a version before the closing palette reads as greys.
TEST(DamagedFiles, AnOldPcxWithoutPaletteStillReads) {
    QByteArray old = corpusFile("pcx/ok-256.pcx");
    ASSERT_GT(old.size(), 128 + 769);
    old.chop(769);
    // The second byte of a PCX header is its version. With it unchanged these would be the bytes
    // of the corpus case with its palette cut off, which must be refused.
    old[1] = 3;
    const ReadResult r = decode(old, ImageFormat::Pcx);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.picture.is8Bit());
    EXPECT_TRUE(r.picture.hasGrayPalette());
}

}  // namespace
}  // namespace volmar::imaging
