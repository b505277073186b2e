// BMP, DIB and RLE files: Windows and OS/2 bitmaps with or without the file
// header, 1, 4, 8, 16, 24 and 32 bits, uncompressed, run-length (RLE8, RLE4) or
// with bit-field masks.
#include <algorithm>
#include <bit>

#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

// Builds the value from single bytes, so neither the host's byte order nor the alignment of `p`
// matters.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Scales one colour field of a pixel to 0..255 with rounding. Mask 0x03e0 gives shift 5 and max
// 31, so a field value of 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;
    explicit Channel(uint32_t m) : mask(m) {
        // A zero mask keeps max at 0, which makes the channel return 0 and avoids a shift by 32
        // and a division by zero.
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    int operator()(uint32_t px) const {
        if (max == 0) return 0;
        // 64 bits, because a wide mask times 255 would overflow 32.
        const uint64_t v = (px & mask) >> shift;
        return int((v * 255 + max / 2) / max);
    }
};

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Decodes byte pairs until the end marker. `r` counts rows in file order and `put` turns it into a
// picture row; pixels outside the picture are dropped, though the position still moves on, so the
// codes after them stay in step.
void decodeRle(ByteReader& in, bool rle4, bool topDown, Picture& pic) {
    const int64_t w = pic.width(), h = pic.height();
    int64_t x = 0, r = 0;
    auto put = [&](int64_t px, int index) {
        if (px < w && r < h) pic.row8(int(topDown ? r : h - 1 - r))[px] = uchar(index);
    };
    for (;;) {
        if (in.remaining() < 2) {
            // Data that stops after the last row has been closed counts as complete even without
            // an end marker; stopping earlier is an error.
            if (r >= h) return;
            truncated();
        }
        const uint8_t* pair = in.take(2);
        const int a = pair[0], b = pair[1];
        if (a > 0) {
            // With RLE4 the two halves of `b` alternate, high half first: the pair 05 37 gives 3,
            // 7, 3, 7, 3.
            for (int i = 0; i < a && x + i < w; ++i) put(x + i, rle4 ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
            x += a;
        } else if (b == 0) {
            x = 0;
            ++r;
        } else if (b == 1) {
            return;
        } else if (b == 2) {
            // A jump: columns to the right, then rows onward in file order, which is upward in a
            // bottom-up picture.
            const uint8_t* step = in.take(2);
            x += step[0];
            r += step[1];
        } else {
            // Literal pixels, padded to an even number of bytes. Five RLE4 pixels fill 3 bytes and
            // take 4; without the padding the next pair would be read one byte off.
            const int64_t bytes = rle4 ? (b + 1) / 2 : b;
            const int64_t padded = (bytes + 1) & ~int64_t(1);
            const uint8_t* p = in.take(size_t(padded));
            for (int i = 0; i < b && x + i < w; ++i) put(x + i, rle4 ? ((i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)) : p[i]);
            x += b;
        }
    }
}

}  // namespace

