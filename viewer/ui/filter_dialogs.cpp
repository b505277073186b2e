/*
 * Builds one dialog for any of the filter kinds from a table of value ranges, and runs the
 * matching filter with the values shown. Each value has a slider and an edit; the edit holds the
 * true value and the slider follows it. A change starts a short timer, which filters a small
 * sample for the preview. The same filtering routine serves the preview and the real picture, so
 * both use the same values. The sample has to be set with setPreviewPicture before there is
 * anything to preview.
 */
#include "filter_dialogs.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "filters.h"

namespace volmar::viewer {

// dialogTitle indexes this by the value of FilterKind and cuts the last three characters, so keep
// the order of the enumeration and the three dots on every entry.
const char* const kFilterCaptions[kFilterKinds] = {
    "RGB...",       "CMY...",      "YCbCr...",   "HLS...",    "HSV...",    "Brightness, Contrast, Gamma...",
    "Grayscale...", "Negative...", "Sharpen...", "Detail...", "Smooth...", "Blur...",
    "Contour..."};

namespace {

constexpr int kPreviewSide = 240;

// The step is also the scale between slider and value: a slider position is the value divided by
// the step.
struct ValueRange {
    const char* label;
    double minimum;
    double maximum;
    double step;
    double initial;
    int decimals;
};

// The order of the rows is a contract: filtered() reads rows 0, 1 and 2 as a, b and c, and
// brightness(), contrast() and gamma() count on the order of the Bcg rows.
QList<ValueRange> valueRanges(FilterKind kind) {
    auto offsets = [](const char* a, const char* b, const char* c) {
        return QList<ValueRange>{{a, -255, 255, 1, 0, 0}, {b, -255, 255, 1, 0, 0}, {c, -255, 255, 1, 0, 0}};
    };
    auto turns = [](const char* b, const char* c) {
        return QList<ValueRange>{{"Hue", -180, 180, 1, 0, 0}, {b, -100, 100, 1, 0, 0}, {c, -100, 100, 1, 0, 0}};
    };
    switch (kind) {
        case FilterKind::Rgb: return offsets("Red", "Green", "Blue");
        case FilterKind::Cmy: return offsets("Cyan", "Magenta", "Yellow");
        case FilterKind::YCbCr: return offsets("Y", "Cb", "Cr");
        case FilterKind::Hls: return turns("Lightness", "Saturation");
        case FilterKind::Hsv: return turns("Saturation", "Value");
        case FilterKind::Bcg:
            return {{"Brightness", -255, 255, 1, 0, 0},
                    {"Contrast", 0, 10, 0.05, 1.0, 2},
                    {"Gamma", 0.05, 10, 0.05, 1.0, 2}};
        case FilterKind::Grayscale:
            // The initial weights add up to 1, so a gray pixel keeps its brightness until they are
            // changed.
            return {{"Red", 0, 1, 0.001, 0.299, 3}, {"Green", 0, 1, 0.001, 0.587, 3}, {"Blue", 0, 1, 0.001, 0.114, 3}};
        case FilterKind::Negative: return {};
        case FilterKind::Sharpen:
            return {{"Strength", 0, 500, 1, imaging::kSharpenStrength, 0},
                    {"Standard deviation", 0.1, 8, 0.05, imaging::kSharpenDeviation, 2}};
        case FilterKind::Detail:
            return {{"Strength", 0, 500, 1, imaging::kDetailStrength, 0},
                    {"Standard deviation", 0.1, 8, 0.05, imaging::kDetailDeviation, 2}};
        case FilterKind::Smooth: return {{"Standard deviation", 0.1, 8, 0.05, imaging::kSmoothDeviation, 2}};
        case FilterKind::Blur: return {{"Radius", 0.5, 25, 0.5, imaging::kBlurRadius, 1}};
        case FilterKind::Contour: return {{"Standard deviation", 0.1, 8, 0.05, imaging::kContourDeviation, 2}};
    }
    return {};
}

QString dialogTitle(FilterKind kind) {
    QString caption = QString::fromLatin1(kFilterCaptions[static_cast<int>(kind)]);
    caption.chop(3);  // "..."
    return caption;
}

// Rounds, because a quotient such as 0.3 / 0.1 can come out just below 3 and would be cut to 2. A
// deviation of 0.1 to 8 in steps of 0.05 gives slider positions 2 to 160.
int sliderPosition(double value, double step) { return static_cast<int>(std::lround(value / step)); }

}  // namespace

FilterDialog::FilterDialog(FilterKind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setWindowTitle(dialogTitle(kind));
    setModal(true);

    Preview = new QLabel(this);
    Preview->setFixedSize(kPreviewSide + 4, kPreviewSide + 4);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setFrameShape(QFrame::Box);
    Preview->setStyleSheet(QStringLiteral("background: black"));

    auto* values = new QGridLayout;
    const QList<ValueRange> ranges = valueRanges(kind);
    for (int i = 0; i < ranges.size(); ++i) {
        const ValueRange& s = ranges[i];
        auto* edit = new QDoubleSpinBox(this);
        edit->setRange(s.minimum, s.maximum);
        edit->setSingleStep(s.step);
        edit->setDecimals(s.decimals);
        // Set after the decimals, since the edit rounds to them: with the default of two, 0.299
        // would become 0.30. Both controls get their values before they are connected, so building
        // the dialog starts no preview.
        edit->setValue(s.initial);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(sliderPosition(s.minimum, s.step), sliderPosition(s.maximum, s.step));
        slider->setValue(sliderPosition(s.initial, s.step));
        slider->setMinimumWidth(160);
        values->addWidget(new QLabel(QString::fromLatin1(s.label), this), i, 0);
        values->addWidget(slider, i, 1);
        values->addWidget(edit, i, 2);
        // A copy for the lambdas, which outlive the list that s refers to.
        const double step = s.step;
        connect(slider, &QSlider::valueChanged, edit, [edit, step](int position) { edit->setValue(position * step); });
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this, slider, step](double v) {
            // Without the blocker the slider would write its rounded value back into the edit:
            // 0.12 typed with a step of 0.05 puts the slider at 2, which would turn the edit into
            // 0.10.
            const QSignalBlocker quiet(slider);
            slider->setValue(sliderPosition(v, step));
            previewTimer_.start();
        });
        edits_.append(edit);
    }
    if (ranges.isEmpty()) values->addWidget(new QLabel(QStringLiteral("No settings"), this), 0, 0);
    values->setRowStretch(values->rowCount(), 1);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(Preview, 0, Qt::AlignTop);
    top->addLayout(values, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Buttons);

    // A burst of changes filters the preview once.
    previewTimer_.setSingleShot(true);
    // Each change restarts the 40 ms, so the preview runs once the values have rested that long.
    previewTimer_.setInterval(40);
    connect(&previewTimer_, &QTimer::timeout, this, [this] { updatePreview(); });
}

