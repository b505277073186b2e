/*
 * Keeps a picture's width, height and depth beside a QImage, so the size is still known when there
 * is no storage, either for lack of pixels or because allocation failed. An 8-bit picture holds
 * palette indices, and a colour written to it goes through the nearest-entry search; a 24-bit one
 * holds the colours themselves. Reading uses const rows, which leave shared pixels shared, while
 * writing detaches them first. RowReader presents both depths as 24-bit rows, and the conversion
 * to 24 bits is built on it.
 */
#include "picture.h"

#include <algorithm>

namespace volmar::imaging {

namespace {

int clampSize(int v) { return v < 0 ? 0 : v; }

// Pads an indexed image's palette with black until it covers every index used.
void coverIndices(QImage& image) {
    // A table of 2 entries with 5 as the highest index used grows to 6, the four new ones black.
    // The scan stops after a row that contains 255, since nothing higher can follow.
    QList<QRgb> table = image.colorTable();
    if (table.size() >= 256) return;
    int highest = 0;
    for (int y = 0; y < image.height() && highest < 255; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) highest = std::max<int>(highest, row[x]);
    }
    // Leaving here avoids setColorTable, which would copy pixels still shared with the caller's
    // image.
    if (highest < table.size()) return;
    while (table.size() <= highest) table.append(qRgb(0, 0, 0));
    image.setColorTable(table);
}

}  // namespace

Picture::Picture(int width, int height, PictureDepth depth)
    : width_(clampSize(width)), height_(clampSize(height)), depth_(depth) {
    if (isEmpty()) return;
    if (depth_ == PictureDepth::Bits8) {
        image_ = QImage(width_, height_, QImage::Format_Indexed8);
        // The sizes stay set without storage; that is how valid() tells a failed allocation from
        // an empty picture.
        if (image_.isNull()) return;
        image_.setColorTable({qRgb(0, 0, 0)});
        image_.fill(0);
    } else {
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        if (!image_.isNull()) image_.fill(qRgb(0, 0, 0));
    }
}

Picture::Picture(int width, int height, const QList<QRgb>& palette)
    : width_(clampSize(width)), height_(clampSize(height)), depth_(PictureDepth::Bits8) {
    if (isEmpty()) return;
    image_ = QImage(width_, height_, QImage::Format_Indexed8);
    if (image_.isNull()) return;
    QList<QRgb> table = palette.mid(0, 256);
    // The trip through Colour drops the alpha byte and qRgb puts 255 back, so every entry is
    // opaque. Entries past 256 are cut off above, because an index is one byte.
    for (QRgb& c : table) c = rgbFromColour(colourFromRgb(c));
    if (table.isEmpty()) table.append(qRgb(0, 0, 0));
    image_.setColorTable(table);
    image_.fill(0);
}

Picture Picture::unfilled(int width, int height) {
    Picture p;
    p.width_ = clampSize(width);
    p.height_ = clampSize(height);
    // QImage leaves new pixels uninitialised, so each must be written before it is read.
    if (!p.isEmpty()) p.image_ = QImage(p.width_, p.height_, QImage::Format_RGB32);
    return p;
}

void Picture::setPalette(const QList<QRgb>& palette) {
    if (!is8Bit() || image_.isNull()) return;
    image_.setColorTable(palette);  // null when the copy of shared pixels found no storage
}

Picture Picture::fromImage(const QImage& image) {
    Picture p;
    if (image.isNull()) return p;
    p.width_ = image.width();
    p.height_ = image.height();
    switch (image.format()) {
    case QImage::Format_Indexed8:
        p.depth_ = PictureDepth::Bits8;
        p.image_ = image;
        // Padding changes only this picture: setting the table detaches it from the caller's
        // image.
        coverIndices(p.image_);
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        p.depth_ = PictureDepth::Bits8;
        p.image_ = image.convertToFormat(QImage::Format_Indexed8);
        if (!p.image_.isNull()) coverIndices(p.image_);
        break;
    case QImage::Format_Grayscale8: {
        p.depth_ = PictureDepth::Bits8;
        p.image_ = QImage(p.width_, p.height_, QImage::Format_Indexed8);
        if (p.image_.isNull()) break;
        // With entry i equal to grey i, each grey byte is already the right index, so the rows are
        // copied unchanged. They go one by one because the source may have a different row stride.
        p.image_.setColorTable(grayPalette());
        for (int y = 0; y < p.height_; ++y)
            std::copy_n(image.constScanLine(y), p.width_, p.image_.scanLine(y));
        break;
    }
    case QImage::Format_RGB32:
        p.image_ = image;
        break;
    default:
        // RGB32 has no alpha channel, so transparency is lost here.
        p.image_ = image.convertToFormat(QImage::Format_RGB32);
        break;
    }
    return p;
}

