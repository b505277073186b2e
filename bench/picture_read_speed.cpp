// The time it takes to read TIFF files, beside ImageMagick reading the same
// files on one thread: files whose blocks all point at one block of a
// megabyte (Deflate, and every coding that libtiff decodes: JPEG, WebP,
// PixarLog, CCITT G3 and G4, LERC, SGI LogLuv; in tiles of one pixel and of
// 16, and in strips of one row), pictures in tiles of one pixel and of 16, a large palette, RGB
// and 4-bit grey picture in every orientation (the grey one read through
// libtiff's RGBA interface), and a few ordinary files. For each
// file: our median time, ImageMagick's, and the ratio of the two run by run
// with its verdict against twice ImageMagick's time (and, for a picture under
// a megapixel, our time against half a second), and the largest growth of
// our process's peak memory during a read beside 1.5 times the picture's
// 24-bit size and 64 MB; then each orientation against orientation 1 of the
// same picture, run by run, against 1.5 times.
//
//   picture_read_speed [--reps N] [--side N] [--only NAME] [--no-peer]
//                      [--turns-only] [--convert PROGRAM] [--dir FOLDER]
//                      [--file PATH]...
//
// With `--file`, only the files named are read (none is written); with
// `--turns-only`, only the orientations against orientation 1.
//
// `--side` is the side of the turned pictures (default 2048; the figures in
// bench/README.md name theirs). Each of our runs reads the file by name, as
// the program opens a file, in a process forked for the run; ImageMagick
// (bench/install_imagemagick.sh) runs as `convert -limit thread 1 FILE
// null:`, which decodes every pixel and writes nothing, its whole process
// timed. Pin the whole run to one CPU with taskset.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <tiffio.h>

#include "child_run.h"
#include "escape_count.h"
#include "image_io.h"
#include "peer_timing.h"
#include "rgb_tiff_fields.h"
#include "shared_claim_tiff.h"
#include "tiff_builder.h"

using namespace volmar::imaging;
using namespace volmar::bench;
using volmar::testing::TiffBuilder;

namespace {

// ---- The pictures ------------------------------------------------------------------------------------

using volmar::testing::grain;

// A fractal-like value of each pixel (escape-count bands, flat insides,
// some grain): an index of 0..255.
int indexAt(int x, int y, int w, int h) {
    const int n = volmar::testing::escapeCount(-2.2 + 3.0 * (x + 0.5) / w, -1.25 + 2.5 * (y + 0.5) / h, 24);
    return n >= 24 ? int(grain(x, y)) / 8 : (n * 10 + int(grain(x, y) / 16)) & 255;
}

void rgbAt(int x, int y, int w, int h, uint8_t* out) {
    const int i = indexAt(x, y, w, h);
    out[0] = uint8_t(i * 29 + x * 160 / w);
    out[1] = uint8_t(i * 47 + y * 120 / h);
    out[2] = uint8_t(230 - i * 7);
}

std::vector<uint16_t> paletteMap() {
    std::vector<uint16_t> map;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            map.push_back(uint16_t(((channel == 0 ? i * 29 : channel == 1 ? i * 47 + 60 : 230 - i * 7) & 255) * 257));
    return map;
}

bool writeBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// RGB in Deflate tiles of `tile` pixels whose entries all point at one block
// that claims 1 MiB (the file holds it): one colour everywhere.
bool sharedBlockTiles(const QString& path, int w, int h, int tile) {
    std::vector<uint8_t> raw(size_t(tile) * tile * 3);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    TiffBuilder t;
    const uint32_t at = t.addData(TiffBuilder::deflated(raw));
    t.addData(std::vector<uint8_t>(size_t(1) << 20, 0));
    const size_t tiles = size_t((w + tile - 1) / tile) * size_t((h + tile - 1) / tile);
    t.setLayout(uint32_t(w), uint32_t(h), uint32_t(tile), uint32_t(tile), PHOTOMETRIC_RGB, 3, 8,
                COMPRESSION_ADOBE_DEFLATE, std::vector<uint32_t>(tiles, at), std::vector<uint32_t>(tiles, 1u << 20));
    return writeBytes(path, t.bytes());
}

// Uncompressed tiles of one pixel, each its own bytes: RGB, or an 8-bit
// palette.
bool pixelTiles(const QString& path, int w, int h, bool palette) {
    TiffBuilder t;
    std::vector<uint32_t> offsets, counts;
    const size_t samples = palette ? 1 : 3;
    std::vector<uint8_t> all(size_t(w) * h * samples);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = all.data() + (size_t(y) * w + x) * samples;
            if (palette) *p = uint8_t(indexAt(x, y, w, h));
            else rgbAt(x, y, w, h, p);
            offsets.push_back(uint32_t(8 + (size_t(y) * w + x) * samples));
            counts.push_back(uint32_t(samples));
        }
    t.addData(all);
    t.setLayout(uint32_t(w), uint32_t(h), 1, 1, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB, uint16_t(samples), 8,
                COMPRESSION_NONE, offsets, counts);
    if (palette) {
        const std::vector<uint16_t> map = paletteMap();
        t.set(TIFFTAG_COLORMAP, TiffBuilder::kShort, std::vector<uint32_t>(map.begin(), map.end()));
    }
    return writeBytes(path, t.bytes());
}

