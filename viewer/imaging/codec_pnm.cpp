// Portable bitmap, graymap and pixmap files: P1 to P6, maximum values up to 65535.
#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

// Holds a reference to the caller's reader, so both share one position: rows taken straight from
// the reader start where the last token ended.
class Tokens {
public:
    explicit Tokens(ByteReader& in) : in_(in) {}
    uint64_t remaining() const { return in_.remaining(); }
    static bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    // A comment is skipped up to its line end, which the next turn takes as white space. Reaching
    // the end of the file is no error here; the callers test for it.
    void skipSpace() {
        while (!in_.atEnd()) {
            const uint8_t c = in_.peek();
            if (c == '#') {
                while (!in_.atEnd() && in_.peek() != '\n' && in_.peek() != '\r') in_.skip(1);
            } else if (isSpace(c)) {
                in_.skip(1);
            } else {
                return;
            }
        }
    }
    // Takes digits only and leaves the byte after them unread, so that endOfHeader can still check
    // it.
    uint32_t number() {
        skipSpace();
        if (in_.atEnd()) truncated();
        if (in_.peek() < '0' || in_.peek() > '9') fail(QStringLiteral("the PNM file holds a character where a number belongs"));
        uint64_t v = 0;
        while (!in_.atEnd() && in_.peek() >= '0' && in_.peek() <= '9') {
            v = v * 10 + (in_.u8() - '0');
            // Tested after every digit, so v never comes near overflowing 64 bits however long the
            // digits run, and the result also fits an int.
            if (v > 0x7fffffff) fail(QStringLiteral("the PNM file holds a number that is too large"));
        }
        return uint32_t(v);
    }
    // One pixel of a P1 file: a single 0 or 1.
    int bit() {
        skipSpace();
        if (in_.atEnd()) truncated();
        const uint8_t c = in_.u8();
        if (c != '0' && c != '1') fail(QStringLiteral("the PBM file holds a character where a 0 or 1 belongs"));
        return c - '0';
    }
    // The single white-space byte that ends the header of a binary file.
    void endOfHeader() {
        // Takes exactly one byte. Skipping more with skipSpace would eat pixel data whose first
        // bytes happen to equal a space or '#'.
        if (in_.atEnd()) truncated();
        const uint8_t c = in_.u8();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') fail(QStringLiteral("the PNM header does not end in white space"));
    }

private:
    ByteReader& in_;
};

// Gathers numbers in `line` and moves it to `out` before it would pass 70 characters: 66
// characters and "255" make exactly 70 and stay together, 67 start a new line. What is left in
// `line` at the end is for the caller to write.
void appendNumber(QByteArray& line, QByteArray& out, int v) {
    const QByteArray text = QByteArray::number(v);
    if (!line.isEmpty() && line.size() + 1 + text.size() > 70) {
        out.append(line);
        out.append('\n');
        line.clear();
    }
    if (!line.isEmpty()) line.append(' ');
    line.append(text);
}

}  // namespace

