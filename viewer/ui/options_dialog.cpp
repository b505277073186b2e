/*
 * Builds a modal dialog of radio groups, check boxes and number edits, and moves values between
 * them and the one ImageSettings object that imaging::imageSettings() returns. A run starts by
 * filling the controls from the settings. OK converts all number texts first, then writes the
 * controls back, and the dialog closes only if that worked. Cancel needs no undo, because the
 * controls are not tied to the settings in between. Choices travel as button ids: a radio's id in
 * its group is the value of the setting it stands for.
 */
#include "options_dialog.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app_title.h"
#include "image_settings.h"
#include "parameter_file.h"

namespace volmar::viewer {
namespace {

using imaging::ImageSettings;

void compact(QLayout* layout) {
    layout->setContentsMargins(6, 0, 6, 2);
    layout->setSpacing(0);
    // setSpacing sets both directions of a grid at once, so a grid gets its own gaps only after
    // it; in the other order they would be reset to 0.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
    }
}

struct Choice {
    const char* caption;
    int value;
};

// A box of radios that stand for the values of one setting.
QButtonGroup* radios(QWidget* box, QBoxLayout* layout, std::initializer_list<Choice> choices) {
    // The box owns the group and the radios as their parent, so nobody has to delete them.
    auto* group = new QButtonGroup(box);
    for (const Choice& c : choices) {
        auto* r = new QRadioButton(QString::fromLatin1(c.caption), box);
        // The value becomes the button's id, so it must be unique within the group and must not be
        // -1: addButton takes -1 as a request to pick an id itself, and checkedId returns -1 when
        // no radio is checked.
        group->addButton(r, c.value);
        layout->addWidget(r);
    }
    return group;
}

// Returns the box for the caller to place in a layout and hands the group back through `group`.
// The constructor passes its member pointers here, so they are set by the time the settings are
// first shown.
QGroupBox* radioBox(QWidget* parent, const QString& title, QButtonGroup*& group, std::initializer_list<Choice> choices) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    compact(layout);
    group = radios(box, layout, choices);
    return box;
}

// The radio of the setting's value checked, or none when no radio has it.
void checkValue(QButtonGroup* group, int value) {
    // An exclusive group refuses to uncheck its checked radio, so exclusivity is off during the
    // loop. Without that, a value that has no radio would leave the former choice checked. With
    // ids 0 and 1 and a value of 5, both end up unchecked, and storeChecked later leaves the 5
    // alone.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == value);
    group->setExclusive(true);
}

// The value of the checked radio; a group with none checked keeps its setting.
template <typename T>
void storeChecked(const QButtonGroup* group, T& setting) {
    const int id = group->checkedId();
    // The cast brings the id into the setting's own type; for a bool, id 1 becomes true and id 0
    // false.
    if (id != -1) setting = static_cast<T>(id);
}

