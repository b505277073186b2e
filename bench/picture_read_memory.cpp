// The memory it takes to read a large picture file: for each kind of file, a
// picture of side by side pixels is written, then read in a process of its
// own, whose growth of peak resident memory during the read is printed next
// to the bound of 1.5 times the picture's 24-bit size plus 64 MB. Some are
// shown beside the others, not held to the bound: a progressive JPEG keeps
// all its coefficients while it decodes, and a TIFF of one compressed strip
// is decoded from the whole strip as stored (libtiff reads a strip whole
// before it decodes it), which costs what the compressed strip takes: on the
// grainy picture made here, Deflate keeps 70 % of it and PackBits all. Last, a gigabyte file of
// zeros, which no reader takes, and TIFF files of 132 bytes that claim 16384
// by 16384 pixels in JBIG, LERC and WebP (codings that a file does not bound),
// with the time each takes to be refused, and small JBIG and WebP TIFFs
// whose streams claim far more in their own headers ("claims"); and TIFF
// files of many blocks of a byte whose tables of offsets and byte counts are
// far larger than their pictures (RGB in 65535 planes, a palette picture in
// tiles of one pixel), held to the bound of their own pictures, the 24-bit
// size taken as 4 bytes a pixel as the picture is held ("tables").
//
//   picture_read_memory [--side N] [--dir FOLDER] [--only NAME]
//
// The files (about 1 GB each at the default side of 16384) are written into
// FOLDER (default: a new folder under the system's temporary folder) and
// removed after their read.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include "block_table_tiff.h"
#include "child_run.h"
#include "rgb_tiff_fields.h"
#include "stream_header_tiff.h"
#include "image_io.h"

using namespace volmar::imaging;

namespace {

// Runs `work` in a child process (a hang is cut off after ten minutes); gives
// its text, the growth of its peak resident memory in KiB (-1 when the child
// failed) and the seconds the work took.
struct Measured {
    int64_t peakKiB = -1;
    double seconds = 0;
    std::string text;
};

Measured inChild(const std::function<std::string()>& work) {
    const volmar::testing::ChildRun run = volmar::testing::runInChild(
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            const std::string text = work();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            return std::to_string(seconds) + "\n" + text;
        },
        600);
    Measured m;
    const size_t end = run.text.find('\n');
    if (!run.finished || end == std::string::npos) return m;
    m.peakKiB = run.peakGrowthKiB;
    m.seconds = std::strtod(run.text.c_str(), nullptr);
    m.text = run.text.substr(end + 1);
    return m;
}

// A picture with smooth runs, edges and some grain, so that the compressed
// files are of a size that drawn pictures give, not a few kilobytes.
Picture testPicture(int side) {
    Picture p(side, side);
    if (!p.valid()) return p;
    for (int y = 0; y < side; ++y) {
        QRgb* row = p.row24(y);
        for (int x = 0; x < side; ++x) {
            const int band = ((x / 97) ^ (y / 61)) & 7;
            const uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) >> 28;
            row[x] = qRgb((x * 255 / side + band * 20 + int(grain)) & 255, (y * 255 / side) & 255,
                          ((x + y) / 7 + band * 31 + int(grain & 3)) & 255);
        }
    }
    return p;
}

using volmar::testing::setRgbFields;

// A TIFF in plain tiles of 256 by 256 pixels (libtiff's own writer).
QString tiledTiff(const Picture& p, const QString& path) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return QStringLiteral("cannot create the TIFF");
    const uint32_t w = uint32_t(p.width()), h = uint32_t(p.height()), side = 256;
    setRgbFields(t, w, h);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, side);
    TIFFSetField(t, TIFFTAG_TILELENGTH, side);
    std::vector<uint8_t> tile(size_t(side) * side * 3);
    for (uint32_t top = 0; top < h; top += side)
        for (uint32_t left = 0; left < w; left += side) {
            std::fill(tile.begin(), tile.end(), 0);
            for (uint32_t y = top; y < std::min(h, top + side); ++y) {
                const QRgb* row = p.row24(int(y));
                uint8_t* out = tile.data() + size_t(y - top) * side * 3;
                for (uint32_t x = left; x < std::min(w, left + side); ++x, out += 3) {
                    out[0] = uint8_t(qRed(row[x]));
                    out[1] = uint8_t(qGreen(row[x]));
                    out[2] = uint8_t(qBlue(row[x]));
                }
            }
            if (TIFFWriteTile(t, tile.data(), left, top, 0, 0) < 0) {
                TIFFClose(t);
                return QStringLiteral("cannot write the TIFF");
            }
        }
    TIFFClose(t);
    return QString();
}

