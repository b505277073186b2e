/*
 * Builds the window for the colour steps, starts and weights, and keeps each start edit and its
 * bar in line with each other. Any change restarts a short timer, and its second timeout in a row
 * without a further change asks the main form to recolour, so a burst of changes costs one update.
 * fillFrom loads the controls from a parameter record and takeInto writes their values back into
 * one. Signals are blocked where a bar merely follows its edit, so that the rounded position does
 * not overwrite the number.
 */
#include "color_controls.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "colouring.h"
#include "main_form.h"
#include "forms.h"
#include "tool_controls.h"

namespace volmar::viewer {
namespace {

QDoubleSpinBox* spin(QWidget* parent, double step, int decimals, double min, double max, int width) {
    QDoubleSpinBox* s = realEdit(parent, step, decimals, min, max);
    setEditWidth(s, width);
    return s;
}

// The same for an edit without limits; the NoLimits argument selects this overload.
QDoubleSpinBox* spin(QWidget* parent, double step, int decimals, NoLimits, int width) {
    QDoubleSpinBox* s = realEdit(parent, step, decimals, NoLimits{});
    setEditWidth(s, width);
    return s;
}

// A track bar with its tinted groove, and its ticks drawn below it (a styled
// groove leaves the ticks out).
class TrackBar : public QSlider {
public:
    using QSlider::QSlider;

    // Both hints grow by the room for the ticks, so that a layout does not squeeze them into the
    // handle.
    QSize sizeHint() const override { return QSlider::sizeHint() + QSize(0, kTickSpace); }
    QSize minimumSizeHint() const override { return QSlider::minimumSizeHint() + QSize(0, kTickSpace); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QSlider::paintEvent(event);
        // An interval of 0 would keep the loop below from ever ending.
        if (tickPosition() == NoTicks || tickInterval() <= 0) return;
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        opt.tickPosition = NoTicks;
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        // The handle's left edge travels this far, and a tick stands under the handle's centre at
        // its value. With a groove of 200 pixels and a handle of 10, the span is 190, and the ends
        // of the range lie 5 and 195 pixels from the groove's left.
        const int span = groove.width() - handle.width();
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const int bottom = height() - 2;
        for (int v = minimum(); v <= maximum(); v += tickInterval()) {
            const int x = groove.left() + handle.width() / 2 +
                          QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown);
            // drawLine includes both end points, hence the + 1 for a tick of kTickLength pixels.
            painter.drawLine(x, bottom - kTickLength + 1, x, bottom);
        }
    }

private:
    static constexpr int kTickLength = 4;
    static constexpr int kTickSpace = kTickLength + 2;
};

// The tint is the right end of the groove's gradient from dark grey. The range is set here, before
// the caller connects valueChanged, so setting it up changes no start.
QSlider* bar(QWidget* parent, const QString& tint) {
    auto* b = new TrackBar(Qt::Horizontal, parent);
    b->setRange(0, 255);
    b->setSingleStep(1);
    b->setPageStep(10);
    b->setTickInterval(10);
    b->setTickPosition(QSlider::TicksBelow);
    b->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #202020, stop:1 %1); }"
        "QSlider::handle:horizontal { width: 10px; margin: -6px 0; border-radius: 3px;"
        " background: #f4f4f4; border: 1px solid #707070; }")
                         .arg(tint));
    return b;
}

// A start that does not round into 32 bits puts the bar at 0. The slider itself then holds the
// result to 0 to 255, so a start of 300.4 shows as 255.
int roundedStart(double v) {
    int32_t r = 0;
    return roundToInt32(v, r) ? r : 0;
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : ToolWindow(parent, QStringLiteral("Color Controls"),
                 Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 4, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto* stepsLabel = new QLabel(QStringLiteral("Steps"), this);
    auto* startLabel = new QLabel(QStringLiteral("Start"), this);
    stepsLabel->setAlignment(Qt::AlignCenter);
    startLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(stepsLabel, 0, 1);
    grid->addWidget(startLabel, 0, 2);

    RedStep = spin(this, 0.1, 2, 0.0, 255.0, 64);
    GrnStep = spin(this, 0.1, 2, NoLimits{}, 64);
    BluStep = spin(this, 0.1, 2, NoLimits{}, 64);
    RedStart = spin(this, 10, 2, NoLimits{}, 72);
    GrnStart = spin(this, 10, 2, NoLimits{}, 72);
    BluStart = spin(this, 10, 2, NoLimits{}, 72);
    RedBar1 = bar(this, QStringLiteral("#ff4040"));
    GreenBar1 = bar(this, QStringLiteral("#40d060"));
    BlueBar1 = bar(this, QStringLiteral("#4080ff"));

    const QString names[3] = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    QDoubleSpinBox* steps[3] = {RedStep, GrnStep, BluStep};
    QDoubleSpinBox* starts[3] = {RedStart, GrnStart, BluStart};
    QSlider* bars[3] = {RedBar1, GreenBar1, BlueBar1};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(names[i], this), i + 1, 0);
        grid->addWidget(steps[i], i + 1, 1);
        grid->addWidget(starts[i], i + 1, 2);
        grid->addWidget(bars[i], i + 1, 3);
        // The handlers capture these pointers by value, since the arrays are gone once the
        // constructor returns.
        QDoubleSpinBox* start = starts[i];
        QSlider* b = bars[i];
        // Every change of an edit's text counts, also to a text that is no
        // number (which reads as 0).
        onTextChange(steps[i], this, [this] { stepChange(); });
        onTextChange(start, this, [this, start, b] { startChange(start, b); });
        connect(b, &QSlider::valueChanged, this, [this, b, start] { barChange(b, start); });
    }

    dFactor3 = spin(this, 0.02, 3, 0.0, 10000.0, 80);
    dFactor4 = spin(this, 0.02, 3, 0.0, 10000.0, 80);
    dFactor5 = spin(this, 0.01, 3, 0.0, 10000.0, 80);
    auto* weights = new QGridLayout;
    weights->setHorizontalSpacing(6);
    weights->setVerticalSpacing(1);
    const QString weightNames[3] = {QStringLiteral("Render"), QStringLiteral("FDimension"), QStringLiteral("Scaling")};
    QDoubleSpinBox* weightEdits[3] = {dFactor3, dFactor4, dFactor5};
    for (int i = 0; i < 3; ++i) {
        weights->addWidget(new QLabel(weightNames[i], this), 0, i);
        weights->addWidget(weightEdits[i], 1, i);
        // The weights share the steps' handler: neither has a bar to follow, so just the timer is
        // restarted.
        onTextChange(weightEdits[i], this, [this] { stepChange(); });
    }
    grid->addLayout(weights, 5, 0, 1, 4);
    grid->setRowMinimumHeight(4, 4);
    grid->setColumnStretch(3, 1);
    // Spare height goes to the empty row 4, between the channels and the weights.
    for (int row = 0; row < 6; ++row) grid->setRowStretch(row, row == 4 ? 1 : 0);

    ColorTimer.setInterval(1);
    connect(&ColorTimer, &QTimer::timeout, this, [this] { ColorTimerTimer(); });

    // The fixed size is at least 289 by 176, and larger where the fonts or style need more room.
    const QSize hint = sizeHint();
    setFixedSize(qMax(289, hint.width()), qMax(176, hint.height()));
}