// With libtiff: a palette, RGB or grey picture in strips of `rows` rows or
// in tiles of `tile` pixels, in `compression`, orientation 1 stated; grey
// of 4 or 16 bits where `bits` says so (in strips), RGB with an unassociated
// alpha sample where `alpha` is set.
bool libtiffFile(const QString& path, int w, int h, int photometric, int compression, int rows, int tile = 0,
                 int bits = 8, bool alpha = false) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return false;
    const int samples = photometric == PHOTOMETRIC_RGB ? (alpha ? 4 : 3) : 1;
    if (photometric == PHOTOMETRIC_RGB) {
        volmar::testing::setRgbFields(t, uint32_t(w), uint32_t(h));
        if (alpha) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        }
    } else {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    }
    std::vector<uint16_t> map = paletteMap();
    if (photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    const auto pixel = [&](int x, int y, uint8_t* p) {
        if (samples >= 3) rgbAt(x, y, w, h, p);
        else *p = uint8_t(indexAt(x, y, w, h));
        if (samples == 4) p[3] = uint8_t(indexAt(x, y, w, h) * 3);
    };
    bool ok = true;
    if (tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(tile));
        std::vector<uint8_t> block(size_t(tile) * tile * samples);
        for (int top = 0; top < h && ok; top += tile)
            for (int left = 0; left < w && ok; left += tile) {
                std::fill(block.begin(), block.end(), 0);
                for (int y = top; y < std::min(h, top + tile); ++y)
                    for (int x = left; x < std::min(w, left + tile); ++x)
                        pixel(x, y, block.data() + (size_t(y - top) * tile + (x - left)) * samples);
                ok = TIFFWriteTile(t, block.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
        std::vector<uint8_t> line(size_t(w) * samples * (bits == 16 ? 2 : 1));
        for (int y = 0; y < h && ok; ++y) {
            for (int x = 0; x < w; ++x) pixel(x, y, line.data() + size_t(x) * samples);
            if (bits == 16)
                for (int x = w - 1; x >= 0; --x) {
                    const uint16_t v = uint16_t(std::clamp(line[size_t(x)] * 257 + int(grain(x, y)) - 32, 0, 65535));
                    std::memcpy(line.data() + size_t(x) * 2, &v, 2);
                }
            if (bits == 4)
                for (int x = 0; x < w; ++x)
                    line[size_t(x) / 2] = uint8_t(x % 2 ? (line[size_t(x) / 2] & 0xF0) | (line[size_t(x)] >> 4)
                                                        : line[size_t(x)] & 0xF0);
            ok = TIFFWriteScanline(t, line.data(), uint32_t(y), 0) >= 0;
        }
    }
    TIFFClose(t);
    return ok;
}

// A copy of the little-endian TIFF at `from` whose orientation is `o`.
bool withOrientation(const QString& from, const QString& to, int o) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QByteArray b = in.readAll();
    const auto u16 = [&](qsizetype at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; };
    const qsizetype ifd = u16(4) | qsizetype(u16(6)) << 16;
    for (int i = 0, n = u16(ifd); i < n; ++i) {
        const qsizetype e = ifd + 2 + 12 * i;
        if (u16(e) == TIFFTAG_ORIENTATION) {
            b[e + 8] = char(o);
            QFile out(to);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(b) == b.size();
        }
    }
    return false;
}

