// Picture files that are no proper picture files: a FIFO, a device, a folder,
// and small files that claim large pictures. Each is refused at once with its
// message and without making the picture; pictures that compress well still
// read.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <tiffio.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "block_table_tiff.h"
#include "child_run.h"
#include "file_watch.h"
#include "rgb_tiff_fields.h"
#include "stream_header_tiff.h"
#include "image_io.h"
#include "sample_files.h"

namespace volmar::imaging {
namespace {

using volmar::testing::jbigTiff;
using volmar::testing::jpegTiffClaiming;
using volmar::testing::mountSmallFilesystem;
using volmar::testing::OpenWatch;
using volmar::testing::runInChild;
using volmar::testing::webpLosslessClaiming;
using volmar::testing::webpTiff;
using volmar::testing::withWebpClaim;
namespace s = samples;

// Well beyond what refusing a file needs, far below any of the pictures
// claimed here (256 MB and more).
constexpr int64_t kFlatKiB = 16 * 1024;

// What refusing a file whose first strip or tile fails to decode may take.
// Under the address sanitizer every block allocated costs an eighth of its
// size in shadow memory at once, written or not: a decoder that sets up its
// blocks for the claimed picture (up to 1 GiB of them) before it fails takes
// up to 128 MB more; the picture itself would take 1 GiB more still.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kFirstBlockKiB = kFlatKiB + 192 * 1024;
#else
constexpr int64_t kFirstBlockKiB = kFlatKiB;
#endif

// A bound of memory where every block allocated costs an eighth of its size
// more (in shadow memory, under the address sanitizer).
constexpr int64_t withShadow(int64_t kib) {
#if defined(__SANITIZE_ADDRESS__)
    return kib + kib / 8;
#else
    return kib;
#endif
}

ReadResult decode(const QByteArray& data, ImageFormat format) {
    return decodeImage(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), format);
}

QByteArray le16(uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char((v >> 8) & 255)); }
QByteArray le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
void put32be(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (24 - 8 * i)) & 255);
}

// A TIFF of one grey (or, at 1 bit, bilevel; or with 3 samples or more, RGB)
// strip or tile that claims `width` by `height` pixels (the strip as large,
// the tile too or `tileSide` pixels square) and holds `dataBytes` bytes of
// data (at least 10: a deflate stream of nothing, then zeros).
QByteArray tiffClaimingPixels(uint32_t width, uint32_t height, int compression, bool tiled, int bits, uint32_t samples,
                              int dataBytes, uint32_t tileSide = 0) {
    struct Entry {
        int tag, type;
        uint32_t value;
    };
    std::vector<Entry> entries = {{256, 4, width}, {257, 4, height}, {258, 3, uint32_t(bits)},
                                  {259, 3, uint32_t(compression)}, {262, 3, samples >= 3 ? 2u : bits == 1 ? 0u : 1u}};
    const uint32_t count = tiled ? 10 : 9;
    const uint32_t dataAt = 8 + 2 + 12 * count + 4;
    const uint32_t bytes = uint32_t(dataBytes);
    if (tiled) {
        entries.insert(entries.end(),
                       {{277, 3, samples}, {322, 4, tileSide ? tileSide : width}, {323, 4, tileSide ? tileSide : height},
                        {324, 4, dataAt}, {325, 4, bytes}});
    } else {
        entries.insert(entries.end(), {{273, 4, dataAt}, {277, 3, samples}, {278, 4, height}, {279, 4, bytes}});
    }
    QByteArray b = QByteArray("II*\0", 4) + le32(8) + le16(count);
    for (const Entry& e : entries) b += le16(uint32_t(e.tag)) + le16(uint32_t(e.type)) + le32(1) + le32(e.value);
    b += le32(0);
    return b + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01\x00\x00", 10) + QByteArray(dataBytes - 10, '\0');
}

// The same, square, with 10 bytes of data.
QByteArray tiffClaiming(uint32_t side, int compression, bool tiled, int bits = 8, uint32_t samples = 1) {
    return tiffClaimingPixels(side, side, compression, tiled, bits, samples, 10);
}

QByteArray bmpRleClaiming(int32_t side, int bpp) {
    const uint32_t colours = 2, offset = 14 + 40 + 4 * colours;
    QByteArray b = QByteArray("BM") + le32(0) + le32(0) + le32(offset) + le32(40) + le32(uint32_t(side)) +
                   le32(uint32_t(side)) + le16(1) + le16(uint32_t(bpp)) + le32(bpp == 8 ? 1 : 2) + le32(0) +
                   le32(0) + le32(0) + le32(colours) + le32(0);
    b += QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    for (int i = 0; i < 1000; ++i) b += QByteArray("\xff\x01", 2);  // runs of 255 pixels
    return b;
}

// 8 bits in one plane, 16000 by 16000: a run-length file of 5 MB cannot give
// its 256 MB (one byte gives less than 32).
QByteArray pcxClaiming() {
    QByteArray b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b.replace(8, 2, le16(15999));
    b.replace(10, 2, le16(15999));
    b[65] = 1;
    b.replace(66, 2, le16(16000));
    return b + QByteArray(5 << 20, '\x01');
}

