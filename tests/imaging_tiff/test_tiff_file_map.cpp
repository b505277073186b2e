// TIFF files named by the user in the codings that libtiff decodes, read
// through the reader's map of the file (each piece read when first touched):
// blocks that all claim the same megabyte read little of the file, a file
// shortened or written to while it is read is refused with a clear message,
// and blocks that read the same parts of a large file over and over are
// stopped. Every read runs in a child process, opened by name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "child_run.h"
#include "codecs.h"
#include "image_io.h"
#include "rgb_tiff_fields.h"
#include "shared_claim_tiff.h"
#include "tiff_builder.h"
#include "tiff_file_map.h"
#include "tiff_file_reads.h"

namespace volmar::imaging {
namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using volmar::testing::NamedRead;
using volmar::testing::readByName;

// (JBIG is not among them: libtiff decodes it only in one strip, which no
// other block can share.)
struct Coding {
    const char* name;
    uint16_t compression;
};
const Coding kCodings[] = {
    {"JPEG", COMPRESSION_JPEG},         {"WebP", COMPRESSION_WEBP},         {"PixarLog", COMPRESSION_PIXARLOG},
    {"CCITT RLE", COMPRESSION_CCITTRLE}, {"CCITT G3", COMPRESSION_CCITTFAX3}, {"CCITT G4", COMPRESSION_CCITTFAX4},
    {"LERC", COMPRESSION_LERC},         {"SGI LogLuv", COMPRESSION_SGILOG},  {"SGI LogLuv 24", COMPRESSION_SGILOG24},
};

// Blocks that all point at one block claiming a megabyte, in every coding
// that libtiff decodes and writes, in tiles of one pixel and of 16 and in
// strips of one row: each file reads as it does from memory (where libtiff decodes the
// bytes in place), reading from the file no more than twice the file and 16
// bytes a pixel (a block's claim read whole for each block read a megabyte a
// pixel), in no more memory than 1.5 times the picture and 64 MB.
TEST(TiffFileMap, EveryCodingLibtiffDecodesReadsLittleOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Shape {
        const char* name;
        uint32_t width, height, tile;  // tile 0: strips of one row
    };
    const Shape shapes[] = {{"tiles of 1", 40, 30, 1}, {"tiles of 16", 96, 80, 16}, {"strips of 1 row", 60, 200, 0}};
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    for (const Coding& coding : kCodings)
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(coding.name) + ", " + shape.name);
            ASSERT_TRUE(volmar::testing::writeSharedClaimTiff(QFile::encodeName(path).toStdString(), shape.width,
                                                              shape.height, shape.tile, coding.compression));
            const QByteArray bytes = contentsOf(path);
            const ReadResult fromMemory =
                decodeImage(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), ImageFormat::Tiff);
            ASSERT_TRUE(fromMemory.ok()) << fromMemory.error.toStdString();
            const NamedRead r = readByName(path, fromMemory.picture);
            ASSERT_TRUE(r.run.finished) << r.run.ending();
            EXPECT_EQ("ok", r.text);
            const int64_t pixels = int64_t(shape.width) * shape.height;
            EXPECT_LE(r.bytesRead, 2 * int64_t(bytes.size()) + 16 * pixels) << "bytes read";
            EXPECT_LE(double(r.run.peakGrowthKiB) / 1024, 1.5 * 3 * double(pixels) / 1048576 + 64) << "MB of memory";
        }
}

