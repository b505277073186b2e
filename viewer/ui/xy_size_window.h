// "XYSize" (TXYSize): the width and height of the next new picture, with a
// "Size" menu of presets. A preset only changes the two numbers; "Apply" makes
// a new picture of the size shown in the active fractal window and draws it.
#pragma once

#include <QList>

#include "VolmarShared.h"
#include "tool_window.h"

class QAction;
class QMenu;
class QMenuBar;
class QSpinBox;
class QToolButton;

namespace volmar::viewer {

class TXYSize : public ToolWindow {
    Q_OBJECT
public:
    explicit TXYSize(QWidget* parent = nullptr);

    void fillFrom(const FractalParams& rec);
    // The width and height as the edits show them.
    bool sizeFrom(int& width, int& height) const;

    // "Apply": a new picture of the size shown in the active fractal window.
    void RxSpeedButton1Click();
    // A preset of the "Size" menu: the two numbers, nothing drawn.
    void presetClick(int width, int height);

    struct Preset {
        const char* caption;
        int width;
        int height;
    };
    static const QList<Preset>& presets();

    QSpinBox* RxWidth = nullptr;
    QSpinBox* RxHeight = nullptr;
    QToolButton* RxSpeedButton1 = nullptr;  // "Apply"
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Size1 = nullptr;
    QList<QAction*> SizeItems;  // in the order of presets()
};

}  // namespace volmar::viewer
