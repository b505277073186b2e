// "Parameters" (TForm4): the fractal type, the iteration limit, the radius of
// the stalks and bubbles methods, the bailout and the Julia point. Filled from a
// fractal window when opened through its "Parameters" command; while it is
// shown every render takes its values.
#pragma once

#include "VolmarShared.h"
#include "tool_window.h"

class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace volmar::viewer {

class TForm4 : public ToolWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    void fillFrom(const FractalParams& rec);
    // The values as the edits show them into the record (the render's first step).
    void pullInto(FractalParams& rec) const;
    // A picked Julia point shows in the window.
    void showJuliaPoint(double x, double y);

    // "Apply": a new draw of the active fractal window.
    void RxSpeedButton1Click();

    QRadioButton* Mandel = nullptr;
    QRadioButton* Newton = nullptr;
    QRadioButton* WarpedM = nullptr;
    QRadioButton* WarpedN = nullptr;
    QSpinBox* Maxit = nullptr;
    QDoubleSpinBox* epsilon = nullptr;
    QSpinBox* Bailout = nullptr;
    QDoubleSpinBox* JuliaX = nullptr;
    QDoubleSpinBox* JuliaY = nullptr;
    QToolButton* RxSpeedButton1 = nullptr;  // "Apply"

private:
    QRadioButton* typeRadio(int fractalType) const;
};

}  // namespace volmar::viewer
