// Where new windows open: fully inside the part of the main window's workspace
// that shows on the screen.
#pragma once

#include <QRect>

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

}  // namespace volmar::viewer