// An index without a row gives 0. filtered() relies on this, as it reads three values for every
// kind, even for Blur with one and Negative with none.
double FilterDialog::value(int i) const { return i >= 0 && i < edits_.size() ? edits_[i]->value() : 0.0; }

void FilterDialog::setValue(int i, double v) {
    if (i >= 0 && i < edits_.size()) edits_[i]->setValue(v);
}

int FilterDialog::brightness() const { return static_cast<int>(std::lround(value(0))); }
double FilterDialog::contrast() const { return value(1); }
double FilterDialog::gamma() const { return value(2); }

void FilterDialog::setPreviewPicture(const QImage& picture) {
    if (picture.isNull()) {
        sample_ = QImage();
    } else if (isConvolutionFilter(kind_)) {
        // Full size, so that the kernel's reach shows as it will.
        const int w = qMin(picture.width(), kPreviewSide);
        // Cuts from the middle: a picture of 1000 by 600 gives 240 by 240 from (380, 180), while a
        // side shorter than 240 is taken whole from 0.
        const int h = qMin(picture.height(), kPreviewSide);
        sample_ = picture.copy((picture.width() - w) / 2, (picture.height() - h) / 2, w, h);
    } else if (picture.width() > kPreviewSide || picture.height() > kPreviewSide) {
        // Smooth scaling mixes colours that a palette may not hold, hence direct colour first. The
        // proportions stay: 1000 by 500 becomes 240 by 120.
        sample_ = picture.convertToFormat(QImage::Format_RGB32)
                      .scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        sample_ = picture.copy();  // its own: the window's picture stays unshared, to be filtered in place
    }
    updatePreview();
}