// The edit has no validator and accepts any text; a wrong one is found only when storeSettings
// converts it.
QLineEdit* numberEdit(QWidget* parent, int width) {
    auto* e = new QLineEdit(parent);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Decimal integers as the dialog reads them (32-bit, blanks around allowed).
std::optional<int32_t> integerOf(const QString& text) {
    bool ok = false;
    // Base 10 is fixed, so "010" is ten and "0x10" is refused. Empty text and numbers that do not
    // fit an int, such as 2147483648, clear ok as well.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// A real in the user's locale, kept in extended precision.
std::optional<long double> realOf(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    bool ok = false;
    // The locale's own parser decides whether the text is a number at all. The steps after it read
    // the same text once more, only to gain the digits that a double cannot hold.
    const double d = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    QString c = t;
    // Group separators must go before the decimal point is replaced. In a German locale "1.234,5"
    // becomes "1234,5" and then "1234.5"; the other way round, the new point would be removed
    // along with the separators.
    if (!locale.groupSeparator().isEmpty()) c.remove(locale.groupSeparator());
    c.replace(locale.decimalPoint(), QStringLiteral("."));
    c.replace(locale.negativeSign(), QStringLiteral("-"));
    // from_chars does not accept a leading plus sign. Dropping the sign inside an exponent is
    // harmless, since 1e+5 and 1e5 are equal.
    c.replace(locale.positiveSign(), QString());
    c.replace(locale.exponential(), QStringLiteral("e"), Qt::CaseInsensitive);
    const QByteArray bytes = c.toLatin1();
    long double v = 0.0L;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    // The reading counts only if it used up the whole text. Otherwise, as with digits that Latin-1
    // cannot express, the finite double from above is the result, with less precision but the
    // right value.
    if (ec == std::errc() && end == bytes.constData() + bytes.size()) return v;
    return static_cast<long double>(d);
}

QString notAnInteger(const QString& text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }
QString notAReal(const QString& text) { return QStringLiteral("'%1' is not a valid floating point value").arg(text); }

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint switches off the default title bar hints, so only the title and the
    // close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(2);

    // JPG
    auto* jpg = new QGroupBox(QStringLiteral("JPG"), this);
    auto* jpgLayout = new QGridLayout(jpg);
    compact(jpgLayout);
    auto* write = new QGroupBox(QStringLiteral("Write"), jpg);
    auto* writeLayout = new QVBoxLayout(write);
    compact(writeLayout);
    // Uses radios directly rather than radioBox, because the quality row has to follow in the same
    // box and layout.
    JPEGWriteDCT = radios(write, writeLayout,
                          {{"Integer, fast", imaging::kDctIntegerFast},
                           {"Integer, precise", imaging::kDctIntegerPrecise},
                           {"Floating point", imaging::kDctFloatingPoint}});
    auto* qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(6);
    qualityRow->addWidget(new QLabel(QStringLiteral("Quality (0...100)"), write));
    JPEGQuality = numberEdit(write, 50);
    qualityRow->addWidget(JPEGQuality);
    qualityRow->addStretch(1);
    writeLayout->addLayout(qualityRow);
    jpgLayout->addWidget(write, 0, 0);
    jpgLayout->addWidget(radioBox(jpg, QStringLiteral("Read"), JPEGReadDCT,
                                  {{"Integer, fast", imaging::kDctIntegerFast},
                                   {"Integer, precise", imaging::kDctIntegerPrecise},
                                   {"Floating point", imaging::kDctFloatingPoint}}),
                         0, 1);
    JPEGProgressive = new QCheckBox(QStringLiteral("Progressive"), jpg);
    jpgLayout->addWidget(JPEGProgressive, 1, 0, 1, 2);
    layout->addWidget(jpg);


    // TIF
    auto* tif = new QGroupBox(QStringLiteral("TIF"), this);
    auto* tifLayout = new QGridLayout(tif);
    compact(tifLayout);
    tifLayout->addWidget(radioBox(tif, QStringLiteral("Write compression"), TIFFCompression,
                                  {{"None", imaging::kTiffCompressionNone},
                                   {"PackBits", imaging::kTiffCompressionPackBits}}),
                         0, 0);
    tifLayout->addWidget(radioBox(tif, QStringLiteral("Write true color as "), TIFFTrueColor, {{"RGB", 0}, {"CMYK", 1}}),
                         0, 1);
    tifLayout->addWidget(radioBox(tif, QStringLiteral("Grayscale (2, 16, 256)"), TIFFGrayscale,
                                  {{"BlackIsZero", 0}, {"WhiteIsZero", 1}}),
                         1, 0);
    tifLayout->addWidget(radioBox(tif, QStringLiteral("Byte order"), TIFFByteOrder, {{"I", 0}, {"M", 1}}), 1, 1);
    auto* resolution = new QGroupBox(QStringLiteral("Resolution"), tif);
    auto* resLayout = new QGridLayout(resolution);
    compact(resLayout);
    auto* units = new QVBoxLayout;
    units->setSpacing(1);
    TIFFResUnit = radios(resolution, units,
                         {{"No unit", imaging::kTiffResNoUnit},
                          {"Inch", imaging::kTiffResInch},
                          {"Centimeter", imaging::kTiffResCentimeter}});
    // The units span both rows, so that the two fractions stand to their right, one per row.
    resLayout->addLayout(units, 0, 0, 2, 1);
    const QString axes[2] = {QStringLiteral("Horiz.:"), QStringLiteral("Vert.:")};
    for (int axis = 0; axis < 2; ++axis) {
        resLayout->addWidget(new QLabel(axes[axis], resolution), axis, 1);
        // Axis 0 fills entries 0 and 1, axis 1 entries 2 and 3. This is also the order of
        // TIFFWriteResolution, which is copied index by index in both directions.
        TIFFResolution[axis * 2] = numberEdit(resolution, 60);
        TIFFResolution[axis * 2 + 1] = numberEdit(resolution, 60);
        resLayout->addWidget(TIFFResolution[axis * 2], axis, 2);
        resLayout->addWidget(new QLabel(QStringLiteral("/"), resolution), axis, 3);
        resLayout->addWidget(TIFFResolution[axis * 2 + 1], axis, 4);
    }
    // Column 5 holds no widget; it takes the spare width, so the edits stay next to their labels.
    resLayout->setColumnStretch(5, 1);
    tifLayout->addWidget(resolution, 2, 0, 1, 2);
    layout->addWidget(tif);

    // PBM, PGM, PPM beside General
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(6);
    lastRow->addWidget(
        radioBox(this, QStringLiteral("PBM, PGM, PPM"), PXMWrite, {{"Write binary", 1}, {"Write ASCII", 0}}), 0,
        Qt::AlignTop);
    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* generalLayout = new QGridLayout(general);
    compact(generalLayout);
    PNGWriteGamma = new QCheckBox(QStringLiteral("Write Gamma"), general);
    generalLayout->addWidget(PNGWriteGamma, 0, 0, 1, 2);
    generalLayout->addWidget(new QLabel(QStringLiteral("Screen Gamma"), general), 1, 0);
    ScreenGamma = numberEdit(general, 80);
    generalLayout->addWidget(ScreenGamma, 1, 1);
    GammaCorrectionOnRead = new QCheckBox(QStringLiteral("Gamma correction on read"), general);
    generalLayout->addWidget(GammaCorrectionOnRead, 2, 0, 1, 2);
    generalLayout->setColumnStretch(2, 1);
    lastRow->addWidget(general, 1);
    layout->addLayout(lastRow);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Enter in one of the edits presses the default button, and so stores the settings.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TForm2::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TForm2::reject);
    layout->addWidget(buttons);

    resize(400, 560);
}

