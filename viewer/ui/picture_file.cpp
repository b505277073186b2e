/*
 * Asks for a path through a replaceable dialog handler and writes a picture to a path. If
 * image_io.h is found at compile time, the imaging code does the writing; otherwise Qt's
 * QImageWriter does. Both ways report failure as a text, and an empty string means success.
 */
#include "picture_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "dialog_filter.h"

#if __has_include("image_io.h")
#include "image_io.h"
#define VOLMAR_HAVE_IMAGING 1
#else
#include <QImageWriter>
#endif

namespace volmar::viewer {

const QString kSaveImageFilter = QStringLiteral(
    "BMP - Bitmap|*.bmp|JPG - JPEG (JFIF compliant)|*.jpg|PBM - Portable Bitmap|*.pbm|PGM - Portable "
    "Graymap|*.pgm|PNG - Portable Network Graphics|*.png|PPM - Portable Pixelmap|*.ppm|TGA - Truevision "
    "Targa|*.tga|TIF - Tagged Image File Format|*.tif|");

namespace {

// A name typed without an extension gets the one of the chosen file type.
std::optional<QString> qtSaveDialog(const QString& filter, const QString& initialName) {
    QFileDialog dialog(nullptr, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFileFilter(filter));
    if (!initialName.isEmpty()) {
        const QFileInfo info(initialName);
        // Only an absolute name sets the folder; with a bare file name the dialog keeps its own
        // starting folder.
        if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString chosen = dialog.selectedFiles().constFirst();
    if (QFileInfo(chosen).suffix().isEmpty()) {
        // Takes the word after the first "*." of the chosen filter, so "*.png" turns "fractal"
        // into "fractal.png".
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = pattern.match(dialog.selectedNameFilter());
        if (m.hasMatch()) chosen += QLatin1Char('.') + m.captured(1);
    }
    return chosen;
}

SaveDialogHandler& handler() {
    // Created on first use, so it is ready whichever of the callers comes first.
    static SaveDialogHandler h = qtSaveDialog;
    return h;
}

}  // namespace

SaveDialogHandler setSaveDialogHandler(SaveDialogHandler h) {
    SaveDialogHandler previous = std::move(handler());
    // The move above leaves the handler in an unspecified state, so it must be assigned here. An
    // empty `h` brings back the Qt dialog, which is why saveImageDialog can call the handler
    // unchecked.
    handler() = h ? std::move(h) : SaveDialogHandler(qtSaveDialog);
    return previous;
}

std::optional<QString> saveImageDialog(const QString& initialName) { return handler()(kSaveImageFilter, initialName); }

QString writePictureFile(const QImage& picture, const QString& path) {
#ifdef VOLMAR_HAVE_IMAGING
    return volmar::imaging::writeImageFile(volmar::imaging::Picture::fromImage(picture), path);
#else
    // No format is set, so the writer derives it from the extension of the path.
    QImageWriter writer(path);
    if (writer.write(picture)) return QString();
    return QStringLiteral("Cannot write the image file \"%1\": %2").arg(path, writer.errorString());
#endif
}

}  // namespace volmar::viewer
