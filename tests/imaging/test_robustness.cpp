// Broken, truncated and hostile files of every readable kind give an error
// text, never a crash; the seed corpus of the fuzz targets is replayed.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <vector>

#include "image_io.h"
#include "sample_files.h"

using namespace volmar::imaging;
namespace s = volmar::imaging::samples;

namespace {

// The caller names the format; it is not told from the bytes. Without `limits` the reader's
// defaults apply, and the tests that expect "too large" or "truncated" rest on those defaults.
ReadResult read(const QByteArray& data, ImageFormat f, const ReadLimits& limits = {}) {
    return decodeImage(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), f, imageSettings(), limits);
}

// A read that went wrong or gave a whole, bounded picture.
void expectSane(const ReadResult& r, const ReadLimits& limits = {}) {
    // Both outcomes pass here, since a damaged file may still decode. `limits` must be the ones
    // given to `read`, or the sides are held against the wrong bound; `maxPixels` is not checked.
    if (r.ok()) {
        EXPECT_TRUE(r.picture.valid());
        EXPECT_FALSE(r.picture.isEmpty());
        EXPECT_LE(r.picture.width(), limits.maxSide);
        EXPECT_LE(r.picture.height(), limits.maxSide);
    } else {
        // A failed read must hand back nothing, not the rows decoded before the error.
        EXPECT_TRUE(r.picture.isEmpty());
    }
}

// `binary` chooses between the raw and the ASCII forms of the PNM samples. The result of
// `encodeImage` is not looked at here; EveryTruncationFailsCleanly first asserts that each sample
// reads whole.
QByteArray encoded(const Picture& p, ImageFormat f, bool binary = true) {
    ImageSettings settings;
    settings.PXMWriteBinary = binary;
    QByteArray out;
    encodeImage(p, f, out, settings);
    return out;
}

struct Sample {
    const char* name;
    ImageFormat format;
    QByteArray data;
    // Where false, a cut file is only held to `expectSane`; where true, any cut to half its size
    // or less must fail as well.
    bool pixelsDominate = true;  // the first half of the file holds pixel data
};

