#include "picture_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace volmar::viewer {

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Base, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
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
    if (size != lastSize_) {
        lastSize_ = size;
        updateScrollRange();
        if (hasSelection_ && !QRect(QPoint(0, 0), size).contains(selection_)) clearSelection();
        emit newAutoSize(size.width(), size.height());
    }
    viewport()->update();
}

void PictureView::updateScrollRange() {
    const QSize size = pictureSize();
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, size.width() - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, qMax(0, size.height() - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
}

QRect PictureView::pictureRect() const {
    const QSize size = pictureSize();
    const QSize vp = viewport()->size();
    const int x = size.width() < vp.width() ? (vp.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int y = size.height() < vp.height() ? (vp.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

QPoint PictureView::toPicture(const QPoint& viewportPos) const { return viewportPos - pictureRect().topLeft(); }

void PictureView::setActionMode(ActionMode mode) {
    mode_ = mode;
    drag_ = Drag::None;
}

void PictureView::setSelection(const QRect& rect) {
    const QRect r = clampToPicture(rect.normalized());
    const bool had = hasSelection_;
    hasSelection_ = !r.isEmpty();
    selection_ = hasSelection_ ? r : QRect();
    viewport()->update();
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
    updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
}

void PictureView::updateCursor(const QPoint& viewportPos) {
    if (pictureRect().contains(viewportPos))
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
        if (!target.isEmpty()) p.drawImage(target, *picture_, target.translated(-pic.topLeft()));
    }
    if (hasSelection_) {
        const QRect s = selection_.translated(pic.topLeft()).adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(s);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(s);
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
    if (!self || event->button() != Qt::LeftButton) return;
    switch (mode_) {
    case amNone:
        break;
    case amMoveImage:
        drag_ = Drag::Scroll;
        dragStart_ = event->position().toPoint();
        scrollOrigin_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    case amMoveResizeCreateSelection:
        if (!pictureRect().contains(event->position().toPoint())) break;
        dragStart_ = at;
        if (hasSelection_ && selection_.contains(at)) {
            drag_ = Drag::Move;
            dragOrigin_ = selection_;
        } else {
            drag_ = Drag::Create;
            clearSelection();
        }
        break;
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
        horizontalScrollBar()->setValue(scrollOrigin_.x() - d.x());
        verticalScrollBar()->setValue(scrollOrigin_.y() - d.y());
        break;
    }
    case Drag::Create:
        hasSelection_ = true;
        selection_ = clampToPicture(QRect(dragStart_, at).normalized());
        viewport()->update();
        break;
    case Drag::Move: {
        QRect r = dragOrigin_.translated(at - dragStart_);
        const QSize size = pictureSize();
        r.moveLeft(qBound(0, r.left(), qMax(0, size.width() - r.width())));
        r.moveTop(qBound(0, r.top(), qMax(0, size.height() - r.height())));
        selection_ = r;
        viewport()->update();
        break;
    }
    }
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const Drag was = drag_;
    drag_ = Drag::None;
    QPointer<PictureView> self(this);
    if (was == Drag::Create) {
        if (selection_.width() < 2 || selection_.height() < 2) {
            hasSelection_ = false;
            selection_ = QRect();
            viewport()->update();
        }
        emit selectionChanged();
    } else if (was == Drag::Move) {
        emit selectionChanged();
    }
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