// ---- Runs ----------------------------------------------------------------------------------------------

// Seconds of one read of ours in a process of its own; negative where the
// file was not read at the size it should be. `peakMB` (if given) grows to
// the growth of that process's peak memory during the read.
double readOnce(const QString& path, int shownWidth, int shownHeight, double* peakMB = nullptr) {
    // Memory freed before (the files made here) gives the child no room
    // that it could take without its peak growing.
    malloc_trim(0);
    const volmar::testing::ChildRun run = volmar::testing::runInChild(
        [&] {
            const double t0 = now();
            const ReadResult r = readImageFile(path);
            const double seconds = now() - t0;
            if (!r.ok()) return "failed " + r.error.toStdString();
            if (r.picture.width() != shownWidth || r.picture.height() != shownHeight) return std::string("failed: size");
            return std::to_string(seconds);
        },
        600);
    if (!run.finished || run.text.rfind("failed", 0) == 0) {
        std::fprintf(stderr, "%s: %s\n", path.toLocal8Bit().constData(), run.finished ? run.text.c_str() : run.ending().c_str());
        return -1;
    }
    if (peakMB) *peakMB = std::max(*peakMB, double(run.peakGrowthKiB) / 1024.0);
    return std::strtod(run.text.c_str(), nullptr);
}

struct Case {
    std::string name;
    QString path;
    int width, height;  // as shown
};

// The processor, as /proc/cpuinfo names it.
std::string machine() {
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
            if (line.startsWith("model name")) return line.mid(line.indexOf(':') + 1).trimmed().toStdString();
    return "an unnamed processor";
}

