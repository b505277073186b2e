// PCX files (read only): 1 bit in 1 to 4 planes, 2, 4 or 8 bits in one plane,
// 8 bits in 3 or 4 planes; run-length encoded or plain.
#include <cstring>
#include <vector>

#include "codecs.h"

namespace volmar::imaging::codec {

// Decodes a PCX picture in one pass, from a fixed 128-byte header to rows of palette indexes or
// 24-bit colours. The header fields are checked first, then the palette is chosen, and that choice
// also settles where the pixel data ends. Each row is then unpacked into a line buffer that holds
// its planes one after another, and its pixels are put together from there. The row loop depends
// on the earlier checks, since it tests no index itself.
Picture readPcx(const Source& source, const ReadLimits& limits) {
    ByteReader in(source);
    const uint64_t size = in.size();
    uint8_t h[128];
    std::memcpy(h, in.take(128), 128);
    auto get16 = [&](int at) { return int(h[at] | (h[at + 1] << 8)); };
    const int manufacturer = h[0], version = h[1], encoding = h[2], bits = h[3];
    const int xmin = get16(4), ymin = get16(6), xmax = get16(8), ymax = get16(10);
    const int planes = h[65], bytesPerLine = get16(66);
    if (manufacturer != 10 || encoding > 1) fail(QStringLiteral("the file is not a PCX picture"));
    const bool supported = (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1) ||
                           (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!supported) fail(QStringLiteral("PCX pictures of %1 bits in %2 planes are not supported").arg(bits).arg(planes));
    const int64_t width = int64_t(xmax) - xmin + 1, height = int64_t(ymax) - ymin + 1;
    checkSize(width, height, limits);
    // Keeps the pixel loops inside a plane's share of the line buffer. A row of 100 one-bit pixels
    // needs 13 bytes: 12 give only 96 bits and are refused.
    if (int64_t(bytesPerLine) * 8 < width * bits) fail(QStringLiteral("the PCX line length is too short for the picture"));
    const size_t lineBytes = size_t(bytesPerLine) * size_t(planes);
    checkFileHolds(uint64_t(lineBytes) * uint64_t(height), size - 128, encoding == 1 ? ratio::kPcxRle : ratio::kPlain);

    const bool trueColour = bits == 8 && planes >= 3;
    QList<QRgb> palette;
    uint64_t dataEnd = size;  // the pixel data ends before a closing palette
    if (!trueColour) {
        const int entries = 1 << (bits * planes);
        if (bits == 8) {
            // From version 5 on, 256 colours come as a palette that closes the
            // file: a file without it has been cut. Older versions have none
            // and read as greys.
            uint8_t tail[769];
            // The size test must come first: it keeps size - 769 from wrapping and the palette
            // from overlapping the header.
            const bool closed = size >= 128 + 769 && source.readAt(size - 769, tail, 769) == 769 && tail[0] == 12;
            if (closed) {
                const uint8_t* p = tail + 1;
                for (int i = 0; i < 256; ++i) palette.append(qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
                dataEnd = size - 769;
            } else if (version >= 5) {
                cannotHold();
            } else {
                palette = grayPalette();
            }
        } else if (entries == 2) {
            palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        } else {
            // At most 16 entries get here (four planes of one bit, or one of four), so the last
            // byte read is h[63].
            for (int i = 0; i < entries; ++i) palette.append(qRgb(h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]));
        }
    }
    Picture pic = trueColour ? newPicture(int(width), int(height), PictureDepth::Bits24)
                             : newPicture(int(width), int(height), palette);

    std::vector<uint8_t> line(lineBytes);
    if (encoding == 0 && uint64_t(lineBytes) * uint64_t(height) > dataEnd - 128) cannotHold();
    in.seek(128);
    // These outlive the row loop because a run may cross a row's end: with 10-byte lines, a run of
    // 12 leaves 2 bytes for the next row.
    int run = 0;
    uint8_t value = 0;
    for (int64_t y = 0; y < height; ++y) {
        if (encoding == 0) {
            std::memcpy(line.data(), in.take(lineBytes), lineBytes);
        } else {
            for (size_t i = 0; i < lineBytes; ++i) {
                if (run == 0) {
                    if (in.pos() >= dataEnd) cannotHold();
                    const uint8_t b = in.u8();
                    // Two set top bits mark a run whose length is in the low six: 0xC5 0x07 gives
                    // five bytes of 7. A single byte of 0xC0 or more therefore has to be stored as
                    // a run of one.
                    if ((b & 0xc0) == 0xc0) {
                        if (in.pos() >= dataEnd) cannotHold();
                        run = b & 0x3f;
                        value = in.u8();
                        if (run == 0) {
                            // At i = 0 this wraps, and the loop's ++i brings it back to 0, so the
                            // same byte is tried again.
                            --i;  // an empty run gives nothing
                            continue;
                        }
                    } else {
                        run = 1;
                        value = b;
                    }
                }
                line[i] = value;
                --run;
            }
        }
        // A fourth plane is unpacked with the line but not used.
        if (trueColour) {
            QRgb* dst = pic.row24(int(y));
            for (int64_t x = 0; x < width; ++x)
                dst[x] = qRgb(line[size_t(x)], line[size_t(bytesPerLine + x)], line[size_t(2 * bytesPerLine + x)]);
        } else {
            uchar* dst = pic.row8(int(y));
            for (int64_t x = 0; x < width; ++x) {
                int index = 0;
                for (int plane = 0; plane < planes; ++plane) {
                    const uint8_t* src = line.data() + size_t(plane) * size_t(bytesPerLine);
                    const int64_t bit = x * bits;
                    // Pixels start at the high bits: with 4 bits, x = 3 begins at bit 12, so byte
                    // 1 is shifted by 0 and gives its low half. Plane 0 supplies the lowest bits
                    // of the index, so one-bit planes 1, 0, 1, 0 make 5.
                    const int v = (src[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
                    index |= v << (plane * bits);
                }
                dst[x] = uchar(index);
            }
        }
    }
    return pic;
}

}  // namespace volmar::imaging::codec