// Builds all samples anew at each call. The pictures are kept to 24 by 18 because the truncation
// test reads a sample once for every byte it holds, so larger ones lengthen that test quickly.
std::vector<Sample> samplesOfEveryKind() {
    const Picture colour = s::colourPicture(24, 18);
    const Picture mapped = s::palettePicture(24, 18, 16);
    return {
        {"bmp 24", ImageFormat::Bmp, encoded(colour, ImageFormat::Bmp)},
        {"bmp rle8", ImageFormat::Bmp, s::bmpFile(s::palettePicture(24, 18, 200), {8, false, true})},
        {"bmp rle4", ImageFormat::Bmp, s::bmpFile(mapped, {4, false, true})},
        {"bmp masks", ImageFormat::Bmp, s::bmpFile(colour, {32, true, false, true})},
        {"jpeg", ImageFormat::Jpeg, encoded(colour, ImageFormat::Jpeg)},
        {"png", ImageFormat::Png, encoded(colour, ImageFormat::Png)},
        {"png 8", ImageFormat::Png, encoded(mapped, ImageFormat::Png)},
        {"tiff", ImageFormat::Tiff, encoded(colour, ImageFormat::Tiff)},
        // Its colour map fills most of the file; libtiff reads a palette image
        // whose colour map is cut off as grey.
        {"tiff lzw", ImageFormat::Tiff, s::tiffFile(mapped, 5, true), false},
        {"tiff lzw rgb", ImageFormat::Tiff, s::tiffFile(colour, 5, false)},
        {"tga rle", ImageFormat::Tga, s::tgaFile(colour, 10, 24, false)},
        {"tga mapped", ImageFormat::Tga, s::tgaFile(mapped, 1, 8, true)},
        {"pcx 24", ImageFormat::Pcx, s::pcxFile(colour, 24, true)},
        {"pcx 4 planes", ImageFormat::Pcx, s::pcxFile(mapped, 4, true)},
        {"ppm", ImageFormat::Ppm, encoded(colour, ImageFormat::Ppm)},
        {"ppm ascii", ImageFormat::Ppm, encoded(colour, ImageFormat::Ppm, false)},
        {"pbm", ImageFormat::Pbm, encoded(colour, ImageFormat::Pbm)},
        {"pgm ascii", ImageFormat::Pgm, encoded(colour, ImageFormat::Pgm, false)},
    };
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: it starts from all
// ones, takes the lowest bit first and is inverted at the end. Empty input gives 0.
uint32_t crc32Of(const QByteArray& b) {
    uint32_t c = 0xffffffffu;
    for (char ch : b) {
        // Without the cast a `char` of 0x80 or more could be sign-extended and disturb the upper
        // 24 bits of the sum.
        c ^= uint8_t(ch);
        // `0u - (c & 1u)` is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Overwrites four bytes that must already be there, highest first: 16000 (0x3e80) becomes 00 00 3e
// 80.
void put32be(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (24 - 8 * i)) & 255);
}

// Our PNG with another size in its header (and a matching checksum).
QByteArray pngWithSize(uint32_t w, uint32_t h) {
    QByteArray png = encoded(s::colourPicture(4, 4), ImageFormat::Png);
    // The signature takes bytes 0 to 7, the header chunk's length 8 to 11 and its type 12 to 15,
    // so the width starts at 16 and the height at 20.
    put32be(png, 16, w);
    put32be(png, 20, h);
    // Must come after both sizes are written. The checksum covers the chunk's type and its 13 data
    // bytes, 17 from offset 12, and is stored right after them at 29. With a stale one the file
    // would be refused for its checksum, not its size.
    put32be(png, 29, crc32Of(png.mid(12, 17)));
    return png;
}

// Our JPEG with another size in its frame header.
QByteArray jpegWithSize(int w, int h) {
    QByteArray jpg = encoded(s::colourPicture(16, 16), ImageFormat::Jpeg);
    // Needs a baseline frame header (marker ff c0) in the encoder's output. After the marker come
    // two bytes of length and one of sample precision, which puts the sizes at 5 to 8.
    const int sof = int(jpg.indexOf(QByteArray("\xff\xc0", 2)));
    // JPEG stores the height before the width, each high byte first.
    jpg[sof + 5] = char(h >> 8);
    jpg[sof + 6] = char(h & 255);
    jpg[sof + 7] = char(w >> 8);
    jpg[sof + 8] = char(w & 255);
    return jpg;
}

// Keeps the low 16 bits only, low byte first; anything above them is dropped.
QByteArray le16(int v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char((v >> 8) & 255)); }
QByteArray le32(uint32_t v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }

// Always writes 54 bytes, 14 of file header and 40 of picture header, whatever `hs` claims. The
// default `offset` fits a file without a palette; with one, the caller must add four bytes for
// each colour.
QByteArray bmpHeader(int32_t w, int32_t h, int bpp, uint32_t compression = 0, uint32_t colours = 0, uint32_t hs = 40,
                     uint32_t offset = 54) {
    // The casts keep the bit pattern of negative sizes, so INT32_MIN is stored as 0x80000000, a
    // height whose sign cannot be turned within 32 bits. The file size field is a fixed 100,
    // whatever the caller appends.
    return QByteArray("BM") + le32(100) + le32(0) + le32(offset) + le32(hs) + le32(uint32_t(w)) + le32(uint32_t(h)) +
           le16(1) + le16(bpp) + le32(compression) + le32(0) + le32(0) + le32(0) + le32(colours) + le32(0);
}

// Writes the 18 bytes of a Targa header with no identification text, so a colour map or the pixels
// follow directly.
QByteArray tgaHeader(int type, int w, int h, int bits, int mapType = 0, int mapLength = 0, int mapBits = 0) {
    QByteArray b;
    b.append(char(0));
    b.append(char(mapType));
    b.append(char(type));
    b += le16(0) + le16(mapLength);
    b.append(char(mapBits));
    b += le16(0) + le16(0) + le16(w) + le16(h);
    b.append(char(bits));
    // Byte 17, the descriptor: 0 means that the first row stored is the bottom one.
    // TgaRunsPastThePictureEndAreCut overwrites it for a picture stored from the top.
    b.append(char(0));
    return b;
}

// PCX stores the edges of the picture, both included, so the width is xmax - xmin + 1: an `xmax`
// of 15999 makes 16000 pixels, while an `xmin` of 10 with an `xmax` of 5 leaves none. The top edge
// stays 0.
QByteArray pcxHeader(int bits, int planes, int xmax, int ymax, int bytesPerLine, int xmin = 0) {
    QByteArray b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = char(bits);
    // Each replacement is as long as what it replaces, so the later offsets hold and the header
    // stays 128 bytes.
    b.replace(4, 2, le16(xmin));
    b.replace(8, 2, le16(xmax));
    b.replace(10, 2, le16(ymax));
    b[65] = char(planes);
    b.replace(66, 2, le16(bytesPerLine));
    return b;
}