// A little-endian TIFF of one 8-bit strip (or tile) of `samples` samples that
// claims `side` by `side` pixels in `compression` and holds 10 bytes of data.
QByteArray tiffClaiming(uint32_t side, int compression, bool tiled, uint32_t samples) {
    const auto le16 = [](uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char((v >> 8) & 255)); };
    const auto le32 = [&](uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); };
    struct Entry {
        uint32_t tag, type, value;
    };
    std::vector<Entry> entries = {{256, 4, side}, {257, 4, side}, {258, 3, 8}, {259, 3, uint32_t(compression)},
                                  {262, 3, samples == 3 ? 2u : 1u}};
    const uint32_t count = tiled ? 10 : 9;
    const uint32_t dataAt = 8 + 2 + 12 * count + 4;
    if (tiled) entries.insert(entries.end(), {{277, 3, samples}, {322, 4, side}, {323, 4, side}, {324, 4, dataAt}, {325, 4, 10}});
    else entries.insert(entries.end(), {{273, 4, dataAt}, {277, 3, samples}, {278, 4, side}, {279, 4, 10}});
    QByteArray b = QByteArray("II*\0", 4) + le32(8) + le16(count);
    for (const Entry& e : entries) b += le16(e.tag) + le16(e.type) + le32(1) + le32(e.value);
    return b + le32(0) + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01\x00\x00", 10);
}

// A TIFF of one strip holding the whole picture (libtiff's own writer; the
// viewer's writer makes strips of about 8 KB).
QString oneStripTiff(const Picture& p, const QString& path, int compression) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return QStringLiteral("cannot create the TIFF");
    const uint32_t w = uint32_t(p.width()), h = uint32_t(p.height());
    setRgbFields(t, w, h);
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> line(size_t(w) * 3);
    for (uint32_t y = 0; y < h; ++y) {
        const QRgb* row = p.row24(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            line[3 * x] = uint8_t(qRed(row[x]));
            line[3 * x + 1] = uint8_t(qGreen(row[x]));
            line[3 * x + 2] = uint8_t(qBlue(row[x]));
        }
        if (TIFFWriteScanline(t, line.data(), y, 0) < 0) {
            TIFFClose(t);
            return QStringLiteral("cannot write the TIFF");
        }
    }
    TIFFClose(t);
    return QString();
}

struct Kind {
    const char* name;
    const char* file;
    bool bounded;  // held to the bound
    std::function<QString(const Picture&, const QString&)> write;
};

QString withSettings(const Picture& p, const QString& path, const ImageSettings& settings) {
    return writeImageFile(p, path, settings);
}

}  // namespace

