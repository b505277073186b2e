// The picture operations of a fractal window on its QImage pictures: reading
// an image file, the anti-alias reductions, sharpening, the 252-colour palette
// and the automatic brightness, contrast and gamma, through the imaging layer.
#pragma once

#include <functional>

#include <QImage>
#include <QString>

#include "picture.h"

namespace volmar::viewer {

// The file types that "Open" offers, in the platform's form.
extern const QString kOpenImageFilter;

// The result of an operation: the new picture, or an error text (and a null
// picture). A result of 0 pixels in width or height is a null picture too.
struct PictureResult {
    QImage picture;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Runs an operation of the imaging layer on a picture; a result without
// storage for its pixels, or memory running out on the way, gives an error.
// The wait cursor shows while it runs, unless waitCursor is false (a
// dialog's preview). The operation is handed the picture and may filter it in
// place where nobody else holds its pixels (the colour filters do).
using PictureOperation = std::function<imaging::Picture(imaging::Picture&&)>;
// The picture stays as it is; the result is a new one.
PictureResult runPictureOperation(const QImage& picture, const PictureOperation& operation, bool waitCursor = true);
// A window's own picture, which becomes the result (also given in the
// returned one): filtered in its own storage unless others share it. On an
// error the picture stays as it was.
PictureResult runPictureOperationInPlace(QImage& picture, const PictureOperation& operation, bool waitCursor = true);
// Called as each operation starts, with the wait cursor up (for tests; empty
// otherwise).
extern std::function<void()> pictureOperationWatch;

// Reads an image file: 8-bit files give an indexed picture, all others a
// 24-bit one. The error names the file and what is wrong with it.
PictureResult readPictureFile(const QString& path);

// The whole picture stretched onto one of (width div n) by (height div n).
PictureResult reducedPicture(const QImage& picture, int n);
// The deferred "Sharpen": strength 70, standard deviation 0.75.
PictureResult sharpenedPicture(const QImage& picture);
// An 8-bit picture with an optimised palette of 252 entries (the sixteen
// standard colours among them).
PictureResult paletteReducedPicture(const QImage& picture);
// A 24-bit picture with brightness, contrast and gamma applied.
PictureResult bcgFilteredPicture(const QImage& picture, int brightness, double contrast, double gamma);

}  // namespace volmar::viewer
