// TIFF files whose strips or tiles all point at the bytes of one block that
// claims a megabyte (the file holds the megabyte), in any coding that libtiff
// writes: the block is written by libtiff as a picture of one strip the size
// of a block, with every field its coding needs (JPEG tables, LERC
// parameters, fax options); its directory is then made anew after its bytes
// and a megabyte of zeros, for the whole picture, in tiles of any size (one
// pixel too, which libtiff will not write) or in strips of one row. Every
// block shows the same pixels.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "rgb_tiff_fields.h"

namespace volmar::testing {

// A block of `w` by `h` pixels in `compression`, as a TIFF of one strip
// written by libtiff (RGB of 8 bits; 1-bit white-is-zero for the fax and
// JBIG codings; LogLuv from floats for the SGI codings: their fields are set
// over the RGB ones). False where libtiff cannot write the coding.
inline bool writeOneStripBlock(const std::string& path, uint32_t w, uint32_t h, uint16_t compression) {
    if (!TIFFIsCODECConfigured(compression)) return false;
    TIFF* t = TIFFOpen(path.c_str(), "wl");
    if (!t) return false;
    const bool bilevel = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_JBIG;
    const bool logLuv = compression == COMPRESSION_SGILOG || compression == COMPRESSION_SGILOG24;
    setRgbFields(t, w, h);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    std::vector<uint8_t> data;
    if (bilevel) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
        const uint32_t rowBytes = (w + 7) / 8;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < rowBytes; ++x) data.push_back(uint8_t((x * 37 + y * 11) % 7 == 0 ? 0xF0 : 0x00));
    } else if (logLuv) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(32));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_LOGLUV));
        TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, int(SGILOGDATAFMT_FLOAT));
        for (uint32_t i = 0; i < w * h; ++i) {
            const float xyz[3] = {0.2f + 0.5f * float(i % 7) / 7, 0.3f + 0.4f * float(i % 5) / 5, 0.25f};
            const auto* bytes = reinterpret_cast<const uint8_t*>(xyz);
            data.insert(data.end(), bytes, bytes + sizeof xyz);
        }
    } else {
        if (compression == COMPRESSION_PIXARLOG) TIFFSetField(t, TIFFTAG_PIXARLOGDATAFMT, int(PIXARLOGDATAFMT_8BIT));
        // A LERC blob must fill its block's bytes exactly, unless it is
        // compressed further: Deflate ends where its stream does.
        if (compression == COMPRESSION_LERC) TIFFSetField(t, TIFFTAG_LERC_ADD_COMPRESSION, int(LERC_ADD_COMPRESSION_DEFLATE));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                data.push_back(uint8_t(x * 13 + y * 3));
                data.push_back(uint8_t(200 - y * 5));
                data.push_back(uint8_t((x * y) * 7 + 40));
            }
    }
    const bool ok = TIFFWriteEncodedStrip(t, 0, data.data(), tmsize_t(data.size())) >= 0;
    TIFFClose(t);
    return ok;
}