// Blocks whose claims reach beyond the end of the file are refused, telling
// which block and how far it reaches, in tiles as in strips, opened by name
// and from memory (reading a mapped file, libtiff tells it of strips only).
TEST(TiffFileMap, ABlockReachingBeyondTheFileIsRefusedSayingWhichAndHowFar) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("beyond.tif"));
    struct Case {
        const char* name;
        uint16_t compression;
        uint32_t tile;
        const char* said;  // before the numbers
    };
    const Case cases[] = {{"JPEG tiles", COMPRESSION_JPEG, 16, "TIFFFillTile: Read error on tile 0"},
                          {"PixarLog tiles", COMPRESSION_PIXARLOG, 16, "TIFFFillTile: Read error on tile 0"},
                          {"PixarLog strips", COMPRESSION_PIXARLOG, 0, "TIFFFillStrip: Read error on strip 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(volmar::testing::writeSharedClaimTiff(QFile::encodeName(path).toStdString(), 64, 64, c.tile,
                                                          c.compression, uint32_t(1) << 20, 1, 0, false));
        // The block lies right after the file's header, at 8.
        const QByteArray bytes = contentsOf(path);
        const std::string why = "the TIFF data cannot be read (" + std::string(c.said) + "; got " +
                                std::to_string(bytes.size() - 8) + " bytes, expected 1048576)";
        EXPECT_EQ("Cannot read the image file \"" + path.toStdString() + "\": " + why, readImageFile(path).error.toStdString());
        const ReadResult fromMemory =
            decodeImage(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), ImageFormat::Tiff);
        EXPECT_EQ(why, fromMemory.error.toStdString()) << "from memory";
    }
}

// Of two Deflate tiles, the first claiming its bytes up to the file's very
// end (at the bound: it reads), the second one byte further: the second is
// the one told, opened by name and from memory.
TEST(TiffFileMap, ATileClaimingUpToTheFilesEndIsNotTheOneToldOfReachingBeyond) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("up-to-the-end.tif"));
    using volmar::testing::TiffBuilder;
    TiffBuilder t;
    const uint32_t first = t.addData(TiffBuilder::deflated(std::vector<uint8_t>(256, 50)));
    const uint32_t second = t.addData(TiffBuilder::deflated(std::vector<uint8_t>(256, 200)));
    // The file runs on past the directory (a hole of zeros) to `size`.
    const uint64_t size = t.bytes().size() + 1000;
    t.setLayout(32, 16, 16, 16, PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_ADOBE_DEFLATE, {first, second},
                {uint32_t(size - first), uint32_t(size - second + 1)});
    std::string bytes = t.bytes();
    ASSERT_LT(bytes.size(), size);
    ASSERT_TRUE(volmar::testing::writeFileBytes(path, bytes, size));
    bytes.resize(size_t(size), '\0');
    const std::string why = "the TIFF data cannot be read (TIFFFillTile: Read error on tile 1; got " +
                            std::to_string(size - second) + " bytes, expected " + std::to_string(size - second + 1) +
                            ")";
    EXPECT_EQ(volmar::testing::refusalOf(path, why), readImageFile(path).error.toStdString()) << "opened by name";
    const ReadResult fromMemory =
        decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ImageFormat::Tiff);
    EXPECT_EQ(why, fromMemory.error.toStdString()) << "from memory";
}

// ---- A file changed while it is read ----

// The hook's doings, in the child that reads: at the `at`-th piece that the
// map reads beyond the first 64 KiB, the file is cut to 64 KiB, or 4 KiB of
// it in the middle are written over (where `g_sameSecond`, its time of last
// writing then put back to the same second, a nanosecond later).
int g_file = -1;
int g_piecesToGo = 0;
bool g_cut = false;
bool g_sameSecond = false;
off_t g_size = 0;
const timespec kPast[2] = {{1000000000, 0}, {1000000000, 0}};

void changeTheFile(uint64_t offset) {
    if (offset < (uint64_t(64) << 10) || g_piecesToGo <= 0 || --g_piecesToGo > 0) return;
    if (g_cut) {
        if (::ftruncate(g_file, off_t(64) << 10) != 0) ::_exit(3);
        return;
    }
    static const char other[4096] = {90};
    if (::pwrite(g_file, other, sizeof other, g_size / 2) != ssize_t(sizeof other)) ::_exit(3);
    const timespec sameSecond[2] = {kPast[0], {kPast[1].tv_sec, 1}};
    if (g_sameSecond && ::futimens(g_file, sameSecond) != 0) ::_exit(3);
}

