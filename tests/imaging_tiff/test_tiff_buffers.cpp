// The TIFF reader's buffers and bounds at their limits: files larger than the
// window of the file that the reader reads as it goes, blocks that share
// their bytes or start at one place with different counts, the bytes each
// coding's decoder is handed, the bands of rows, palettes of 8-bit colour
// values, and the refusals of the reader and of libtiff at their limits and
// one past them. Every file is opened by name in a child process, as the
// program opens a file; pixels are compared with the picture the test made.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "block_table_tiff.h"
#include "rgb_tiff_fields.h"
#include "tiff_builder.h"
#include "tiff_file_reads.h"

namespace volmar::imaging {
namespace {

using volmar::testing::NamedRead;
using volmar::testing::readByName;
using volmar::testing::TiffBuilder;
using volmar::testing::writeFileBytes;

// A byte of the data that the blocks' pixels are taken from: no run of it
// repeats at another place, so that bytes taken from the wrong place show.
uint8_t dataByte(uint64_t i) { return uint8_t((i * 2654435761u) >> 13 ^ i >> 8); }

// How much of the file reading it may read.
enum class Reads {
    Once,       // the strips' bytes once (and the directory)
    AtMostTwice,
    NotTheGap,  // less than the file without half its unused gap
};

// An uncompressed 8-bit picture, grey or RGB in three planes, in strips of
// `rows` rows whose bytes lie at `at` in a run of data bytes (laid down from
// offset 8 of the file), each strip counting exactly its pixels' bytes.
struct PlacedStrips {
    const char* name;
    uint32_t width, height, rows;
    bool rgbPlanes;
    std::vector<uint64_t> at;  // where each strip's bytes start in the data
    uint64_t dataBytes;
    Reads reads = Reads::AtMostTwice;
    uint64_t gapAt = 0, gapBytes = 0;  // a run of zeros in the data that no strip takes
};

// The file of `s`, and the picture it shows.
std::string placedStripsFile(const PlacedStrips& s, Picture& expected) {
    // Unused data after the strips' where the picture is larger: the file
    // holds as many bytes as the picture's, as an uncompressed one must.
    const uint64_t planes = s.rgbPlanes ? 3 : 1;
    std::vector<uint8_t> data(size_t(std::max(s.dataBytes, uint64_t(s.width) * s.height * planes)));
    for (uint64_t i = 0; i < data.size(); ++i)
        data[size_t(i)] = i >= s.gapAt && i < s.gapAt + s.gapBytes ? 0 : dataByte(i);
    const uint32_t perPlane = (s.height + s.rows - 1) / s.rows;
    TiffBuilder t;
    const uint32_t base = t.addData(data);
    std::vector<uint32_t> offsets, counts;
    for (uint32_t k = 0; k < perPlane * planes; ++k) {
        const uint32_t rows = std::min(s.rows, s.height - k % perPlane * s.rows);
        offsets.push_back(base + uint32_t(s.at[k]));
        counts.push_back(rows * s.width);
    }
    t.setLayout(s.width, s.height, 0, s.rows, s.rgbPlanes ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK,
                uint16_t(planes), 8, COMPRESSION_NONE, offsets, counts);
    t.set(TIFFTAG_PLANARCONFIG, TiffBuilder::kShort, s.rgbPlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    expected = Picture(int(s.width), int(s.height));
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            int c[3];
            for (uint32_t p = 0; p < 3; ++p) {
                const uint64_t strip = (s.rgbPlanes ? p : 0) * perPlane + y / s.rows;
                c[p] = data[size_t(s.at[strip] + uint64_t(y % s.rows) * s.width + x)];
            }
            expected.setPixel(int(x), int(y), makeColour(c[0], c[1], c[2]));
        }
    return t.bytes();
}

// The bytes that the strips of `s` take, those of several strips once.
int64_t bytesTaken(const PlacedStrips& s) {
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    const uint32_t perPlane = (s.height + s.rows - 1) / s.rows;
    for (size_t k = 0; k < s.at.size(); ++k)
        spans.push_back(
            {s.at[k], s.at[k] + uint64_t(std::min(s.rows, s.height - uint32_t(k % perPlane) * s.rows)) * s.width});
    std::sort(spans.begin(), spans.end());
    int64_t taken = 0;
    uint64_t end = 0;
    for (const auto& [from, to] : spans) {
        if (to > end) taken += int64_t(to - std::max(from, end));
        end = std::max(end, to);
    }
    return taken;
}

// Offsets of `count` strips of `size` bytes one after the other from `from`.
std::vector<uint64_t> oneAfterTheOther(uint32_t count, uint64_t size, uint64_t from = 0) {
    std::vector<uint64_t> at;
    for (uint32_t k = 0; k < count; ++k) at.push_back(from + k * size);
    return at;
}

// What reading a file reads besides its blocks' bytes: a first look at the
// file's start (up to 256 KiB) and at its `directory` (the bytes after the
// blocks), libtiff's reading of the directory, twice (the file is opened
// twice), and the pieces of the file that libtiff's map reads for its header
// and its directory (64 KiB each, at most the file), with a little to spare.
int64_t besidesBlocks(int64_t file, int64_t directory) {
    const int64_t mapPieces = 2 * std::min<int64_t>(file, 64 * 1024);
    return std::min<int64_t>(file, 256 * 1024) + 3 * directory + mapPieces + 1024;
}

// Strips laid through a file of more than the reader's window (256 KiB) in
// every way the window and a block read by itself meet them: filling the
// window exactly, one ending a byte past it, strips after a long gap, strips
// last to first, strips larger than half the window (read by themselves)
// taking one place again and again, another place and back, part of one
// another's bytes, and one place with a short strip and then a long one. Each
// reads as made, reading the file no more than once where its strips lie one
// after the other or share their bytes, never more than twice.
TEST(TiffBuffers, StripsAcrossTheFileWindowReadAsMadeReadingLittle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Strips of `big` bytes (1000 by 140) are more than half the window.
    const uint32_t kib = 1024, big = 140000;
    std::vector<uint64_t> gap = oneAfterTheOther(5, 50000);
    for (uint64_t at : oneAfterTheOther(5, 50000, 250000 + 2048 * kib)) gap.push_back(at);
    std::vector<uint64_t> backwards = oneAfterTheOther(20, 30000);
    std::reverse(backwards.begin(), backwards.end());
    const PlacedStrips cases[] = {
        {"strips of 64 KiB, four to the window", 1024, 640, 64, false, oneAfterTheOther(10, 64 * kib), 640 * kib,
         Reads::Once},
        // 481 by 109 pixels: 52429 bytes, five of them 256 KiB and 1.
        {"the fifth strip ends a byte past the window", 481, 12 * 109, 109, false, oneAfterTheOther(12, 52429),
         12 * 52429},
        {"strips after a gap of 2 MiB", 1000, 500, 50, false, gap, 500000 + 2048 * kib, Reads::NotTheGap, 250000,
         2048 * kib},
        {"strips last to first", 1000, 600, 30, false, backwards, 600000},
        {"large strips all at one place", 1000, 8 * 140, 140, false, std::vector<uint64_t>(8, 0), 2 * big,
         Reads::Once},
        {"a large strip at one place, again, elsewhere, again, back", 1000, 6 * 140, 140, false,
         {0, 0, 2 * big, 2 * big, 0, big}, 3 * big},
        {"large strips sharing part of their bytes", 1000, 4 * 140, 140, false,
         {2 * big, 0, big / 2, big / 2 + big / 4}, 3 * big},
        // Strips of 280 rows in planes of 420: a short strip (the last of the
        // red plane) and a long one (the first of the green) at one place,
        // then a short one inside the long one's bytes.
        {"a short strip, a long one at its place, a short one inside it", 1000, 420, 280, true,
         {0, 2 * big, 2 * big, 2 * big + big / 2, 5 * big, 7 * big}, 8 * big},
    };
    const QString path = dir.filePath(QStringLiteral("strips.tif"));
    for (const PlacedStrips& c : cases) {
        SCOPED_TRACE(c.name);
        Picture expected;
        const std::string bytes = placedStripsFile(c, expected);
        ASSERT_GT(bytes.size(), 256 * kib);
        ASSERT_TRUE(writeFileBytes(path, bytes));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
        const int64_t file = int64_t(bytes.size());
        switch (c.reads) {
        case Reads::Once: {
            // The strips' bytes once, and the directory with the last window.
            const int64_t directory = file - 8 - int64_t(std::max(c.dataBytes, uint64_t(c.width) * c.height));
            EXPECT_LE(r.bytesRead, bytesTaken(c) + directory + besidesBlocks(file, directory));
            break;
        }
        case Reads::AtMostTwice: EXPECT_LE(r.bytesRead, 2 * file); break;
        case Reads::NotTheGap: EXPECT_LT(r.bytesRead, file - int64_t(c.gapBytes) / 2); break;
        }
    }
}

// ---- Palettes ----

// A palette picture of `bits` bits an index in one uncompressed strip, 16
// pixels wide and 2^bits / 2 + 1 rows high, showing every entry; its map
// holds `map` (red, then green, then blue, 2^bits values each).
std::string paletteFile(int bits, const std::vector<uint32_t>& map, Picture& expected, bool highBytes) {
    const uint32_t colours = 1u << bits, width = 16, height = colours / 2 + 1;
    const uint32_t rowBytes = (width * uint32_t(bits) + 7) / 8;
    std::vector<uint8_t> strip(size_t(rowBytes) * height, 0);
    expected = Picture(int(width), int(height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t index = (y * width + x * 7) % colours, bit = x * uint32_t(bits);
            strip[y * rowBytes + bit / 8] |= uint8_t(index << (8 - bits - int(bit % 8)));
            const auto value = [&](int channel) { return int(map[channel * colours + index] >> (highBytes ? 8 : 0)); };
            expected.setPixel(int(x), int(y), makeColour(value(0), value(1), value(2)));
        }
    TiffBuilder t;
    const uint32_t at = t.addData(strip);
    t.setLayout(width, height, 0, height, PHOTOMETRIC_PALETTE, 1, uint16_t(bits), COMPRESSION_NONE, {at},
                {uint32_t(strip.size())});
    t.set(TIFFTAG_COLORMAP, TiffBuilder::kShort, map);
    return t.bytes();
}

// Some writers store a palette's colours as 8-bit values (0 to 255) instead
// of 16-bit ones: a map whose every value is 255 or less is taken as is, in
// any of its three colours and entries; one value of 256 makes it a map of
// 16-bit values, whose high bytes are the colours.
TEST(TiffBuffers, APalettesColoursAreEightBitValuesWhereNoneIsAbove255) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A map of 8-bit values, the greatest of them 254.
    const auto eightBit = [](int bits) {
        std::vector<uint32_t> map;
        const uint32_t colours = 1u << bits;
        for (uint32_t channel = 0; channel < 3; ++channel)
            for (uint32_t i = 0; i < colours; ++i) map.push_back((i * 37 + channel * 91 + 5) % 255);
        return map;
    };
    const auto with = [](std::vector<uint32_t> map, size_t at, uint32_t value) {
        map[at] = value;
        return map;
    };
    const struct {
        const char* name;
        int bits;
        std::vector<uint32_t> map;
        bool highBytes;
    } cases[] = {
        {"4 bits, 255 in red", 4, with(eightBit(4), 3, 255), false},
        {"4 bits, 255 in blue", 4, with(eightBit(4), 2 * 16 + 9, 255), false},
        {"8 bits, 255 in the last entry of blue", 8, with(eightBit(8), 3 * 256 - 1, 255), false},
        {"4 bits, 256 in green", 4, with(eightBit(4), 16 + 4, 256), true},
        {"4 bits, 256 in blue", 4, with(eightBit(4), 3 * 16 - 1, 256), true},
        {"8 bits, 256 in the last entry of blue", 8, with(eightBit(8), 3 * 256 - 1, 256), true},
        {"2 bits, 16-bit values", 2,
         {0, 0x8000, 0xffff, 0x1234, 0x00ff, 0xff00, 0x7f80, 0x0100, 0xfedc, 0x0000, 0x4242, 0x9999}, true},
    };
    const QString path = dir.filePath(QStringLiteral("palette.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture expected;
        ASSERT_TRUE(writeFileBytes(path, paletteFile(c.bits, c.map, expected, c.highBytes)));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
    }
}

// ---- Turned pictures through the RGBA interface ----

// A 4-bit grey picture (which libtiff's RGBA interface reads), uncompressed,
// of `width` by `height` pixels in strips of `rows` rows or tiles of
// `tileWidth` by `rows`, in `orientation`; `expected` gets what it shows.
std::string greyFourBitFile(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t rows, int orientation,
                            Picture& expected) {
    const auto level = [](uint32_t x, uint32_t y) { return (x * 7 + y * 13 + (x * y) % 5) & 15; };
    const uint32_t blockWidth = tileWidth ? tileWidth : width, rowBytes = (blockWidth + 1) / 2;
    const uint32_t across = (width + blockWidth - 1) / blockWidth, down = (height + rows - 1) / rows;
    TiffBuilder t;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t k = 0; k < across * down; ++k) {
        const uint32_t left = k % across * blockWidth, top = k / across * rows;
        const uint32_t blockRows = tileWidth ? rows : std::min(rows, height - top);
        std::vector<uint8_t> block(size_t(rowBytes) * blockRows, 0);
        for (uint32_t y = 0; y < blockRows && top + y < height; ++y)
            for (uint32_t x = 0; x < blockWidth && left + x < width; ++x)
                block[y * rowBytes + x / 2] |= uint8_t(level(left + x, top + y) << (x % 2 ? 0 : 4));
        offsets.push_back(t.addData(block));
        counts.push_back(uint32_t(block.size()));
    }
    t.setLayout(width, height, tileWidth, rows, PHOTOMETRIC_MINISBLACK, 1, 4, COMPRESSION_NONE, offsets, counts);
    t.set(TIFFTAG_ORIENTATION, TiffBuilder::kShort, uint32_t(orientation));
    const bool turned = orientation >= ORIENTATION_LEFTTOP;
    expected = Picture(int(turned ? height : width), int(turned ? width : height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Where the stored pixel shows: the first stored row is the left
            // column (5, 8) or the right one (6, 7), the first stored column
            // the top row (5, 6) or the bottom one (7, 8).
            const uint32_t across5 = orientation == 6 || orientation == 7 ? height - 1 - y : y;
            const uint32_t down5 = orientation == 7 || orientation == 8 ? width - 1 - x : x;
            const int v = int(level(x, y) * 17);
            expected.setPixel(int(across5), int(down5), makeColour(v, v, v));
        }
    return t.bytes();
}

// Pictures whose rows and columns are exchanged, read through libtiff's RGBA
// interface in bands of whole strips or rows of tiles: strips and tiles of
// more than 32 rows, bands of one strip of exactly 8 MiB of pixels and of
// one row more (read whole and turned in place), the last strip shorter. Each
// shows as made in every turned orientation.
TEST(TiffBuffers, TurnedPicturesReadInBandsOfLongStripsShowAsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        uint32_t width, height, tileWidth, rows;
    } cases[] = {
        {"strips of 33 rows", 90, 100, 0, 33},
        {"strips of 40 rows", 67, 120, 0, 40},
        {"strips of 64 rows", 50, 150, 0, 64},
        {"one strip of 100 rows", 37, 100, 0, 100},
        {"tiles of 48 by 48", 100, 110, 48, 48},
        {"strips of 8 MiB of pixels", 2048, 1030, 0, 1024},
        {"strips of 8 MiB of pixels and one row", 2048, 1030, 0, 1025},
    };
    const QString path = dir.filePath(QStringLiteral("turned.tif"));
    for (const auto& c : cases)
        for (int o = ORIENTATION_LEFTTOP; o <= ORIENTATION_LEFTBOT; ++o) {
            // The large pictures in two orientations: the first stored row the
            // right column, the first stored column the top row, and both the other way.
            if (c.width > 1024 && o != ORIENTATION_RIGHTTOP && o != ORIENTATION_LEFTBOT) continue;
            SCOPED_TRACE(std::string(c.name) + ", orientation " + std::to_string(o));
            Picture expected;
            ASSERT_TRUE(writeFileBytes(path, greyFourBitFile(c.width, c.height, c.tileWidth, c.rows, o, expected)));
            const NamedRead r = readByName(path, expected);
            ASSERT_TRUE(r.run.finished) << r.run.ending();
            EXPECT_EQ("ok", r.text);
        }
}

// ---- The bytes each coding's decoder is handed ----

// The bytes that libtiff stores for one strip or tile of `width` by `height`
// pixels of `pixels` (`samples` samples of `bits` bits, grey with extra
// samples or RGB) in `compression`.
std::vector<uint8_t> encodedBlock(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, bool tiled,
                                  int compression, uint16_t samples = 3, uint16_t bits = 8) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("block.tif")));
    TIFF* t = TIFFOpen(path.constData(), "w");
    if (!t) return {};
    volmar::testing::setRgbFields(t, width, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    if (samples != 3) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        const std::vector<uint16_t> extras(samples - 1u, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(samples - 1), extras.data());
    }
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
    // The least of LZMA's presets: the others set up dictionaries of megabytes for each block.
    if (compression == COMPRESSION_LZMA) TIFFSetField(t, TIFFTAG_LZMAPRESET, 0);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, width);
        TIFFSetField(t, TIFFTAG_TILELENGTH, height);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    }
    void* data = const_cast<uint8_t*>(pixels.data());
    const bool written = (tiled ? TIFFWriteEncodedTile(t, 0, data, tmsize_t(pixels.size()))
                                : TIFFWriteEncodedStrip(t, 0, data, tmsize_t(pixels.size()))) >= 0;
    TIFFClose(t);
    t = written ? TIFFOpen(path.constData(), "r") : nullptr;
    if (!t) return {};
    std::vector<uint8_t> raw(size_t(TIFFGetStrileByteCount(t, 0)));
    const tmsize_t n = tmsize_t(raw.size());
    const bool read = (tiled ? TIFFReadRawTile(t, 0, raw.data(), n) : TIFFReadRawStrip(t, 0, raw.data(), n)) == n;
    TIFFClose(t);
    return read ? raw : std::vector<uint8_t>();
}