// A grey 8-bit picture in a single strip. Directory entries must stand in rising order of tag.
// Type 3 is a 16-bit value and type 4 a 32-bit one; in little-endian order both can be written as
// four bytes.
QByteArray tiffWithSize(uint32_t w, uint32_t h) {
    const struct {
        int tag, type;
        uint32_t value;
    } entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, w}};
    // The length is passed because the literal holds a zero byte. Header, entry count, nine
    // entries of 12 bytes, the closing offset and 64 zeros make 8 + 2 + 108 + 4 + 64 = 186 bytes,
    // so the strip said to start at 200 lies past the end.
    QByteArray b = QByteArray("II*\0", 4) + le32(8) + le16(9);
    for (const auto& e : entries) b += le16(e.tag) + le16(e.type) + le32(1) + le32(e.value);
    b += le32(0);
    return b + QByteArray(64, '\0');
}

}  // namespace

// Reads every proper prefix of each sample, the empty one included. A cut near the end may lose
// nothing that the reader needs, so only cuts in the first half have to fail.
TEST(Robustness, EveryTruncationFailsCleanly) {
    for (const Sample& sample : samplesOfEveryKind()) {
        // Without this a sample that never reads would pass all the cuts below for the wrong
        // reason.
        ASSERT_TRUE(read(sample.data, sample.format).ok()) << sample.name;
        for (int n = 0; n < sample.data.size(); ++n) {
            const ReadResult r = read(sample.data.left(n), sample.format);
            expectSane(r);
            // Cut within its pixels, a file has lost part of its picture.
            if (sample.pixelsDominate && n <= sample.data.size() / 2) {
                EXPECT_FALSE(r.ok()) << sample.name << " cut to " << n;
            }
        }
    }
}

TEST(Robustness, CorruptedBytesNeverCrash) {
    // A fixed seed makes the same damage in every run, so a failure can be repeated. The state
    // runs on through all samples: adding one changes the damage done to those after it.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, the lowest simply
        // alternating, so they are dropped before `% 2` and `% 4` use the result.
        return seed >> 8;
    };
    ReadLimits small;  // keeps a broken size from making large pictures
    small.maxPixels = int64_t(1) << 22;
    for (const Sample& sample : samplesOfEveryKind())
        for (int round = 0; round < 300; ++round) {
            QByteArray bad = sample.data;
            // One to four bytes. Places may coincide and a new byte may equal the old one, so a
            // round can leave the file whole; success is therefore allowed.
            const int flips = 1 + int(next() % 4);
            for (int i = 0; i < flips; ++i) {
                // Mostly in the header, where sizes and offsets live.
                const int span = next() % 2 ? std::min<int>(64, int(bad.size())) : int(bad.size());
                // `span` is never more than the file's size, which keeps the index inside; it
                // needs a sample that is not empty.
                bad[int(next() % uint32_t(span))] = char(next());
            }
            expectSane(read(bad, sample.format, small), small);
        }
}

