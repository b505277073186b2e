// Pictures read through libtiff's RGBA interface: every kind that the
// decoder here does not take, in any photometric kind libtiff supports.
#pragma once

#include <cstdint>
#include <optional>

#include <tiffio.h>

#include "codecs.h"
#include "tiff_io.h"
#include "tiff_turn.h"

namespace volmar::imaging::codec::tiff {

// libtiff's RGBA interface multiplies colours marked as unassociated with
// their alpha (alpha 0 gives black), while it hands on colours marked as
// associated as they are stored. The picture keeps no alpha, and like every
// other reader it keeps the stored colours: unassociated alpha is marked
// associated before the image is read.
void takeColoursAsStored(TIFF* tif);

// Decodes the start of the first strip or tile, as much of it as the read
// will take at once (`size`), for a coding whose file does not bound the
// picture: a picture whose data does not decode is refused before it is made.
void checkFirstBlockDecodes(TIFF* tif, const Memory& m, uint64_t size);

// Reads the picture through the RGBA interface, turned as `place` says.
// `rawTile` keeps a tile buffer handed to libtiff; it must outlive the handle.
Picture readRgba(TIFF* tif, Memory& m, const Source& source, const Placement& place,
                 std::optional<ZeroedBuffer>& rawTile);

}  // namespace volmar::imaging::codec::tiff
