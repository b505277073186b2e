// What a TIFF reading may take, reckoned before anything is allocated: what
// the file can hold at its coding's greatest ratio, the decoded blocks, and
// libtiff's tables of where the blocks lie.
#pragma once

#include <cstdint>
#include <optional>

#include <tiffio.h>

#include "tiff_samples.h"

namespace volmar::imaging::codec::tiff {

// Refuses a picture that the file cannot hold at its compression's greatest
// ratio, before anything is allocated for it. Returns false for a coding
// without such a ratio (JBIG, WebP, LERC: a few bytes can stand for a whole
// picture), which the file does not bound: its first strip or tile must
// decode before the picture is made.
bool checkTiffHolds(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileBytes);

// What reading a picture takes besides the picture: the largest block of
// decoded samples held at once, all the samples decoded, and libtiff's
// tables of where the blocks read lie in the file.
struct Work {
    uint64_t first = 0;  // decoded of the first strip or tile
    uint64_t block = 0;
    uint64_t decoded = 0;
    uint64_t tables = 0;
    uint64_t lastRead = 0;  // the blocks read are those before it
};

// What libtiff's tables take (an offset and a byte count of 8 bytes each a
// block) when the blocks before `lastRead` are read: loaded whole, every
// block's; loaded as the blocks are read, a file of fewer than 2^20 blocks
// has all of them made at the first block, a larger one has them grown to
// twice the last block read (at least 2^20), never beyond its blocks.
uint64_t tablesOf(uint64_t blocks, uint64_t lastRead);

// The work of reading with the decoder here (`samples`) or through the RGBA
// interface (none).
Work workOf(TIFF* tif, const std::optional<Samples>& samples, uint32_t width, uint32_t height);

// Refuses a picture whose strips or tiles take more to decode than the
// picture they make warrants, whatever the file claims: a block held at once
// may take half the picture's size and 32 MiB more, all the samples decoded
// sixteen times the picture and 64 MiB more (a row of 65535 samples a pixel,
// or a small picture in one huge tile, is refused before anything of it is
// allocated). The tables of the blocks read and the block held together may
// take half the picture's size and 56 MiB more: a picture stored in blocks of
// a pixel or two is refused before its tables are loaded.
void checkWorkFits(const Work& w, uint32_t width, uint32_t height);

}  // namespace volmar::imaging::codec::tiff
