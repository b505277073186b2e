// Truevision Targa files: colour-mapped (8-bit indices), true colour (15, 16,
// 24 or 32 bits) and grey (8 bits), plain or run-length encoded, in any of the
// four origins. Written plain: true colour at 24 bits, 8-bit pictures
// colour-mapped, rows from the bottom.
#include <vector>

#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

// Decodes one pixel or colour map entry, stored lowest byte first, so blue comes before green and
// red. With 15 and 16 bits each channel has five bits and the top bit is ignored.
QRgb colourOf(const uint8_t* p, int bits) {
    switch (bits) {
    case 8: return qRgb(p[0], p[0], p[0]);
    case 15:
    case 16: {
        const int v = p[0] | (p[1] << 8);
        // Stretches 0..31 to 0..255, rounded: 31 gives 7920 / 31 = 255 and 16 gives 4095 / 31 =
        // 132.
        const auto scale = [](int c) { return (c * 255 + 15) / 31; };
        return qRgb(scale((v >> 10) & 31), scale((v >> 5) & 31), scale(v & 31));
    }
    default: return qRgb(p[2], p[1], p[0]);  // 24 and 32 (alpha ignored)
    }
}

}  // namespace

Picture readTga(const Source& source, const ReadLimits& limits) {
    ByteReader in(source);
    uint8_t h[18];
    // Copied because the pointer from take() lasts only until the next read, while the header
    // fields are used after it.
    std::memcpy(h, in.take(18), 18);
    auto get16 = [&](int at) { return int(h[at] | (h[at + 1] << 8)); };
    const int idLength = h[0], mapType = h[1], type = h[2];
    const int mapFirst = get16(3), mapLength = get16(5), mapBits = h[7];
    const int width = get16(12), height = get16(14), bits = h[16], descriptor = h[17];
    const int kind = type & 7;  // 1 mapped, 2 true colour, 3 grey
    // Bit 3 marks run-length coding: type 10 is 8 + 2, true colour in runs.
    const bool rle = type & 8;
    // The mask lets through only bits 0, 1 and 3, so kind is 1 to 3 from here on.
    if ((type & ~11) != 0 || kind == 0 || mapType > 1) fail(QStringLiteral("the file is not a Targa picture"));
    if (kind == 1 && (mapType != 1 || bits != 8))
        fail(QStringLiteral("colour-mapped Targa pictures of %1 bits per pixel are not supported").arg(bits));
    if (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        fail(QStringLiteral("true-colour Targa pictures of %1 bits per pixel are not supported").arg(bits));
    if (kind == 3 && bits != 8) fail(QStringLiteral("grey Targa pictures of %1 bits per pixel are not supported").arg(bits));
    // Refuses empty pictures too, which the division by width in `store` relies on.
    checkSize(width, height, limits);
    in.skip(size_t(idLength));

    QList<QRgb> palette;
    // The map lies before the pixels, so it is taken even when the picture makes no use of it.
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            fail(QStringLiteral("Targa colour maps of %1 bits are not supported").arg(mapBits));
        // Rounds up to whole bytes: 15 bits take 2.
        const size_t entry = size_t(mapBits + 7) / 8;
        const uint8_t* map = in.take(size_t(mapLength) * entry);
        if (kind == 1) {
            // All 256 entries are filled, so no index byte can miss the palette. With mapFirst 16,
            // index 20 takes map entry 4, and index 15 lies before the map and becomes black.
            for (int i = 0; i < 256; ++i) {
                const int at = i - mapFirst;
                palette.append(at >= 0 && at < mapLength ? colourOf(map + size_t(at) * entry, mapBits) : qRgb(0, 0, 0));
            }
        }
    }
    if (kind == 3) palette = grayPalette();

    const size_t pixelBytes = size_t(bits + 7) / 8;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    // The best a run can do is 128 pixels from a packet byte and one pixel, so 24-bit data needs
    // at least 4 bytes for every 128 pixels.
    if (rle)
        checkFileHolds(count, in.remaining(), ratio::kTgaRunPixels, 1 + pixelBytes);
    else
        checkFileHolds(count * pixelBytes, in.remaining(), ratio::kPlain);

    Picture pic = kind == 2 ? newPicture(width, height, PictureDepth::Bits24) : newPicture(width, height, palette);
    const bool fromTop = descriptor & 0x20, fromRight = descriptor & 0x10;
    // Puts the n-th pixel in file order where the origin bits want it. In a 4 by 4 picture, n = 6
    // is row 1, column 2: from the bottom left it lands at y = 2, x = 2, from the bottom right at
    // x = 1.
    auto store = [&](uint64_t n, const uint8_t* p) {
        const int row = int(n / uint64_t(width)), col = int(n % uint64_t(width));
        const int y = fromTop ? row : height - 1 - row, x = fromRight ? width - 1 - col : col;
        if (kind == 2)
            pic.row24(y)[x] = colourOf(p, bits);
        else
            pic.row8(y)[x] = p[0];
    };
    uint64_t n = 0;
    while (n < count) {
        if (!rle) {
            store(n++, in.take(pixelBytes));
            continue;
        }
        const int packet = in.u8();
        // The low seven bits hold the length less one: 0x83 is a run of 4. Runs may cross rows,
        // since `store` works from n alone, but they are cut at the last pixel so that nothing is
        // written outside the picture.
        const uint64_t run = std::min<uint64_t>(uint64_t(packet & 0x7f) + 1, count - n);
        if (packet & 0x80) {
            // One pixel is read for the whole run; p stays valid because `store` reads nothing
            // from the file.
            const uint8_t* p = in.take(pixelBytes);
            for (uint64_t i = 0; i < run; ++i) store(n++, p);
        } else {
            for (uint64_t i = 0; i < run; ++i) store(n++, in.take(pixelBytes));
        }
    }
    return pic;
}

void writeTga(const Picture& pic, QByteArray& out) {
    // The header has 16 bits for each side, and put16le would silently drop the higher ones.
    if (pic.width() > 65535 || pic.height() > 65535) fail(QStringLiteral("the picture is too large for a Targa file"));
    const bool mapped = pic.is8Bit();
    // Zero for 24-bit pictures, which also makes the palette loop below write nothing.
    const int mapLength = mapped ? pic.paletteSize() : 0;
    put8(out, 0);
    put8(out, mapped ? 1 : 0);
    put8(out, mapped ? 1 : 2);
    put16le(out, 0);
    put16le(out, uint32_t(mapLength));
    put8(out, mapped ? 24 : 0);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, uint32_t(pic.width()));
    put16le(out, uint32_t(pic.height()));
    put8(out, mapped ? 8 : 24);
    // With both origin bits clear the first row in the file is the bottom one, so the rows below
    // must go out from the last to the first.
    put8(out, 0);
    for (int i = 0; i < mapLength; ++i) {
        const Colour c = pic.paletteColour(i);
        put8(out, blueOf(c));
        put8(out, greenOf(c));
        put8(out, redOf(c));
    }
    for (int y = pic.height() - 1; y >= 0; --y) {
        if (mapped) {
            out.append(reinterpret_cast<const char*>(pic.row8(y)), pic.width());
            continue;
        }
        const QRgb* row = pic.row24(y);
        for (int x = 0; x < pic.width(); ++x) {
            const char bgr[3] = {char(qBlue(row[x])), char(qGreen(row[x])), char(qRed(row[x]))};
            out.append(bgr, 3);
        }
    }
}

}  // namespace volmar::imaging::codec
