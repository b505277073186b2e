/*
 * Shows a picture owned elsewhere at one screen pixel per picture pixel, scrolled or centred, and
 * lets the mouse scroll it or make, move and resize a selection on it. The free functions work out
 * grabs, drags and handles from plain rectangles; the widget feeds them positions that toPicture
 * has converted. A press stores the start point, the grab and the original rectangle, each move
 * recomputes the selection from these, and the release settles it and emits selectionChanged.
 * Painting and hit testing share pictureRect, so both follow the scroll bars.
 */
#include "picture_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace volmar::viewer {

// ---- Selection geometry ---------------------------------------------------------------------------

namespace {

// A grab as the sides it holds: h -1 left, +1 right; v -1 top, +1 bottom; 0 neither.
struct GrabSides {
    int h;
    int v;
};

// None and Move both come out as {0, 0}, so callers that must tell them apart do so before
// converting.
GrabSides sidesOf(SelectionGrab grab) {
    switch (grab) {
    case SelectionGrab::Left: return {-1, 0};
    case SelectionGrab::Right: return {1, 0};
    case SelectionGrab::Top: return {0, -1};
    case SelectionGrab::Bottom: return {0, 1};
    case SelectionGrab::TopLeft: return {-1, -1};
    case SelectionGrab::TopRight: return {1, -1};
    case SelectionGrab::BottomLeft: return {-1, 1};
    case SelectionGrab::BottomRight: return {1, 1};
    case SelectionGrab::None:
    case SelectionGrab::Move: break;
    }
    return {0, 0};
}

// Rows follow v and columns h, each shifted from -1..1 to 0..2: {1, -1} reads table[0][2],
// TopRight. The centre is Move, so None does not survive a trip through sidesOf and back.
SelectionGrab grabOf(GrabSides sides) {
    static constexpr SelectionGrab table[3][3] = {
        {SelectionGrab::TopLeft, SelectionGrab::Top, SelectionGrab::TopRight},
        {SelectionGrab::Left, SelectionGrab::Move, SelectionGrab::Right},
        {SelectionGrab::BottomLeft, SelectionGrab::Bottom, SelectionGrab::BottomRight},
    };
    return table[sides.v + 1][sides.h + 1];
}

// Which edge of the span lo..hi (both included) a coordinate grabs: -1 the
// low one, +1 the high one, 0 neither. Outside, the full reach counts; inside,
// at most a quarter of the span, and the nearer edge wins.
int grabbedEdge(int p, int lo, int hi, double reach) {
    // For a span 10..17 and a reach of 4 this is 7 / 4 = 1.75: pixels 10 and 11 grab the low edge,
    // 16 and 17 the high one, and 12 to 15 stay free for moving.
    const double inner = std::min(reach, (hi - lo) / 4.0);
    const int fromLo = p - lo;
    const int fromHi = hi - p;
    const bool nearLo = fromLo < 0 ? -fromLo <= reach : fromLo <= inner;
    const bool nearHi = fromHi < 0 ? -fromHi <= reach : fromHi <= inner;
    // Both edges are near only in a span of one pixel, where the distances are equal and the high
    // edge wins.
    if (nearLo && nearHi) return fromLo < fromHi ? -1 : 1;
    return nearLo ? -1 : nearHi ? 1 : 0;
}

}  // namespace

SelectionGrab selectionGrabAt(const QRect& selection, QPoint at, double screenPerPicture) {
    // Written as a negated comparison so that a NaN zoom is turned away along with zero and
    // negative ones, before the division below.
    if (selection.isEmpty() || !(screenPerPicture > 0.0)) return SelectionGrab::None;
    const double reach = kSelectionGrabDistance / screenPerPicture;
    // This test has to come first: grabbedEdge also gives 0 for a point far outside, which grabOf
    // would turn into Move.
    if (at.x() < selection.left() - reach || at.x() > selection.right() + reach ||
        at.y() < selection.top() - reach || at.y() > selection.bottom() + reach)
        return SelectionGrab::None;
    // Within reach of the rectangle: away from every edge is its inside.
    return grabOf({grabbedEdge(at.x(), selection.left(), selection.right(), reach),
                   grabbedEdge(at.y(), selection.top(), selection.bottom(), reach)});
}