int main(int argc, char** argv) {
    int side = 16384;
    QString folder;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--side" && i + 1 < argc) side = std::atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--side N] [--dir FOLDER] [--only NAME]\n", argv[0]);
            return 2;
        }
    }
    if (side < 16 || side > 32768) {
        std::fprintf(stderr, "the side must lie between 16 and 32768\n");
        return 2;
    }
    QTemporaryDir temporary;
    if (folder.isEmpty()) {
        if (!temporary.isValid()) return 1;
        folder = temporary.path();
    }
    ImageSettings plain = imageSettings();
    ImageSettings progressive = imageSettings();
    progressive.JPEGWriteProgressive = true;
    ImageSettings binary = imageSettings();
    binary.PXMWriteBinary = true;
    const std::vector<Kind> kinds = {
        {"tiff, one strip", "one-strip.tif", true,
         [](const Picture& p, const QString& f) { return oneStripTiff(p, f, COMPRESSION_NONE); }},
        {"tiff, 1 strip zip", "one-strip-deflate.tif", false,
         [](const Picture& p, const QString& f) { return oneStripTiff(p, f, COMPRESSION_ADOBE_DEFLATE); }},
        {"tiff, 1 strip pack", "one-strip-packbits.tif", false,
         [](const Picture& p, const QString& f) { return oneStripTiff(p, f, COMPRESSION_PACKBITS); }},
        {"tiff, strips", "strips.tif", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, plain); }},
        {"tiff, tiles", "tiles.tif", true, [](const Picture& p, const QString& f) { return tiledTiff(p, f); }},
        {"png", "picture.png", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, plain); }},
        {"jpeg, baseline", "baseline.jpg", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, plain); }},
        {"bmp", "picture.bmp", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, plain); }},
        {"ppm", "picture.ppm", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, binary); }},
        {"tga", "picture.tga", true, [&](const Picture& p, const QString& f) { return withSettings(p, f, plain); }},
        {"jpeg, progressive", "progressive.jpg", false,
         [&](const Picture& p, const QString& f) { return withSettings(p, f, progressive); }},
    };
    const double size24 = 3.0 * side * side / 1048576.0;
    const double bound = 1.5 * size24 + 64.0;
    std::printf("reading a picture of %d by %d pixels: 24-bit size %.0f MB, bound 1.5 x that + 64 MB = %.0f MB\n",
                side, side, size24, bound);
    std::printf("%-18s %10s %12s %10s %8s %8s\n", "file", "file MB", "peak MB", "bound MB", "peak/24", "seconds");
    int over = 0;
    for (const Kind& k : kinds) {
        if (!only.empty() && only != k.file) continue;
        const QString path = QDir(folder).filePath(QString::fromLatin1(k.file));
        const Measured made = inChild([&] {
            const Picture p = testPicture(side);
            if (!p.valid()) return std::string("no memory for the picture");
            return k.write(p, path).toStdString();
        });
        if (made.peakKiB < 0 || !made.text.empty()) {
            std::printf("%-18s cannot be written: %s\n", k.name, made.text.c_str());
            continue;
        }
        const double fileMB = double(QFileInfo(path).size()) / 1048576.0;
        const Measured read = inChild([&] {
            const ReadResult r = readImageFile(path);
            if (!r.ok()) return r.error.toStdString();
            return r.picture.width() == side && r.picture.height() == side ? std::string() : std::string("wrong size");
        });
        QFile::remove(path);
        if (read.peakKiB < 0 || !read.text.empty()) {
            std::printf("%-18s cannot be read: %s\n", k.name, read.text.c_str());
            continue;
        }
        const double peak = double(read.peakKiB) / 1024.0;
        const bool fits = peak <= bound;
        if (k.bounded && !fits) ++over;
        std::printf("%-18s %10.0f %12.0f %10.0f %8.2f %8.2f  %s\n", k.name, fileMB, peak, bound, peak / size24,
                    read.seconds, k.bounded ? (fits ? "within" : "OVER") : "(not bounded)");
    }
    if (only.empty() || only == "zeros") {
        const QString path = QDir(folder).filePath(QStringLiteral("zeros"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly) && ::ftruncate(f.handle(), off_t(1) << 30) == 0) {
            f.close();
            const Measured read = inChild([&] { return readImageFile(path).error.toStdString(); });
            std::printf("%-18s %10.0f %12.1f %10s %8s %8.4f  %s\n", "1 GiB of zeros", 1024.0,
                        double(read.peakKiB) / 1024.0, "16", "", read.seconds,
                        read.text.find("not a picture of a known kind") != std::string::npos ? "refused" : read.text.c_str());
        }
        QFile::remove(path);
    }
    if (only.empty() || only == "claims") {
        const struct {
            const char* name;
            int compression;
            uint32_t samples;
        } codings[] = {{"jbig", COMPRESSION_JBIG, 1}, {"lerc", COMPRESSION_LERC, 3}, {"webp", COMPRESSION_WEBP, 3}};
        for (const auto& c : codings)
            for (bool tiled : {false, true}) {
                const QString path = QDir(folder).filePath(QStringLiteral("claim.tif"));
                QFile f(path);
                const QByteArray bytes = tiffClaiming(16384, c.compression, tiled, c.samples);
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) continue;
                f.close();
                const Measured read = inChild([&] { return readImageFile(path).error.toStdString(); });
                const std::string name = std::string(c.name) + (tiled ? ", tile" : ", strip");
                std::printf("%-18s %10.4f %12.1f %10s %8s %8.4f  %s\n", name.c_str(), double(bytes.size()) / 1048576.0,
                            double(read.peakKiB) / 1024.0, "128", "", read.seconds,
                            read.text.empty() ? "READ" : "refused");
                QFile::remove(path);
            }
        // TIFFs of 64 by 40 (JBIG) and 64 by 64 pixels (lossless WebP) whose
        // streams claim far more in their own headers: 2^32 - 65496 rows,
        // 16383 by 16383 pixels. Refused before they are decoded.
        Picture written;
        const std::pair<const char*, QByteArray> headers[] = {
            {"jbig, header", volmar::testing::jbigTiff(written, 1, 64, 0xFFFF0028u)},
            {"webp, header",
             volmar::testing::webpTiff(Picture(64, 64), false, volmar::testing::webpLosslessClaiming(16383))},
        };
        for (const auto& [name, bytes] : headers) {
            const QString path = QDir(folder).filePath(QStringLiteral("claim.tif"));
            QFile f(path);
            if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) continue;
            f.close();
            const Measured read = inChild([&] { return readImageFile(path).error.toStdString(); });
            std::printf("%-18s %10.4f %12.1f %10s %8s %8.4f  %s\n", name, double(bytes.size()) / 1048576.0,
                        double(read.peakKiB) / 1024.0, "16", "", read.seconds,
                        read.peakKiB < 0 ? "the read died or hung" : read.text.empty() ? "READ" : "refused");
            QFile::remove(path);
        }
    }
    if (only.empty() || only == "tables") {
        // Many blocks of a byte each, their tables of offsets and byte counts
        // stored as SHORTs (sparse files: the tables but for the blocks read
        // are a hole), held to the bound of their pictures.
        using volmar::testing::BlockTableTiff;
        const struct {
            const char* name;
            BlockTableTiff file;
        } files[] = {
            {"planes, 1x256", {1, 256, 65535, false, 1, 1, 3 * 256}},
            {"planes, 1x1024", {1, 1024, 65535, false, 1, 1, 3 * 1024}},
            {"tiles 1x1, 4Kx2K", {4096, 2048, 1, true, 1, 1, 0}},
        };
        for (const auto& c : files) {
            const QString path = QDir(folder).filePath(QStringLiteral("tables.tif"));
            if (!volmar::testing::writeBlockTableTiff(QFile::encodeName(path).toStdString(), c.file)) continue;
            const double fileMB = double(QFileInfo(path).size()) / 1048576.0;
            const Measured read = inChild([&] { return readImageFile(path).error.toStdString(); });
            QFile::remove(path);
            const double tableBound = 1.5 * 4.0 * c.file.width * c.file.height / 1048576.0 + 64.0;
            const double peak = double(read.peakKiB) / 1024.0;
            if (read.peakKiB < 0 || peak > tableBound) ++over;
            std::printf("%-18s %10.0f %12.1f %10.0f %8s %8.4f  %s, %s\n", c.name, fileMB, peak, tableBound, "",
                        read.seconds, read.text.empty() ? "read" : "refused",
                        read.peakKiB >= 0 && peak <= tableBound ? "within" : "OVER");
        }
    }
    return over == 0 ? 0 : 1;
}