std::string figureText(const Figure& f, double scale, const char* format) {
    if (!f.valid) return "";
    char text[64];
    std::snprintf(text, sizeof text, format, f.median * scale, f.spread * 100);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5, side = 2048;
    std::string only, convertWanted;
    QString folder;
    QStringList named;
    bool peer = true, turnsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--side" && i + 1 < argc) side = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--no-peer") peer = false;
        else if (a == "--turns-only") turnsOnly = true;
        else if (a == "--convert" && i + 1 < argc) convertWanted = argv[++i];
        else if (a == "--dir" && i + 1 < argc) folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--file" && i + 1 < argc) named << QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--reps N] [--side N] [--only NAME] [--no-peer] [--turns-only] [--convert PROGRAM] "
                         "[--dir FOLDER] [--file PATH]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (side < 16 || side > 32768) {
        std::fprintf(stderr, "the side must lie between 16 and 32768\n");
        return 2;
    }
    const std::string convert = peer ? findConvert(convertWanted) : std::string();
    if (peer && convert.empty()) std::printf("ImageMagick is not installed (bash bench/install_imagemagick.sh): no peer figures\n");
    QTemporaryDir temporary;
    if (folder.isEmpty()) {
        if (!temporary.isValid()) return 1;
        folder = temporary.path();
    } else if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    const auto file = [&](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };

    // The files, written first.
    std::vector<Case> cases;
    // Each kind in orientations 1 to 8: palette, RGB, RGB with alpha, grey
    // of 8 and 16 bits, and 4-bit grey (read through libtiff's RGBA
    // interface).
    struct Kind {
        const char* name;
        int photometric, bits;
        bool alpha;
    };
    const Kind kinds[] = {{"palette", PHOTOMETRIC_PALETTE, 8, false}, {"rgb", PHOTOMETRIC_RGB, 8, false},
                          {"rgba", PHOTOMETRIC_RGB, 8, true},         {"grey8", PHOTOMETRIC_MINISBLACK, 8, false},
                          {"grey16", PHOTOMETRIC_MINISBLACK, 16, false}, {"grey4", PHOTOMETRIC_MINISBLACK, 4, false}};
    std::vector<std::vector<Case>> turned(std::size(kinds));
    const auto add = [&](const std::string& name, const char* fileName, int w, int h, const std::function<bool(const QString&)>& write) {
        if (!only.empty() && name.find(only) == std::string::npos) return;
        const QString path = file(fileName);
        if (!write(path)) {
            std::printf("%s: cannot be written\n", name.c_str());
            return;
        }
        cases.push_back({name, path, w, h});
    };
    for (const QString& path : named) {
        const ReadResult r = readImageFile(path);
        if (!r.ok()) std::printf("%s\n", r.error.toLocal8Bit().constData());
        else cases.push_back({path.toStdString(), path, r.picture.width(), r.picture.height()});
    }
    if (!named.isEmpty()) only = "\n";  // nothing else
    add("rgb deflate, tiles of 1, one block of 1 MiB", "shared-1.tif", 300, 300,
        [](const QString& p) { return sharedBlockTiles(p, 300, 300, 1); });
    add("rgb deflate, tiles of 16, one block of 1 MiB", "shared-16.tif", 2000, 2000,
        [](const QString& p) { return sharedBlockTiles(p, 2000, 2000, 16); });
    // The codings that libtiff decodes, every block pointing at one block
    // that claims 1 MiB.
    const std::pair<const char*, uint16_t> codings[] = {
        {"jpeg", COMPRESSION_JPEG},       {"webp", COMPRESSION_WEBP},         {"pixarlog", COMPRESSION_PIXARLOG},
        {"ccitt g3", COMPRESSION_CCITTFAX3}, {"ccitt g4", COMPRESSION_CCITTFAX4}, {"lerc", COMPRESSION_LERC},
        {"sgilog", COMPRESSION_SGILOG}};
    struct Shape {
        const char* what;
        int side, tile;  // tile 0: strips of one row
    };
    for (const Shape& shape : {Shape{"tiles of 1", 300, 1}, Shape{"tiles of 1", 64, 1}, Shape{"tiles of 16", 2000, 16},
                               Shape{"strips of 1 row", 2000, 0}})
        for (const auto& [coding, compression] : codings) {
            const std::string name = std::string(coding) + ", " + shape.what + ", " + std::to_string(shape.side) +
                                     "², one block of 1 MiB";
            const std::string fileName = std::string("claim-") + coding + "-" + std::to_string(shape.side) + "-" +
                                         std::to_string(shape.tile) + ".tif";
            add(name, fileName.c_str(), shape.side, shape.side, [&](const QString& p) {
                return volmar::testing::writeSharedClaimTiff(QFile::encodeName(p).toStdString(), uint32_t(shape.side),
                                                             uint32_t(shape.side), uint32_t(shape.tile), compression);
            });
        }
    add("rgb plain, tiles of 1", "rgb-tiles-1.tif", 1000, 1000, [](const QString& p) { return pixelTiles(p, 1000, 1000, false); });
    add("palette plain, tiles of 1", "palette-tiles-1.tif", 1990, 2000,
        [](const QString& p) { return pixelTiles(p, 1990, 2000, true); });
    add("rgb none, strips of 1 row", "rgb-strips.tif", 1600, 1200,
        [](const QString& p) { return libtiffFile(p, 1600, 1200, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1); });
    add("rgb packbits, strips of 2 rows", "rgb-packbits.tif", 1600, 1200,
        [](const QString& p) { return libtiffFile(p, 1600, 1200, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, 2); });
    add("rgb deflate, tiles of 256", "rgb-tiles-256.tif", 1600, 1200,
        [](const QString& p) { return libtiffFile(p, 1600, 1200, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 0, 256); });
    add("grey lzw, strips of 16 rows", "grey-lzw.tif", 1600, 1200,
        [](const QString& p) { return libtiffFile(p, 1600, 1200, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 16); });
    add("palette lzw, strips of 16 rows", "palette-lzw.tif", 1600, 1200,
        [](const QString& p) { return libtiffFile(p, 1600, 1200, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 16); });
    for (size_t kind = 0; kind < std::size(kinds); ++kind) {
        const std::string what = kinds[kind].name;
        const std::string base = what + " lzw " + std::to_string(side) + "², rows, orientation ";
        if (!only.empty() && (base + "1").find(only) == std::string::npos) continue;
        const QString first = file((what + "-o1.tif").c_str());
        if (!libtiffFile(first, side, side, kinds[kind].photometric, COMPRESSION_LZW, 1, 0, kinds[kind].bits,
                         kinds[kind].alpha)) {
            std::printf("%s: cannot be written\n", (base + "1").c_str());
            continue;
        }
        for (int o = ORIENTATION_TOPLEFT; o <= ORIENTATION_LEFTBOT; ++o) {
            const QString path = o == 1 ? first : file((what + "-o" + std::to_string(o) + ".tif").c_str());
            if (o > 1 && !withOrientation(first, path, o)) continue;
            turned[kind].push_back({base + std::to_string(o), path, side, side});
            cases.push_back(turned[kind].back());
        }
    }

    if (turnsOnly) cases.clear();
    if (!cases.empty()) {
        std::printf("\nReading TIFF files, %d runs each (ours: a forked process reading the file by name; ImageMagick: "
                    "`convert -limit thread 1 FILE null:`, the whole process)\n",
                    reps);
        std::printf("| file | MB | ours ms | ImageMagick ms | ours / ImageMagick | within 2 x | under 0.5 s | peak MB | "
                    "bound MB |\n");
        std::printf("|---|---:|---:|---:|---:|---|---|---:|---:|\n");
    }
    for (const Case& c : cases) {
        std::vector<double> ours, theirs, ratios;
        double peak = 0;
        bool failed = false;
        for (int r = 0; r < reps && !failed; ++r) {
            double mine = -1, peerTime = -1;
            const auto runMine = [&] { mine = readOnce(c.path, c.width, c.height, &peak); };
            const auto runTheirs = [&] {
                if (!convert.empty()) peerTime = runConvert(convert, c.path.toStdString(), "");
            };
            inTurn(r, runMine, runTheirs);
            if (mine < 0) {
                failed = true;
                break;
            }
            ours.push_back(mine);
            if (peerTime > 0) {
                theirs.push_back(peerTime);
                ratios.push_back(mine / peerTime);
            }
        }
        const double mb = double(QFileInfo(c.path).size()) / 1e6;
        if (failed) {
            std::printf("| %s | %.1f | failed | | | | | | |\n", c.name.c_str(), mb);
            continue;
        }
        const Figure o = figureOf(ours), t = figureOf(theirs), q = figureOf(ratios);
        const bool small = int64_t(c.width) * c.height < 1000000;
        // The memory a read may take: 1.5 times the picture's 24-bit size
        // and 64 MB.
        const double bound = 1.5 * 3.0 * double(c.width) * c.height / 1048576.0 + 64.0;
        std::printf("| %s | %.1f | %s | %s | %s | %s | %s | %.0f | %.0f |\n", c.name.c_str(), mb,
                    figureText(o, 1000, "%.0f ±%.0f %%").c_str(), figureText(t, 1000, "%.0f ±%.0f %%").c_str(),
                    figureText(q, 1, "%.2f ±%.0f %%").c_str(), markVerdict(q, 2.0), small ? markVerdict(o, 0.5) : "",
                    peak, bound);
        std::fflush(stdout);
    }

    for (const std::vector<Case>& set : turned) {
        if (set.size() < 2) continue;
        std::printf("\nEach orientation against orientation 1 (ours, run by run in turn), %d runs each, on %s\n", reps,
                    machine().c_str());
        std::printf("| file | ms | orientation 1 ms | ratio | within 1.5 x |\n|---|---:|---:|---:|---|\n");
        for (size_t k = 1; k < set.size(); ++k) {
            std::vector<double> turnedRuns, firstRuns, ratios;
            for (int r = 0; r < reps; ++r) {
                double a = -1, b = -1;
                if (r % 2 == 0) {
                    a = readOnce(set[k].path, set[k].width, set[k].height);
                    b = readOnce(set[0].path, set[0].width, set[0].height);
                } else {
                    b = readOnce(set[0].path, set[0].width, set[0].height);
                    a = readOnce(set[k].path, set[k].width, set[k].height);
                }
                if (a < 0 || b < 0) break;
                turnedRuns.push_back(a);
                firstRuns.push_back(b);
                ratios.push_back(a / b);
            }
            const Figure a = figureOf(turnedRuns), b = figureOf(firstRuns), q = figureOf(ratios);
            std::printf("| %s | %s | %s | %s | %s |\n", set[k].name.c_str(), figureText(a, 1000, "%.0f ±%.0f %%").c_str(),
                        figureText(b, 1000, "%.0f ±%.0f %%").c_str(), figureText(q, 1, "%.2f ±%.0f %%").c_str(),
                        markVerdict(q, 1.5));
            std::fflush(stdout);
        }
    }
    return 0;
}