// Notes the values before the modal loop and writes them back unless it ended with OK. Writing
// them back changes the edits, which starts the preview timer again, so it is stopped a second
// time.
int FilterDialog::exec() {
    QList<double> before;
    for (QDoubleSpinBox* e : edits_) before.append(e->value());
    const int result = QDialog::exec();
    previewTimer_.stop();
    if (result != QDialog::Accepted)
        for (int i = 0; i < edits_.size() && i < before.size(); ++i) edits_[i]->setValue(before[i]);
    previewTimer_.stop();
    return result;
}

PictureResult FilterDialog::apply(const QImage& picture, const std::function<void(int, int)>& progress) const {
    // This second handle shares the pixels with the caller's picture, so the in-place operation
    // can't treat them as its own and the caller's stay unchanged.
    QImage shared = picture;
    return filtered(shared, progress, true);
}

PictureResult FilterDialog::applyInPlace(QImage& picture) const { return filtered(picture, {}, true); }

PictureResult FilterDialog::filtered(QImage& picture, const std::function<void(int, int)>& progress,
                                     bool waitCursor) const {
    using imaging::Picture;
    const FilterKind kind = kind_;
    // The values are read from the edits here and captured by copy, so the operation itself
    // touches no widget. Values that a kind has no row for are passed to no filter.
    const double a = value(0), b = value(1), c = value(2);
    auto offset = [](double v) { return static_cast<int>(std::lround(v)); };
    const int bright = brightness();
    return runPictureOperationInPlace(picture, [=](Picture&& p) -> Picture {
        switch (kind) {
            case FilterKind::Rgb: return imaging::rgbFilter(std::move(p), offset(a), offset(b), offset(c));
            case FilterKind::Cmy: return imaging::cmyFilter(std::move(p), offset(a), offset(b), offset(c));
            case FilterKind::YCbCr: return imaging::ycbcrFilter(std::move(p), offset(a), offset(b), offset(c));
            case FilterKind::Hls: return imaging::hlsFilter(std::move(p), a, b, c);
            case FilterKind::Hsv: return imaging::hsvFilter(std::move(p), a, b, c);
            case FilterKind::Bcg: return imaging::bcgFilter(std::move(p), imaging::BcgValues{bright, b, c});
            case FilterKind::Grayscale: return imaging::grayscaleFilter(std::move(p), a, b, c);
            case FilterKind::Negative: return imaging::negativeFilter(std::move(p));
            // From here on the kinds are convolutions: they read p and return a new picture, so p
            // is not moved in as it is for the colour filters, and they are the ones that report
            // progress.
            case FilterKind::Sharpen: return imaging::convolve(p, imaging::sharpenKernel(a, b), progress);
            case FilterKind::Detail: return imaging::convolve(p, imaging::detailKernel(a, b), progress);
            case FilterKind::Smooth: return imaging::convolve(p, imaging::smoothKernel(a), progress);
            case FilterKind::Blur: return imaging::convolve(p, imaging::blurKernel(a), progress);
            case FilterKind::Contour: return imaging::convolve(p, imaging::contourKernel(a), progress);
        }
        // Reached only by a kind outside the enumeration; the picture comes back unfiltered.
        return Picture(p);
    }, waitCursor);
}

void FilterDialog::updatePreview() {
    // A run still waiting would repeat this one with the same values.
    previewTimer_.stop();
    QImage sample = sample_;  // shared, so the sample stays as it is
    // The wait cursor is off here, as this runs again and again while a slider is dragged. Without
    // a sample the preview is emptied, and the signal is sent all the same.
    preview_ = sample.isNull() ? QImage() : filtered(sample, {}, false).picture;
    Preview->setPixmap(preview_.isNull() ? QPixmap() : QPixmap::fromImage(preview_));
    emit previewUpdated();
}

}  // namespace volmar::viewer
