// The scrolling picture view of a fractal window: shows the window's current
// picture (not owned) at zoom 1, centred on black, with the selection
// rectangle, its handles and the mouse actions of its action mode.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QRect>

#include <array>
#include <optional>

namespace volmar::viewer {

// ---- Selection geometry ---------------------------------------------------------------------------
// A selection is a rectangle of whole picture pixels; its edges are its outer
// rows and columns (QRect's left, top, right and bottom, all inside it).

// What a press grabs: a side or corner to resize from, the inside to move, or
// nothing (the press makes a new selection).
enum class SelectionGrab { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// How far from an edge a press still grabs it, in screen pixels.
inline constexpr double kSelectionGrabDistance = 4.0;

// The grab of a press on picture pixel `at`; `screenPerPicture` is the view's
// zoom, so that the grab distance stays the same on screen. Within a small
// selection the reach inside is cut to a quarter of its size, so that its
// middle still moves it.
SelectionGrab selectionGrabAt(const QRect& selection, QPoint at, double screenPerPicture);

// The selection and the grab as they stand after dragging `grab` of `origin`
// by `delta` picture pixels. A move keeps the size and stops at the picture's
// border; a resize moves the grabbed edges, each kept within the picture, and
// an edge taken past the opposite one turns the rectangle over (the grab then
// names the side it has become). The rectangle always spans the grabbed and the
// opposite edge, both included, so it is never less than one pixel wide or high.
struct SelectionDrag {
    QRect rect;
    SelectionGrab grab;
};
SelectionDrag dragSelection(const QRect& origin, SelectionGrab grab, QPoint delta, QSize picture);

// The resize cursor over a side or corner; none for a move or no grab.
std::optional<Qt::CursorShape> selectionResizeCursor(SelectionGrab grab);

// The eight handles of a selection outline drawn on screen (its outer pixels
// `outline`, in screen pixels): squares at the corners and edge middles, in the
// order top-left, top, top-right, right, bottom-right, bottom, bottom-left,
// left. Their size follows the outline's, from 3 to 7 pixels, so a small
// selection keeps its middle free.
std::array<QRect, 8> selectionHandles(const QRect& outline);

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
    // Screen pixels per picture pixel.
    static constexpr double kZoom = 1.0;

    enum class Drag { None, Create, Select, Scroll };  // Select: move or resize

    QSize pictureSize() const;
    void updateScrollRange();
    void updateCursor(const QPoint& viewportPos);
    QRect clampToPicture(QRect r) const;
    SelectionGrab grabAt(const QPoint& viewportPos) const;

    const QImage* picture_ = nullptr;
    QSize lastSize_;
    ActionMode mode_ = amMoveResizeCreateSelection;
    bool hasSelection_ = false;
    QRect selection_;
    Drag drag_ = Drag::None;
    QPoint dragStart_;      // in picture pixels (or viewport for scrolling)
    QRect dragOrigin_;      // the selection when a drag started
    SelectionGrab grab_ = SelectionGrab::None;
    QPoint scrollOrigin_;
    QCursor pictureCursor_{Qt::CrossCursor};
    QString fileName_;
};

}  // namespace volmar::viewer