QByteArray tgaRleClaiming() {
    QByteArray b(18, '\0');
    b[2] = 10;
    b.replace(12, 2, le16(16000));
    b.replace(14, 2, le16(16000));
    b[16] = 24;
    return b + QByteArray(1000, '\xff');
}

QByteArray encoded(const Picture& p, ImageFormat f) {
    QByteArray out;
    encodeImage(p, f, out);
    return out;
}

QByteArray pngClaiming(uint32_t side) {
    QByteArray png = encoded(s::colourPicture(4, 4), ImageFormat::Png);
    put32be(png, 16, side);
    put32be(png, 20, side);
    uint32_t c = 0xffffffffu;
    for (char ch : png.mid(12, 17)) {
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    put32be(png, 29, ~c);
    return png;
}

QByteArray jpegClaiming(int side) {
    QByteArray jpg = encoded(s::colourPicture(16, 16), ImageFormat::Jpeg);
    const int sof = int(jpg.indexOf(QByteArray("\xff\xc0", 2)));
    for (int at : {sof + 5, sof + 7}) {
        jpg[at] = char(side >> 8);
        jpg[at + 1] = char(side & 255);
    }
    return jpg;
}

// What a read gives, as text: "ok" or the error.
std::string readInChild(const QByteArray& data, ImageFormat format) {
    const ReadResult r = decode(data, format);
    return r.ok() ? std::string("ok") : r.error.toStdString();
}

TEST(PictureFileBounds, OnlyARegularFileIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("waiting.png"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    const QString paths[] = {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom"),
                             dir.filePath(QStringLiteral("folder.bmp"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Not even opened: a watch on the FIFO and the folder sees no open
        // (the devices are left unwatched, others may open them meanwhile).
        const bool ours = path.startsWith(dir.path());
        OpenWatch watch(path.toStdString());
        ASSERT_TRUE(!ours || watch.watching());
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            return r.ok() ? std::string("read") : r.error.toStdString();
        });
        EXPECT_TRUE(run.finished) << "the read did not end";
        if (!run.finished) continue;
        EXPECT_EQ("Cannot read the image file \"" + path.toStdString() + "\": not a regular file", run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
        if (ours) {
            EXPECT_FALSE(watch.opened()) << "the file was opened";
        }
    }
}

TEST(PictureFileBounds, ASmallTiffClaimingAHugePictureIsRefusedUnmade) {
    const QByteArray tiff = tiffClaiming(16384, COMPRESSION_ADOBE_DEFLATE, false);
    ASSERT_EQ(132, tiff.size());
    const auto run = runInChild([&] { return readInChild(tiff, ImageFormat::Tiff); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ("the file is truncated or corrupt", run.text);
    // The picture alone would take 1 GiB.
    EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
}

// Every reader refuses a picture that its file cannot give, compressed at the
// coding's greatest ratio or stored plain, before making it.
TEST(PictureFileBounds, APictureTheFileCannotHoldIsNotMade) {
    const struct {
        const char* name;
        QByteArray data;
        ImageFormat format;
    } cases[] = {
        {"tiff lzw", tiffClaiming(16384, COMPRESSION_LZW, false), ImageFormat::Tiff},
        {"tiff packbits", tiffClaiming(16384, COMPRESSION_PACKBITS, false), ImageFormat::Tiff},
        {"tiff plain tiles", tiffClaiming(16384, COMPRESSION_NONE, true), ImageFormat::Tiff},
        {"tiff deflate tiles", tiffClaiming(16384, COMPRESSION_ADOBE_DEFLATE, true), ImageFormat::Tiff},
        {"tiff zstd", tiffClaiming(16384, COMPRESSION_ZSTD, false), ImageFormat::Tiff},
        {"tiff group 4 fax", tiffClaiming(16384, COMPRESSION_CCITTFAX4, false, 1), ImageFormat::Tiff},
        {"bmp rle8", bmpRleClaiming(16000, 8), ImageFormat::Bmp},
        {"bmp rle4", bmpRleClaiming(16000, 4), ImageFormat::Bmp},
        {"pcx rle", pcxClaiming(), ImageFormat::Pcx},
        {"tga rle", tgaRleClaiming(), ImageFormat::Tga},
        {"ppm", QByteArray("P6 16000 16000 255\n") + QByteArray(1000, '\x10'), ImageFormat::Ppm},
        {"png", pngClaiming(16000), ImageFormat::Png},
        {"jpeg", jpegClaiming(16000), ImageFormat::Jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runInChild([&] { return readInChild(c.data, c.format); });
        EXPECT_TRUE(run.finished);
        EXPECT_EQ("the file is truncated or corrupt", run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
    }
}

// JBIG, LERC and WebP have no greatest ratio that bounds the picture by its
// file: a TIFF in one of them that claims 16384 by 16384 pixels (bilevel,
// grey or RGB) in a strip or tile of a few bytes is refused once its first
// strip or tile fails to decode, before the picture (1 GiB) is made: opened
// by its name, as the program reads it, and from bytes in memory.
TEST(PictureFileBounds, ATiffInACodingWithoutABoundIsRefusedBeforeItsPictureIsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    const struct {
        int compression, bits;
        uint32_t samples;
    } cases[] = {
        {COMPRESSION_JBIG, 1, 1}, {COMPRESSION_JBIG, 8, 1}, {COMPRESSION_LERC, 8, 1},
        {COMPRESSION_LERC, 8, 3}, {COMPRESSION_WEBP, 8, 1}, {COMPRESSION_WEBP, 8, 3},
    };
    for (const auto& c : cases)
        for (bool tiled : {false, true}) {
            SCOPED_TRACE("compression " + std::to_string(c.compression) + ", " + std::to_string(c.bits) + " bits, " +
                         std::to_string(c.samples) + (tiled ? " samples, tiled" : " samples, strips"));
            const QByteArray tiff = tiffClaiming(16384, c.compression, tiled, c.bits, c.samples);
            ASSERT_EQ(tiled ? 144 : 132, tiff.size());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(tiff.size(), file.write(tiff));
            file.close();
            for (const bool named : {true, false}) {
                SCOPED_TRACE(named ? "opened by its name" : "in memory");
                const auto run = runInChild([&] {
                    if (!named) return readInChild(tiff, ImageFormat::Tiff);
                    const ReadResult r = readImageFile(path);
                    return r.ok() ? std::string("ok") : r.error.toStdString();
                });
                ASSERT_TRUE(run.finished);
                // Read by name, the message names the file first. An RGB
                // strip or tile of the claimed size (805 MB decoded) is
                // refused as too large for the picture before anything
                // decodes.
                const size_t at = run.text.find(c.samples == 3 ? "the TIFF strips or tiles are too large for its picture"
                                                               : "the TIFF data cannot be read (");
                EXPECT_TRUE(named ? at != std::string::npos : at == 0) << run.text;
                EXPECT_LT(run.peakGrowthKiB, kFirstBlockKiB);
            }
        }
}

// A 100 by 100 RGB picture stored, as some programs store it, in one tile of
// `tile` by `tile` pixels (deflate: a tile of 8192 by 8192 takes 200 MB
// decoded, 200 KB in the file), written by libtiff; `picture` gets the
// picture.
QByteArray smallPictureInAHugeTile(uint32_t tile, Picture& picture) {
    const uint32_t side = 100;
    picture = Picture(int(side), int(side));
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return {};
    std::vector<uint8_t> row(size_t(tile) * 3), out(1 << 20);
    std::string packed;
    for (uint32_t y = 0; y < tile; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; y < side && x < side; ++x) {
            const Colour c = makeColour(int(x * 2), int(y * 2), int((x * y) % 256));
            picture.setPixel(int(x), int(y), c);
            row[x * 3] = uint8_t(redOf(c));
            row[x * 3 + 1] = uint8_t(greenOf(c));
            row[x * 3 + 2] = uint8_t(blueOf(c));
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == tile ? Z_FINISH : Z_NO_FLUSH;
        int state = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            state = deflate(&z, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && state != Z_STREAM_END));
    }
    deflateEnd(&z);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("tile.tif")));
    TIFF* t = TIFFOpen(path.constData(), "w");
    if (!t) return {};
    volmar::testing::setRgbFields(t, side, side);
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(t, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, tile);
    const tmsize_t written = TIFFWriteRawTile(t, 0, packed.data(), tmsize_t(packed.size()));
    TIFFClose(t);
    if (written < 0) return {};
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same picture in one uncompressed tile of `tile` by `tile` pixels, made
// by hand (libtiff would want the whole tile in memory to write it): the
// file's bytes up to the end of the picture's rows; the tile goes on to
// `fileSize` bytes, which the caller leaves a hole of zeros in the file.
QByteArray smallPictureInAPlainTile(uint32_t tile, const Picture& picture, uint64_t& fileSize) {
    const uint32_t side = uint32_t(picture.width());
    QByteArray out(256, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    auto put16 = [&](size_t at, uint16_t v) { p[at] = uchar(v), p[at + 1] = uchar(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
    const uint32_t data = 256, bitsAt = 160;
    p[0] = p[1] = 'I';
    put16(2, 42);
    put32(4, 8);
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {{256, 4, 1, side},       {257, 4, 1, side},          {258, 3, 3, bitsAt}, {259, 3, 1, 1},
                   {262, 3, 1, 2},          {277, 3, 1, 3},             {284, 3, 1, 1},      {322, 4, 1, tile},
                   {323, 4, 1, tile},       {324, 4, 1, data},          {325, 4, 1, tile * tile * 3}};
    put16(8, uint16_t(std::size(entries)));
    size_t at = 10;
    for (const auto& e : entries) {
        put16(at, e.tag), put16(at + 2, e.type), put32(at + 4, e.count);
        if (e.type == 3 && e.count == 1) {
            put16(at + 8, uint16_t(e.value));
        } else {
            put32(at + 8, e.value);
        }
        at += 12;
    }
    put32(at, 0);
    for (int k = 0; k < 3; ++k) put16(bitsAt + 2 * k, 8);
    QByteArray rows(qsizetype(side) * tile * 3, '\0');
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const Colour c = picture.pixel(int(x), int(y));
            char* q = rows.data() + (size_t(y) * tile + x) * 3;
            q[0] = char(redOf(c)), q[1] = char(greenOf(c)), q[2] = char(blueOf(c));
        }
    fileSize = data + uint64_t(tile) * tile * 3;
    return out + rows;
}

// Whatever its strips or tiles claim, a TIFF is read within the bound of
// pictures (half as much again as the picture it makes, and 64 MB), or it is
// refused, before anything the size of the claim is allocated: a row of 65535
// samples a pixel (a few hundred bytes of LERC, or 70 KB of Zstandard that
// could decode to 2 GB), a tall narrow picture in one huge tile. A small
// picture in one huge tile reads as written, decoding only the rows of the
// tile that lie in the picture. Opened by name, as the program reads a file.
TEST(PictureFileBounds, AHugeRowOrTileIsReadOrRefusedWithinThePicturesBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Picture inTile;
    const QByteArray hugeTile = smallPictureInAHugeTile(8192, inTile);
    ASSERT_FALSE(hugeTile.isEmpty());
    uint64_t plainTileFile = 0;
    const QByteArray plainTile = smallPictureInAPlainTile(8192, inTile, plainTileFile);
    const std::string tooLarge = "the TIFF strips or tiles are too large for its picture of ";
    const struct {
        const char* name;
        QByteArray data;
        std::string text;  // the refusal, "ok" where the picture reads
        int64_t pictureBytes;
        uint64_t fileSize = 0;  // more than the data: the rest a hole of zeros
    } cases[] = {
        {"65535 samples a pixel, lerc", tiffClaimingPixels(32768, 1, COMPRESSION_LERC, false, 8, 65535, 10),
         tooLarge + "32768 by 1 pixels", 32768 * 4},
        {"65535 samples a pixel, 16 bits, lerc", tiffClaimingPixels(32768, 1, COMPRESSION_LERC, false, 16, 65535, 10),
         tooLarge + "32768 by 1 pixels", 32768 * 4},
        {"65535 samples a pixel, zstd", tiffClaimingPixels(32768, 1, COMPRESSION_ZSTD, false, 8, 65535, 70 * 1024),
         tooLarge + "32768 by 1 pixels", 32768 * 4},
        {"65535 samples a pixel, 16 bits, zstd",
         tiffClaimingPixels(32768, 1, COMPRESSION_ZSTD, false, 16, 65535, 140 * 1024), tooLarge + "32768 by 1 pixels",
         32768 * 4},
        {"65535 samples a pixel, tiled, lerc", tiffClaimingPixels(32768, 1, COMPRESSION_LERC, true, 8, 65535, 10),
         tooLarge + "32768 by 1 pixels", 32768 * 4},
        {"16 by 8192 in one tile", tiffClaimingPixels(16, 8192, COMPRESSION_ADOBE_DEFLATE, true, 8, 3, 1024, 8192),
         tooLarge + "16 by 8192 pixels", 16 * 8192 * 4},
        {"100 by 100 in one tile of 8192 by 8192", hugeTile, "ok", 100 * 100 * 4},
        {"100 by 100 in one uncompressed tile of 8192 by 8192", plainTile, "ok", 100 * 100 * 4, plainTileFile},
    };
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(c.data.size(), file.write(c.data));
        if (c.fileSize) {
            ASSERT_TRUE(file.resize(qint64(c.fileSize)));
        }
        file.close();
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            if (!r.ok()) return r.error.toStdString();
            return r.picture.samePixels(inTile) ? std::string("ok") : std::string("read wrong");
        });
        EXPECT_TRUE(run.finished) << run.ending();
        if (!run.finished) continue;
        EXPECT_EQ(c.text == "ok" ? c.text : "Cannot read the image file \"" + path.toStdString() + "\": " + c.text,
                  run.text);
        EXPECT_LT(run.peakGrowthKiB, c.pictureBytes * 3 / 2 / 1024 + 64 * 1024);
    }
}

// The JBIG decoder allocates by the header of its stream, all its planes at
// once, and ends the process where it cannot (a height of about 2^32, two
// bytes of a header changed), or decodes on for ever (a width of about 2^32).
// A stream whose header does not fit the TIFF's strip is refused before it
// is decoded, at once and with little memory; one that fits reads as
// written. Opened by name, as the program reads a file.
TEST(PictureFileBounds, AJbigStreamLargerThanItsTiffIsNeverDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Picture written;
    const std::string refused = "the JBIG data of the TIFF claims a picture of ";
    const struct {
        const char* name;
        int planes;
        uint32_t width, height;
        std::string text;  // "ok" where the picture reads
    } cases[] = {
        {"as written", 0, 0, 0, "ok"},
        {"height of about 2^32", 1, 64, 0xFFFF0028u, refused + "64 by 4294901800 pixels in 1 bit planes"},
        {"width of about 2^32, height 20", 1, 0xFFFFFFF0u, 20, refused + "4294967280 by 20 pixels in 1 bit planes"},
        {"one row more than the strip", 1, 64, 41, refused + "64 by 41 pixels in 1 bit planes"},
        {"one column more than the strip", 1, 65, 40, refused + "65 by 40 pixels in 1 bit planes"},
        {"as large as the strip, stated anew", 1, 64, 40, "ok"},
        {"2 bit planes", 2, 64, 40, refused + "64 by 40 pixels in 2 bit planes"},
        {"255 bit planes", 255, 64, 40, refused + "64 by 40 pixels in 255 bit planes"},
    };
    const QString path = dir.filePath(QStringLiteral("jbig.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = jbigTiff(written, c.planes, c.width, c.height);
        ASSERT_FALSE(data.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(data.size(), file.write(data));
        file.close();
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            if (!r.ok()) return r.error.toStdString();
            return r.picture.samePixels(written) ? std::string("ok") : std::string("read wrong");
        });
        EXPECT_TRUE(run.finished) << run.ending();
        if (!run.finished) continue;
        EXPECT_EQ(c.text == "ok" ? c.text
                                 : "Cannot read the image file \"" + path.toStdString() + "\": " + c.text +
                                       ", which does not fit its strip of 64 by 40 pixels",
                  run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
    }
}

// libwebp decodes the transforms and the map of codes of a lossless stream
// before it compares the stream's picture with the strip's buffer: a stream
// that claims 16383 by 16383 pixels took 192 MiB to be refused. A stream
// whose header claims more than its strip or tile is refused before it is
// decoded, at once and with little memory; one that fits reads as written.
// (libtiff itself compares a JPEG stream's frame with its strip before the
// JPEG decoder allocates anything for it.)
TEST(PictureFileBounds, AWebpStreamLargerThanItsStripOrTileIsNeverDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Picture picture = s::colourPicture(64, 64);
    const QByteArray claim = webpLosslessClaiming(16383);
    const std::string refused =
        "the WebP data of the TIFF claims a picture of 16383 by 16383 pixels, which does not fit its ";
    const QByteArray strips24 = webpTiff(picture, false, {}, COMPRESSION_WEBP, 24);
    const QByteArray wideTiles = webpTiff(picture, true, {}, COMPRESSION_WEBP, 0, 32, 16);
    const QByteArray highTiles = webpTiff(picture, true, {}, COMPRESSION_WEBP, 0, 16, 32);
    // The refusal of a stream claiming `w` by `h` pixels in its `block`.
    const auto claiming = [](int w, int h, const std::string& block) {
        return "the WebP data of the TIFF claims a picture of " + std::to_string(w) + " by " + std::to_string(h) +
               " pixels, which does not fit its " + block;
    };
    const struct {
        const char* name;
        QByteArray data;
        std::string text;  // "ok" where the picture reads
    } cases[] = {
        {"strip as written", webpTiff(picture, false), "ok"},
        {"tile as written", webpTiff(picture, true), "ok"},
        {"strips of 24 rows as written", webpTiff(picture, false, {}, COMPRESSION_WEBP, 24), "ok"},
        // Each stream against its own strip or tile, at its size and one
        // past it: the last strip of 16 rows, tiles wider than high and
        // higher than wide.
        {"first strip of 24 rows claiming 25",
         withWebpClaim(strips24, 0, 64, 25), claiming(64, 25, "strip of 64 by 24 pixels")},
        {"first strip of 24 rows claiming 65 columns",
         withWebpClaim(strips24, 0, 65, 24), claiming(65, 24, "strip of 64 by 24 pixels")},
        {"last strip of 16 rows claiming 16", withWebpClaim(strips24, 2, 64, 16), "ok"},
        {"last strip of 16 rows claiming 17",
         withWebpClaim(strips24, 2, 64, 17), claiming(64, 17, "strip of 64 by 16 pixels")},
        {"tiles of 32 by 16 as written", wideTiles, "ok"},
        {"a tile of 32 by 16 claiming 33 by 16",
         withWebpClaim(wideTiles, 5, 33, 16), claiming(33, 16, "tile of 32 by 16 pixels")},
        {"a tile of 32 by 16 claiming 32 by 17",
         withWebpClaim(wideTiles, 5, 32, 17), claiming(32, 17, "tile of 32 by 16 pixels")},
        {"tiles of 16 by 32 as written", highTiles, "ok"},
        {"a tile of 16 by 32 claiming 17 by 32",
         withWebpClaim(highTiles, 7, 17, 32), claiming(17, 32, "tile of 16 by 32 pixels")},
        {"a tile of 16 by 32 claiming 16 by 33",
         withWebpClaim(highTiles, 7, 16, 33), claiming(16, 33, "tile of 16 by 32 pixels")},
        {"strip claiming 16383 by 16383", webpTiff(picture, false, claim), refused + "strip of 64 by 64 pixels"},
        {"tile claiming 16383 by 16383", webpTiff(picture, true, claim), refused + "tile of 64 by 64 pixels"},
        {"jpeg strip claiming 16384 by 16384", jpegTiffClaiming(picture, 16384),
         "the TIFF data cannot be read (JPEGPreDecode: JPEG strip/tile size exceeds expected dimensions, expected "
         "64x64, got 16384x16384)"},
    };
    const QString path = dir.filePath(QStringLiteral("webp.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(c.data.size(), file.write(c.data));
        file.close();
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            if (!r.ok()) return r.error.toStdString();
            return r.picture.samePixels(picture) ? std::string("ok") : std::string("read wrong");
        });
        EXPECT_TRUE(run.finished) << run.ending();
        if (!run.finished) continue;
        EXPECT_EQ(c.text == "ok" ? c.text : "Cannot read the image file \"" + path.toStdString() + "\": " + c.text,
                  run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
    }
}

// RGB in 65535 planes (one row a strip, one pixel a row) or a palette picture
// in tiles of one pixel, their tables of offsets and byte counts stored as
// SHORTs: libtiff's tables take 16 bytes a block, eight times the file's. The
// tables of the planes that are not read are never loaded: 1 by 256 pixels
// (a file of 67 MB, nearly all tables; libtiff loaded them whole to 297 MB)
// and 1 by 1024 (268 MB; 1.2 GB) read within the bound of pictures, and so
// does a small picture in tiles of a pixel; a picture whose blocks the read
// needs would take more in their tables than the bound allows is refused
// before they are loaded (4096 by 2048 took 151 MB, and 163 MB with its
// tables loaded as read).
// Opened by name, as the program reads a file; the files are sparse, their
// tables but for the blocks read a hole.
TEST(PictureFileBounds, TablesOfManyBlocksAreLoadedOnlyAsFarAsTheyAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using volmar::testing::BlockTableTiff;
    const struct {
        const char* name;
        BlockTableTiff file;
        std::string text;  // the refusal, "ok" where the picture reads
    } cases[] = {
        {"1 by 256 in 65535 planes", {1, 256, 65535, false, 1, 1, 3 * 256}, "ok"},
        {"1 by 1024 in 65535 planes", {1, 1024, 65535, false, 1, 1, 3 * 1024}, "ok"},
        {"512 by 256 palette in tiles of 1 by 1", {512, 256, 1, true, 1, 1, 512 * 256}, "ok"},
        // More than 2^20 blocks: tables grown as the blocks are read would
        // hold the old and the new ones at once (127 MB).
        {"1990 by 2000 palette in tiles of 1 by 1", {1990, 2000, 1, true, 1, 1, 1990 * 2000}, "ok"},
        {"4096 by 2048 palette in tiles of 1 by 1", {4096, 2048, 1, true, 1, 1, 0},
         "the TIFF is stored in too many strips or tiles for its picture of 4096 by 2048 pixels"},
    };
    const QString path = dir.filePath(QStringLiteral("tables.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(volmar::testing::writeBlockTableTiff(QFile::encodeName(path).toStdString(), c.file));
        // The picture that the file holds where it reads: each row's red,
        // green and blue from the first three planes, or each pixel's entry
        // of the palette from its tile.
        const BlockTableTiff& f = c.file;
        Picture expected(int(f.width), int(f.height));
        using volmar::testing::blockValue;
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x) {
                const uint32_t mapped = volmar::testing::paletteColour(blockValue(uint64_t(y) * f.width + x));
                expected.setPixel(int(x), int(y),
                                  f.palette ? makeColour(int(mapped >> 16), int(mapped >> 8 & 255), int(mapped & 255))
                                            : makeColour(blockValue(y), blockValue(f.height + y),
                                                         blockValue(2 * f.height + y)));
            }
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            if (!r.ok()) return r.error.toStdString();
            return r.picture.samePixels(expected) ? std::string("ok") : std::string("read wrong");
        });
        QFile::remove(path);
        EXPECT_TRUE(run.finished) << run.ending();
        if (!run.finished) continue;
        EXPECT_EQ(c.text == "ok" ? c.text : "Cannot read the image file \"" + path.toStdString() + "\": " + c.text,
                  run.text);
        const int64_t pictureBytes = int64_t(f.width) * f.height * 4;
        EXPECT_LT(run.peakGrowthKiB, withShadow(pictureBytes * 3 / 2 / 1024 + 64 * 1024));
    }
}

// A TIFF of one strip holding a black picture, written by libtiff: RGB, or
// bilevel where `bilevel` is set.
QByteArray blackTiff(int side, int compression, bool bilevel = false) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("black.tif")));
    TIFF* t = TIFFOpen(path.constData(), "w");
    if (!t) return {};
    const int samples = bilevel ? 1 : 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(side));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(side));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bilevel ? 1 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(side));
    if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, 9);
    if (compression == COMPRESSION_WEBP) TIFFSetField(t, TIFFTAG_WEBP_LOSSLESS, 1);
    const std::vector<uint8_t> black(size_t(side) * side * samples / (bilevel ? 8 : 1), 0);
    const tmsize_t written = TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(black.data()), tmsize_t(black.size()));
    TIFFClose(t);
    if (written < 0) return {};
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files as small as their coding makes them, close to its greatest ratio;
// and in the codings that have no such ratio.
TEST(PictureFileBounds, PicturesThatCompressWellStillRead) {
    // TIFF's LZW comes close to its greatest ratio only on a large picture.
    Picture large(2048, 2048);
    large.fill(makeColour(0, 0, 0));
    Picture black(1024, 1024);
    black.fill(makeColour(0, 0, 0));
    Picture mapped(1024, 1024, QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const struct {
        const char* name;
        QByteArray data;
        ImageFormat format;
        const Picture* picture;
    } cases[] = {
        {"tiff deflate", blackTiff(1024, COMPRESSION_ADOBE_DEFLATE), ImageFormat::Tiff, &black},
        {"tiff lzw", blackTiff(2048, COMPRESSION_LZW), ImageFormat::Tiff, &large},
        {"tiff packbits", blackTiff(1024, COMPRESSION_PACKBITS), ImageFormat::Tiff, &black},
        {"tiff jbig", blackTiff(1024, COMPRESSION_JBIG, true), ImageFormat::Tiff, &black},
        {"tiff lerc", blackTiff(1024, COMPRESSION_LERC), ImageFormat::Tiff, &black},
        {"tiff webp", blackTiff(1024, COMPRESSION_WEBP), ImageFormat::Tiff, &black},
        {"png", encoded(black, ImageFormat::Png), ImageFormat::Png, &black},
        {"jpeg", encoded(black, ImageFormat::Jpeg), ImageFormat::Jpeg, &black},
        {"bmp rle8", s::bmpFile(mapped, {8, false, true}), ImageFormat::Bmp, &mapped},
        {"bmp rle4", s::bmpFile(mapped, {4, false, true}), ImageFormat::Bmp, &mapped},
        {"pcx rle", s::pcxFile(mapped, 8, true), ImageFormat::Pcx, &mapped},
        {"tga rle", s::tgaFile(black, 10, 24, false), ImageFormat::Tga, &black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const ReadResult r = decode(c.data, c.format);
        ASSERT_TRUE(r.ok()) << r.error.toStdString() << " (" << c.data.size() << " bytes)";
        EXPECT_TRUE(r.picture.samePixels(*c.picture));
    }
}

// The names in a folder, sorted, hidden ones included.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What lies at a path, without following a link: "fifo", "link", "folder",
// "file", "socket", "device", "nothing".
std::string kindAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "nothing";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISSOCK(st.st_mode)) return "socket";
    return "device";
}

