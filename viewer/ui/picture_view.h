// The scrolling picture view of a fractal window: shows the window's current
// picture (not owned) at zoom 1, centred on black, with the selection
// rectangle and the mouse actions of its action mode.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QRect>

namespace volmar::viewer {

class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ActionMode { amNone, amMoveImage, amMoveResizeCreateSelection };

    explicit PictureView(QWidget* parent = nullptr);

    // The picture to show; the view keeps a pointer, so the owner's picture
    // may be replaced in place (call pictureChanged afterwards).
    void setPicture(const QImage* picture);
    // The picture changed: repaint it; a new size resizes the scroll range and
    // reports newAutoSize.
    void pictureChanged();

    ActionMode actionMode() const { return mode_; }
    void setActionMode(ActionMode mode);

    bool hasSelection() const { return hasSelection_; }
    QRect selection() const { return selection_; }
    void setSelection(const QRect& rect);
    void clearSelection();

    // Cursor over the picture (crosshair unless set otherwise).
    void setPictureCursor(const QCursor& cursor);

    // The image file the picture was last saved as (or read from); the save
    // dialog starts with it.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }

    // Picture column and row under a point of the viewport.
    QPoint toPicture(const QPoint& viewportPos) const;
    QRect pictureRect() const;  // where the picture lies in the viewport

signals:
    void pictureMouseMove(int col, int row);
    void pictureMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void pictureMouseUp();
    void pictureDoubleClick();
    void selectionChanged();
    void contextMenuRequested(const QPoint& globalPos);
    void newAutoSize(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Drag { None, Create, Move, Scroll };

    QSize pictureSize() const;
    void updateScrollRange();
    void updateCursor(const QPoint& viewportPos);
    QRect clampToPicture(QRect r) const;

    const QImage* picture_ = nullptr;
    QSize lastSize_;
    ActionMode mode_ = amMoveResizeCreateSelection;
    bool hasSelection_ = false;
    QRect selection_;
    Drag drag_ = Drag::None;
    QPoint dragStart_;      // in picture pixels (or viewport for scrolling)
    QRect dragOrigin_;      // the selection when a move started
    QPoint scrollOrigin_;
    QCursor pictureCursor_{Qt::CrossCursor};
    QString fileName_;
};

}  // namespace volmar::viewer
