/*
 * Lets the user choose a picture size by typing two numbers or picking a preset. Both ways end in
 * the same two edits, which are the only store of the size: fillFrom and presetClick write them,
 * sizeFrom reads them back. The button passes no numbers on but only calls the main form.
 */
#include "xy_size_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolButton>

#include "forms.h"
#include "main_form.h"
#include "tool_controls.h"

namespace volmar::viewer {

// Built at the first call and kept for the program's life, so the returned reference stays valid.
// The menu takes its order from this list.
const QList<TXYSize::Preset>& TXYSize::presets() {
    static const QList<Preset> list = {
        {"120 by 80", 120, 80},       {"160 by 120", 160, 120},     {"320 by 240", 320, 240},
        {"640 by 480", 640, 480},     {"800 by 600", 800, 600},     {"1280 by 960", 1280, 960},
        {"1600 by 1200", 1600, 1200}, {"1960 by 1440", 1960, 1440}, {"2400 by 1800", 2400, 1800},
        {"2560 by 1920", 2560, 1920}, {"3200 by 2400", 3200, 2400},
    };
    return list;
}

TXYSize::TXYSize(QWidget* parent)
    : ToolWindow(parent, QStringLiteral("XYSize"),
                 Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);

    MainMenu1 = new QMenuBar(this);
    // Keeps the menu inside this window also on macOS, where a native menu bar would leave it for
    // the top of the screen.
    MainMenu1->setNativeMenuBar(false);
    Size1 = MainMenu1->addMenu(QStringLiteral("Size"));
    for (const Preset& p : presets()) {
        QAction* a = Size1->addAction(QString::fromLatin1(p.caption));
        const int w = p.width, h = p.height;
        connect(a, &QAction::triggered, this, [this, w, h] { presetClick(w, h); });
        SizeItems.append(a);
    }
    grid->setMenuBar(MainMenu1);

    RxWidth = integerEdit(this, 10, NoLimits{});
    RxHeight = integerEdit(this, 10, NoLimits{});
    setEditWidth(RxWidth, 70);
    setEditWidth(RxHeight, 70);
    grid->addWidget(new QLabel(QStringLiteral("Width"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Height"), this), 0, 1);
    grid->addWidget(RxWidth, 1, 0);
    grid->addWidget(RxHeight, 1, 1);
    RxSpeedButton1 = flatButton(this, QStringLiteral("Apply"));
    grid->addWidget(RxSpeedButton1, 1, 2);
    grid->setColumnStretch(3, 1);
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] { RxSpeedButton1Click(); });

    // Client area 198 by 71 below the menu bar, or what the edits need.
    const QSize hint = sizeHint();
    // With a menu bar 22 high the window is at least 198 by 93; a style or font that needs more
    // makes it larger, since the user cannot resize it.
    setFixedSize(qMax(198, hint.width()), qMax(71 + MainMenu1->sizeHint().height(), hint.height()));
}

void TXYSize::fillFrom(const FractalParams& rec) {
    RxWidth->setValue(rec.imageWidth);
    RxHeight->setValue(rec.imageHeight);
}

// Reads the text as shown, also while a number is being typed. The result is true whatever the
// numbers are; an emptied edit gives 0.
bool TXYSize::sizeFrom(int& width, int& height) const {
    width = shownValue(RxWidth);
    height = shownValue(RxHeight);
    return true;
}

void TXYSize::RxSpeedButton1Click() {
    if (TMainForm* main = forms().MainForm) main->TP01();
}

void TXYSize::presetClick(int width, int height) {
    RxWidth->setValue(width);
    RxHeight->setValue(height);
}

}  // namespace volmar::viewer
