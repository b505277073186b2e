// Base of the program's tool windows: a window that stays on top of the main
// window and tells when it is shown or hidden (the main toolbar's toggle
// buttons follow it).
#pragma once

#include <QWidget>

namespace volmar::viewer {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra = {});

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

}  // namespace volmar::viewer