// The result depends only on the rectangle at the start and the whole distance since then, so
// dragging back to the start restores the original, even after a turn-over.
SelectionDrag dragSelection(const QRect& origin, SelectionGrab grab, QPoint delta, QSize picture) {
    if (picture.isEmpty() || origin.isEmpty()) return {QRect(), SelectionGrab::None};
    if (grab == SelectionGrab::None) return {origin, grab};
    if (grab == SelectionGrab::Move) {
        QRect r = origin.translated(delta);
        // A selection 30 wide on a picture 100 wide stops with its left at 70. The inner max keeps
        // the upper bound from falling below 0, which std::clamp does not allow.
        r.moveLeft(std::clamp(r.left(), 0, std::max(0, picture.width() - r.width())));
        r.moveTop(std::clamp(r.top(), 0, std::max(0, picture.height() - r.height())));
        return {r, grab};
    }
    GrabSides sides = sidesOf(grab);
    int x1 = origin.left(), x2 = origin.right(), y1 = origin.top(), y2 = origin.bottom();
    if (sides.h < 0) x1 += delta.x();
    if (sides.h > 0) x2 += delta.x();
    if (sides.v < 0) y1 += delta.y();
    if (sides.v > 0) y2 += delta.y();
    x1 = std::clamp(x1, 0, picture.width() - 1);
    x2 = std::clamp(x2, 0, picture.width() - 1);
    y1 = std::clamp(y1, 0, picture.height() - 1);
    y2 = std::clamp(y2, 0, picture.height() - 1);
    // Turned over: the grabbed edge has become the other side.
    if (x1 > x2) {
        std::swap(x1, x2);
        // With columns 20..40 and the right edge dragged by -30, x2 becomes 10; the swap gives
        // 10..20 and the grab now reads as the left side.
        sides.h = -sides.h;
    }
    if (y1 > y2) {
        std::swap(y1, y2);
        sides.v = -sides.v;
    }
    return {QRect(QPoint(x1, y1), QPoint(x2, y2)), grabOf(sides)};
}

std::optional<Qt::CursorShape> selectionResizeCursor(SelectionGrab grab) {
    const GrabSides sides = sidesOf(grab);
    if (sides.h == 0 && sides.v == 0) return std::nullopt;
    if (sides.v == 0) return Qt::SizeHorCursor;
    if (sides.h == 0) return Qt::SizeVerCursor;
    // Equal signs are top-left or bottom-right, which lie on the falling diagonal; the other two
    // corners lie on the rising one.
    return sides.h == sides.v ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

std::array<QRect, 8> selectionHandles(const QRect& outline) {
    // Setting the lowest bit makes the side odd, so that a handle centres on its pixel: a shorter
    // side of 20 gives 4, then 5. The limits 3 and 7 are odd already, so the result stays within
    // them.
    const int side = std::clamp(std::min(outline.width(), outline.height()) / 5, 3, 7) | 1;
    const int half = side / 2;
    const int xs[3] = {outline.left(), (outline.left() + outline.right()) / 2, outline.right()};
    const int ys[3] = {outline.top(), (outline.top() + outline.bottom()) / 2, outline.bottom()};
    const auto at = [&](int i, int j) { return QRect(xs[i] - half, ys[j] - half, side, side); };
    return {at(0, 0), at(1, 0), at(2, 0), at(2, 1), at(2, 2), at(1, 2), at(0, 2), at(0, 1)};
}

// ---- The view -------------------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Base, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is down, and neither the hover
    // cursor nor pictureMouseMove would follow the pointer.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent has to cover the exposed
    // area itself, black margins included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PictureView::setPicture(const QImage* picture) {
    picture_ = picture;
    pictureChanged();
}

QSize PictureView::pictureSize() const { return picture_ ? picture_->size() : QSize(0, 0); }

void PictureView::pictureChanged() {
    const QSize size = pictureSize();
    // lastSize_ starts as an invalid size (-1 by -1), so the first call counts as a change even
    // with no picture.
    if (size != lastSize_) {
        lastSize_ = size;
        updateScrollRange();
        // A selection that still lies wholly inside the new size is kept; one that sticks out is
        // dropped, not trimmed.
        if (hasSelection_ && !QRect(QPoint(0, 0), size).contains(selection_)) clearSelection();
        emit newAutoSize(size.width(), size.height());
    }
    viewport()->update();
}

