// "Color Controls" (TForm3): one window for the whole program that edits the
// steps, starts and weights of the active fractal window. A burst of changes
// leads to one recolouring, on the second tick of its colour timer after the
// last change.
#pragma once

#include <QTimer>

#include "VolmarShared.h"
#include "tool_window.h"

class QDoubleSpinBox;
class QSlider;

namespace volmar::viewer {

class TForm3 : public ToolWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The nine edits from the record, in the order steps, starts, weights.
    void fillFrom(const FractalParams& rec);
    // The nine values as the edits show them, held within their limits, into
    // the record.
    void takeInto(FractalParams& rec) const;

    QDoubleSpinBox* RedStep = nullptr;
    QDoubleSpinBox* GrnStep = nullptr;
    QDoubleSpinBox* BluStep = nullptr;
    QDoubleSpinBox* RedStart = nullptr;
    QDoubleSpinBox* GrnStart = nullptr;
    QDoubleSpinBox* BluStart = nullptr;
    QSlider* RedBar1 = nullptr;
    QSlider* GreenBar1 = nullptr;
    QSlider* BlueBar1 = nullptr;
    QDoubleSpinBox* dFactor3 = nullptr;
    QDoubleSpinBox* dFactor4 = nullptr;
    QDoubleSpinBox* dFactor5 = nullptr;
    QTimer ColorTimer;

    // The tick counter of the colour timer.
    int tickCounter() const { return ticks_; }

private:
    void stepChange();
    void startChange(QDoubleSpinBox* start, QSlider* bar);
    void barChange(QSlider* bar, QDoubleSpinBox* start);
    void ColorTimerTimer();

    int ticks_ = 0;
};

}  // namespace volmar::viewer
