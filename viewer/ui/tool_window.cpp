#include "tool_window.h"

#include <algorithm>

#include <QHideEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QStyle>

#include "forms.h"
#include "main_form.h"
#include "mdi_child.h"
#include "window_placement.h"

namespace volmar::viewer {
namespace {

constexpr int kGap = 8;

// The top strip of a tool window's frame. Where the platform draws no frame,
// a title bar of the style's height stands in.
QRect titleStrip(const ToolWindow* w) {
    const QRect frame = w->outerFrame();
    const int drawn = w->geometry().top() - frame.top();
    const int height = qMax(drawn, w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
    return QRect(frame.topLeft(), QSize(frame.width(), height));
}

// The left end of a tool window's title strip, where its caption stands: as
// long as that shows, the window can be told and dragged by it.
QRect captionOf(const ToolWindow* w) {
    const QRect strip = titleStrip(w);
    return QRect(strip.topLeft(), QSize(qMin(strip.width(), 3 * strip.height()), strip.height()));
}

// How far a window's frame reaches beyond its client area on each side.
QMargins frameMarginsOf(const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

QRect activeTitleBar() {
    const TMainForm* main = forms().MainForm;
    const TMDIChild* child = main ? main->activeChild() : nullptr;
    return child ? titleBar(child->subWindow()) : QRect();
}

// The title bars of every shown fractal window, active or not; a minimised
// one shows nothing but its title bar.
QList<QRect> fractalTitleBars() {
    QList<QRect> bars;
    const TMainForm* main = forms().MainForm;
    if (!main) return bars;
    for (const TMDIChild* child : main->fractalWindows()) {
        const QMdiSubWindow* sub = child->subWindow();
        if (!sub || !sub->isVisible()) continue;
        const QRect bar = sub->isMinimized() ? QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size()) : titleBar(sub);
        if (!bar.isEmpty()) bars.append(bar);
    }
    return bars;
}

bool coversAny(const QRect& frame, const QList<QRect>& rects) {
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return frame.intersects(r); });
}

}  // namespace

ToolWindow::ToolWindow(QWidget* parent, const QString& caption, Qt::WindowFlags extra)
    : QWidget(parent, Qt::Tool | extra) {
    setWindowTitle(caption);
}

void ToolWindow::setVisible(bool visible) {
    if (visible && !isVisible()) {
        static int openings = 0;
        openedAt_ = ++openings;
        placeInWorkspace();
    }
    QWidget::setVisible(visible);
}

QMargins ToolWindow::knownFrameMargins() const {
    if (isVisible() && frameGeometry() != geometry()) frameMargins_ = frameMarginsOf(this);
    if (!frameMargins_.isNull()) return frameMargins_;
    // Before its frame was ever known, the main window's stands in for it.
    const TMainForm* main = forms().MainForm;
    return main ? frameMarginsOf(main) : QMargins();
}

QRect ToolWindow::outerFrame() const {
    if (!isVisible()) return QRect(pos(), size().grownBy(knownFrameMargins()));
    return geometry().marginsAdded(knownFrameMargins());
}

// A window shown before is moved by its client area: the platform may not
// know its frame for a moment after it was shown again, and forgets it while
// the window is hidden.
void ToolWindow::moveFrame(const QPoint& at) {
    const QPoint by = at - outerFrame().topLeft();
    if (by.isNull()) return;
    if (isVisible()) {
        setGeometry(geometry().translated(by));
    } else if (testAttribute(Qt::WA_WState_Created)) {
        const QMargins margins = knownFrameMargins();
        setGeometry(QRect(at + QPoint(margins.left(), margins.top()), size()));
    } else {
        move(at);
    }
}

void ToolWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    knownFrameMargins();
}

void ToolWindow::placeInWorkspace() {
    const TMainForm* main = forms().MainForm;
    if (!main || !main->ClientWindow) return;
    const QRect area = visibleArea(main->ClientWindow->viewport());
    // The size it shows at: its layout may still make it larger.
    ensurePolished();
    if (layout()) layout()->activate();
    const auto fitted = [&](QRect r) {
        r = keptInside(r, area);
        // Larger than the workspace's visible part: inside the screen at least.
        return area.contains(r) ? r : keptInside(r, screenArea(main->ClientWindow->viewport()));
    };
    QRect outer = outerFrame();
    // The place it was left stands while it covers nothing that shows.
    if (!placed_ || coversShown(fitted(outer))) {
        placed_ = true;
        outer.moveTopLeft(freshPlace(outer.size(), area, otherShownToolWindows()).at);
    }
    outer = fitted(outer);
    moveFrame(outer.topLeft());
}