// Saving onto a FIFO, a device, a socket, a folder or a link to one of them is
// refused before anything is opened, made or written: the special file stays
// what it was, and nothing is left beside it.
TEST(PictureFileBounds, OnlyARegularFileIsReplacedBySaving) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("waiting.png")));
    ASSERT_EQ(0, ::mkfifo(fifo.constData(), 0600));
    ASSERT_EQ(0, ::symlink(fifo.constData(), QFile::encodeName(dir.filePath(QStringLiteral("to-fifo.png"))).constData()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    ASSERT_EQ(0, ::symlink("folder.png", QFile::encodeName(dir.filePath(QStringLiteral("to-folder.png"))).constData()));
    ASSERT_EQ(0, ::symlink("missing.png", QFile::encodeName(dir.filePath(QStringLiteral("to-nothing.png"))).constData()));
    // A device of its own (the null device's numbers), where the right to make one is had.
    const bool device =
        ::mknod(QFile::encodeName(dir.filePath(QStringLiteral("device.png"))).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (device) {
        ASSERT_EQ(0, ::symlink("device.png", QFile::encodeName(dir.filePath(QStringLiteral("to-device.png"))).constData()));
    }
    // A socket, left bound while the test runs.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(dir.filePath(QStringLiteral("socket.png")));
    ASSERT_LT(size_t(sockPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    const QStringList before = namesIn(dir.path());
    const Picture picture = s::colourPicture(40, 30);
    const struct {
        const char* name;
        const char* kind;
        const char* watched;  // the special file behind the name
        const char* watchedKind;
    } cases[] = {
        {"waiting.png", "fifo", "waiting.png", "fifo"},       {"to-fifo.png", "link", "waiting.png", "fifo"},
        {"folder.png", "folder", "folder.png", "folder"},     {"to-folder.png", "link", "folder.png", "folder"},
        {"to-nothing.png", "link", nullptr, nullptr},         {"device.png", "device", "device.png", "device"},
        {"to-device.png", "link", "device.png", "device"},   {"socket.png", "socket", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!device && std::string(c.name).find("device") != std::string::npos) continue;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        OpenWatch watch(dir.filePath(QString::fromLatin1(c.watched ? c.watched : c.name)).toStdString());
        // Under a file size limit of 0 any byte written fails ("File too
        // large"): the refusal must come before the save writes anything.
        const auto run = runInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit nothing{0, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &nothing) != 0) return std::string("no limit");
            return writeImageFile(picture, path).toStdString();
        });
        ASSERT_TRUE(run.finished) << "the save did not end";
        EXPECT_EQ("Cannot write the image file \"" + path.toStdString() + "\": not a regular file", run.text);
        EXPECT_EQ(c.kind, kindAt(path));
        if (c.watched) {
            EXPECT_EQ(c.watchedKind, kindAt(dir.filePath(QString::fromLatin1(c.watched))));
            EXPECT_FALSE(watch.opened()) << "the special file was opened";
        }
        EXPECT_EQ(before, namesIn(dir.path()));
    }
    ::close(sock);
}

// A link to a regular file stays a link; the file it leads to takes the picture.
TEST(PictureFileBounds, SavingThroughALinkReplacesTheFileItLeadsTo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString file = dir.filePath(QStringLiteral("real/picture.png"));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_EQ(QString(), writeImageFile(s::colourPicture(8, 8), file));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_EQ(0, ::symlink("real/picture.png", QFile::encodeName(link).constData()));
    const Picture picture = s::colourPicture(40, 30);
    ASSERT_EQ(QString(), writeImageFile(picture, link));
    EXPECT_EQ("link", kindAt(link));
    EXPECT_EQ("file", kindAt(file));
    EXPECT_TRUE(readImageFile(file).picture.samePixels(picture));
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              QFile::permissions(file) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther));
    EXPECT_EQ(QStringList({QStringLiteral("link.png"), QStringLiteral("real")}), namesIn(dir.path()));
    EXPECT_EQ(QStringList({QStringLiteral("picture.png")}), namesIn(dir.filePath(QStringLiteral("real"))));
}