// A zlib stream of `raw` in one stored block, after `empty` empty stored
// blocks and `fixed` empty blocks of fixed codes (10 bits each: the stored
// block's header then takes a byte more for one, two more for two): 11 +
// 5 * empty + its size + `fixed` bytes.
std::vector<uint8_t> storedStream(const std::vector<uint8_t>& raw, int empty, int fixed) {
    std::vector<uint8_t> out = {0x78, 0x01};
    for (int i = 0; i < empty; ++i) out.insert(out.end(), {0x00, 0x00, 0x00, 0xff, 0xff});
    // Bits, lowest first: each fixed block is "not last", type 1 and the
    // 7-bit end code 0; then the stored block, "last", type 0, to the byte.
    uint32_t bits = 0;
    for (int i = 0; i < fixed; ++i) bits |= 1u << (10 * i + 1);
    bits |= 1u << (10 * fixed);
    for (int at = 0; at < 10 * fixed + 3; at += 8) out.push_back(uint8_t(bits >> at));
    const uint16_t n = uint16_t(raw.size());
    out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    out.insert(out.end(), raw.begin(), raw.end());
    const uLong check = adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size()));
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(check >> (8 * i)));
    return out;
}

// The pixels of tile `k` of an RGB picture: 8-bit samples, no two tiles
// alike; with `noise`, samples that no coding makes smaller.
std::vector<uint8_t> tilePixels(uint32_t k, uint32_t size, bool noise = false) {
    std::vector<uint8_t> p(size);
    uint32_t state = 2463534242u + k;
    for (uint32_t i = 0; i < size; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        p[i] = noise ? uint8_t(state >> 24) : dataByte(uint64_t(k) * size + i);
    }
    return p;
}