// A picture of noise written by libtiff, its blocks first and its directory
// last: JPEG in tiles of 16 (read through the RGBA interface) or PixarLog in
// strips of 8 rows (read by the decoder here, each block by libtiff).
bool writeNoise(const QString& path, uint16_t compression) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "wl");
    if (!t) return false;
    const uint32_t side = 320;
    volmar::testing::setRgbFields(t, side, side);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    const bool tiled = compression == COMPRESSION_JPEG;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(16));
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        TIFFSetField(t, TIFFTAG_PIXARLOGDATAFMT, int(PIXARLOGDATAFMT_8BIT));
    }
    uint32_t state = 12345;
    const auto noise = [&] { return uint8_t((state = state * 1103515245u + 12345u) >> 24); };
    const uint32_t blockRows = tiled ? 16 : 8, blockWidth = tiled ? 16 : side;
    std::vector<uint8_t> block(size_t(blockWidth) * blockRows * 3);
    bool ok = true;
    for (uint32_t k = 0; k < (tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t)) && ok; ++k) {
        for (uint8_t& b : block) b = noise();
        ok = (tiled ? TIFFWriteEncodedTile(t, k, block.data(), tmsize_t(block.size()))
                    : TIFFWriteEncodedStrip(t, k, block.data(), tmsize_t(block.size()))) >= 0;
    }
    TIFFClose(t);
    return ok;
}

// A file cut short, or written to, while it is read (before its directory
// is read, or among its blocks), through the RGBA interface or the decoder
// here, is refused (written to, even where its time of last writing is then
// set back within the same second) with one clear message, not read as what it holds then,
// nor with libtiff's complaint about the bytes that it found missing.
TEST(TiffFileMap, AFileChangedWhileItIsReadIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("changing.tif"));
    for (const uint16_t compression : {COMPRESSION_JPEG, COMPRESSION_PIXARLOG})
        for (const int at : {1, 2})
            for (const int change : {0, 1, 2}) {
                const bool cut = change == 0, sameSecond = change == 2;
                SCOPED_TRACE(std::string(compression == COMPRESSION_JPEG ? "JPEG tiles" : "PixarLog strips") +
                             (at == 1 ? ", at the directory" : ", among the blocks") +
                             (cut ? ", cut" : sameSecond ? ", written to within the same second" : ", written to"));
                ASSERT_TRUE(writeNoise(path, compression));
                const off_t size = off_t(contentsOf(path).size());
                ASSERT_GT(size, off_t(256) << 10);
                const auto run = volmar::testing::runInChild([&] {
                    g_file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
                    // Times long past: a write now changes them, however soon.
                    // Times long past: a write now changes them, however soon.
                    if (g_file < 0 || ::futimens(g_file, kPast) != 0) return std::string("cannot change the file");
                    g_piecesToGo = at;
                    g_cut = cut;
                    g_sameSecond = sameSecond;
                    g_size = size;
                    codec::tiff::setFileMapReadHookForTests(changeTheFile);
                    const ReadResult r = readImageFile(path);
                    return std::string(g_piecesToGo > 0 ? "unchanged: " : "") +
                           (r.ok() ? std::string("read") : r.error.toStdString());
                });
                ASSERT_TRUE(run.finished) << run.ending();
                EXPECT_EQ("Cannot read the image file \"" + path.toStdString() + "\": the file changed while it was read",
                          run.text);
            }
}

// ---- A file that cannot be read ----

// The hook's doings, in the child that reads: at the first piece that the
// map reads beyond the first 64 KiB, the reader's descriptor of the file is
// made one open for writing only (the same file, unchanged), so that its
// reads fail.
int g_writeOnly = -1;
const char* g_target = nullptr;
bool g_broken = false;