// A save that fails says why, in the system's words, and leaves the file that
// was there and nothing else.
TEST(PictureFileBounds, AFailedSaveSaysWhyAndLeavesTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Picture large = s::colourPicture(200, 200);  // 120 KB as BMP
    const Picture small = s::colourPicture(4, 4);
    const struct {
        const char* name;
        const char* size;  // of the small file system, empty for none
        bool readOnly;
        const char* target;
        std::string reason;
    } cases[] = {
        {"full disk", "64k", false, "full/old.bmp", std::strerror(ENOSPC)},
        {"read-only folder", "64k", true, "full/old.bmp", std::strerror(EROFS)},
        {"missing folder", "", false, "missing/new.bmp", std::strerror(ENOENT)},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("full")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.target));
        const auto run = runInChild([&]() -> std::string {
            const QString folder = QFileInfo(path).absolutePath();
            QByteArray old;
            if (c.size[0]) {
                if (!mountSmallFilesystem(folder.toStdString(), c.size)) return "unmounted";
                if (!writeImageFile(small, path).isEmpty()) return "no old file";
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly)) return "old file unread";
                old = f.readAll();
                f.close();
                if (c.readOnly && ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                                          MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                    return "not remounted";
            }
            const QStringList before = namesIn(folder);
            std::string out = writeImageFile(large, path).toStdString();
            if (c.size[0]) {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly) || f.readAll() != old) out += "\nthe old file changed";
                if (namesIn(folder) != before) out += "\nsomething was left";
            }
            return out;
        });
        ASSERT_TRUE(run.finished);
        if (run.text == "unmounted") {
            std::cout << "[          ] " << c.name << ": no right to mount a small file system here, not run\n";
            continue;
        }
        EXPECT_EQ("Cannot write the image file \"" + path.toStdString() + "\": " + c.reason, run.text);
    }
}