// Reads the header, then masks and palette, then pixels. The size and the bytes left in the file
// are checked before the picture is created, so a short file with huge dimensions is meant to stop
// there.
Picture readBmp(const Source& source, const ReadLimits& limits) {
    ByteReader in(source);
    const uint64_t size = in.size();
    int64_t offBits = -1;
    size_t headerAt = 0;
    uint8_t magic[2] = {};
    // Without "BM" the data is taken as a bare DIB: the header starts at 0 and offBits stays -1,
    // so the pixels are expected right behind the header, masks and palette.
    if (source.readAt(0, magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M') {
        in.skip(10);
        offBits = in.u32le();
        headerAt = 14;
    }
    in.seek(headerAt);
    const uint32_t hs = in.u32le();
    // For data without a file header this size is the only signature. The list also bounds the
    // copy into `h`, at most 120 bytes.
    if (hs != 12 && hs != 16 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124)
        fail(QStringLiteral("the file is not a BMP picture"));
    uint8_t h[124];
    // `h` lacks the 4-byte size field, so each offset into it is 4 less than in the header: the
    // bit depth at header byte 14 is read at h + 10.
    std::memcpy(h, in.take(hs - 4), hs - 4);

    int64_t width, height;
    int bpp;
    uint32_t compression = kRgb, colours = 0;
    uint32_t masks[3] = {0, 0, 0};
    bool haveMasks = false;
    if (hs == 12) {
        width = get16(h);
        height = get16(h + 2);
        bpp = get16(h + 6);
    } else {
        width = int32_t(get32(h));
        height = int32_t(get32(h + 4));
        bpp = get16(h + 10);
        // A 16-byte header ends before this field, so compression stays kRgb.
        if (hs >= 20) compression = get32(h + 12);
        if (hs >= 36) colours = get32(h + 28);
        // The 64-byte OS/2 header holds other fields where the longer Windows headers keep their
        // masks.
        if (hs >= 52 && hs != 64) {
            for (int i = 0; i < 3; ++i) masks[i] = get32(h + 36 + 4 * i);
            haveMasks = true;
        }
    }
    // A negative height marks rows stored from the top down. Negating in 64 bits is defined even
    // for the smallest 32-bit value.
    const bool topDown = height < 0;
    height = height < 0 ? -height : height;
    checkSize(width, height, limits);

    const bool validDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    const bool validCompression = (compression == kRgb && validDepth) || (compression == kRle8 && bpp == 8) ||
                                  (compression == kRle4 && bpp == 4) ||
                                  (compression == kBitFields && (bpp == 16 || bpp == 32) && hs != 64);
    if (!validDepth) fail(QStringLiteral("BMP pictures of %1 bits per pixel are not supported").arg(bpp));
    if (!validCompression) fail(QStringLiteral("BMP compression %1 is not supported").arg(compression));
    // With a 40-byte header the masks follow it as 12 extra bytes. Taking them also moves the
    // reader to where the palette or pixels begin.
    if (compression == kBitFields && !haveMasks) {
        const uint8_t* m = in.take(12);
        for (int i = 0; i < 3; ++i) masks[i] = get32(m + 4 * i);
    }

    QList<QRgb> palette;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        if (colours > full) fail(QStringLiteral("the BMP palette has %1 colours, more than %2 bits hold").arg(colours).arg(bpp));
        uint64_t count = colours ? colours : full;
        // The 12-byte header goes with 3-byte entries; the others have a fourth byte that is
        // ignored.
        const size_t entry = hs == 12 ? 3 : 4;
        // Some writers keep a shorter palette and point at the pixels behind it.
        if (offBits > int64_t(in.pos())) count = std::min<uint64_t>(count, (uint64_t(offBits) - in.pos()) / entry);
        // With 8 bits, the reader at 54 and offBits 94, only (94 - 54) / 4 = 10 entries are read.
        // The rest is filled with black, so every possible index has a colour.
        const uint8_t* p = in.take(count * entry);
        for (uint64_t i = 0; i < count; ++i, p += entry) palette.append(qRgb(p[2], p[1], p[0]));
        while (palette.size() < int(full)) palette.append(qRgb(0, 0, 0));
    } else if (offBits < 0 && colours > 0) {
        in.skip(size_t(colours) * 4);  // a packed DIB may carry a colour table for display
    }

    uint64_t offset = in.pos();
    if (offBits > 0) {
        if (offBits < int64_t(headerAt + hs)) fail(QStringLiteral("the BMP pixel data offset is wrong"));
        // Keeps `size - offset` below from wrapping around.
        if (uint64_t(offBits) > size) truncated();
        offset = uint64_t(offBits);
    }

    const bool rle = compression == kRle8 || compression == kRle4;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes.
    const uint64_t stride = ((uint64_t(width) * uint64_t(bpp) + 31) / 32) * 4;
    if (rle)
        checkFileHolds(uint64_t(width) * uint64_t(height), size - offset, ratio::kBmpRlePixels);
    else
        checkFileHolds(stride * uint64_t(height), size - offset, ratio::kPlain);
    Picture pic = bpp <= 8 ? newPicture(int(width), int(height), palette) : newPicture(int(width), int(height), PictureDepth::Bits24);
    if (rle) {
        in.seek(offset);
        decodeRle(in, compression == kRle4, topDown, pic);
        return pic;
    }
    // Plain 16-bit pixels are 5-5-5 with the top bit unused. These masks replace any that a longer
    // header supplied, since those count only with kBitFields.
    if (compression == kRgb && bpp == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (compression == kRgb && bpp == 32) {
        masks[0] = 0xff0000;
        masks[1] = 0x00ff00;
        masks[2] = 0x0000ff;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t r = 0; r < height; ++r) {
        // Each row is sought by its own offset, and the row number is flipped below unless the
        // file runs top down.
        in.seek(offset + uint64_t(r) * stride);
        const uint8_t* src = in.take(size_t(stride));
        const int y = int(topDown ? r : height - 1 - r);
        if (bpp <= 8) {
            uchar* dst = pic.row8(y);
            const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
            for (int64_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits: with 4 bits the shifts are 4, 0,
                // and with 1 bit they run from 7 down to 0.
                const int shift = 8 - bpp * int(x % perByte + 1);
                dst[x] = uchar((src[x / perByte] >> shift) & mask);
            }
        } else {
            QRgb* dst = pic.row24(y);
            for (int64_t x = 0; x < width; ++x) {
                if (bpp == 24) {
                    const uint8_t* p = src + 3 * x;
                    dst[x] = qRgb(p[2], p[1], p[0]);
                } else {
                    const uint32_t px = bpp == 16 ? get16(src + 2 * x) : get32(src + 4 * x);
                    dst[x] = qRgb(red(px), green(px), blue(px));
                }
            }
        }
    }
    return pic;
}

// Writes an uncompressed file with a 40-byte header: 8 bits with palette for an indexed picture,
// otherwise 24 bits.
void writeBmp(const Picture& pic, QByteArray& out) {
    const bool indexed = pic.is8Bit();
    const int bpp = indexed ? 8 : 24;
    const uint32_t colours = indexed ? uint32_t(pic.paletteSize()) : 0;
    const uint64_t stride = ((uint64_t(pic.width()) * bpp + 31) / 32) * 4;
    const uint64_t pixels = stride * uint64_t(pic.height());
    // Pixels start behind both headers and the palette; 256 colours give 54 + 1024 = 1078.
    const uint64_t offset = 14 + 40 + uint64_t(colours) * 4;
    // The size fields hold 32 bits. The sum is made in 64 bits and tested before anything is
    // appended.
    if (offset + pixels > 0xffffffffu) fail(QStringLiteral("the picture is too large for a BMP file"));
    out.reserve(qsizetype(offset + pixels));
    out.append("BM", 2);
    put32le(out, uint32_t(offset + pixels));
    put32le(out, 0);
    put32le(out, uint32_t(offset));
    put32le(out, 40);
    put32le(out, uint32_t(pic.width()));
    // A positive height declares bottom-up rows, so the loop below must run from the last row to
    // the first.
    put32le(out, uint32_t(pic.height()));
    put16le(out, 1);
    put16le(out, uint32_t(bpp));
    put32le(out, kRgb);
    put32le(out, uint32_t(pixels));
    put32le(out, 2835);  // 72 dots per inch
    put32le(out, 2835);
    put32le(out, colours);
    put32le(out, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        const Colour c = pic.paletteColour(int(i));
        put8(out, blueOf(c));
        put8(out, greenOf(c));
        put8(out, redOf(c));
        put8(out, 0);
    }
    // Zero to three bytes that fill a row up to the stride; 5 pixels of 24 bits need 16 - 15 = 1.
    const QByteArray padding(int(stride - uint64_t(pic.width()) * (bpp / 8)), '\0');
    for (int y = pic.height() - 1; y >= 0; --y) {
        if (indexed) {
            out.append(reinterpret_cast<const char*>(pic.row8(y)), pic.width());
        } else {
            const QRgb* row = pic.row24(y);
            for (int x = 0; x < pic.width(); ++x) {
                const char bgr[3] = {char(qBlue(row[x])), char(qGreen(row[x])), char(qRed(row[x]))};
                out.append(bgr, 3);
            }
        }
        out.append(padding);
    }
}

}  // namespace volmar::imaging::codec