// Tiles of 16 by 16 RGB pixels (768 bytes decoded) whose byte counts claim
// 16 KiB each (the file holding them), laid last to first so that each is
// read by itself: in every coding whose decoder the reader hands the bytes,
// a tile's decoder is handed no more than its pixels' bytes uncompressed, and
// no more than twice them and 64 bytes compressed (4096 bytes in LZMA, whose
// stream has headers and an index), also where the coding makes them larger
// (noise in LZW): reading the picture reads the first tile's window and then
// that much a tile. A Deflate stream that ends
// exactly there reads as little; one that ends a byte further on still reads
// (it is handed to libtiff whole).
TEST(TiffBuffers, EachTileIsHandedItsCodingsAllowanceOfBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t side = 128, tile = 16, tileBytes = tile * tile * 3;
    const uint32_t claim = 16 * 1024;
    const QString path = dir.filePath(QStringLiteral("allowance.tif"));
    // The file of a picture `side` pixels wide and `height` high in tiles
    // whose streams each lie at the start of `claim` bytes; the picture it
    // shows.
    const auto tilesFile = [&](uint32_t height, const std::vector<std::vector<uint8_t>>& streams, int compression,
                               bool shared, Picture& expected, bool noise = false) {
        const uint32_t across = side / tile, tiles = across * ((height + tile - 1) / tile);
        TiffBuilder t;
        std::vector<uint32_t> offsets(tiles), counts(tiles, claim);
        for (uint32_t i = 0; i < (shared ? 1 : tiles); ++i) {
            const uint32_t k = shared ? 0 : tiles - 1 - i;
            std::vector<uint8_t> region = streams[k];
            region.resize(claim, 0);
            offsets[k] = t.addData(region);
        }
        if (shared) std::fill(offsets.begin(), offsets.end(), offsets[0]);
        t.setLayout(side, height, tile, tile, PHOTOMETRIC_RGB, 3, 8, uint16_t(compression), offsets, counts);
        expected = Picture(int(side), int(height));
        for (uint32_t k = 0; k < tiles; ++k) {
            const std::vector<uint8_t> p = tilePixels(shared ? 0 : k, tileBytes, noise);
            for (uint32_t i = 0; i < tile * tile && k / across * tile + i / tile < height; ++i)
                expected.setPixel(int(k % across * tile + i % tile), int(k / across * tile + i / tile),
                                  makeColour(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
        }
        return t.bytes();
    };
    // Decoded: the rows of a tile that lie in the picture, 768 bytes of a
    // whole tile, 48 of its first row.
    const uint32_t whole = tileBytes, firstRow = tile * 3;
    const struct {
        const char* name;
        int compression;
        uint32_t height;  // of the picture
        uint32_t allowance;
        bool noise = false;  // pixels that LZW makes larger (by more than 64 bytes a tile)
    } codings[] = {
        {"uncompressed", COMPRESSION_NONE, 48, whole},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, 48, 2 * whole + 64},
        {"LZW", COMPRESSION_LZW, 48, 2 * whole + 64},
        {"LZW, noise", COMPRESSION_LZW, 48, 2 * whole + 64, true},
        {"PackBits", COMPRESSION_PACKBITS, 48, 2 * whole + 64},
        {"Zstandard", COMPRESSION_ZSTD, 48, 2 * whole + 64},
        {"LZMA", COMPRESSION_LZMA, 48, 2 * whole + 4096},
        // A picture of one row: each tile decodes its first row, 48 bytes.
        {"LZMA, one row", COMPRESSION_LZMA, 1, 2 * firstRow + 4096},
        {"uncompressed, one row", COMPRESSION_NONE, 1, firstRow},
    };
    for (const auto& c : codings) {
        SCOPED_TRACE(c.name);
        if (!TIFFIsCODECConfigured(uint16_t(c.compression))) continue;
        const uint32_t tiles = side / tile * ((c.height + tile - 1) / tile);
        std::vector<std::vector<uint8_t>> streams;
        for (uint32_t k = 0; k < tiles; ++k) {
            streams.push_back(encodedBlock(tilePixels(k, tileBytes, c.noise), tile, tile, true, c.compression));
            ASSERT_FALSE(streams.back().empty());
            if (c.noise) ASSERT_GT(streams.back().size(), whole + 64);
        }
        Picture expected;
        const std::string bytes = tilesFile(c.height, streams, c.compression, false, expected, c.noise);
        ASSERT_TRUE(writeFileBytes(path, bytes));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
        // The first tile read (the last in the file) with the rest of the
        // file, and every other tile's allowance.
        const int64_t directory = int64_t(bytes.size()) - int64_t(tiles) * claim;
        EXPECT_LE(r.bytesRead, besidesBlocks(int64_t(bytes.size()), directory) + claim + directory +
                                   int64_t(tiles - 1) * c.allowance);
    }
    // 768 bytes in a stream of 2 * 768 + 64 bytes: 164 empty stored blocks
    // and one of fixed codes before them.
    const struct {
        const char* name;
        int fixed;
        uint32_t bytes;
    } ends[] = {
        {"a Deflate stream ending at the allowance", 1, 2 * tileBytes + 64},
        {"a Deflate stream ending a byte past the allowance", 2, 2 * tileBytes + 65},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> stream = storedStream(tilePixels(0, tileBytes), 164, e.fixed);
        ASSERT_EQ(e.bytes, stream.size());
        Picture expected;
        const std::string bytes =
            tilesFile(48, std::vector<std::vector<uint8_t>>(24, stream), COMPRESSION_ADOBE_DEFLATE, true, expected);
        ASSERT_TRUE(writeFileBytes(path, bytes));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
        // The stream's 16 KiB read once, not each tile's whole claim.
        const int64_t file = int64_t(bytes.size());
        if (e.fixed == 1) {
            EXPECT_LE(r.bytesRead, file + besidesBlocks(file, file - 8 - claim));
        }
    }
}

// libtiff refuses a strip or tile that claims more than 1 MiB and more than
// ten times its decoded size and 4 KiB (a strip only below 10 MiB). The
// reader, which hands the bytes of such blocks to their decoders itself,
// refuses the same blocks, and reads the others (only as far as their
// decoders need), at each of these limits and one past it.
TEST(TiffBuffers, BlocksClaimingFarMoreThanTheirSizeAreRefusedAtLibtiffsLimits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t mib = 1u << 20;
    const struct {
        const char* name;
        bool tiled;
        uint32_t width, height;  // of the picture, one strip or tile
        uint32_t count;
        bool refused;
    } cases[] = {
        {"tile of 256 bytes claiming 1 MiB", true, 16, 16, mib, false},
        {"tile of 256 bytes claiming 1 MiB and 1", true, 16, 16, mib + 1, true},
        {"strip of 256 bytes claiming 1 MiB", false, 16, 16, mib, false},
        {"strip of 256 bytes claiming 1 MiB and 1", false, 16, 16, mib + 1, true},
        // 104448 bytes decoded: ten times them and 4 KiB are 1 MiB.
        {"tile claiming ten times its size, 4 KiB and 9", true, 256, 408, mib + 9, false},
        {"tile claiming ten times its size, 4 KiB and 10", true, 256, 408, mib + 10, true},
        {"strip claiming ten times its size, 4 KiB and 9", false, 256, 408, mib + 9, false},
        {"strip claiming ten times its size, 4 KiB and 10", false, 256, 408, mib + 10, true},
        {"strip of 256 bytes claiming 10 MiB less 1", false, 16, 16, 10 * mib - 1, true},
        {"strip of 256 bytes claiming 10 MiB", false, 16, 16, 10 * mib, false},
        {"tile of 256 bytes claiming 10 MiB", true, 16, 16, 10 * mib, true},
    };
    const QString path = dir.filePath(QStringLiteral("claims.tif"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(size_t(c.width) * c.height);
        Picture expected(int(c.width), int(c.height));
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = dataByte(i);
            expected.setPixel(int(i % c.width), int(i / c.width), makeColour(pixels[i], pixels[i], pixels[i]));
        }
        TiffBuilder t;
        const uint32_t at = t.addData(TiffBuilder::deflated(pixels));
        t.setLayout(c.width, c.height, c.tiled ? c.width : 0, c.height, PHOTOMETRIC_MINISBLACK, 1, 8,
                    COMPRESSION_ADOBE_DEFLATE, {at}, {c.count});
        // The claimed bytes run on past the directory, a hole of zeros.
        ASSERT_TRUE(writeFileBytes(path, t.bytes(), uint64_t(at) + c.count));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        const std::string refusal =
            std::string("Too large ") + (c.tiled ? "tile" : "strip") + " byte count " + std::to_string(c.count);
        if (c.refused) {
            EXPECT_NE(std::string::npos, r.text.find(refusal)) << r.text;
        } else {
            EXPECT_EQ("ok", r.text);
            // Read as far as its decoder needs, not as far as it claims.
            EXPECT_LT(r.bytesRead, int64_t(c.count));
        }
    }
}

// A file of up to 65536 blocks has its tables loaded whole, where libtiff
// mends the broken byte counts of plain blocks (the first two unlike and
// not zero: it reckons every block's from the picture): 65536 tiles of a
// pixel whose byte counts are 1, 2 and then 0 read as stored. A row of tiles
// more (65537 blocks cannot be had within the sides allowed) has its tables
// loaded as the blocks are read, unmended: its tiles of no bytes are refused.
TEST(TiffBuffers, BrokenByteCountsOfPlainBlocksAreMendedInFilesOfUpTo65536Blocks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mended.tif"));
    const uint32_t width = 256;
    for (const uint32_t height : {256u, 257u}) {
        SCOPED_TRACE(std::to_string(width * height) + " tiles");
        const uint32_t tiles = width * height;
        std::vector<uint8_t> pixels(tiles);
        Picture expected{int(width), int(height)};
        for (uint32_t i = 0; i < tiles; ++i) {
            pixels[i] = dataByte(i);
            expected.setPixel(int(i % width), int(i / width), makeColour(pixels[i], pixels[i], pixels[i]));
        }
        TiffBuilder t;
        const uint32_t at = t.addData(pixels);
        std::vector<uint32_t> offsets(tiles), counts(tiles, 0);
        for (uint32_t i = 0; i < tiles; ++i) offsets[i] = at + i;
        counts[0] = 1;
        counts[1] = 2;
        t.setLayout(width, height, 1, 1, PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, offsets, counts);
        ASSERT_TRUE(writeFileBytes(path, t.bytes()));
        const ReadResult r = readImageFile(path);
        if (height == 256) {
            EXPECT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_TRUE(r.picture.samePixels(expected));
        } else {
            EXPECT_EQ(volmar::testing::refusalOf(path, "the TIFF data cannot be read (broken image data)"),
                      r.error.toStdString());
        }
    }
}

// ---- What a reading may take, at its bounds ----

// What refusing a file may take: far less than the blocks or tables refused.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kRefusedKiB = 32 * 1024;
#else
constexpr int64_t kRefusedKiB = 16 * 1024;
#endif

// A grey picture of 16-bit samples with `samples` - 1 extra samples a pixel
// (dropped), all zeros, in strips of `rows` rows that all take one Deflate
// stream: the file, padded so that it can hold the picture at Deflate's
// greatest ratio.
std::string zeroGreyWithExtras(uint32_t width, uint32_t height, uint32_t rows, uint16_t samples) {
    TiffBuilder t;
    const uint64_t stripBytes = uint64_t(width) * rows * samples * 2;
    const uint32_t at = t.addData(TiffBuilder::deflated(std::vector<uint8_t>(size_t(stripBytes), 0)));
    t.addData(std::vector<uint8_t>(size_t(uint64_t(width) * height * samples * 2 / 1000), 0));
    const uint32_t strips = (height + rows - 1) / rows;
    t.setLayout(width, height, 0, rows, PHOTOMETRIC_MINISBLACK, samples, 16, COMPRESSION_ADOBE_DEFLATE,
                std::vector<uint32_t>(strips, at), std::vector<uint32_t>(strips, uint32_t(t.dataEnd() - at)));
    return t.bytes();
}

// The decoded samples held at once may take half the picture's size and
// 32 MiB, all of them sixteen times the picture and 64 MiB, the tables of
// where the blocks lie and the block held half the picture and 56 MiB: at
// each bound the picture reads (or its first broken block is what is told),
// one past it the file is refused before anything of that size is allocated.
TEST(TiffBuffers, WhatAReadingTakesIsBoundedAtItsLimits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bounds.tif"));
    const std::string tooLarge = "the TIFF strips or tiles are too large for its picture of ";
    const std::string tooMany = "the TIFF is stored in too many strips or tiles for its picture of ";
    using volmar::testing::BlockTableTiff;
    // A 4-bit palette picture in tiles of 3 by 1 pixels (2 bytes a row), no
    // tile's entries written: 194 tiles a row, 16 bytes of tables each.
    const auto paletteTiles = [](uint32_t height) {
        BlockTableTiff f{581, height, 1, true, 3, 1, 0};
        f.bits = 4;
        return f;
    };
    const struct {
        const char* name;
        std::string file;        // or, where empty, `tables`
        BlockTableTiff tables;
        std::string text;        // "ok", or the start of the refusal
        int width = 0, height = 0;  // of the picture, black, where it reads
    } cases[] = {
        // A row of 16385 samples of 2 bytes: 1024 pixels make 32 MiB and 2 KiB.
        {"a row of 32 MiB and half the picture", zeroGreyWithExtras(1024, 1, 1, 16385), {}, "ok", 1024, 1},
        {"a row of one pixel more", zeroGreyWithExtras(1025, 1, 1, 16385), {}, tooLarge + "1025 by 1 pixels"},
        // Rows of 65600 bytes: 1024 of them make 64 MiB and 16 times the picture.
        {"rows of 64 MiB and sixteen pictures", zeroGreyWithExtras(1, 1024, 1, 32800), {}, "ok", 1, 1024},
        {"rows of one row more", zeroGreyWithExtras(1, 1025, 1, 32800), {}, tooLarge + "1 by 1025 pixels"},
        // Rows of 64 samples of 2 bytes a pixel, 32 bytes a pixel more than
        // sixteen pictures: 2^20 pixels make 64 MiB and sixteen times the
        // picture; a row of 64 pixels more is 4 KiB beyond that.
        {"samples of 64 MiB and sixteen pictures of 2^20 pixels", zeroGreyWithExtras(64, 16384, 16, 64), {}, "ok", 64,
         16384},
        {"samples of one row more", zeroGreyWithExtras(64, 16385, 16, 64), {}, tooLarge + "64 by 16385 pixels"},
        // 5865978 tiles: their tables and a tile make 56 MiB and half the picture.
        {"tables of 56 MiB and half the picture", {}, paletteTiles(30237), "the TIFF data cannot be read ("},
        {"tables of one row of tiles more", {}, paletteTiles(30238), tooMany + "581 by 30238 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) {
            ASSERT_TRUE(volmar::testing::writeBlockTableTiff(QFile::encodeName(path).toStdString(), c.tables));
        } else {
            ASSERT_TRUE(writeFileBytes(path, c.file));
        }
        const Picture black(c.width, c.height);
        const NamedRead r = readByName(path, black);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ(0u, r.text.find(c.text == "ok" ? c.text : volmar::testing::refusalOf(path, c.text))) << r.text;
        // Refused, nothing of the claim was allocated (the address
        // sanitizer's shadow and its own tables take some more).
        if (c.text.rfind("the TIFF data", 0) != 0 && c.text != "ok") {
            EXPECT_LT(r.run.peakGrowthKiB, kRefusedKiB);
        }
    }
}

// A file must be able to hold its picture at its coding's greatest ratio:
// uncompressed a byte of data a byte of the file, Deflate 1032, LZW 1400,
// PackBits 64, LZMA 8192 and Zstandard 32768 bytes of data a byte. Pictures
// of zeros whose data are exactly that many times their file's size read (all
// strips take one stream); with a file a byte shorter they are refused.
TEST(TiffBuffers, AFileHoldsItsPictureAtItsCodingsGreatestRatio) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ratio.tif"));
    const struct {
        const char* name;
        int compression;
        uint32_t width, height, rows;
        uint16_t samples, bits;  // grey and extra samples
        uint64_t fileBytes;      // the data over the ratio
    } cases[] = {
        {"uncompressed", COMPRESSION_NONE, 256, 256, 1, 1, 8, 65536},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, 2048, 2064, 16, 1, 8, 4096},
        {"LZW", COMPRESSION_LZW, 2800, 2048, 16, 1, 8, 4096},
        {"PackBits", COMPRESSION_PACKBITS, 512, 512, 16, 1, 8, 4096},
        {"LZMA", COMPRESSION_LZMA, 2048, 1024, 64, 8, 16, 4096},
        {"Zstandard", COMPRESSION_ZSTD, 1024, 1024, 64, 64, 16, 4096},
    };
    for (const auto& c : cases)
        for (const bool shorter : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shorter ? ", a byte shorter" : ""));
            if (!TIFFIsCODECConfigured(uint16_t(c.compression))) continue;
            const uint64_t stripBytes = uint64_t(c.width) * c.rows * c.samples * c.bits / 8;
            const std::vector<uint8_t> stream = encodedBlock(std::vector<uint8_t>(size_t(stripBytes), 0), c.width,
                                                             c.rows, false, c.compression, c.samples, c.bits);
            ASSERT_FALSE(stream.empty());
            TiffBuilder t;
            const uint32_t at = t.addData(stream), strips = (c.height + c.rows - 1) / c.rows;
            t.setLayout(c.width, c.height, 0, c.rows, PHOTOMETRIC_MINISBLACK, c.samples, c.bits,
                        uint16_t(c.compression), std::vector<uint32_t>(strips, at),
                        std::vector<uint32_t>(strips, uint32_t(stream.size())));
            const std::string bytes = t.bytes();
            ASSERT_LE(bytes.size(), c.fileBytes - 1);
            ASSERT_TRUE(writeFileBytes(path, bytes, c.fileBytes - (shorter ? 1 : 0)));
            const NamedRead r = readByName(path, Picture(int(c.width), int(c.height)));
            ASSERT_TRUE(r.run.finished) << r.run.ending();
            EXPECT_EQ(shorter ? volmar::testing::refusalOf(path, "the file is truncated or corrupt") : "ok", r.text);
        }
}