// Filling on each run discards what a cancelled run left in the controls. Opening the dialog with
// show() or open() bypasses this, so a caller would have to call fillFromSettings first.
int TForm2::exec() {
    fillFromSettings();
    return QDialog::exec();
}

// The base accept is what hides the dialog and ends exec, so returning before it keeps the dialog
// running with the user's texts intact.
void TForm2::accept() {
    if (!storeSettings()) return;
    QDialog::accept();
}

void TForm2::fillFromSettings() {
    const ImageSettings& s = imaging::imageSettings();
    checkValue(JPEGWriteDCT, s.JPEGWriteDCTMethod);
    JPEGQuality->setText(QString::number(s.JPEGWriteQuality));
    JPEGProgressive->setChecked(s.JPEGWriteProgressive);
    checkValue(JPEGReadDCT, s.JPEGReadDCTMethod);
    checkValue(PXMWrite, s.PXMWriteBinary ? 1 : 0);
    checkValue(TIFFCompression, s.TIFFWriteCompression);
    checkValue(TIFFTrueColor, s.TIFFWriteCMYK ? 1 : 0);
    checkValue(TIFFGrayscale, s.TIFFWriteWhiteIsZero ? 1 : 0);
    checkValue(TIFFByteOrder, s.TIFFWriteByteOrderM ? 1 : 0);
    checkValue(TIFFResUnit, s.TIFFWriteResUnit);
    for (int i = 0; i < 4; ++i) TIFFResolution[i]->setText(QString::number(s.TIFFWriteResolution[i]));
    PNGWriteGamma->setChecked(s.PNGWriteGamma);
    // The general format of the parameter file's reals ("1.8", "1E-5", "2.5E20").
    ScreenGamma->setText(QString::fromStdString(
        formatGeneral15(static_cast<double>(s.ScreenGamma), decimalSeparator(QLocale()))));
    GammaCorrectionOnRead->setChecked(s.GammaCorrectionOnRead);
}

bool TForm2::storeSettings() {
    // Every number is converted before anything is stored.
    auto refuse = [](QLineEdit* edit, const QString& message) {
        // The pointer turns null if the edit is destroyed while showMessage runs, so focus is only
        // given to an edit that still exists.
        QPointer<QLineEdit> self(edit);
        showMessage(message);
        if (self) {
            self->setFocus();
            // With the whole text selected, the next typing replaces the refused number.
            self->selectAll();
        }
        // The result is fixed at false, so that each failed check can report and leave
        // storeSettings in a single return statement.
        return false;
    };
    const std::optional<int32_t> quality = integerOf(JPEGQuality->text());
    if (!quality) return refuse(JPEGQuality, notAnInteger(JPEGQuality->text()));
    // The four numbers wait in a local array; stored one by one, a bad third text would leave the
    // first two already changed.
    int32_t resolution[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<int32_t> v = integerOf(TIFFResolution[i]->text());
        if (!v) return refuse(TIFFResolution[i], notAnInteger(TIFFResolution[i]->text()));
        resolution[i] = *v;
    }
    const std::optional<long double> gamma = realOf(ScreenGamma->text(), QLocale());
    if (!gamma) return refuse(ScreenGamma, notAReal(ScreenGamma->text()));

    // No check after this point can refuse, so the settings are written as a whole. Groups without
    // a checked radio are the exception and keep their old value.
    ImageSettings& s = imaging::imageSettings();
    storeChecked(JPEGWriteDCT, s.JPEGWriteDCTMethod);
    s.JPEGWriteQuality = imaging::qualityFromInteger(*quality);  // held within 0..100
    // The edit follows the stored value: a typed 150 is stored as 100 and then shows 100.
    JPEGQuality->setText(QString::number(s.JPEGWriteQuality));
    s.JPEGWriteProgressive = JPEGProgressive->isChecked();
    storeChecked(JPEGReadDCT, s.JPEGReadDCTMethod);
    storeChecked(PXMWrite, s.PXMWriteBinary);
    storeChecked(TIFFCompression, s.TIFFWriteCompression);
    storeChecked(TIFFTrueColor, s.TIFFWriteCMYK);
    storeChecked(TIFFGrayscale, s.TIFFWriteWhiteIsZero);
    storeChecked(TIFFByteOrder, s.TIFFWriteByteOrderM);
    storeChecked(TIFFResUnit, s.TIFFWriteResUnit);
    for (int i = 0; i < 4; ++i) s.TIFFWriteResolution[i] = resolution[i];
    s.PNGWriteGamma = PNGWriteGamma->isChecked();
    s.ScreenGamma = *gamma;
    s.GammaCorrectionOnRead = GammaCorrectionOnRead->isChecked();
    return true;
}

}  // namespace volmar::viewer