void breakTheReads(uint64_t offset) {
    if (offset < (uint64_t(64) << 10) || g_broken) return;
    g_broken = true;
    const size_t targetLength = std::strlen(g_target);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd == g_writeOnly) continue;
        char link[32] = "/proc/self/fd/";
        size_t at = std::strlen(link);
        char digits[8];
        int n = 0;
        for (int v = fd; v > 0; v /= 10) digits[n++] = char('0' + v % 10);
        while (n > 0) link[at++] = digits[--n];
        link[at] = '\0';
        char seen[4096];
        const ssize_t got = ::readlink(link, seen, sizeof seen);
        if (got == ssize_t(targetLength) && std::memcmp(seen, g_target, targetLength) == 0 &&
            ::dup2(g_writeOnly, fd) < 0)
            ::_exit(3);
    }
}

// A file whose reading fails midway (as on a failing disk) is refused
// saying why, not read as the zeros that its map holds there.
TEST(TiffFileMap, AFileWhoseReadsFailIsRefusedSayingWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("unreadable.tif"));
    for (const uint16_t compression : {COMPRESSION_JPEG, COMPRESSION_PIXARLOG}) {
        SCOPED_TRACE(compression == COMPRESSION_JPEG ? "JPEG tiles" : "PixarLog strips");
        ASSERT_TRUE(writeNoise(path, compression));
        const std::string target = QFileInfo(path).canonicalFilePath().toStdString();
        const auto run = volmar::testing::runInChild([&] {
            g_writeOnly = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (g_writeOnly < 0) return std::string("cannot open the file for writing");
            g_target = target.c_str();
            codec::tiff::setFileMapReadHookForTests(breakTheReads);
            const ReadResult r = readImageFile(path);
            return std::string(g_broken ? "" : "unbroken: ") + (r.ok() ? std::string("read") : r.error.toStdString());
        });
        ASSERT_TRUE(run.finished) << run.ending();
        EXPECT_EQ("Cannot read the image file \"" + path.toStdString() + "\": " + std::strerror(EBADF), run.text);
    }
}

// Strips of one row that take in turn 320 copies of a block, 64 KiB apart,
// each claiming a megabyte: more of the file than the map keeps at once, so
// that each strip reads its copy again. The read is stopped (refused) once
// the map has read twice the file and 16 bytes a pixel; 600 strips, which
// read the file nearly twice, read.
TEST(TiffFileMap, BlocksReadingTheSamePartsOverAndOverAreStopped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("over.tif"));
    const uint32_t width = 64;
    for (const uint32_t height : {20000u, 600u}) {
        SCOPED_TRACE(std::to_string(height) + " strips");
        ASSERT_TRUE(volmar::testing::writeSharedClaimTiff(QFile::encodeName(path).toStdString(), width, height, 0,
                                                          COMPRESSION_PIXARLOG, uint32_t(1) << 20, 320,
                                                          uint32_t(64) << 10));
        const int64_t size = contentsOf(path).size();
        const int64_t limit = 2 * size + 16 * int64_t(width) * height;
        if (height == 600) {
            const QByteArray bytes = contentsOf(path);
            const ReadResult fromMemory = decodeImage(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                      size_t(bytes.size()), ImageFormat::Tiff);
            ASSERT_TRUE(fromMemory.ok()) << fromMemory.error.toStdString();
            const NamedRead r = readByName(path, fromMemory.picture);
            ASSERT_TRUE(r.run.finished) << r.run.ending();
            EXPECT_EQ("ok", r.text);
            // More than the file once and its pixels' share: a bound of once
            // the file would have stopped it.
            EXPECT_GT(r.bytesRead, size + 16 * int64_t(width) * height) << "bytes read";
            EXPECT_LE(r.bytesRead, limit) << "bytes read";
            continue;
        }
        const NamedRead r = readByName(path, Picture());
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("Cannot read the image file \"" + path.toStdString() +
                      "\": the TIFF strips or tiles read the same parts of the file over and over",
                  r.text);
        // (Besides, the directory and the headers are read.)
        EXPECT_LE(r.bytesRead, limit + (int64_t(1) << 20)) << "bytes read";
    }
}

