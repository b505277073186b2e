/*
 * Reads a picture's orientation from its TIFF and permutes a whole raster from stored into shown
 * order without a second raster, both through Placement.
 */
#include "tiff_turn.h"

#include <utility>
#include <vector>

namespace volmar::imaging::codec::tiff {

Placement placementOf(TIFF* tif, uint32_t width, uint32_t height) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    return Placement{orientation, width, height};
}

void placeInPlace(uint32_t* pixels, const Placement& place) {
    const size_t count = size_t(place.width) * place.height, stride = place.shownWidth();
    std::vector<bool> moved(count, false);
    for (size_t start = 0; start < count; ++start) {
        if (moved[start]) continue;
        uint32_t carried = pixels[start];
        size_t from = start;
        // The mapping is one to one, so the walk comes back to its start, where the last swap puts
        // down the final carried pixel.
        do {
            const size_t to = place.at(uint32_t(from % place.width), uint32_t(from / place.width), stride);
            std::swap(carried, pixels[to]);
            moved[to] = true;
            from = to;
        } while (from != start);
    }
}

}  // namespace volmar::imaging::codec::tiff