// Whether `frame` covers part of another shown tool window or of the title
// bar of a shown fractal window.
bool ToolWindow::coversShown(const QRect& frame) const {
    for (const ToolWindow* other : otherShownToolWindows())
        if (frame.intersects(other->outerFrame())) return true;
    return coversAny(frame, fractalTitleBars());
}

QList<ToolWindow*> ToolWindow::shownToolWindows(const QWidget* owner, const ToolWindow* except) {
    QList<ToolWindow*> shown;
    if (owner)
        for (ToolWindow* tool : owner->findChildren<ToolWindow*>(Qt::FindDirectChildrenOnly))
            if (tool != except && tool->isVisible()) shown.append(tool);
    std::sort(shown.begin(), shown.end(),
              [](const ToolWindow* a, const ToolWindow* b) { return a->openedAt_ < b->openedAt_; });
    return shown;
}

QList<ToolWindow*> ToolWindow::otherShownToolWindows() const { return shownToolWindows(parentWidget(), this); }

ToolWindow::Place ToolWindow::freshPlace(const QSize& outer, const QRect& area, const QList<ToolWindow*>& others,
                                         const std::optional<QPoint>& near) {
    const QList<QRect> fractalTitles = fractalTitleBars();
    QList<QRect> frames;    // the other tool windows whole
    QList<QRect> strips;    // the others' title bars only
    QList<QRect> captions;  // the left ends of those, with the caption
    for (const ToolWindow* other : others) {
        frames.append(other->outerFrame());
        strips.append(titleStrip(other));
        captions.append(captionOf(other));
    }
    // Every fractal window's title bar stays clear where there is room, else
    // the active one's at least; and in turn clear of the other tool windows,
    // over their bodies only, and then over their title bars: when it opens
    // it shows above them; when it steps aside it first leaves their captions
    // clear and else goes under them.
    const QList<QRect> everyBar[] = {fractalTitles, {activeTitleBar()}};
    for (const QList<QRect>& bars : everyBar) {
        for (const QList<QRect>& taken : {bars + frames, bars + strips})
            for (const int gap : {kGap, 0})
                if (const auto at = freePlace(outer, area, taken, gap, near)) return {*at, true};
        if (near)
            if (const auto at = freePlace(outer, area, bars + captions, 0, near)) return {*at, true};
        if (const auto at = freePlace(outer, area, bars, 0, near)) return {*at, true, bool(near)};
    }
    return {area.topRight() + QPoint(1 - kGap - outer.width(), kGap), false};
}

void ToolWindow::stepOffTitleBars(const QWidget* owner) {
    const TMainForm* main = forms().MainForm;
    if (!owner || !main || !main->ClientWindow) return;
    const QRect area = visibleArea(main->ClientWindow->viewport());
    const QList<QRect> titleBars = fractalTitleBars();
    // Those over a title bar step aside in turn, the largest first, which
    // find the fewest places; each leaves its place free for the others and
    // keeps clear of where those before it went.
    QList<ToolWindow*> staying, stepping;
    for (ToolWindow* tool : shownToolWindows(owner, nullptr))
        (coversAny(tool->outerFrame(), titleBars) ? stepping : staying).append(tool);
    const auto sizeOf = [](const ToolWindow* w) {
        const QSize s = w->outerFrame().size();
        return qint64(s.width()) * s.height();
    };
    std::stable_sort(stepping.begin(), stepping.end(),
                     [&](const ToolWindow* a, const ToolWindow* b) { return sizeOf(a) > sizeOf(b); });
    for (ToolWindow* tool : stepping) {
        const QRect was = tool->outerFrame();
        const Place place = tool->freshPlace(was.size(), area, staying, was.topLeft());
        staying.append(tool);
        if (!place.found) continue;
        tool->moveFrame(place.at);
        if (!place.underOthers) {
            // Above the others, so that its own title bar shows.
            tool->raise();
            continue;
        }
        // Over their title bars: those it covers come above it.
        const QRect frame = tool->outerFrame();
        for (ToolWindow* other : shownToolWindows(owner, tool))
            if (other->outerFrame().intersects(frame)) other->raise();
    }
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
