// Where a fractal window's title-bar controls and a tool window's title bar
// stand on the screen.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace volmar::viewer::testing {

// The close button in the window's title bar, in global coordinates.
inline QRect closeButton(const QMdiSubWindow* sub) {
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = int(sub->windowState());
    opt.text = sub->windowTitle();
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    opt.rect = QRect(0, 0, sub->width(), height);
    const QRect r = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
    return QRect(sub->mapToGlobal(r.topLeft()), r.size());
}

// The top strip of a tool window's frame, at least a title bar high (the
// offscreen platform draws no frames).
inline QRect toolTitleStrip(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const int height =
        qMax(w->geometry().top() - frame.top(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
    return QRect(frame.topLeft(), QSize(frame.width(), height));
}

}  // namespace volmar::viewer::testing
