#include "tool_window.h"

#include <QHideEvent>
#include <QShowEvent>

namespace volmar::viewer {

ToolWindow::ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | extra) {
    setWindowTitle(caption);
}

void ToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) emit visibilityChanged(true);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit visibilityChanged(false);
}

}  // namespace volmar::viewer