// Each case must fail for the reason it names. The "huge" files hold no pixels either, yet must be
// told as too large, so the limits have to be checked before the data are missed. Those of 16000
// by 16000 pass the default limits and must then be found truncated.
TEST(Robustness, HostileHeadersGiveClearErrors) {
    const struct {
        const char* name;
        QByteArray data;
        ImageFormat format;
        const char* error;  // part of the expected text
    } cases[] = {
        {"bmp huge", bmpHeader(100000, 10, 24), ImageFormat::Bmp, "too large"},
        {"bmp too many pixels", bmpHeader(30000, 30000, 24), ImageFormat::Bmp, "too large"},
        {"bmp big, no data", bmpHeader(16000, 16000, 24), ImageFormat::Bmp, "truncated"},
        {"bmp lowest height", bmpHeader(10, INT32_MIN, 24), ImageFormat::Bmp, "too large"},
        {"bmp no width", bmpHeader(0, 10, 24), ImageFormat::Bmp, "no pixels"},
        {"bmp header size", bmpHeader(4, 4, 24, 0, 0, 99), ImageFormat::Bmp, "not a BMP"},
        {"bmp 7 bits", bmpHeader(4, 4, 7), ImageFormat::Bmp, "not supported"},
        {"bmp RLE8 with 4 bits", bmpHeader(4, 4, 4, 1), ImageFormat::Bmp, "not supported"},
        {"bmp palette", bmpHeader(4, 4, 8, 0, 1000), ImageFormat::Bmp, "palette"},
        {"bmp palette cut", bmpHeader(4, 4, 8, 0, 200), ImageFormat::Bmp, "truncated"},
        {"bmp offset beyond", bmpHeader(1, 1, 24, 0, 0, 40, 5000) + QByteArray(8, 'x'), ImageFormat::Bmp, "truncated"},
        {"bmp offset inside header", bmpHeader(1, 1, 24, 0, 0, 40, 20) + QByteArray(8, 'x'), ImageFormat::Bmp, "offset"},
        {"bmp rle without end", bmpHeader(4, 10, 8, 1, 2) + QByteArray(8, '\0') + QByteArray("\x02\x01", 2), ImageFormat::Bmp, "truncated"},
        {"pnm huge", QByteArray("P6 40000 10 255\n"), ImageFormat::Ppm, "too large"},
        {"pnm big, no data", QByteArray("P6 16000 16000 255\n"), ImageFormat::Ppm, "truncated"},
        {"pnm ascii big, no data", QByteArray("P3 16000 16000 255\n1 2 3"), ImageFormat::Ppm, "truncated"},
        {"pnm maxval 0", QByteArray("P2 1 1 0 0"), ImageFormat::Pgm, "out of range"},
        {"pnm maxval big", QByteArray("P2 1 1 70000 0"), ImageFormat::Pgm, "out of range"},
        {"pnm long number", QByteArray("P2 1 1 99999999999 0"), ImageFormat::Pgm, "too large"},
        {"pnm letter", QByteArray("P2 1 x 255 0"), ImageFormat::Pgm, "number"},
        {"pnm P7", QByteArray("P7 1 1 255 0"), ImageFormat::Ppm, "not a PBM"},
        {"pbm bad digit", QByteArray("P1 2 1 0 7"), ImageFormat::Pbm, "0 or 1"},
        {"pnm no end of header", QByteArray("P5 1 1 255"), ImageFormat::Pgm, "truncated"},
        {"pcx huge", pcxHeader(8, 3, 65535, 65535, 65535), ImageFormat::Pcx, "too large"},
        {"pcx big, no data", pcxHeader(8, 3, 15999, 15999, 16000), ImageFormat::Pcx, "truncated"},
        {"pcx backwards", pcxHeader(8, 1, 5, 5, 8, 10), ImageFormat::Pcx, "no pixels"},
        {"pcx short lines", pcxHeader(8, 1, 99, 9, 50), ImageFormat::Pcx, "line length"},
        {"pcx 3 bits", pcxHeader(3, 1, 9, 9, 10), ImageFormat::Pcx, "not supported"},
        {"pcx 2 bits 2 planes", pcxHeader(2, 2, 9, 9, 10), ImageFormat::Pcx, "not supported"},
        {"pcx header cut", QByteArray("\x0a\x05\x01\x08", 4), ImageFormat::Pcx, "truncated"},
        {"tga type 5", tgaHeader(5, 4, 4, 24), ImageFormat::Tga, "not a Targa"},
        {"tga huge", tgaHeader(2, 65535, 65535, 24), ImageFormat::Tga, "too large"},
        {"tga big, no data", tgaHeader(2, 16000, 16000, 24), ImageFormat::Tga, "truncated"},
        {"tga rle big, no data", tgaHeader(10, 16000, 16000, 24), ImageFormat::Tga, "truncated"},
        {"tga no width", tgaHeader(2, 0, 4, 24), ImageFormat::Tga, "no pixels"},
        {"tga mapped 16 bits", tgaHeader(1, 4, 4, 16, 1, 4, 24), ImageFormat::Tga, "not supported"},
        {"tga mapped without map", tgaHeader(1, 4, 4, 8), ImageFormat::Tga, "not supported"},
        {"tga map bits", tgaHeader(1, 4, 4, 8, 1, 4, 12), ImageFormat::Tga, "not supported"},
        {"tga map cut", tgaHeader(1, 4, 4, 8, 1, 60000, 32), ImageFormat::Tga, "truncated"},
        {"png huge", pngWithSize(40000, 1), ImageFormat::Png, "too large"},
        {"png big, little data", pngWithSize(16000, 16000), ImageFormat::Png, "truncated"},
        {"png no width", pngWithSize(0, 4), ImageFormat::Png, "PNG"},
        {"png bad checksum", [] { QByteArray p = pngWithSize(4, 4); p[29] = char(p[29] ^ 1); return p; }(), ImageFormat::Png, "PNG"},
        {"jpeg huge", jpegWithSize(65500, 65500), ImageFormat::Jpeg, "too large"},
        {"jpeg big, little data", jpegWithSize(16000, 16000), ImageFormat::Jpeg, "truncated"},
        {"jpeg garbage", QByteArray("\xff\xd8\xff\x00garbage", 11), ImageFormat::Jpeg, "JPEG"},
        {"tiff huge", tiffWithSize(1000000, 1000000), ImageFormat::Tiff, "too large"},
        {"tiff big, no data", tiffWithSize(16000, 16000), ImageFormat::Tiff, "truncated"},
        {"tiff garbage", QByteArray("II*\0\xff\xff\xff\x7f", 8), ImageFormat::Tiff, "TIFF"},
        {"empty bmp", QByteArray(), ImageFormat::Bmp, "truncated"},
        {"empty png", QByteArray(), ImageFormat::Png, "truncated"},
        {"empty jpeg", QByteArray(), ImageFormat::Jpeg, "JPEG"},
        {"empty tiff", QByteArray(), ImageFormat::Tiff, "TIFF"},
        {"empty tga", QByteArray(), ImageFormat::Tga, "truncated"},
        {"empty pnm", QByteArray(), ImageFormat::Ppm, "not a PBM"},
    };
    for (const auto& c : cases) {
        const ReadResult r = read(c.data, c.format);
        EXPECT_FALSE(r.ok()) << c.name;
        // Compares a part of the text, with case, so the wording around it may change but these
        // words may not.
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.error))) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(r.picture.isEmpty()) << c.name;
    }
}

