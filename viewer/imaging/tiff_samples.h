// The TIFF pictures decoded here rather than through libtiff's RGBA
// interface, and their decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QRgb>
#include <tiffio.h>

#include "codecs.h"
#include "tiff_io.h"
#include "tiff_turn.h"

namespace volmar::imaging::codec::tiff {

// The pictures decoded here rather than through the RGBA interface: RGB or
// grey (black or white is zero) in samples of 8 or 16 bits, unsigned (or of
// no stated format, read as unsigned) or signed, with any extra samples
// (alpha, dropped: the colours are kept as stored), samples of a pixel
// together or in planes, in strips or tiles, in every coding but JPEG (whose
// colour handling stays libtiff's); and palette pictures of 1, 2, 4 or 8
// bits without extra samples. The RGBA interface misreads some of them
// (16-bit grey and grey with alpha in partial tiles, grey with alpha in
// planes where white is zero, signed samples as their bit patterns), it
// refuses plain tiles of no whole number of KiB from a file read as it goes,
// and it reads a block at a time with costs of its own per block (a picture
// in tiles of one pixel took seconds); the decoder here also puts each pixel
// straight where it shows, in every orientation.
// Signed samples are shown from their least value (black) to their greatest
// (white), 0 in the middle: -128 to 127 as 0 to 255, and 16-bit ones the
// same way to the nearest 8-bit value. A palette's colours are taken as
// libtiff's RGBA interface takes them: as 8-bit values where none is above
// 255, else their high bytes.
struct Samples {
    int colours = 3;        // 3 (RGB) or 1 (grey, or a palette's index)
    int perPixel = 3;       // samples of a pixel, extra ones included
    int bytes = 1;          // of a sample: 1 or 2
    int bits = 8;           // of a sample: 8 or 16; a palette's index 1, 2, 4 or 8
    bool separate = false;  // one plane a sample
    bool inverted = false;  // white is zero
    bool isSigned = false;  // two's complement samples
    std::vector<QRgb> palette;  // the colours of a palette picture (2^bits of them), else empty
    // Bytes from one pixel to the next within a decoded row.
    size_t step() const { return size_t(separate ? 1 : perPixel) * size_t(bytes); }
    // Bytes of `count` pixels of a decoded row.
    uint64_t rowBytes(uint64_t count) const {
        return palette.empty() ? count * step() : (count * uint64_t(bits) + 7) / 8;
    }
};

// The samples of a picture that is decoded here, or none (it goes through
// the RGBA interface). Refuses signed samples of any kind not decoded here.
std::optional<Samples> plainSamples(TIFF* tif);

// Reads a picture of plain samples (or a palette's indices) a tile at a time
// (the rows of it that lie in the picture), or strips a few at a time, or a
// strip larger than a few megabytes (or of a coding whose blocks libtiff
// reads) a row at a time into a band of rows. The picture is made once the
// first tile or rows have decoded, so that data that is no data of its
// coding is refused before then; planes of extra samples are not read.
Picture readSamples(TIFF* tif, Memory& m, const Source& source, const Samples& s, const Placement& place);

}  // namespace volmar::imaging::codec::tiff