// A JPEG of a small scan whose header claims 16384 by 16384 pixels, padded
// with `padding` bytes of comment (or application) segments: the padding
// holds no picture and does not make the claim believable.
QByteArray paddedJpeg(int padding, uint8_t marker) {
    QByteArray jpg = jpegClaiming(16384);
    QByteArray segments;
    while (segments.size() < padding) {
        const int length = std::min<int>(65533, padding - int(segments.size()));
        segments += QByteArray(1, '\xff') + QByteArray(1, char(marker)) + QByteArray(1, char((length + 2) >> 8)) +
                    QByteArray(1, char((length + 2) & 255)) + QByteArray(length, 'x');
    }
    return jpg.left(2) + segments + jpg.mid(2);
}

// Files that no reader can make a picture of are refused from their first
// bytes, whatever their size: a gigabyte of zeros under every name, and a
// small JPEG whose padding might pass for the data of its claimed size.
TEST(PictureFileBounds, AFileThatHoldsNoPictureIsRefusedWithoutReadingItAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    for (const char* name : {"zeros", "zeros.png", "zeros.jpg", "zeros.tif", "zeros.bmp", "zeros.tga", "zeros.pcx",
                             "zeros.ppm"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(0, ::ftruncate(f.handle(), off_t(1) << 30));  // sparse: it takes no room
        paths << path;
    }
    for (const auto& [name, marker] : {std::pair{"comment.jpg", 0xFE}, std::pair{"application.jpg", 0xE1}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(paddedJpeg(600 * 1024, uint8_t(marker)));
        paths << path;
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto run = runInChild([&] {
            const ReadResult r = readImageFile(path);
            return r.ok() ? std::string("read") : r.error.toStdString();
        });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(0u, run.text.find("Cannot read the image file \"" + path.toStdString() + "\": ")) << run.text;
        if (path.endsWith(QStringLiteral("zeros"))) {
            EXPECT_NE(std::string::npos, run.text.find("the file is not a picture of a known kind"));
        }
        if (path.endsWith(QStringLiteral("application.jpg")) || path.endsWith(QStringLiteral("comment.jpg"))) {
            EXPECT_NE(std::string::npos, run.text.find("the file is truncated or corrupt"));
        }
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
    }
}

}  // namespace
}  // namespace volmar::imaging
