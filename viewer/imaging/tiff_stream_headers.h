// The headers of JBIG and WebP streams inside a TIFF, checked against
// their strip or tile before any decoder sees them: these decoders allocate
// by what the stream claims.
#pragma once

#include <cstdint>

#include <tiffio.h>

#include "codecs.h"

namespace volmar::imaging::codec::tiff {

// A JBIG stream begins with a header of 20 bytes that states its own
// picture: its bit planes, width and height (bytes 2, 4 to 7 and 8 to 11,
// highest byte first). The JBIG decoder allocates by them, all planes of the
// whole picture, before it decodes anything, and ends the process where it
// cannot; libtiff compares them with its strip only once the decoder is done.
// A stream of one plane that the TIFF's one strip holds is decoded; any other
// is refused before the decoder sees it. (libtiff's decoder takes JBIG in one
// strip only, and a stream too short for its header fails in the decoder
// before anything is allocated.)
void checkJbigHeader(TIFF* tif, const Source& source, uint32_t width, uint32_t height);

// libwebp reads the whole header of a lossless stream, which may hold images
// of up to a quarter of the side of its picture each (a few bytes can stand
// for hundreds of megabytes), before it compares the stream's picture with
// the strip or tile that it is to fill. A TIFF any of whose WebP streams
// claims more than its strip or tile is refused before any is decoded. (A
// stream too short for its header fails in the decoder; libtiff takes WebP
// with the samples of a pixel together only.)
void checkWebpHeaders(TIFF* tif, const Source& source, uint32_t width, uint32_t height);

}  // namespace volmar::imaging::codec::tiff