// Writes a picture of `width` by `height` pixels in tiles of `tile` pixels
// (0: strips of one row) in `compression`, every block pointing at the bytes
// of one block and claiming `claim` bytes; with `copies` above 1, the block's
// bytes lie that many times, `spacing` bytes apart after the first, and block
// k takes copy k % copies. With `holdClaims` false, the file ends where the
// bytes of the blocks and the directory do: every claim reaches beyond it.
// False where it cannot be written.
inline bool writeSharedClaimTiff(const std::string& path, uint32_t width, uint32_t height, uint32_t tile,
                                 uint16_t compression, uint32_t claim = uint32_t(1) << 20, uint32_t copies = 1,
                                 uint32_t spacing = 0, bool holdClaims = true) {
    const std::string blockPath = path + ".block";
    const bool written = writeOneStripBlock(blockPath, tile ? tile : width, tile ? tile : 1, compression);
    std::vector<uint8_t> file;
    {
        std::ifstream in(blockPath, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(blockPath.c_str());
    if (!written || file.size() < 8 || file[0] != 'I') return false;
    const auto get = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(file[at + size_t(i)]) << (8 * i);
        return v;
    };
    struct Entry {
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> field;  // the 4 bytes of the entry's value or offset
    };
    std::map<uint16_t, Entry> entries;
    const uint32_t ifd = get(4, 4);
    const uint32_t n = get(ifd, 2);
    uint32_t blockAt = 0, blockBytes = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * size_t(i);
        const uint16_t tag = uint16_t(get(e, 2));
        if (tag == TIFFTAG_STRIPOFFSETS) blockAt = get(e + 8, get(e + 2, 2) == TIFF_SHORT ? 2 : 4);
        if (tag == TIFFTAG_STRIPBYTECOUNTS) blockBytes = get(e + 8, get(e + 2, 2) == TIFF_SHORT ? 2 : 4);
        entries[tag] = {uint16_t(get(e + 2, 2)), get(e + 4, 4), std::vector<uint8_t>(file.begin() + long(e + 8), file.begin() + long(e + 12))};
    }
    if (blockAt == 0 || size_t(blockAt) + blockBytes > file.size()) return false;
    for (uint16_t tag : {TIFFTAG_STRIPOFFSETS, TIFFTAG_ROWSPERSTRIP, TIFFTAG_STRIPBYTECOUNTS}) entries.erase(tag);
    // The block's bytes, their copies and the bytes claimed after each lie
    // before the directory.
    std::vector<uint32_t> at = {blockAt};
    const std::vector<uint8_t> block(file.begin() + long(blockAt), file.begin() + long(blockAt + blockBytes));
    for (uint32_t j = 1; j < copies; ++j) {
        at.push_back(uint32_t((file.size() + spacing - 1) / spacing * spacing));
        file.resize(at.back(), 0);
        file.insert(file.end(), block.begin(), block.end());
    }
    while (file.size() % 4) file.push_back(0);
    if (holdClaims) file.resize(std::max<size_t>(file.size(), size_t(at.back()) + claim), 0);
    const uint64_t blocks = tile ? uint64_t((width + tile - 1) / tile) * ((height + tile - 1) / tile) : height;
    std::vector<uint8_t> arrays;
    const uint32_t newIfd = uint32_t(file.size());
    auto value = [&](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    entries[TIFFTAG_IMAGEWIDTH] = {TIFF_LONG, 1, value(width)};
    entries[TIFFTAG_IMAGELENGTH] = {TIFF_LONG, 1, value(height)};
    const uint32_t arraysAt = newIfd + 2 + 12 * uint32_t(entries.size() + (tile ? 4 : 3)) + 4;
    // The values of block k.
    const auto array = [&](const auto& valueOf) {
        const uint32_t where = arraysAt + uint32_t(arrays.size());
        for (uint64_t k = 0; k < blocks; ++k) {
            const std::vector<uint8_t> bytes = value(valueOf(k));
            arrays.insert(arrays.end(), bytes.begin(), bytes.end());
        }
        return Entry{TIFF_LONG, uint32_t(blocks), blocks == 1 ? value(valueOf(0)) : value(where)};
    };
    const auto offsetOf = [&](uint64_t k) { return at[size_t(k % at.size())]; };
    const auto claimOf = [&](uint64_t) { return claim; };
    if (tile) {
        entries[TIFFTAG_TILEWIDTH] = {TIFF_LONG, 1, value(tile)};
        entries[TIFFTAG_TILELENGTH] = {TIFF_LONG, 1, value(tile)};
        entries[TIFFTAG_TILEOFFSETS] = array(offsetOf);
        entries[TIFFTAG_TILEBYTECOUNTS] = array(claimOf);
    } else {
        entries[TIFFTAG_STRIPOFFSETS] = array(offsetOf);
        entries[TIFFTAG_ROWSPERSTRIP] = {TIFF_LONG, 1, value(1)};
        entries[TIFFTAG_STRIPBYTECOUNTS] = array(claimOf);
    }
    std::vector<uint8_t> out(file);
    out[4] = uint8_t(newIfd), out[5] = uint8_t(newIfd >> 8), out[6] = uint8_t(newIfd >> 16), out[7] = uint8_t(newIfd >> 24);
    out.push_back(uint8_t(entries.size())), out.push_back(uint8_t(entries.size() >> 8));
    for (const auto& [tag, e] : entries) {
        const std::vector<uint8_t> head = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(e.type), uint8_t(e.type >> 8)};
        out.insert(out.end(), head.begin(), head.end());
        const std::vector<uint8_t> count = value(e.count);
        out.insert(out.end(), count.begin(), count.end());
        out.insert(out.end(), e.field.begin(), e.field.end());
    }
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), arrays.begin(), arrays.end());
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(o);
}

}  // namespace volmar::testing
