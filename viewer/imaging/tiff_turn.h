// Turning a TIFF picture as its Orientation tag asks: where each stored
// pixel shows, and placing decoded rows there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QRgb>
#include <tiffio.h>

namespace volmar::imaging::codec::tiff {

// Where the pixel stored at column x of row y shows, by the Orientation tag:
// 1 to 4 keep rows as rows (2 and 3 mirror them, 3 and 4 turn the picture
// upside down); 5 to 8 exchange rows and columns, the first stored row being
// the left (5, 8) or right (6, 7) column and the first stored column the top
// (5, 6) or bottom (7, 8) row. Any other value is taken as 1.
struct Placement {
    int orientation = ORIENTATION_TOPLEFT;
    uint32_t width = 0, height = 0;  // as stored
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT; }
    uint32_t shownWidth() const { return transposed() ? height : width; }
    uint32_t shownHeight() const { return transposed() ? width : height; }
    // The index of the stored pixel (x, y) in the shown picture, rows of
    // `stride` pixels.
    size_t at(uint32_t x, uint32_t y, size_t stride) const {
        uint32_t X = x, Y = y;
        switch (orientation) {
        case ORIENTATION_TOPRIGHT: X = width - 1 - x; break;
        case ORIENTATION_BOTRIGHT: X = width - 1 - x; Y = height - 1 - y; break;
        case ORIENTATION_BOTLEFT: Y = height - 1 - y; break;
        case ORIENTATION_LEFTTOP: X = y; Y = x; break;
        case ORIENTATION_RIGHTTOP: X = height - 1 - y; Y = x; break;
        case ORIENTATION_RIGHTBOT: X = height - 1 - y; Y = width - 1 - x; break;
        case ORIENTATION_LEFTBOT: X = y; Y = width - 1 - x; break;
        default: break;
        }
        return size_t(Y) * stride + X;
    }
    // How far the shown index moves for one stored column to the right
    // (stepX) and one stored row down (stepY), rows of `stride` pixels.
    ptrdiff_t stepX(size_t stride) const {
        const ptrdiff_t row = ptrdiff_t(stride);
        switch (orientation) {
        case ORIENTATION_TOPRIGHT:
        case ORIENTATION_BOTRIGHT: return -1;
        case ORIENTATION_LEFTTOP:
        case ORIENTATION_RIGHTTOP: return row;
        case ORIENTATION_RIGHTBOT:
        case ORIENTATION_LEFTBOT: return -row;
        default: return 1;
        }
    }
    ptrdiff_t stepY(size_t stride) const {
        const ptrdiff_t row = ptrdiff_t(stride);
        switch (orientation) {
        case ORIENTATION_BOTRIGHT:
        case ORIENTATION_BOTLEFT: return -row;
        case ORIENTATION_LEFTTOP:
        case ORIENTATION_LEFTBOT: return 1;
        case ORIENTATION_RIGHTTOP:
        case ORIENTATION_RIGHTBOT: return -1;
        default: return row;
        }
    }
};

// The file's orientation for a picture of `width` by `height` as stored.
Placement placementOf(TIFF* tif, uint32_t width, uint32_t height);

// The shown picture's pixels, for placing stored pixels into it.
struct Target {
    QRgb* pixels;
    size_t stride;  // pixels a row
    Placement place;
};

// The side of the squares of stored pixels in which pictures whose rows and
// columns are exchanged are placed (see placeRows).
constexpr uint32_t kTurnSide = 64;

// Rows decoded together into a band before they are placed (or as many as
// make up whole blocks where a block holds more): 32, which keeps the band
// of a wide picture small; where rows and columns are exchanged a square's
// height, so that each shown row gets runs of that many pixels, a quarter of
// a kilobyte, at a time.
inline uint32_t rowsTogether(const Placement& place) { return place.transposed() ? kTurnSide : 32; }

// Places `rows` decoded rows of `count` pixels each (the rows `srcStride`
// bytes apart), the first pixel stored at column `left` of row `top`, into
// the picture; `pixel(row, i)` gives the shown value of pixel `i` of the
// decoded row `row`, which is stored there (with `kMerge`, or-ed into what
// the picture holds there).
// Where rows and columns are exchanged, a stored row is a shown column, and
// pixels next to each other in a stored row lie a whole shown row apart: the
// rows are taken in squares of up to kTurnSide rows and columns,
// each converted into a buffer of 16 KB (within the first-level cache of any
// x86-64, whatever the picture's width) in which each stored column lies as
// the run of pixels it shows as, and each run is then copied whole to its
// shown row. The writes go to a shown row in runs as long as the square is
// high, not a pixel at a time, and the lookups that make a pixel's value are
// done once a pixel, in the stored order.
template <bool kMerge = false, typename Pixel>
void placeRows(const Target& to, const uint8_t* src, size_t srcStride, uint32_t left, uint32_t top, uint32_t count,
               uint32_t rows, Pixel pixel) {
    const ptrdiff_t dx = to.place.stepX(to.stride);
    if (!to.place.transposed()) {
        for (uint32_t r = 0; r < rows; ++r) {
            QRgb* out = to.pixels + to.place.at(left, top + r, to.stride);
            const uint8_t* row = src + r * srcStride;
            for (uint32_t i = 0; i < count; ++i, out += dx) {
                if constexpr (kMerge) *out |= pixel(row, i);
                else *out = pixel(row, i);
            }
        }
        return;
    }
    constexpr uint32_t kSide = kTurnSide;
    alignas(64) QRgb runs[kSide * kSide];
    // Whether a stored row further down shows further right (else further
    // left): the run of a square's column is its rows in that order.
    const bool rightwards = to.place.stepY(to.stride) > 0;
    // The rows in squares of nearly equal height, so that a band a little
    // taller than a square leaves no runs of a few pixels.
    const uint32_t squares = (rows + kSide - 1) / kSide;
    for (uint32_t k = 0, r0 = 0; k < squares; ++k) {
        const uint32_t r1 = uint32_t(uint64_t(rows) * (k + 1) / squares), n = r1 - r0;
        for (uint32_t i0 = 0; i0 < count; i0 += kSide) {
            const uint32_t m = std::min(kSide, count - i0);
            for (uint32_t r = 0; r < n; ++r) {
                const uint8_t* row = src + size_t(r0 + r) * srcStride;
                QRgb* slot = runs + (rightwards ? r : n - 1 - r);
                for (uint32_t c = 0; c < m; ++c) slot[size_t(c) * kSide] = pixel(row, i0 + c);
            }
            // Each run starts where the square's leftmost stored row shows.
            QRgb* out = to.pixels + to.place.at(left + i0, top + (rightwards ? r0 : r1 - 1), to.stride);
            for (uint32_t c = 0; c < m; ++c, out += dx) {
                const QRgb* run = runs + size_t(c) * kSide;
                if constexpr (kMerge) {
                    for (uint32_t j = 0; j < n; ++j) out[j] |= run[j];
                } else {
                    std::memcpy(out, run, size_t(n) * sizeof(QRgb));
                }
            }
        }
        r0 = r1;
    }
}

// Puts the pixels of a raster in stored order (`place.width` by
// `place.height`, rows back to back) where they show, in place: each cycle of
// the exchange is followed once, with one bit a pixel to mark those moved.
void placeInPlace(uint32_t* pixels, const Placement& place);

}  // namespace volmar::imaging::codec::tiff
