// The fields of an 8-bit RGB picture, samples of a pixel together, for the
// TIFF files that the tests and the benchmarks write with libtiff.
#pragma once

#include <cstdint>

#include <tiffio.h>

namespace volmar::testing {

inline void setRgbFields(TIFF* t, uint32_t w, uint32_t h) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
}

}  // namespace volmar::testing