// The map's bound on what it reads, at the bound and one byte past it: a
// file of a piece and 100 bytes, both pieces touched.
TEST(TiffFileMap, TheMapReadsUpToItsBoundAndNoFurther) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("two-pieces.bin"));
    const uint64_t size = (uint64_t(64) << 10) + 100;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(qint64(size), f.write(QByteArray(qsizetype(size), 'v')));
    f.close();
    for (const uint64_t bound : {size, size - 1}) {
        SCOPED_TRACE("bound " + std::to_string(bound));
        const auto run = volmar::testing::runInChild([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return std::string("cannot open");
            const codec::Source source(fd, size);
            const std::unique_ptr<codec::tiff::FileMap> map = codec::tiff::FileMap::of(source);
            if (!map) return std::string("no map");
            map->limitReads(bound);
            const volatile uint8_t* bytes = map->base();
            const int first = bytes[0], last = bytes[size - 1];
            return std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(map->bytesRead()) +
                   " [" + map->fault().toStdString() + "]";
        });
        ASSERT_TRUE(run.finished) << run.ending();
        if (bound == size)
            EXPECT_EQ("118 118 " + std::to_string(size) + " []", run.text);
        else
            EXPECT_EQ("118 0 65536 [the TIFF strips or tiles read the same parts of the file over and over]", run.text);
    }
}

void ownHandler(int, siginfo_t*, void*) {}

// The fault handler that the process had before a read (the engine's, which
// catches a plug-in's faults) is in place again after it, whether the read
// succeeded or the file was refused.
TEST(TiffFileMap, TheFaultHandlerBeforeAReadIsBackAfterIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.tif")), bad = dir.filePath(QStringLiteral("bad.tif"));
    ASSERT_TRUE(writeNoise(good, COMPRESSION_JPEG));
    {
        QByteArray cut = contentsOf(good);
        cut.truncate(cut.size() / 2);  // its directory lies at the end
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(cut.size(), f.write(cut));
    }
    const auto run = volmar::testing::runInChild([&] {
        struct sigaction own {};
        own.sa_sigaction = ownHandler;
        own.sa_flags = SA_SIGINFO;
        sigemptyset(&own.sa_mask);
        sigaction(SIGSEGV, &own, nullptr);
        std::string text;
        for (const QString& path : {good, bad}) {
            const ReadResult r = readImageFile(path);
            struct sigaction now {};
            sigaction(SIGSEGV, nullptr, &now);
            text += std::string(r.ok() ? "read" : "refused") + (now.sa_sigaction == ownHandler ? ", back; " : ", gone; ");
        }
        return text;
    });
    ASSERT_TRUE(run.finished) << run.ending();
    EXPECT_EQ("read, back; refused, back; ", run.text);
}

// The map read twice from end to end over a file of 40 MiB, four times what
// it keeps at once: every byte reads as the file holds it, also where its
// piece was given back and read again, each pass reads the file once, and
// the process grows by no more than the pieces kept (16 MiB) and a little.
TEST(TiffFileMap, AMapKeepsLittleOfALargeFileAndReadsAgainWhatItGaveBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    const size_t size = size_t(40) << 20;
    const auto byteAt = [](size_t i) { return uint8_t((i * 2654435761u) >> 13); };
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = byteAt(i);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(qint64(size), f.write(reinterpret_cast<const char*>(bytes.data()), qint64(size)));
    }
    const auto run = volmar::testing::runInChild([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const codec::Source source(fd, size);
        const std::unique_ptr<codec::tiff::FileMap> map = codec::tiff::FileMap::of(source);
        if (!map) return std::string("no map");
        size_t wrong = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < size; ++i) wrong += map->base()[i] != byteAt(i);
        return std::to_string(wrong) + " " + std::to_string(map->bytesRead()) + " " + map->fault().toStdString();
    });
    ASSERT_TRUE(run.finished) << run.ending();
    EXPECT_EQ("0 " + std::to_string(2 * size) + " ", run.text) << "bytes wrong, bytes read, fault";
    EXPECT_LE(run.peakGrowthKiB, (16 + 8) * 1024) << "KiB";
}

}  // namespace
}  // namespace volmar::imaging
