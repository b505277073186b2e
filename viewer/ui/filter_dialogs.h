// The dialogs of the "Filter" menu of a fractal window: colour filters (RGB,
// CMY, YCbCr, HLS, HSV, brightness-contrast-gamma, grayscale, negative) and
// convolution filters (sharpen, detail, smooth, blur, contour). Each dialog
// keeps its values from one run to the next, shows the picture filtered with
// the values as they change, and ends with OK or Cancel; Cancel puts the
// values back as they were.
#pragma once

#include <functional>

#include <QDialog>
#include <QImage>
#include <QList>
#include <QTimer>

#include "picture_operations.h"

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;

namespace volmar::viewer {

enum class FilterKind { Rgb, Cmy, YCbCr, Hls, Hsv, Bcg, Grayscale, Negative, Sharpen, Detail, Smooth, Blur, Contour };
constexpr int kFilterKinds = 13;

// The "Filter" menu items, in the order of FilterKind.
extern const char* const kFilterCaptions[kFilterKinds];

constexpr bool isConvolutionFilter(FilterKind kind) { return kind >= FilterKind::Sharpen; }

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterDialog(FilterKind kind, QWidget* parent = nullptr);

    FilterKind kind() const { return kind_; }

    // The picture the preview shows: a colour filter shows all of it (scaled
    // down to fit), a convolution filter the middle of it at full size.
    void setPreviewPicture(const QImage& picture);
    // Runs the dialog modally; unless it ends with OK its values go back to
    // what they were before.
    int exec() override;

    // The dialog's filter with its values: colour filters keep the depth of
    // the picture (an 8-bit picture gets a new palette), convolution filters
    // give a 24-bit picture. apply leaves the picture as it is; applyInPlace
    // filters it in its own storage where nobody else holds it (as a window
    // applies a colour filter), and it becomes the result, or stays as it was
    // on an error.
    PictureResult apply(const QImage& picture, const std::function<void(int, int)>& progress = {}) const;
    PictureResult applyInPlace(QImage& picture) const;

    int valueCount() const { return static_cast<int>(edits_.size()); }
    double value(int i) const;
    void setValue(int i, double v);
    QDoubleSpinBox* valueEdit(int i) const { return edits_.value(i); }

    // Brightness-contrast-gamma: the three values.
    int brightness() const;
    double contrast() const;
    double gamma() const;

    // Filters the preview picture with the values shown, now.
    void updatePreview();
    QImage previewPicture() const { return preview_; }

    QLabel* Preview = nullptr;
    QDialogButtonBox* Buttons = nullptr;

signals:
    void previewUpdated();

private:
    PictureResult filtered(QImage& picture, const std::function<void(int, int)>& progress, bool waitCursor) const;

    FilterKind kind_;
    QList<QDoubleSpinBox*> edits_;
    QImage sample_;
    QImage preview_;
    QTimer previewTimer_;
};

}  // namespace volmar::viewer
