#include "tiff_limits.h"

#include <algorithm>

namespace volmar::imaging::codec::tiff {

bool checkTiffHolds(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileBytes) {
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFIsCODECConfigured(compression))
        fail(QStringLiteral("TIFF compression %1 is not supported").arg(compression));
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    // The pixel data as stored, without the padding of strips or tiles.
    const uint64_t data = uint64_t(TIFFVStripSize64(tif, height)) * planes;
    if (data == 0) cannotHold();
    const uint64_t pixels = uint64_t(width) * height;
    switch (compression) {
    case COMPRESSION_NONE: checkFileHolds(data, fileBytes, ratio::kPlain); break;
    case COMPRESSION_LZW: checkFileHolds(data, fileBytes, ratio::kLzw); break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: checkFileHolds(data, fileBytes, ratio::kDeflate); break;
    case COMPRESSION_PACKBITS: checkFileHolds(data, fileBytes, ratio::kPackBits); break;
    case COMPRESSION_LZMA: checkFileHolds(data, fileBytes, ratio::kLzma); break;
    case COMPRESSION_ZSTD: checkFileHolds(data, fileBytes, ratio::kZstd); break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: checkFileHolds(uint64_t(height) * planes, fileBytes, ratio::kFaxRows); break;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG: checkFileHolds(pixels, fileBytes, ratio::kJpegPixels); break;
    case COMPRESSION_NEXT: checkFileHolds(uint64_t(height) * planes, fileBytes, ratio::kNextRows); break;
    case COMPRESSION_THUNDERSCAN: checkFileHolds(pixels, fileBytes, ratio::kThunderPixels); break;
    case COMPRESSION_PIXARLOG: checkFileHolds(pixels * samples, fileBytes, ratio::kPixarLogSamples); break;
    case COMPRESSION_SGILOG: checkFileHolds(pixels, fileBytes, ratio::kSgiLogPixels); break;
    case COMPRESSION_SGILOG24: checkFileHolds(pixels, fileBytes, ratio::kSgiLog24Pixels); break;
    default: return false;
    }
    return true;
}

// What libtiff's tables take (an offset and a byte count of 8 bytes each a
// block) when the blocks before `lastRead` are read: loaded whole, every
// block's; loaded as the blocks are read, a file of fewer than 2^20 blocks
// has all of them made at the first block, a larger one has them grown to
// twice the last block read (at least 2^20), never beyond its blocks.
uint64_t tablesOf(uint64_t blocks, uint64_t lastRead) {
    const uint64_t many = uint64_t(1) << 20;
    const uint64_t entries = blocks < many ? blocks : std::min(blocks, 2 * std::max(lastRead, many / 2));
    return entries * 16;
}

// The work of reading with the decoder here (`samples`) or through the RGBA
// interface (none).
Work workOf(TIFF* tif, const std::optional<Samples>& samples, uint32_t width, uint32_t height) {
    uint16_t planar = PLANARCONFIG_CONTIG, perPixel = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    const bool separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
    // Planes read: the colours here; up to four (colours and alpha) there.
    const uint64_t planes = !separate ? 1 : samples ? uint64_t(samples->colours) : std::min<uint64_t>(perPixel, 4);
    Work w;
    // The planes are read in their order, the first `planes` of them.
    const uint64_t blocks = blocksOf(tif);
    const uint64_t perPlane = planar == PLANARCONFIG_SEPARATE ? blocks / std::max<uint16_t>(perPixel, 1) : blocks;
    w.lastRead = std::min(blocks, perPlane * planes);
    w.tables = tablesOf(blocks, w.lastRead);
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0) return w;
        const uint64_t across = (uint64_t(width) + tileWidth - 1) / tileWidth;
        const uint64_t down = (uint64_t(height) + tileHeight - 1) / tileHeight;
        if (samples) {
            const uint64_t rowBytes = uint64_t(TIFFTileRowSize64(tif));
            // Only the rows of a tile that lie in the picture are decoded (a
            // tile may reach far beyond a small picture).
            w.first = times(rowBytes, std::min(tileHeight, height));
            w.decoded = times(times(rowBytes, across * height), planes);
        } else {
            w.first = uint64_t(TIFFTileSize64(tif));
            w.decoded = times(times(w.first, across * down), planes);
        }
    } else if (samples) {
        w.first = uint64_t(TIFFScanlineSize64(tif));
        w.decoded = times(w.first, uint64_t(height) * planes);
    } else {
        // Whole strips (libtiff holds no more rows of one than the picture has).
        w.first = uint64_t(TIFFStripSize64(tif));
        w.decoded = times(uint64_t(TIFFVStripSize64(tif, height)), planes);
    }
    // The decoder here holds one block; the RGBA interface one of each plane.
    w.block = samples ? w.first : times(w.first, planes);
    return w;
}

// Refuses a picture whose strips or tiles take more to decode than the
// picture they make warrants, whatever the file claims: a block held at once
// may take half the picture's size and 32 MiB more, all the samples decoded
// sixteen times the picture and 64 MiB more (a row of 65535 samples a pixel,
// or a small picture in one huge tile, is refused before anything of it is
// allocated). The tables of the blocks read and the block held together may
// take half the picture's size and 56 MiB more: a picture stored in blocks of
// a pixel or two is refused before its tables are loaded.
void checkWorkFits(const Work& w, uint32_t width, uint32_t height) {
    const uint64_t picture = uint64_t(width) * height * 4;
    if (w.block > (uint64_t(32) << 20) + picture / 2 || w.decoded > (uint64_t(64) << 20) + picture * 16)
        fail(QStringLiteral("the TIFF strips or tiles are too large for its picture of %1 by %2 pixels")
                 .arg(width)
                 .arg(height));
    if (w.block + w.tables > (uint64_t(56) << 20) + picture / 2)
        fail(QStringLiteral("the TIFF is stored in too many strips or tiles for its picture of %1 by %2 pixels")
                 .arg(width)
                 .arg(height));
}

}  // namespace volmar::imaging::codec::tiff