Picture readPnm(const Source& source, const ReadLimits& limits) {
    ByteReader in(source);
    uint8_t magic[2] = {};
    // readAt leaves the position of `in` alone, hence the seek past the two magic bytes below.
    if (source.readAt(0, magic, 2) != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        fail(QStringLiteral("the file is not a PBM, PGM or PPM picture"));
    const int kind = magic[1] - '0';
    const bool binary = kind >= 4, bitmap = kind == 1 || kind == 4, colour = kind == 3 || kind == 6;
    in.seek(2);
    Tokens t(in);
    const uint32_t width = t.number(), height = t.number();
    // Bitmaps have no maximum value in their header; asking for one would consume the first
    // pixels.
    const uint32_t maxval = bitmap ? 1 : t.number();
    checkSize(width, height, limits);
    if (maxval < 1 || maxval > 65535) fail(QStringLiteral("the PNM maximum value %1 is out of range").arg(maxval));
    // Both sides are below 2^31, so even three samples a pixel fit 64 bits.
    const uint64_t samples = uint64_t(width) * height * (colour ? 3 : 1);
    const int sampleBytes = maxval < 256 ? 1 : 2;
    if (binary) {
        t.endOfHeader();
        // P4 pads each row to whole bytes: 10 pixels take 2 bytes. The header is already consumed,
        // so remaining() counts pixel data alone.
        const uint64_t needed = kind == 4 ? uint64_t((width + 7) / 8) * height : samples * uint64_t(sampleBytes);
        checkFileHolds(needed, t.remaining(), ratio::kPlain);
    } else {
        checkFileHolds(samples, t.remaining(), ratio::kPlain);  // every sample takes a character at least
    }

    // In a bitmap, index 0 is white and 1 black, so the file's bits are stored as indices
    // unchanged.
    Picture pic = colour ? newPicture(int(width), int(height), PictureDepth::Bits24)
                 : bitmap ? newPicture(int(width), int(height), QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)})
                          : newPicture(int(width), int(height), grayPalette());
    // Binary files are read a row at a time.
    const size_t rowBytes = kind == 4 ? size_t((width + 7) / 8) : size_t(width) * (colour ? 3 : 1) * size_t(sampleBytes);
    const uint8_t* p = nullptr;
    // Gives the next sample scaled to 0..255. For binary files it moves p along the current row,
    // so p must be set by take() before each row.
    auto sample = [&]() -> int {
        uint32_t v;
        if (binary) {
            // Two-byte samples have the high byte first, unlike ByteReader's own 16-bit reads.
            v = sampleBytes == 1 ? *p : uint32_t((p[0] << 8) | p[1]);
            p += sampleBytes;
        } else {
            v = t.number();
        }
        // A sample above the maximum would scale to more than 255 and spill out of its channel.
        if (v > maxval) v = maxval;
        // Adding half the divisor rounds to nearest: 1 of a maximum of 2 gives (255 + 1) / 2 =
        // 128.
        return int((uint64_t(v) * 255 + maxval / 2) / maxval);
    };
    for (uint32_t y = 0; y < height; ++y) {
        // The pointer is good until the next read, and nothing else reads from `in` before the row
        // is finished.
        if (binary) p = in.take(rowBytes);
        if (colour) {
            QRgb* row = pic.row24(int(y));
            for (uint32_t x = 0; x < width; ++x) {
                // Separate declarators run from left to right. As arguments of qRgb the three
                // calls would have no fixed order, and the channels could be swapped.
                const int r = sample(), g = sample(), b = sample();
                row[x] = qRgb(r, g, b);
            }
        } else if (bitmap) {
            uchar* row = pic.row8(int(y));
            if (binary) {
                // The highest bit is the leftmost pixel: x = 10 is bit 5 of the second byte.
                for (uint32_t x = 0; x < width; ++x) row[x] = uchar((p[x / 8] >> (7 - x % 8)) & 1);
            } else {
                for (uint32_t x = 0; x < width; ++x) row[x] = uchar(t.bit());
            }
        } else {
            uchar* row = pic.row8(int(y));
            for (uint32_t x = 0; x < width; ++x) row[x] = uchar(sample());
        }
    }
    return pic;
}

void writePnm(const Picture& pic, int kind, bool binary, QByteArray& out) {
    const int w = pic.width(), h = pic.height();
    // The binary kinds follow the plain ones by three: kind 2 is written as P2 or P5.
    out.append(QByteArray("P") + QByteArray::number(binary ? kind + 3 : kind) + '\n' + QByteArray::number(w) + ' ' +
               QByteArray::number(h) + '\n');
    if (kind != 1) out.append("255\n");
    QByteArray line;
    for (int y = 0; y < h; ++y) {
        if (kind == 1 && binary) {
            // Starts as all zeros, so only dark pixels set a bit and the padding after the last
            // pixel stays 0.
            QByteArray row((w + 7) / 8, '\0');
            for (int x = 0; x < w; ++x)
                if (luminanceOf(pic.pixel(x, y)) < 128) row[x / 8] = char(uint8_t(row[x / 8]) | (0x80 >> (x % 8)));
            out.append(row);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const Colour c = pic.pixel(x, y);
            if (kind == 1) {
                // Single digits, separated like the numbers of the other kinds.
                appendNumber(line, out, luminanceOf(c) < 128 ? 1 : 0);
            } else if (kind == 2) {
                if (binary) put8(out, luminanceOf(c));
                else appendNumber(line, out, luminanceOf(c));
            } else if (binary) {
                put8(out, redOf(c));
                put8(out, greenOf(c));
                put8(out, blueOf(c));
            } else {
                appendNumber(line, out, redOf(c));
                appendNumber(line, out, greenOf(c));
                appendNumber(line, out, blueOf(c));
            }
        }
        if (!binary) {
            // The row's last numbers are still in `line`; written here, each picture row starts on
            // a new line.
            out.append(line);
            out.append('\n');
            line.clear();
        }
    }
}

}  // namespace volmar::imaging::codec
