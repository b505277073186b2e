/*
 * Builds the tool window that edits a FractalParams record and copies values both ways: fillFrom
 * puts a record into the controls, and pullInto writes the controls into a record. The radios
 * stand for fractal types 0 to 3, and both directions use the same mapping in typeRadio. The
 * button hands over no values; it only asks the main form for a new fractal.
 */
#include "parameters_window.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms.h"
#include "main_form.h"
#include "tool_controls.h"

namespace volmar::viewer {

TForm4::TForm4(QWidget* parent) : ToolWindow(parent, QStringLiteral("Parameters")) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    auto* types = new QVBoxLayout;
    types->setSpacing(1);
    Mandel = new QRadioButton(QStringLiteral("Mandelbrot"), this);
    Newton = new QRadioButton(QStringLiteral("Newton"), this);
    WarpedM = new QRadioButton(QStringLiteral("Warped M"), this);
    WarpedN = new QRadioButton(QStringLiteral("Warped N"), this);
    for (QRadioButton* r : {Mandel, Newton, WarpedM, WarpedN}) types->addWidget(r);
    types->addStretch(1);
    grid->addLayout(types, 0, 0, 4, 1);

    Maxit = integerEdit(this, 50, 0, 20000);
    epsilon = realEdit(this, 0.002, 4, NoLimits{});
    Bailout = integerEdit(this, 8, NoLimits{});
    // A Julia point's pictures lie within a few units of the origin: three
    // digits before the point are room enough beside the nine after it.
    JuliaX = realEdit(this, 0.1, 9, NoLimits{3});
    JuliaY = realEdit(this, 0.1, 9, NoLimits{3});

    auto labelled = [&](const QString& caption, QAbstractSpinBox* edit, int row, int column) {
        auto* l = new QLabel(caption, this);
        // Each pair takes two grid rows, the caption above its edit: row 2 lands in grid rows 4
        // and 5.
        grid->addWidget(l, row * 2, column);
        grid->addWidget(edit, row * 2 + 1, column);
        setEditWidth(edit, column == 1 ? 100 : 130);
    };
    labelled(QStringLiteral("Max Iterations"), Maxit, 0, 1);
    labelled(QStringLiteral("Stalks & Bubbles Radius"), epsilon, 1, 1);
    labelled(QStringLiteral("M-Set Bailout"), Bailout, 2, 1);
    labelled(QStringLiteral("Julia X"), JuliaX, 0, 2);
    labelled(QStringLiteral("Julia Y"), JuliaY, 1, 2);

    RxSpeedButton1 = flatButton(this, QStringLiteral("Apply"));
    // Column 2 has only two pairs, so the button fills grid rows 4 and 5 beside the bailout.
    grid->addWidget(RxSpeedButton1, 4, 2, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    // Row 6 is empty and takes the spare height, which keeps the pairs together at the top.
    grid->setRowStretch(6, 1);
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] { RxSpeedButton1Click(); });

    resize(QSize(391, 148).expandedTo(minimumSizeHint()));
}

// Returns null for a type outside 0 to 3. fillFrom has to check for that; pullInto asks only for 0
// to 3 and does not.
QRadioButton* TForm4::typeRadio(int fractalType) const {
    switch (fractalType) {
    case 0: return Mandel;
    case 1: return Newton;
    case 2: return WarpedM;
    case 3: return WarpedN;
    default: return nullptr;
    }
}

void TForm4::fillFrom(const FractalParams& rec) {
    Maxit->setValue(rec.Maxit);
    Bailout->setValue(rec.Bailout);
    epsilon->setValue(rec.epsilon);
    JuliaX->setValue(rec.JuliaX);
    JuliaY->setValue(rec.JuliaY);
    // Another type leaves the radios as they are.
    if (QRadioButton* r = typeRadio(rec.fractalType)) r->setChecked(true);
}

void TForm4::pullInto(FractalParams& rec) const {
    rec.Maxit = shownValue(Maxit);
    rec.Bailout = shownValue(Bailout);
    rec.epsilon = shownValue(epsilon);
    rec.JuliaX = shownValue(JuliaX);
    rec.JuliaY = shownValue(JuliaY);
    // The Julia point is written to both pairs of fields, so they agree after each pull; fillFrom
    // reads only JuliaX and JuliaY.
    rec.cx = rec.JuliaX;
    rec.cy = rec.JuliaY;
    // With no radio checked, the record keeps the type it came with.
    for (int type = 0; type < 4; ++type) {
        if (typeRadio(type)->isChecked()) {
            rec.fractalType = type;
            break;
        }
    }
}

void TForm4::showJuliaPoint(double x, double y) {
    JuliaX->setValue(x);
    JuliaY->setValue(y);
}

void TForm4::RxSpeedButton1Click() {
    // Without a main form the click does nothing.
    if (TMainForm* main = forms().MainForm) main->UpdateFractal();
}

}  // namespace volmar::viewer
