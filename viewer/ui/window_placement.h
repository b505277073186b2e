// Where new windows open: fully inside the part of the main window's workspace
// that shows on the screen.
#pragma once

#include <optional>

#include <QList>
#include <QRect>

class QMdiSubWindow;
class QWidget;

namespace volmar::viewer {

// The part of `workspace` that shows on its screen (less the screen's panels),
// in global coordinates; the screen's free area when none of it shows.
QRect visibleArea(const QWidget* workspace);

// The free area (less the panels) of the screen that shows `widget`.
QRect screenArea(const QWidget* widget);

// `rect` moved as little as needed to lie inside `area`; a rectangle wider or
// higher than the area keeps the area's left or top edge.
QRect keptInside(const QRect& rect, const QRect& area);

// The title bar of a fractal window in global coordinates: its frame above
// its content. Empty while it shows none (hidden, minimised or maximised).
QRect titleBar(const QMdiSubWindow* window);

// A place inside `area` for a window of `size` that overlaps none of `taken`
// and keeps `gap` pixels clear of them: the top-left corner, looked for at the
// area's right side first, from the top down, then further left; or, given
// `near`, the place nearest to that corner. None when there is no such place.
std::optional<QPoint> freePlace(const QSize& size, const QRect& area, const QList<QRect>& taken, int gap,
                                const std::optional<QPoint>& near = std::nullopt);

}  // namespace volmar::viewer
