#include "tool_window.h"

#include <QHideEvent>
#include <QLayout>
#include <QMdiArea>
#include <QShowEvent>

#include "forms.h"
#include "main_form.h"
#include "window_placement.h"

namespace volmar::viewer {
namespace {

constexpr int kGap = 8;

}  // namespace

ToolWindow::ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra)
    : QWidget(parent, Qt::Tool | extra) {
    setWindowTitle(caption);
}

void ToolWindow::setVisible(bool visible) {
    if (visible && !isVisible()) placeInWorkspace();
    QWidget::setVisible(visible);
}

void ToolWindow::placeInWorkspace() {
    const TMainForm* main = forms().MainForm;
    if (!main || !main->ClientWindow) return;
    const QRect area = visibleArea(main->ClientWindow->viewport());
    // The size it shows at: its layout may still make it larger.
    ensurePolished();
    if (layout()) layout()->activate();
    // The frame is known once the window has been shown; before that the main
    // window's frame stands in for it.
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty()) frame = main->frameGeometry().size() - main->size();
    QRect outer(pos(), size() + frame);
    if (!placed_) {
        placed_ = true;
        outer.moveTopLeft(QPoint(area.right() + 1 - kGap - outer.width(), area.top() + kGap));
        // Below the tool windows already shown there, while it fits.
        bool moved = true;
        while (moved) {
            moved = false;
            const QWidget* owner = parentWidget();
            if (!owner) break;
            for (const ToolWindow* other : owner->findChildren<ToolWindow*>(Qt::FindDirectChildrenOnly)) {
                if (other == this || !other->isVisible() || !other->frameGeometry().intersects(outer)) continue;
                outer.moveTop(other->frameGeometry().bottom() + 1 + kGap);
                moved = true;
            }
            if (outer.bottom() > area.bottom()) {
                outer.moveTop(area.top() + kGap);
                break;
            }
        }
    }
    outer = keptInside(outer, area);
    // Larger than the workspace's visible part: inside the screen at least.
    if (!area.contains(outer)) outer = keptInside(outer, screenArea(main->ClientWindow->viewport()));
    if (outer.topLeft() != pos()) move(outer.topLeft());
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
