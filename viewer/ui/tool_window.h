// Base of the program's tool windows: a tool window owned by the main window,
// so that it stays above the main window and its fractal windows, but not
// above other programs' windows nor above the program's own dialogs and
// message boxes. It tells when it is shown or hidden (the main toolbar's
// toggle buttons follow it). It opens inside the part of the main window's
// workspace that shows on the screen: the first time at the workspace's right
// edge (below the other tool windows there, where it fits), later where it
// was left, moved back inside when that is no longer in view.
#pragma once

#include <QWidget>

namespace volmar::viewer {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra = {});

    void setVisible(bool visible) override;

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeInWorkspace();

    bool placed_ = false;
};

}  // namespace volmar::viewer
