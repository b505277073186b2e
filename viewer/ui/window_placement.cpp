#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace volmar::viewer {

QRect screenArea(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect visibleArea(const QWidget* workspace) {
    const QRect free = screenArea(workspace);
    if (!workspace) return free;
    const QRect shown(workspace->mapToGlobal(QPoint(0, 0)), workspace->size());
    const QRect both = free.isValid() ? shown.intersected(free) : shown;
    return both.isEmpty() ? free : both;
}

QRect keptInside(const QRect& rect, const QRect& area) {
    QRect r = rect;
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

}  // namespace volmar::viewer