Colour Picture::pixel(int x, int y) const {
    if (!contains(x, y)) return 0;
    if (is8Bit()) return paletteColour(row8(y)[x]);
    return colourFromRgb(row24(y)[x]);
}

void Picture::setPixel(int x, int y, Colour c) {
    if (!contains(x, y)) return;
    if (is8Bit())
        row8(y)[x] = uchar(nearestIndex(c));
    else
        row24(y)[x] = rgbFromColour(c);
}

void Picture::fill(Colour c) {
    if (image_.isNull()) return;
    if (is8Bit())
        image_.fill(uint(nearestIndex(c)));
    else
        image_.fill(rgbFromColour(c));
}

int Picture::index(int x, int y) const {
    if (!is8Bit() || !contains(x, y)) return 0;
    return row8(y)[x];
}

void Picture::setIndex(int x, int y, int i) {
    // Refusing indices past the palette keeps the rule that every stored index has a colour.
    if (!is8Bit() || !contains(x, y) || i < 0 || i >= paletteSize()) return;
    row8(y)[x] = uchar(i);
}

Colour Picture::paletteColour(int i) const {
    if (!is8Bit() || i < 0 || i >= paletteSize()) return 0;
    return colourFromRgb(image_.colorTable().at(i));
}

// Linear search in which -1 means nothing has been measured yet. The strict comparison keeps the
// first of equal entries, and an exact match ends the loop. For (100, 0, 0) against black and
// (128, 0, 0) the distances are 10000 and 784, so entry 1 wins.
int nearestPaletteEntry(const QList<QRgb>& palette, int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < palette.size(); ++i) {
        const long dr = qRed(palette[i]) - red, dg = qGreen(palette[i]) - green, db = qBlue(palette[i]) - blue;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

int Picture::nearestIndex(Colour c) const {
    return nearestPaletteEntry(image_.colorTable(), redOf(c), greenOf(c), blueOf(c));
}

bool Picture::hasGrayPalette() const {
    if (!is8Bit()) return false;
    for (QRgb c : image_.colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

Picture Picture::toDepth24() const { return is8Bit() ? toDepth24(palette()) : *this; }

Picture Picture::toDepth24(const QList<QRgb>& palette) const {
    if (!is8Bit()) return *this;
    // A picture without pixels has no rows to read, so only its size is carried over.
    if (isEmpty()) return Picture(width_, height_, PictureDepth::Bits24);
    Picture out = unfilled(width_, height_);
    if (!out.valid()) return out;
    RowReader rows(*this, palette);
    for (int y = 0; y < height_; ++y) std::copy_n(rows.row(y), width_, out.row24(y));
    return out;
}

RowReader::RowReader(const Picture& picture) : RowReader(picture, picture.is8Bit() ? picture.palette() : QList<QRgb>()) {}

RowReader::RowReader(const Picture& picture, const QList<QRgb>& palette) : picture_(picture) {
    if (!picture.is8Bit()) return;
    // All 256 slots are filled so that any index byte can be looked up without a range check.
    // Setting the alpha bits makes the result valid opaque RGB32 whatever the palette held.
    for (int i = 0; i < 256; ++i) lut_[i] = i < palette.size() ? (palette[i] | 0xff000000u) : qRgb(0, 0, 0);
    buffer_.resize(size_t(picture.width()));
}

// A 24-bit row is returned in place without copying. An 8-bit row is translated into the shared
// buffer, so use or copy it before asking for the next one.
const QRgb* RowReader::row(int y) {
    if (!picture_.is8Bit()) return picture_.row24(y);
    const uchar* src = picture_.row8(y);
    for (size_t x = 0; x < buffer_.size(); ++x) buffer_[x] = lut_[src[x]];
    return buffer_.data();
}

// Compares colours, not indices, so two 8-bit pictures with differently ordered palettes can still
// match.
bool Picture::samePixels(const Picture& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (pixel(x, y) != other.pixel(x, y)) return false;
    return true;
}

// Built once on the first call and then shared. The order matters, since a colour's position here
// is its index in a palette that starts with this list.
const QList<QRgb>& standardColours() {
    static const QList<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colours;
}

QList<QRgb> grayPalette() {
    QList<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i) table.append(qRgb(i, i, i));
    return table;
}

}  // namespace volmar::imaging
