// Pictures of the viewer: 24-bit true-colour and 8-bit palette pictures over
// QImage, with pixel access that never writes outside the picture.
//
// Colours are 24-bit values with red in the low byte: red + 256 * green +
// 65536 * blue. A 24-bit picture keeps its pixels as QImage::Format_RGB32, an
// 8-bit one as QImage::Format_Indexed8 whose palette covers every index that can
// occur in it. A picture may be 0 pixels wide or high (a reduction of a picture
// smaller than its factor); it then has no storage.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QList>

namespace volmar::imaging {

// The palette entry nearest to a colour by squared RGB distance, the first of
// equals (0 for an empty palette).
int nearestPaletteEntry(const QList<QRgb>& palette, int red, int green, int blue);

using Colour = uint32_t;

constexpr Colour makeColour(int r, int g, int b) {
    return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int redOf(Colour c) { return int(c & 255u); }
constexpr int greenOf(Colour c) { return int((c >> 8) & 255u); }
constexpr int blueOf(Colour c) { return int((c >> 16) & 255u); }
constexpr Colour colourFromRgb(QRgb v) { return makeColour(qRed(v), qGreen(v), qBlue(v)); }
constexpr QRgb rgbFromColour(Colour c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
// Luminance 0.299 R + 0.587 G + 0.114 B, rounded.
constexpr int luminanceOf(Colour c) { return (299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c) + 500) / 1000; }

enum class PictureDepth { Bits8 = 8, Bits24 = 24 };

class Picture {
public:
    // An empty 24-bit picture (0 by 0).
    Picture() = default;
    // A black picture; an 8-bit one gets a one-entry black palette. Negative
    // sizes count as 0. Check valid(): storage for a large picture can fail.
    Picture(int width, int height, PictureDepth depth = PictureDepth::Bits24);
    // An 8-bit picture with the given palette (1 to 256 entries), all index 0.
    Picture(int width, int height, const QList<QRgb>& palette);
    // Takes a QImage: indexed 8-bit images stay 8-bit (the palette is padded
    // with black so that every index has a colour), everything else becomes
    // 24-bit. The pixels are shared until one side writes.
    static Picture fromImage(const QImage& image);
    // A 24-bit picture whose pixels are not set yet, for an operation that
    // writes every one of them (check valid()).
    static Picture unfilled(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    PictureDepth depth() const { return depth_; }
    bool is8Bit() const { return depth_ == PictureDepth::Bits8; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // False when the picture has pixels but no storage could be had for them.
    bool valid() const { return isEmpty() || !image_.isNull(); }
    // No other picture or image shares the pixels: writing them changes this
    // picture only, in its own storage.
    bool ownsPixels() const { return !image_.isNull() && image_.isDetached(); }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_ && !image_.isNull(); }

    // The colour of a pixel; 0 (black) outside the picture.
    Colour pixel(int x, int y) const;
    // Sets a pixel; outside the picture nothing happens. An 8-bit picture takes
    // the palette entry nearest to the colour (the first of equals).
    void setPixel(int x, int y, Colour c);
    void fill(Colour c);

    // 8-bit pictures: the palette index of a pixel (0 outside or on a 24-bit
    // picture); setIndex ignores pixels outside and indices outside the palette.
    int index(int x, int y) const;
    void setIndex(int x, int y, int index);
    int paletteSize() const { return is8Bit() ? int(image_.colorTable().size()) : 0; }
    Colour paletteColour(int i) const;
    QList<QRgb> palette() const { return is8Bit() ? image_.colorTable() : QList<QRgb>(); }
    // 8-bit pictures: puts `palette` (as many entries as the picture has) in
    // place of the palette. Shared pixels are copied first; where that copy
    // finds no storage the picture is left without it (check valid()).
    void setPalette(const QList<QRgb>& palette);
    // The palette entry nearest to a colour (squared RGB distance).
    int nearestIndex(Colour c) const;
    // Every palette entry is a grey (red = green = blue).
    bool hasGrayPalette() const;

    // Rows for fast loops; y must lie inside the picture.
    QRgb* row24(int y) { return reinterpret_cast<QRgb*>(image_.scanLine(y)); }
    const QRgb* row24(int y) const { return reinterpret_cast<const QRgb*>(image_.constScanLine(y)); }
    uchar* row8(int y) { return image_.scanLine(y); }
    const uchar* row8(int y) const { return image_.constScanLine(y); }

    // The pixels for painting and for handing on as QImage (null when empty).
    const QImage& image() const { return image_; }
    // A 24-bit copy (the same picture when it is 24-bit already).
    Picture toDepth24() const;
    // An 8-bit picture as 24-bit through `palette` in place of its own (entries
    // past its end read black); a 24-bit picture as it is.
    Picture toDepth24(const QList<QRgb>& palette) const;
    // Same size and the same colour at every pixel, whatever the depths.
    bool samePixels(const Picture& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    PictureDepth depth_ = PictureDepth::Bits24;
    QImage image_;
};

// Reads a picture row by row as 24-bit pixels: a 24-bit picture's own rows,
// an 8-bit picture's through its palette into one row buffer, which the next
// row read overwrites. The picture must outlive the reader.
class RowReader {
public:
    explicit RowReader(const Picture& picture);
    // An 8-bit picture read through `palette` in place of its own.
    RowReader(const Picture& picture, const QList<QRgb>& palette);
    // Row y (inside the picture) of width() pixels.
    const QRgb* row(int y);

private:
    const Picture& picture_;
    QRgb lut_[256];
    std::vector<QRgb> buffer_;
};

// The sixteen standard colours that every reduced palette starts with.
const QList<QRgb>& standardColours();
// A palette of 256 greys, entry i = (i, i, i).
QList<QRgb> grayPalette();

}  // namespace volmar::imaging
