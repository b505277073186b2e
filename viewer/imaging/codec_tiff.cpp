// TIFF files through libtiff, in memory or read from a file as they are
// decoded. RGB, grey and palette pictures are decoded here strip by strip or
// tile by tile (tiff_samples); every other kind goes through libtiff's RGBA
// interface (tiff_rgba), which knows every photometric kind the library
// supports. Before anything is allocated the reading is reckoned
// (tiff_limits) and JBIG and WebP stream headers are checked against their
// blocks (tiff_stream_headers); the decoder here takes its compressed bytes
// from the reader's own buffers (tiff_block_bytes) and puts each pixel where
// the orientation shows it (tiff_turn). libtiff reads a file named by the
// user through a map of the reader's own, which reads each piece of the file
// as it is first touched (tiff_file_map). Writing is in tiff_writer.
#include <cstring>
#include <memory>
#include <optional>

#include <tiffio.h>

#include "codecs.h"
#include "tiff_file_map.h"
#include "tiff_io.h"
#include "tiff_limits.h"
#include "tiff_rgba.h"
#include "tiff_samples.h"
#include "tiff_stream_headers.h"
#include "tiff_turn.h"

namespace volmar::imaging::codec {

using namespace tiff;

namespace {

// The photometric kind that the file's first directory names, as stored
// (-1 when it cannot be told), read without libtiff, which replaces a
// palette that it cannot read by greys.
int firstPhotometric(const Source& source) {
    try {
        ByteReader in(source);
        const uint8_t* head = in.take(4);
        const bool little = head[0] == 'I';
        const bool big = head[2 + !little] == 43;  // BigTIFF
        auto number = [&](const uint8_t* p, int bytes) {
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i) v |= uint64_t(p[little ? i : bytes - 1 - i]) << (8 * i);
            return v;
        };
        if (big) in.skip(4);
        in.seek(number(in.take(big ? 8 : 4), big ? 8 : 4));
        const uint64_t count = number(in.take(big ? 8 : 2), big ? 8 : 2);
        for (uint64_t i = 0; i < count && i < 4096; ++i) {
            const uint8_t* e = in.take(big ? 20 : 12);
            if (number(e, 2) == TIFFTAG_PHOTOMETRIC && number(e + 2, 2) == TIFF_SHORT) return int(number(e + (big ? 12 : 8), 2));
        }
    } catch (const CodecError&) {
    }
    return -1;
}

Picture readMapped(const Source& source, const ReadLimits& limits, FileMap* map) {
    Memory m;
    m.source = &source;
    m.map = map;
    m.size = source.size();
    const uint64_t size = m.size;
    // Plain tiles from a file are read into this buffer of exactly one tile
    // (it outlives the handle; see below).
    std::optional<ZeroedBuffer> rawTile;
    // Opened first with the tables of strip or tile offsets and byte counts
    // left in the file, each entry loaded as its block is read (libtiff would
    // load every table whole at once, whatever it claims: many planes that
    // are not read, or blocks of a pixel); a file of few blocks is opened
    // again with its tables loaded whole, as before (libtiff then mends some
    // broken byte counts of plain strips as it loads them).
    const tmsize_t maxAlloc = tmsize_t(std::min<int64_t>(limits.maxPixels * 4 + (int64_t(16) << 20), int64_t(1) << 31));
    Handle tif(m, "rO", maxAlloc);
    if (tif.get() && blocksOf(tif.get()) <= kWholeTables) tif.open(m, "r", maxAlloc);
    if (!tif.get()) {
        // The file ends where the directory's values should be: it was cut.
        if (std::strstr(m.message, "IO error during reading of")) cannotHold();
        fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "not a TIFF file")));
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    checkSize(width, height, limits);
    // Parts of the file read again once given back count again: blocks that
    // take the same parts over and over are stopped at twice the file and 16
    // bytes a pixel.
    if (map) map->limitReads(times(2, size) + times(16, uint64_t(width) * height));
    // libtiff reads a palette picture whose palette cannot be read (a file
    // cut short) as greys; such a file is refused.
    uint16_t photometric = 0;
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_PALETTE && firstPhotometric(source) == PHOTOMETRIC_PALETTE) cannotHold();
    takeColoursAsStored(tif.get());
    const std::optional<Samples> samples = plainSamples(tif.get());
    char problem[1024] = {};
    if (!samples && !TIFFRGBAImageOK(tif.get(), problem))
        fail(QStringLiteral("this kind of TIFF picture is not supported (%1)").arg(QString::fromLatin1(problem)));
    const bool bounded = checkTiffHolds(tif.get(), width, height, size);
    Work work = workOf(tif.get(), samples, width, height);
    if (!bounded) {
        // The decoders of these codings hold a whole strip or tile decoded.
        const uint64_t whole = uint64_t(TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get()));
        work.block = std::max(work.block, whole);
    }
    checkWorkFits(work, width, height);
    // Tables loaded as the blocks are read grow in steps, each step holding
    // the old tables and the new ones at once (half as much again as the
    // tables themselves); asked first for the last block to be read, libtiff
    // makes them at their full size in one step.
    if (blocksOf(tif.get()) > kWholeTables && work.lastRead > 0)
        TIFFGetStrileOffset(tif.get(), uint32_t(work.lastRead - 1));
    checkJbigHeader(tif.get(), source, width, height);
    checkWebpHeaders(tif.get(), source, width, height);
    // The decoder here makes the picture only once the first row or tile has
    // decoded; the RGBA interface makes none, so the picture is made here
    // after the first strip or tile has decoded.
    if (!bounded && !samples) checkFirstBlockDecodes(tif.get(), m, work.first);
    const Placement place = placementOf(tif.get(), width, height);
    if (samples) return readSamples(tif.get(), m, source, *samples, place);

    return readRgba(tif.get(), m, source, place, rawTile);
}

}  // namespace

Picture readTiff(const Source& source, const ReadLimits& limits) {
    // A file named by the user is read through a map of its own (see
    // tiff_file_map.h). A file that is cut or written to while it is read is
    // refused, whatever else went wrong meanwhile.
    const FileStamp stamp = FileStamp::of(source);
    const std::unique_ptr<FileMap> map = FileMap::of(source);
    const auto checkUnchanged = [&] {
        const QString why = map ? map->fault() : QString();
        if (!why.isEmpty()) fail(why);
        if (stamp.known && !(FileStamp::of(source) == stamp)) fail(QStringLiteral("the file changed while it was read"));
    };
    try {
        Picture picture = readMapped(source, limits, map.get());
        checkUnchanged();
        return picture;
    } catch (const CodecError&) {
        checkUnchanged();
        throw;
    }
}

}  // namespace volmar::imaging::codec