TEST(Robustness, RleWritesOutsideThePictureAreDropped) {
    // Runs longer than the row, a delta far beyond the picture, absolute runs
    // past the edge: the picture stays 4 by 2 and reads.
    const QByteArray rle("\xff\x01\x00\x02\xff\xff\x00\x00\x00\x05\x01\x01\x01\x01\x01\x00\x00\x01", 18);
    // The pixel data start at 62: 54 bytes of headers and two palette entries of four bytes, black
    // as 0 and white as 1.
    QByteArray file = bmpHeader(4, 2, 8, 1, 2, 40, 62) + QByteArray("\0\0\0\0\xff\xff\xff\0", 8) + rle;
    const ReadResult r = read(file, ImageFormat::Bmp);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // BMP rows run from the bottom up, so the first run, 255 pixels of white, fills the row y = 1
    // and its other 251 pixels are dropped.
    EXPECT_EQ(r.picture.pixel(3, 1), makeColour(255, 255, 255));
    // The delta of 255 by 255 leads past the top row, so nothing is written there and its pixels
    // keep the value 0.
    EXPECT_EQ(r.picture.pixel(0, 0), 0u);
}

// A run-length packet may claim more pixels than the picture has left: the
// picture takes what fits, and the pixels the packet claims beyond the end
// are neither stored nor read from the file.
TEST(Robustness, TgaRunsPastThePictureEndAreCut) {
    // Targa stores a pixel's blue first and its red last.
    const auto bgr = [](int r, int g, int b) { return QByteArray(1, char(b)) + char(g) + char(r); };
    const Colour a = makeColour(10, 20, 30), b = makeColour(40, 50, 60), c = makeColour(70, 80, 90);
    const struct {
        const char* name;
        int type, bits;
        bool fromTop;
        // A packet's first byte has its top bit set for a repeat, and the low seven bits hold the
        // count less one. 0x83 repeats one pixel 4 times; 0x7f then claims 128 raw pixels, of
        // which only 2 fit the 6 of the picture.
        QByteArray packets;
        std::vector<Colour> pixels;  // in file order
    } cases[] = {
        // The file ends with the last pixel that fits: reading on would find it cut off.
        {"raw packet", 10, 24, false,
         QByteArray(1, char(0x83)) + bgr(10, 20, 30) + char(0x7f) + bgr(40, 50, 60) + bgr(70, 80, 90),
         {a, a, a, a, b, c}},
        {"raw grey packet", 11, 8, true, QByteArray("\x81\x0a\x7f\x14\x1e\x28\x32", 7),
         {makeColour(10, 10, 10), makeColour(10, 10, 10), makeColour(20, 20, 20), makeColour(30, 30, 30),
          makeColour(40, 40, 40), makeColour(50, 50, 50)}},
        {"repeat packet", 10, 24, false,
         QByteArray(1, char(0x01)) + bgr(10, 20, 30) + bgr(40, 50, 60) + char(0xff) + bgr(70, 80, 90),
         {a, b, c, c, c, c}},
    };
    // The packets and expected pixels above are made for exactly these 6 pixels; another size
    // needs new cases.
    constexpr int kWidth = 3, kHeight = 2;
    for (const auto& t : cases) {
        QByteArray file = tgaHeader(t.type, kWidth, kHeight, t.bits);
        if (t.fromTop) file[17] = char(0x20);
        file += t.packets;
        const ReadResult r = read(file, ImageFormat::Tga);
        ASSERT_TRUE(r.ok()) << t.name << ": " << r.error.toStdString();
        ASSERT_EQ(kWidth, r.picture.width()) << t.name;
        ASSERT_EQ(kHeight, r.picture.height()) << t.name;
        for (int n = 0; n < kWidth * kHeight; ++n) {
            // File order to picture position: pixel 4 is column 1 of the second stored row, which
            // is y = 1 when stored from the top and y = 0 when stored from the bottom.
            const int x = n % kWidth, y = t.fromTop ? n / kWidth : kHeight - 1 - n / kWidth;
            EXPECT_EQ(t.pixels[size_t(n)], r.picture.pixel(x, y)) << t.name << " pixel " << x << "," << y;
        }
    }
}

