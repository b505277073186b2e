#include "picture_operations.h"

#include <new>

#include <QGuiApplication>

#include "filters.h"
#include "image_io.h"
#include "palette.h"
#include "resample.h"

namespace volmar::viewer {

using imaging::Picture;

const QString kOpenImageFilter = QStringLiteral(
    "Image files|*.bmp; *.dib; *.jif; *.jpeg; *.jpg; *.pbm; *.pcx; *.pgm; *.png; *.ppm; *.rle; *.tga; *.tif; "
    "*.tiff|BMP - Bitmap|*.bmp|DIB - Bitmap|*.dib|JIF - JPEG (JFIF compliant)|*.jif|JPEG - JPEG (JFIF "
    "compliant)|*.jpeg|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|PCX - Paintbrush|*.pcx|PGM - "
    "Portable Graymap|*.pgm|PNG - Portable Network Graphics|*.png|PPM - Portable Pixelmap|*.ppm|RLE - "
    "Bitmap|*.rle|TGA - Truevision Targa|*.tga|TIF - Tagged Image File Format|*.tif|TIFF - Tagged Image File "
    "Format|*.tiff|All files|*.*");

std::function<void()> pictureOperationWatch;

namespace {

// The wait cursor over the whole program while an operation runs.
class WaitCursor {
public:
    explicit WaitCursor(bool show) : shown_(show) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

}  // namespace

PictureResult runPictureOperation(const QImage& picture, const PictureOperation& operation, bool waitCursor) {
    QImage shared = picture;  // the operation sees the pixels shared, so it leaves them as they are
    return runPictureOperationInPlace(shared, operation, waitCursor);
}

PictureResult runPictureOperationInPlace(QImage& picture, const PictureOperation& operation, bool waitCursor) {
    PictureResult result;
    const WaitCursor wait(waitCursor);
    if (pictureOperationWatch) pictureOperationWatch();
    const auto noMemory = [](const Picture& p) {
        return QStringLiteral("Not enough memory for a picture of %1 by %2 pixels").arg(p.width()).arg(p.height());
    };
    Picture handed = Picture::fromImage(picture);
    if (!handed.valid()) {
        result.error = noMemory(handed);
        return result;
    }
    // Where the picture needed no conversion, the operation's picture is its
    // only holder from here on (unless others share the pixels).
    if (handed.image().cacheKey() == picture.cacheKey()) picture = QImage();
    try {
        const Picture made = operation(std::move(handed));
        if (made.valid()) {
            picture = made.image();
            result.picture = picture;
            return result;
        }
        result.error = noMemory(made);
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("Not enough memory for the picture operation");
    }
    // A failed operation leaves the picture handed to it as it was (the
    // filters move from it only when they succeed).
    if (picture.isNull()) picture = handed.image();
    return result;
}

PictureResult readPictureFile(const QString& path) {
    PictureResult result;
    imaging::ReadResult read = imaging::readImageFile(path);
    if (!read.ok()) {
        result.error = read.error;
        return result;
    }
    result.picture = read.picture.image();
    return result;
}

PictureResult reducedPicture(const QImage& picture, int n) {
    return runPictureOperation(picture, [n](const Picture& p) { return imaging::reduce(p, n); });
}

PictureResult sharpenedPicture(const QImage& picture) {
    return runPictureOperation(picture, [](const Picture& p) { return imaging::sharpen(p); });
}

PictureResult paletteReducedPicture(const QImage& picture) {
    return runPictureOperation(
        picture, [](const Picture& p) { return imaging::reduceToPalette(p, imaging::kReducedPaletteSize); });
}

PictureResult bcgFilteredPicture(const QImage& picture, int brightness, double contrast, double gamma) {
    const imaging::BcgValues values{brightness, contrast, gamma};
    return runPictureOperation(picture, [&](const Picture& p) {
        if (!p.is8Bit() || p.isEmpty()) return imaging::bcgFilter(p, values).toDepth24();
        // Only the palette filtered; the picture read through it into the result.
        return p.toDepth24(imaging::bcgFilter(Picture(1, 1, p.palette()), values).palette());
    });
}

}  // namespace volmar::viewer