// Strips are read whole, several to a band of about 4 MiB and 32 rows; a
// strip larger than the band a row at a time into bands of up to 32 rows.
// Grey pictures 4096 pixels wide in Deflate strips of 4 MiB, of 4 MiB and
// one row, and of 33 rows, each with a shorter last strip, read as made.
TEST(TiffBuffers, StripsReadInBandsOfRowsAtTheBandsSizeShowAsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bands.tif"));
    const uint32_t width = 4096;
    const struct {
        const char* name;
        uint32_t height, rows;
    } cases[] = {
        {"strips of 4 MiB", 1030, 1024},
        {"strips of 4 MiB and one row", 1030, 1025},
        {"strips of 33 rows", 70, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder t;
        std::vector<uint32_t> offsets, counts;
        Picture expected(int(width), int(c.height));
        for (uint32_t top = 0; top < c.height; top += c.rows) {
            const uint32_t rows = std::min(c.rows, c.height - top);
            std::vector<uint8_t> strip(size_t(width) * rows);
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t v = dataByte(uint64_t(top + y) * 4099 + x);
                    strip[size_t(y) * width + x] = v;
                    expected.setPixel(int(x), int(top + y), makeColour(v, v, v));
                }
            const std::vector<uint8_t> stream = TiffBuilder::deflated(strip);
            offsets.push_back(t.addData(stream));
            counts.push_back(uint32_t(stream.size()));
        }
        t.setLayout(width, c.height, 0, c.rows, PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_ADOBE_DEFLATE, offsets,
                    counts);
        ASSERT_TRUE(writeFileBytes(path, t.bytes()));
        const NamedRead r = readByName(path, expected);
        ASSERT_TRUE(r.run.finished) << r.run.ending();
        EXPECT_EQ("ok", r.text);
    }
}

}  // namespace
}  // namespace volmar::imaging