TEST(Robustness, LimitsAreTheCallersToSet) {
    const QByteArray bmp = encoded(s::colourPicture(20, 20), ImageFormat::Bmp);
    // Shows that the picture reads under the default limits, so that the refusals below come from
    // the limits set.
    EXPECT_TRUE(read(bmp, ImageFormat::Bmp).ok());
    ReadLimits side;
    side.maxSide = 16;
    ReadLimits pixels;
    // One less than the 20 by 20 = 400 pixels of the picture, whose sides stay within the default
    // `maxSide`. The other limit object tests the side alone in the same way.
    pixels.maxPixels = 399;
    for (const ReadLimits& limits : {side, pixels})
        for (ImageFormat f : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Tiff, ImageFormat::Tga,
                              ImageFormat::Ppm})
            EXPECT_TRUE(read(encoded(s::colourPicture(20, 20), f), f, limits).error.contains("too large")) << int(f);
}

TEST(Robustness, SeedCorpusReplays) {
    // Each folder is read as one format; the seeds in "pnm" all go in as `Ppm`, whichever kind of
    // PNM they hold.
    const std::map<QString, ImageFormat> folders = {
        {"bmp", ImageFormat::Bmp}, {"jpeg", ImageFormat::Jpeg}, {"png", ImageFormat::Png}, {"tiff", ImageFormat::Tiff},
        {"tga", ImageFormat::Tga}, {"pcx", ImageFormat::Pcx},   {"pnm", ImageFormat::Ppm}};
    ReadLimits fuzzLimits;  // the limits the fuzz targets read with
    fuzzLimits.maxPixels = int64_t(1) << 22;
    for (const auto& [folder, format] : folders) {
        // The macro must expand to a string literal, as it is joined to "/" when compiled.
        const QDir dir(QStringLiteral(VOLMAR_IMAGING_CORPUS "/") + folder);
        const QStringList files = dir.entryList(QDir::Files);
        // A missing folder lists no files either, and would otherwise pass without a single read.
        EXPECT_FALSE(files.isEmpty()) << folder.toStdString();
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const ReadResult r = read(f.readAll(), format, fuzzLimits);
            expectSane(r, fuzzLimits);
            // Seeds named "ok-..." are good files.
            if (name.startsWith("ok-")) {
                EXPECT_TRUE(r.ok()) << name.toStdString() << ": " << r.error.toStdString();
            }
        }
    }
}
