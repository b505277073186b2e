/*
 * Finds where windows can go, in global screen coordinates. The first functions measure the
 * screen, the visible workspace and a title bar; keptInside and freePlace are then plain rectangle
 * arithmetic on such results and move no window themselves. QRect's right() and bottom() name the
 * last pixel inside, hence the +1 wherever an edge is turned into a position.
 */
#include "window_placement.h"

#include <algorithm>
#include <functional>

#include <QGuiApplication>
#include <QMdiSubWindow>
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
    // Without a known screen the workspace counts whole, as there is nothing to clip it by.
    const QRect both = free.isValid() ? shown.intersected(free) : shown;
    return both.isEmpty() ? free : both;
}

QRect keptInside(const QRect& rect, const QRect& area) {
    QRect r = rect;
    // Right and bottom go first so that left and top win for an oversized rectangle: with an area
    // from 0 to 999, one 1200 wide at 50 moves to -200 and then to 0.
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

QRect titleBar(const QMdiSubWindow* window) {
    if (!window || !window->isVisible() || window->isMinimized() || window->isMaximized() || !window->widget())
        return QRect();
    const int height = window->widget()->mapTo(window, QPoint(0, 0)).y();
    return QRect(window->mapToGlobal(QPoint(0, 0)), QSize(window->width(), height));
}

std::optional<QPoint> freePlace(const QSize& size, const QRect& area, const QList<QRect>& taken, int gap,
                                const std::optional<QPoint>& near) {
    if (size.isEmpty() || size.width() > area.width() || size.height() > area.height()) return std::nullopt;
    // The window stands against an edge of the area or of a taken rectangle,
    // or keeps the column or the row of `near`: those are the only corners
    // to try.
    QList<int> xs = {area.right() + 1 - gap - size.width(), area.left() + gap};
    QList<int> ys = {area.top() + gap, area.bottom() + 1 - gap - size.height()};
    if (near) {
        xs << near->x();
        ys << near->y();
    }
    for (const QRect& t : taken) {
        xs << t.left() - gap - size.width() << t.right() + 1 + gap;
        ys << t.top() - gap - size.height() << t.bottom() + 1 + gap;
    }
    // Columns from the right, rows from the top: without `near` the first fit is the answer, so
    // this order is the preference. With `near` it only settles ties.
    std::sort(xs.begin(), xs.end(), std::greater<int>());
    std::sort(ys.begin(), ys.end());
    std::optional<QPoint> best;
    qint64 bestDistance = 0;
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect r(QPoint(x, y), size);
            if (!area.contains(r)) continue;
            // The gap is tested against taken rectangles only; towards the area's edge a place may
            // stand closer.
            const QRect clear = r.adjusted(-gap, -gap, gap, gap);
            if (std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(clear); }))
                continue;
            if (!near) return r.topLeft();
            // Squared distances are enough to compare, and 64 bits keep the squares from
            // overflowing.
            const qint64 dx = x - near->x(), dy = y - near->y();
            if (!best || dx * dx + dy * dy < bestDistance) {
                best = r.topLeft();
                bestDistance = dx * dx + dy * dy;
            }
        }
    }
    return best;
}

}  // namespace volmar::viewer
