#include "panel_status_bar.h"

#include <QLabel>
#include <QResizeEvent>

namespace volmar::viewer {
namespace {

// Room above and below a panel's text, and between its frame and its text.
constexpr int kTopGap = 2;
constexpr int kBottomGap = 1;
constexpr int kTextMargin = 2;

}  // namespace

PanelStatusBar::PanelStatusBar(QWidget* parent, std::initializer_list<int> widths) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (const int width : widths) {
        // Not in the bar's own layout, which would squeeze the panels into a
        // narrow window: the bar places them itself.
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setLineWidth(1);
        label->setMargin(kTextMargin - 1);
        label->setIndent(0);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFixedWidth(width);
        panels_.append(label);
    }
    placePanels();
}

QSize PanelStatusBar::sizeHint() const {
    const int text = fontMetrics().height();
    return QSize(0, kTopGap + text + 2 * kTextMargin + kBottomGap);
}

QSize PanelStatusBar::minimumSizeHint() const { return sizeHint(); }

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    placePanels();
}

void PanelStatusBar::placePanels() {
    const int h = qMax(0, height() - kTopGap - kBottomGap);
    int x = 0;
    for (QLabel* label : panels_) {
        label->setGeometry(x, kTopGap, label->width(), h);
        x += label->width();
    }
}

}  // namespace volmar::viewer
