// Image files of a fractal window: the save dialog of "Save As" and writing a
// picture in the format of its file name's extension.
#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QString>

namespace volmar::viewer {

// The file types that "Save As" offers, in the platform's form (pairs of text
// and pattern separated by '|').
extern const QString kSaveImageFilter;

// The save dialog: given the filter and the name it starts with, the chosen
// path, or none when the user cancels. Tests replace it; the previous handler
// is returned.
using SaveDialogHandler = std::function<std::optional<QString>(const QString& filter, const QString& initialName)>;
SaveDialogHandler setSaveDialogHandler(SaveDialogHandler handler);

// Runs the save dialog for an image file.
std::optional<QString> saveImageDialog(const QString& initialName);

// Writes `picture` to `path` in the format of its extension (BMP, JPG, PBM,
// PGM, PNG, PPM, TGA, TIF). Returns an error text naming the file, empty on
// success.
QString writePictureFile(const QImage& picture, const QString& path);

}  // namespace volmar::viewer
