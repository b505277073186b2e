// Small pictures and hand-made image files of every readable kind, written
// here byte by byte (or with libtiff) so that the readers are checked against
// files that their own writers did not make.
#pragma once

#include <QByteArray>

#include "picture.h"

namespace volmar::imaging::samples {

// A 24-bit picture with a different colour at nearly every pixel.
Picture colourPicture(int width, int height);
// An 8-bit picture with a palette of `colours` entries, indices varying.
Picture palettePicture(int width, int height, int colours);
// An 8-bit picture with a grey palette of `levels` evenly spaced greys (2, 16 or 256).
Picture grayPicture(int width, int height, int levels);

// BMP of `picture` with `bpp` bits (1, 4, 8 for 8-bit pictures with enough
// palette; 16 (5-5-5), 24, 32 for 24-bit ones, 16 and 32 rounded to what they
// hold). `bitfields` writes 32-bit pixels with BI_BITFIELDS masks, `rle` RLE8
// or RLE4 for 8 and 4 bits, `core` the 12-byte OS/2 header, `packed` no file
// header (a DIB as held in memory).
struct BmpOptions {
    int bpp = 24;
    bool topDown = false;
    bool rle = false;
    bool bitfields = false;
    bool core = false;
    bool packed = false;
};
QByteArray bmpFile(const Picture& picture, const BmpOptions& options);

// PCX: kind 1 mono (1 bit, 1 plane), 4 sixteen colours (1 bit, 4 planes), 8
// 256 colours (8 bits, 1 plane, palette at the end), 24 true colour (8 bits, 3
// planes).
QByteArray pcxFile(const Picture& picture, int kind, bool rle);

// TGA: type 1, 2, 3, 9, 10 or 11; bits 16, 24 or 32 for true colour; rows
// from the top or the bottom, each row from the left or the right.
QByteArray tgaFile(const Picture& picture, int type, int bits, bool topDown, bool rightToLeft = false);

// TIFF made with libtiff: compression (COMPRESSION_LZW, ...), RGB or palette.
QByteArray tiffFile(const Picture& picture, int compression, bool bigEndian);

// The same picture with every colour held to 5 bits per channel and back, as
// 16-bit files keep it.
Picture fiveBitPicture(const Picture& picture);

// The largest difference of a channel between two pictures (1000 where their
// sizes differ).
int largestDifference(const Picture& a, const Picture& b);

}  // namespace volmar::imaging::samples