// The edits go first: one that loses the focus as it goes may still change its
// text, and its handlers need the whole window.
TForm3::~TForm3() { qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)); }

// Each edit holds the value to its own limits and rounds it to its decimals, so a step of 0.126 is
// shown as 0.13, and takeInto would give back 0.13. Edits whose text changes here start the
// recolouring timer as they do for the user.
void TForm3::fillFrom(const FractalParams& rec) {
    RedStep->setValue(rec.RedStep);
    GrnStep->setValue(rec.GrnStep);
    BluStep->setValue(rec.BluStep);
    RedStart->setValue(rec.RedStart);
    GrnStart->setValue(rec.GrnStart);
    BluStart->setValue(rec.BluStart);
    dFactor3->setValue(rec.dFactor3);
    dFactor4->setValue(rec.dFactor4);
    dFactor5->setValue(rec.dFactor5);
    QDoubleSpinBox* starts[3] = {RedStart, GrnStart, BluStart};
    QSlider* bars[3] = {RedBar1, GreenBar1, BlueBar1};
    for (int i = 0; i < 3; ++i) {
        // Otherwise barChange would write the rounded position back: a start of 12.6 puts the bar
        // at 13 and would itself become 13.
        const QSignalBlocker block(bars[i]);
        bars[i]->setValue(roundedStart(starts[i]->value()));
    }
}

// A number still being typed beyond an edit's limits is taken held at the
// limit: the picture is never recoloured with a value the edit refuses.
void TForm3::takeInto(FractalParams& rec) const {
    // Just the fields this window edits are written; the rest of the record is left as it was.
    rec.RedStep = heldValue(RedStep);
    rec.GrnStep = heldValue(GrnStep);
    rec.BluStep = heldValue(BluStep);
    rec.RedStart = heldValue(RedStart);
    rec.GrnStart = heldValue(GrnStart);
    rec.BluStart = heldValue(BluStart);
    rec.dFactor3 = heldValue(dFactor3);
    rec.dFactor4 = heldValue(dFactor4);
    rec.dFactor5 = heldValue(dFactor5);
}

void TForm3::stepChange() {
    // Back to 0, so that a timeout already counted for an earlier change does not shorten the wait
    // for this one.
    ticks_ = 0;
    ColorTimer.start();
}

void TForm3::startChange(QDoubleSpinBox* start, QSlider* b) {
    ticks_ = 0;
    {
        // Only the user's moves of a bar set its start; a fractional start
        // keeps its fraction.
        const QSignalBlocker block(b);
        b->setValue(roundedStart(heldValue(start)));
    }
    ColorTimer.start();
}

void TForm3::barChange(QSlider* b, QDoubleSpinBox* start) {
    ticks_ = 0;
    // The bar sets a whole number, replacing any fraction. The edit's change then runs
    // startChange, which puts the bar where it already is with its signals blocked, so the two do
    // not call each other endlessly.
    start->setValue(b->value());
    ColorTimer.start();
}

void TForm3::ColorTimerTimer() {
    // The first timeout is only counted, and the repeating timer fires again. That gives changes
    // still waiting in the event queue a chance to come in and set the count back to 0.
    if (ticks_ == 0) {
        ticks_ = 1;
        return;
    }
    // Stopped before the update, so that no further timeout follows until something changes again.
    ColorTimer.stop();
    ticks_ = 0;
    // Without a main form the request is simply dropped.
    if (TMainForm* main = forms().MainForm) main->UpdateColors();
}

}  // namespace volmar::viewer