void PictureView::updateScrollRange() {
    const QSize size = pictureSize();
    const QSize vp = viewport()->size();
    // The range is what the viewport cannot show: a picture 800 wide in a viewport of 500 scrolls
    // from 0 to 300.
    horizontalScrollBar()->setRange(0, qMax(0, size.width() - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, qMax(0, size.height() - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
}

QRect PictureView::pictureRect() const {
    const QSize size = pictureSize();
    const QSize vp = viewport()->size();
    // Each axis is decided on its own: a width of 300 in a viewport of 500 starts at 100, while a
    // wider picture scrolled to 120 starts at -120.
    const int x = size.width() < vp.width() ? (vp.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int y = size.height() < vp.height() ? (vp.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

// The result is not clamped: left of or above the picture it is negative, which dragSelection
// copes with.
QPoint PictureView::toPicture(const QPoint& viewportPos) const { return viewportPos - pictureRect().topLeft(); }

void PictureView::setActionMode(ActionMode mode) {
    mode_ = mode;
    drag_ = Drag::None;
    viewport()->update();  // the selection's handles show only while they work
}

void PictureView::setSelection(const QRect& rect) {
    const QRect r = clampToPicture(rect.normalized());
    const bool had = hasSelection_;
    hasSelection_ = !r.isEmpty();
    selection_ = hasSelection_ ? r : QRect();
    viewport()->update();
    // Silent only when there was no selection before and there is none now; setting the same
    // rectangle again still signals.
    if (had || hasSelection_) emit selectionChanged();
}

void PictureView::clearSelection() {
    if (!hasSelection_) return;
    hasSelection_ = false;
    selection_ = QRect();
    viewport()->update();
    emit selectionChanged();
}

void PictureView::setPictureCursor(const QCursor& cursor) {
    pictureCursor_ = cursor;
    // Applied at the pointer's present position, so the new cursor shows without waiting for a
    // mouse move.
    updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
}

SelectionGrab PictureView::grabAt(const QPoint& viewportPos) const {
    if (mode_ != amMoveResizeCreateSelection || !hasSelection_) return SelectionGrab::None;
    return selectionGrabAt(selection_, toPicture(viewportPos), kZoom);
}

void PictureView::updateCursor(const QPoint& viewportPos) {
    // Resize cursors come first because the grab reach extends past the picture's border. A Move
    // grab has none and falls through to the picture's cursor.
    if (const std::optional<Qt::CursorShape> resize = selectionResizeCursor(grabAt(viewportPos)))
        viewport()->setCursor(*resize);
    else if (pictureRect().contains(viewportPos))
        viewport()->setCursor(mode_ == amMoveImage ? QCursor(Qt::OpenHandCursor) : pictureCursor_);
    else
        viewport()->unsetCursor();
}

QRect PictureView::clampToPicture(QRect r) const { return r.intersected(QRect(QPoint(0, 0), pictureSize())); }

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect pic = pictureRect();
    const QRegion outside = QRegion(event->rect()).subtracted(QRegion(pic));
    for (const QRect& r : outside) p.fillRect(r, Qt::black);
    if (picture_ && !picture_->isNull()) {
        const QRect target = event->rect().intersected(pic);
        // Only the exposed part is drawn. The source is the same rectangle shifted into picture
        // coordinates, so the sizes match and nothing is scaled.
        if (!target.isEmpty()) p.drawImage(target, *picture_, target.translated(-pic.topLeft()));
    }
    if (hasSelection_) {
        // With a pen of width 1, drawRect covers one pixel more than the rectangle's width and
        // height; taking one off keeps the line on the selection's outer pixels.
        const QRect s = selection_.translated(pic.topLeft()).adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(s);
        // Black dashes over the solid white line keep the outline visible on dark and bright
        // pictures alike.
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(s);
        if (mode_ == amMoveResizeCreateSelection) {
            p.setPen(QPen(Qt::black, 1));
            for (const QRect& handle : selectionHandles(selection_.translated(pic.topLeft()))) {
                p.fillRect(handle, Qt::white);
                p.drawRect(handle.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void PictureView::scrollContentsBy(int, int) { viewport()->update(); }

void PictureView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = toPicture(event->position().toPoint());
    // The window may draw, or go away, in its handler.
    QPointer<PictureView> self(this);
    emit pictureMouseDown(event->button(), event->buttons(), event->modifiers());
    // Every button is reported above, but only the left one starts an action. If the handler
    // deleted the view, no member may be touched from here on.
    if (!self || event->button() != Qt::LeftButton) return;
    switch (mode_) {
    case amNone:
        break;
    case amMoveImage:
        drag_ = Drag::Scroll;
        // Kept in viewport coordinates, because picture coordinates would shift under the pointer
        // as the picture scrolls.
        dragStart_ = event->position().toPoint();
        scrollOrigin_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    case amMoveResizeCreateSelection: {
        // An edge or corner resizes, the inside moves, anywhere else on the
        // picture starts a new selection.
        const SelectionGrab grab = grabAt(event->position().toPoint());
        // A grab counts even just outside the picture, so a selection touching its border can
        // still be resized from there.
        if (grab == SelectionGrab::None && !pictureRect().contains(event->position().toPoint())) break;
        dragStart_ = at;
        if (grab != SelectionGrab::None) {
            drag_ = Drag::Select;
            grab_ = grab;
            dragOrigin_ = selection_;
        } else {
            // A new selection grows from the pressed pixel by its bottom-right corner.
            drag_ = Drag::Create;
            grab_ = SelectionGrab::BottomRight;
            dragOrigin_ = QRect(at, QSize(1, 1));
            // Emits selectionChanged if an old selection goes, so it comes after the drag state is
            // complete. hasSelection_ then stays false until the first move.
            clearSelection();
        }
        break;
    }
    }
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint vp = event->position().toPoint();
    const QPoint at = toPicture(vp);
    if (pictureRect().contains(vp)) emit pictureMouseMove(at.x(), at.y());
    switch (drag_) {
    case Drag::None:
        updateCursor(vp);
        break;
    case Drag::Scroll: {
        const QPoint d = vp - dragStart_;
        // Subtracting makes the picture follow the hand: dragging right by 50 lowers the scroll
        // value by 50. The scroll bar holds the value within its range.
        horizontalScrollBar()->setValue(scrollOrigin_.x() - d.x());
        verticalScrollBar()->setValue(scrollOrigin_.y() - d.y());
        break;
    }
    case Drag::Create:
    case Drag::Select: {
        // grab_ and dragOrigin_ stay as they were at the press; the turned-over grab in the result
        // only picks the cursor. selectionChanged waits for the release.
        const SelectionDrag dragged = dragSelection(dragOrigin_, grab_, at - dragStart_, pictureSize());
        selection_ = dragged.rect;
        if (drag_ == Drag::Create) hasSelection_ = !selection_.isEmpty();
        else if (const std::optional<Qt::CursorShape> resize = selectionResizeCursor(dragged.grab))
            viewport()->setCursor(*resize);
        viewport()->update();
        break;
    }
    }
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const Drag was = drag_;
    const bool resized = was == Drag::Create || (was == Drag::Select && grab_ != SelectionGrab::Move);
    // The drag is closed before any signal goes out, so a handler finds the view at rest; the
    // copies above remember what it was.
    drag_ = Drag::None;
    grab_ = SelectionGrab::None;
    QPointer<PictureView> self(this);
    // A rectangle made or resized to less than 2 pixels either way is no selection.
    if (resized && (selection_.width() < 2 || selection_.height() < 2)) {
        hasSelection_ = false;
        selection_ = QRect();
        viewport()->update();
    }
    if (was == Drag::Create || was == Drag::Select) emit selectionChanged();
    if (!self) return;
    updateCursor(event->position().toPoint());
    if (event->button() == Qt::LeftButton) emit pictureMouseUp();
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        emit pictureDoubleClick();
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) { emit contextMenuRequested(event->globalPos()); }

}  // namespace volmar::viewer
