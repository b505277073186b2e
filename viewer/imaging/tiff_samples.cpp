/*
 * Decides whether a TIFF can be decoded from its raw samples and, if so, turns those samples into
 * 24-bit pixels. A description of the sample layout is built first from the file's tags; the
 * reader and the pixel conversion then follow that description and do not look at the tags for it
 * again. Data is read as tiles, as bands of whole strips or as single rows, by the shape and
 * coding of the file, and each way fills a zeroed buffer before its pixels are put where they
 * show. Colours stored in planes are put one whole plane after another, the first one setting the
 * pixels that the others add to.
 */
#include "tiff_samples.h"

#include <algorithm>
#include <cstring>

#include "tiff_block_bytes.h"

namespace volmar::imaging::codec::tiff {

namespace {

[[noreturn]] void signedNotSupported() {
    fail(QStringLiteral("this kind of TIFF picture is not supported (signed samples are read only in RGB and grey "
                        "pictures of 8 or 16 bits)"));
}

// A palette picture that is decoded here, or none.
std::optional<Samples> paletteSamples(TIFF* tif, uint16_t bits, uint16_t perPixel) {
    // Sizes that divide 8 keep an index within one byte, which the unpacking in putRows relies on,
    // and hold the palette to 256 colours at most.
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || perPixel != 1) return std::nullopt;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return std::nullopt;
    const size_t count = size_t(1) << bits;
    bool wide = false;
    // One entry above 255 marks the whole map as 16-bit: beside a red of 0xFF00, which becomes
    // 255, an entry of 200 becomes 0.
    for (size_t i = 0; i < count; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    const int shift = wide ? 8 : 0;
    Samples s;
    s.colours = 1;
    s.perPixel = 1;
    s.bits = bits;
    for (size_t i = 0; i < count; ++i) s.palette.push_back(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    return s;
}

// A sample in 8 bits; a 16-bit one (in the machine's order, as libtiff hands
// it on) to the nearest. A signed one counts from its least value.
inline int eightBits(const uint8_t* p, int bytes, bool isSigned) {
    // Flipping the top bit moves the signed range up by 128: -128 (0x80) gives 0, 0 gives 128 and
    // 127 gives 255.
    if (bytes == 1) return isSigned ? *p ^ 0x80 : *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    if (isSigned) v ^= 0x8000;
    // 65535 is 255 * 257, so dividing by 257 maps full scale to 255, and the 128 added first
    // rounds: 128 gives 0, 129 gives 1. The sum is made in int, so 65535 + 128 does not wrap.
    return (v + 128) / 257;
}

// Puts `rows` decoded rows (see placeRows) into the picture: every colour
// (samples together, or a palette's index), or the colour of `plane`
// (planes).
void putRows(const Target& to, const Samples& s, const uint8_t* src, size_t srcStride, uint32_t left, uint32_t top,
             uint32_t count, uint32_t rows, int plane) {
    const size_t step = s.step();
    const int bytes = s.bytes;
    const bool isSigned = s.isSigned;
    if (!s.palette.empty()) {
        const QRgb* colours = s.palette.data();
        const int bits = s.bits;
        if (bits == 8) {
            placeRows(to, src, srcStride, left, top, count, rows,
                      [colours](const uint8_t* row, uint32_t i) { return colours[row[i]]; });
        } else {
            const unsigned mask = (1u << bits) - 1;
            placeRows(to, src, srcStride, left, top, count, rows, [=](const uint8_t* row, uint32_t i) {
                const uint32_t bit = i * uint32_t(bits);
                // Indices are packed from the high bit down. With 4 bits, pixel 2 starts at bit 8
                // and takes row[1] >> 4, and pixel 3 starts at bit 12 and takes row[1] >> 0, each
                // then masked with 15.
                return colours[(row[bit >> 3] >> (8 - bits - int(bit & 7))) & mask];
            });
        }
    } else if (s.colours == 1) {
        // The flip comes after the reduction to 8 bits and is the same as 255 - v: a stored 10
        // shows as 245.
        const int flip = s.inverted ? 255 : 0;
        placeRows(to, src, srcStride, left, top, count, rows, [=](const uint8_t* row, uint32_t i) {
            const int v = eightBits(row + i * step, bytes, isSigned) ^ flip;
            return qRgb(v, v, v);
        });
    } else if (!s.separate) {
        // The step covers the extra samples, so they are passed over: 16-bit RGB with alpha has a
        // step of 8 bytes, of which bytes 0 to 5 are used.
        placeRows(to, src, srcStride, left, top, count, rows, [=](const uint8_t* row, uint32_t i) {
            const uint8_t* p = row + i * step;
            return qRgb(eightBits(p, bytes, isSigned), eightBits(p + bytes, bytes, isSigned),
                        eightBits(p + 2 * bytes, bytes, isSigned));
        });
    } else if (plane == 0) {
        // Red goes first because qRgb also sets the alpha byte, which the later planes leave at 0
        // in their values.
        placeRows(to, src, srcStride, left, top, count, rows, [=](const uint8_t* row, uint32_t i) {
            return qRgb(eightBits(row + i * step, bytes, isSigned), 0, 0);
        });
    } else {
        // Green and blue give just their own byte, to be merged into the pixel already there: a
        // green of 0x80 gives 0x00008000. Overwriting instead would lose red and alpha.
        const int shift = plane == 1 ? 8 : 0;
        placeRows<true>(to, src, srcStride, left, top, count, rows, [=](const uint8_t* row, uint32_t i) {
            return QRgb(eightBits(row + i * step, bytes, isSigned)) << shift;
        });
    }
}

}  // namespace

std::optional<Samples> plainSamples(TIFF* tif) {
    uint16_t bits = 1, perPixel = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, format = SAMPLEFORMAT_UINT,
             compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool isSigned = format == SAMPLEFORMAT_INT;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        if (isSigned) signedNotSupported();
        return std::nullopt;
    }
    // Three samples are required because putRows reads three colours from a pixel, or readSamples
    // three planes.
    const bool rgb = photometric == PHOTOMETRIC_RGB && perPixel >= 3;
    const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && perPixel >= 1;
    const bool integers = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID || isSigned;
    const bool jpeg = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG;
    // A signed palette picture is let past this line on purpose: being neither RGB nor grey, it is
    // refused below.
    if (photometric == PHOTOMETRIC_PALETTE && !isSigned && integers && !jpeg) return paletteSamples(tif, bits, perPixel);
    if ((!rgb && !grey) || (bits != 8 && bits != 16) || !integers || jpeg) {
        // SGI's LogLuv and LogL codings store their samples as signed 16-bit
        // values of their own, which the RGBA interface turns into colours.
        const bool logLuv = photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL;
        if (isSigned && !logLuv) signedNotSupported();
        return std::nullopt;
    }
    Samples s;
    s.colours = rgb ? 3 : 1;
    s.perPixel = perPixel;
    s.bytes = bits / 8;
    s.bits = bits;
    // With one sample a pixel both layouts hold the same bytes, so the planar tag is ignored.
    s.separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
    s.inverted = photometric == PHOTOMETRIC_MINISWHITE;
    s.isSigned = isSigned;
    return s;
}

Picture readSamples(TIFF* tif, Memory& m, const Source& source, const Samples& s, const Placement& place) {
    const uint32_t width = place.width, height = place.height;
    Picture pic;
    Target to{nullptr, 0, place};
    // Called after each successful read, but it makes the picture at the first one. It has to run
    // before putRows, since the target's pixels are null until then.
    const auto made = [&] {
        if (!pic.isEmpty()) return;
        pic = newPicture(int(place.shownWidth()), int(place.shownHeight()), PictureDepth::Bits24);
        to.pixels = pic.row24(0);
        to.stride = size_t(pic.image().bytesPerLine()) / sizeof(QRgb);
    };
    // Counts colours, not samples: grey with alpha in planes reads one plane, RGB with alpha
    // three.
    const int planes = s.separate ? s.colours : 1;
    BlockReader blocks(tif, m, source, s);
    // Rows held at once for a band: about this many bytes of them.
    constexpr uint64_t kBandBytes = uint64_t(4) << 20;
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        const uint64_t tileBytes = TIFFTileSize64(tif), rowBytes = TIFFTileRowSize64(tif);
        // putRows trusts these sizes: a tile row shorter than its pixels need would let it read
        // past the row.
        if (tileWidth == 0 || tileHeight == 0 || rowBytes < s.rowBytes(tileWidth) || tileBytes < rowBytes * tileHeight ||
            tileBytes > uint64_t(INT64_MAX))
            cannotRead(m);
        const ZeroedBuffer tile(rowBytes * std::min(tileHeight, height));
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t top = 0; top < height; top += tileHeight)
                for (uint32_t left = 0; left < width; left += tileWidth) {
                    const uint32_t index = TIFFComputeTile(tif, left, top, 0, uint16_t(plane));
                    const uint32_t rows = std::min(tileHeight, height - top), columns = std::min(tileWidth, width - left);
                    // Asks for just the rows inside the picture: at a height of 600 with tiles of
                    // 256 rows, the last row of tiles yields 88. A message left in `m` counts as
                    // failure even if the read reported success.
                    if (!blocks.read(index, tile.get(), rowBytes * rows) || m.message[0]) cannotRead(m);
                    made();
                    putRows(to, s, tile.get(), size_t(rowBytes), left, top, columns, rows, plane);
                }
        return pic;
    }
    const uint64_t lineBytes = TIFFScanlineSize64(tif);
    // A zero length must not pass, as the band sizes below divide by it.
    if (lineBytes < s.rowBytes(width) || lineBytes == 0) cannotRead(m);
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Without the tag libtiff reports the largest 32-bit value, which becomes the whole height; a
    // stated 0 becomes 1.
    const uint32_t stripRows = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint64_t stripBytes = lineBytes * stripRows;
    if (blocks.own() && stripBytes <= kBandBytes) {
        // Whole strips, as many together as make a band of some rows.
        const uint32_t strips = uint32_t(std::max<uint64_t>(
            1, std::min<uint64_t>((rowsTogether(place) + stripRows - 1) / stripRows, kBandBytes / stripBytes)));
        // A band is a whole number of strips or the whole picture, so each band starts at a
        // strip's first row, as the reads below need.
        const uint32_t bandRows = uint32_t(std::min<uint64_t>(uint64_t(strips) * stripRows, height));
        const ZeroedBuffer band(lineBytes * bandRows);
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t top = 0; top < height; top += bandRows) {
                const uint32_t rows = std::min(bandRows, height - top);
                for (uint32_t r = 0; r < rows; r += stripRows) {
                    const uint32_t index = TIFFComputeStrip(tif, top + r, uint16_t(plane));
                    const uint32_t n = std::min(stripRows, rows - r);
                    if (!blocks.read(index, band.get() + r * lineBytes, lineBytes * n) || m.message[0]) cannotRead(m);
                    made();
                }
                putRows(to, s, band.get(), size_t(lineBytes), 0, top, width, rows, plane);
            }
        return pic;
    }
    // A row longer than the band's bytes makes the division 0, and the clamp still gives one row.
    const uint32_t bandRows = uint32_t(std::clamp<uint64_t>(kBandBytes / lineBytes, 1, rowsTogether(place)));
    const ZeroedBuffer band(lineBytes * bandRows);
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t top = 0; top < height; top += bandRows) {
            const uint32_t rows = std::min(bandRows, height - top);
            for (uint32_t r = 0; r < rows; ++r) {
                // Rows are asked for in rising order within a plane, since libtiff decodes
                // compressed strips from their start and cannot jump freely among their rows.
                if (TIFFReadScanline(tif, band.get() + r * lineBytes, top + r, uint16_t(plane)) < 0 || m.message[0])
                    cannotRead(m);
                made();
            }
            putRows(to, s, band.get(), size_t(lineBytes), 0, top, width, rows, plane);
        }
    return pic;
}

}  // namespace volmar::imaging::codec::tiff
