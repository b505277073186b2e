// Base of the program's tool windows: a tool window owned by the main window,
// so that it stays above the main window and its fractal windows, but not
// above other programs' windows nor above the program's own dialogs and
// message boxes. It tells when it is shown or hidden (the main toolbar's
// toggle buttons follow it). It opens inside the part of the main window's
// workspace that shows on the screen.
//
// Where it goes follows one rule, the same when it opens the first time,
// when it opens again and its last place no longer is free, and when the
// program has laid the fractal windows out anew: it covers no shown fractal
// window's title bar (nor a minimised fractal window) wherever the workspace
// has such room. Among those places it takes, in turn, one that covers no
// other shown tool window, one that covers at most the bodies of the others
// (below their title bars), and, only when it opens, one that covers the
// others' title bars. Only where no place clears every fractal window's title
// bar does it clear the active one's at least. Opening one tool window never
// moves another.
// Opened again, it goes back where it was left (moved back inside when that
// is no longer in view) as long as it covers there no other shown tool window
// and no shown fractal window's title bar.
// After the program has laid the fractal windows out, a tool window over a
// title bar steps to the nearest such place and comes above the other tool
// windows, hiding none of their title bars where it can, else none of their
// captions (the left ends); where it must cover those, the ones it covers
// come above it. One over no title bar stays.
#pragma once

#include <optional>

#include <QMargins>
#include <QWidget>

namespace volmar::viewer {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra = {});

    void setVisible(bool visible) override;

    // Moves every shown tool window of `owner` that covers part of a fractal
    // window's title bar, the largest first, to the place the rule gives
    // nearest to where it is; where the rule gives none, it stays.
    // For a layout of the fractal windows that the program has made.
    static void stepOffTitleBars(const QWidget* owner);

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
    struct Place {
        QPoint at;                 // the frame's top-left corner
        bool found;                // the rule gave a place (else `at` is a last resort)
        bool underOthers = false;  // it goes under the other tool windows there
    };

    void placeInWorkspace();
    // Where a frame of `outer` size goes inside `area` by the rule above,
    // given the `others` tool windows where they are: when it opens, or,
    // given `near` (where its frame is now), the nearest place when it steps
    // off a title bar (hiding no other's title bar: see Place).
    static Place freshPlace(const QSize& outer, const QRect& area, const QList<ToolWindow*>& others,
                            const std::optional<QPoint>& near = std::nullopt);
    bool coversShown(const QRect& frame) const;
    // The shown tool windows of `owner` but `except`, in the order they were
    // opened.
    static QList<ToolWindow*> shownToolWindows(const QWidget* owner, const ToolWindow* except);
    // Moves it so that its frame's top-left corner comes to `at`.
    void moveFrame(const QPoint& at);
    QList<ToolWindow*> otherShownToolWindows() const;

    QMargins knownFrameMargins() const;

    bool placed_ = false;
    mutable QMargins frameMargins_;  // the frame's, once the platform told them
    int openedAt_ = 0;  // when it was last opened, among the tool windows
};

}  // namespace volmar::viewer
