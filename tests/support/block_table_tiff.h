// TIFF files of many strips or tiles of one byte each, for the tests and the
// benchmark of what reading their tables costs: little-endian, 8-bit plain
// samples, RGB (in planes, one row a strip) or a palette of 1 to 8 bits (in
// tiles), with the offsets and byte counts of the blocks stored as SHORTs.
// Only the entries of the first `realBlocks` blocks are written; the rest of
// the tables is a hole of zeros, which takes no room on the disk, so that a
// file of hundreds of megabytes of tables is quick to write and takes a few
// kilobytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace volmar::testing {

struct BlockTableTiff {
    uint32_t width = 1, height = 1;
    uint16_t samples = 3;         // samples a pixel, each in a plane of its own (RGB)
    bool palette = false;         // one sample of a palette instead, in tiles
    uint32_t tileWidth = 1, tileHeight = 1;  // of a palette picture
    uint64_t realBlocks = 0;      // blocks whose entries are written
    uint16_t bits = 8;            // of a palette's index: 1, 2, 4 or 8
};

// The byte stored for block `i`; its offset points at it.
inline uint8_t blockValue(uint64_t i) { return uint8_t((i * 37 + 11) % 256); }

// The colour of palette entry `k`, 8 bits of red, green and blue.
inline uint32_t paletteColour(int k) { return uint32_t(k) << 16 | uint32_t(255 - k) << 8 | uint32_t((k * 5) % 256); }

// The number of strips or tiles of the file.
inline uint64_t blocksOf(const BlockTableTiff& t) {
    if (t.palette)
        return uint64_t((t.width + t.tileWidth - 1) / t.tileWidth) * ((t.height + t.tileHeight - 1) / t.tileHeight);
    return uint64_t(t.height) * t.samples;
}

// Writes the file; false where it cannot be written.
inline bool writeBlockTableTiff(const std::string& path, const BlockTableTiff& t) {
    const uint64_t blocks = blocksOf(t);
    std::vector<uint8_t> head;
    const auto put = [&](size_t at, uint64_t v, int bytes) {
        if (head.size() < at + size_t(bytes)) head.resize(at + size_t(bytes));
        for (int i = 0; i < bytes; ++i) head[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t ifd = 8, entryCount = t.palette ? 12 : 10;
    const uint32_t dataAt = ifd + 2 + 12 * entryCount + 4;
    const uint32_t mapAt = dataAt + 256, colours = 1u << t.bits;
    const uint64_t offsetsAt = (mapAt + (t.palette ? 3 * colours * 2 : 0) + 15) / 16 * 16;
    const uint64_t countsAt = offsetsAt + 2 * blocks;
    if (countsAt + 2 * blocks > (uint64_t(1) << 32) || blocks > 0xFFFFFFFFu) return false;
    std::vector<Entry> entries = {{256, 4, 1, t.width},
                                  {257, 4, 1, t.height},
                                  {258, 3, 1, t.palette ? t.bits : 8u},
                                  {259, 3, 1, 1},
                                  {262, 3, 1, t.palette ? 3u : 2u}};
    if (t.palette)
        entries.insert(entries.end(), {{277, 3, 1, 1},
                                       {284, 3, 1, 1},
                                       {320, 3, 3 * colours, mapAt},
                                       {322, 4, 1, t.tileWidth},
                                       {323, 4, 1, t.tileHeight},
                                       {324, 3, uint32_t(blocks), uint32_t(offsetsAt)},
                                       {325, 3, uint32_t(blocks), uint32_t(countsAt)}});
    else
        entries.insert(entries.end(), {{273, 3, uint32_t(blocks), uint32_t(offsetsAt)},
                                       {277, 3, 1, t.samples},
                                       {278, 4, 1, 1},
                                       {279, 3, uint32_t(blocks), uint32_t(countsAt)},
                                       {284, 3, 1, 2}});
    if (entries.size() != entryCount) return false;
    head.assign(dataAt, 0);
    put(0, 'I' | 'I' << 8, 2);
    put(2, 42, 2);
    put(4, ifd, 4);
    put(ifd, entries.size(), 2);
    size_t at = ifd + 2;
    for (const Entry& e : entries) {
        put(at, e.tag, 2);
        put(at + 2, e.type, 2);
        put(at + 4, e.count, 4);
        put(at + 8, e.value, e.type == 3 && e.count == 1 ? 2 : 4);
        at += 12;
    }
    put(at, 0, 4);
    for (int v = 0; v < 256; ++v) put(dataAt + uint32_t(v), uint64_t(v), 1);
    if (t.palette)
        for (uint32_t k = 0; k < colours; ++k)
            for (uint32_t c = 0; c < 3; ++c)
                put(mapAt + 2 * (colours * c + k), ((paletteColour(int(k)) >> (16 - 8 * c)) & 255) * 257, 2);
    std::vector<uint8_t> offsets, counts;
    for (uint64_t i = 0; i < t.realBlocks && i < blocks; ++i) {
        const uint32_t offset = dataAt + blockValue(i);
        offsets.push_back(uint8_t(offset)), offsets.push_back(uint8_t(offset >> 8));
        counts.push_back(1), counts.push_back(0);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size());
    ok = ok && ::pwrite(fd, offsets.data(), offsets.size(), off_t(offsetsAt)) == ssize_t(offsets.size());
    ok = ok && ::pwrite(fd, counts.data(), counts.size(), off_t(countsAt)) == ssize_t(counts.size());
    ok = ok && ::ftruncate(fd, off_t(countsAt + 2 * blocks)) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace volmar::testing
