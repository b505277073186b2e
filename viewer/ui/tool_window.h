// Base of the program's tool windows: a tool window owned by the main window,
// so that it stays above the main window and its fractal windows, but not
// above other programs' windows nor above the program's own dialogs and
// message boxes. It tells when it is shown or hidden (the main toolbar's
// toggle buttons follow it). It opens inside the part of the main window's
// workspace that shows on the screen. The first time it goes where it covers
// neither another shown tool window nor the active fractal window's title bar,
// looked for from the workspace's top right; where there is no such room, it
// covers at most the bodies of the others, below their title bars; where
// even that room is missing, the shown tool windows cascade, so that every
// title bar stays in view. Opened again, it goes back where it was left
// (moved back inside when that is no longer in view) as long as it covers
// there no other shown tool window and no shown fractal window's title bar;
// otherwise it looks for a place as the first time.
#pragma once

#include <QMargins>
#include <QWidget>

namespace volmar::viewer {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra = {});

    void setVisible(bool visible) override;

    // Moves a shown tool window that covers part of `titleBar` (a fractal
    // window's) to where it covers neither that nor another tool window, if
    // the workspace has such room; otherwise it stays.
    void uncover(const QRect& titleBar);

    // Its frame: the client area with the frame's margins as last known
    // (while it is hidden, at its position).
    QRect outerFrame() const;

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeInWorkspace();
    QPoint firstPlace(const QSize& outer, const QRect& area);
    bool coversShown(const QRect& frame) const;
    // Moves it so that its frame's top-left corner comes to `at`.
    void moveFrame(const QPoint& at);
    QList<ToolWindow*> otherShownToolWindows() const;

    QMargins knownFrameMargins() const;

    bool placed_ = false;
    mutable QMargins frameMargins_;  // the frame's, once the platform told them
    int openedAt_ = 0;  // when it was last opened, among the tool windows
};

}  // namespace volmar::viewer
