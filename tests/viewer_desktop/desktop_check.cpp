// The viewer on a real X display with a window manager (started by
// scripts/desktop_check.sh): the main window opens inside the screen, the tool
// windows open beside each other and beside every fractal window's title bar
// (an inactive one's too), a tool window opened again keeps its place only
// where it covers no other shown tool window and no title bar of a fractal
// window, and where no place is free it moves no other tool window; a
// fractal window enlarged by XY Size keeps its title bar and close button in
// view, and after Tile, Arrange Icons or XY Size the tool windows step off
// the title bars they cover (also one under a tool window's frame alone),
// hiding no other's caption (one that must cover a caption goes under that
// window); the program's dialogs and
// message boxes open above the tool windows, which stay above the main window
// without being above other programs' windows. A click on the bare workspace
// moves nothing and leaves the next click to the program (real pointer input
// through xdotool); a drag there moves the main window.
// The stacking is the window manager's own (_NET_CLIENT_LIST_STACKING, read
// with xprop). Prints one line per failed check; exits 0 when all passed.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app_title.h"
#include "color_controls.h"
#include "engine_api.h"
#include "forms.h"
#include "layout_rule.h"
#include "main_form.h"
#include "mdi_child.h"
#include "qt_platform.h"
#include "scripted_platform.h"
#include "title_bar.h"
#include "tool_windows.h"
#include "volmar_platform.h"
#include "window_placement.h"

using namespace volmar::viewer;

namespace {

int failures = 0;

void fail(const QString& what) {
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
}

void wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs one of the X tools; what it printed, or none when it failed or did not
// end within the time limit (which guards against a hang and measures nothing).
std::optional<QString> runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromLatin1(p.readAllStandardOutput());
}

QString xprop(const QStringList& args) { return runTool(QStringLiteral("xprop"), args).value_or(QString()); }

// The managed windows, bottom to top, as the window manager stacks them.
QList<quint64> stacking() {
    const QString out = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(out); it.hasNext();) ids.append(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

qsizetype level(const QList<quint64>& order, const QWidget* w) { return order.indexOf(quint64(w->winId())); }

// The window of ours drawn on top at a point of the dialog: the dialog
// itself unless another window whose frame holds the point stands above it.
// The dialog's own frame is not asked for (while the window manager is still
// placing it, the toolkit may know it as a 1 by 1 frame); the point is one of
// its buttons, so the dialog holds it.
const QWidget* topAt(const QList<quint64>& order, const QWidget* dialog, const QList<const QWidget*>& others,
                     const QPoint& at) {
    const QWidget* top = dialog;
    qsizetype topLevel = level(order, dialog);
    for (const QWidget* w : others) {
        const qsizetype l = level(order, w);
        if (w->isVisible() && w->frameGeometry().contains(at) && l > topLevel) {
            top = w;
            topLevel = l;
        }
    }
    return top;
}

QList<QWidget*> toolWindows() { return {forms().Form4, forms().Form5}; }

// Runs `open`, which shows a modal dialog and returns when it closes; while it
// is open, the two tool windows are moved over its buttons and the stacking
// is checked. The dialog is then cancelled.
void checkDialog(const QString& name, const std::function<void()>& open) {
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        QPointer<QWidget> dialog;
        if (!waitFor([&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->isVisible() && dialog->windowHandle() &&
                       dialog->windowHandle()->isExposed();
            })) {
            fail(name + QStringLiteral(": the dialog did not show"));
            if (dialog) dialog->close();
            return;
        }
        seen = true;
        wait(300);
        // The tool windows over the dialog's buttons: what shows there is the dialog.
        QList<QAbstractButton*> buttons;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible() && !b->text().isEmpty() && b->window() == dialog) buttons.append(b);
        if (buttons.isEmpty()) fail(name + QStringLiteral(": no buttons found"));
        const QList<QWidget*> tools = toolWindows();
        for (int i = 0; i < tools.size() && !buttons.isEmpty(); ++i) {
            const QAbstractButton* b = buttons[qMin(i, int(buttons.size()) - 1)];
            const QPoint centre = b->mapToGlobal(b->rect().center());
            tools[i]->move(centre - QPoint(tools[i]->width() / 2, tools[i]->height() / 2));
        }
        // The window manager may take a while on a busy machine: the stacking
        // is read again until it holds or a few seconds have passed.
        QStringList problems;
        for (int attempt = 0; attempt < 25 && dialog; ++attempt) {
            wait(200);
            problems.clear();
            const QList<quint64> order = stacking();
            const qsizetype dialogLevel = level(order, dialog);
            if (dialogLevel < 0) problems << name + QStringLiteral(": the dialog is not in the stacking list");
            for (const QWidget* t : tools)
                if (level(order, t) >= dialogLevel)
                    problems << name + QStringLiteral(": \"%1\" is above the dialog").arg(t->windowTitle());
            QList<const QWidget*> others = {forms().MainForm};
            for (const QWidget* t : tools) others.append(t);
            for (const QAbstractButton* b : buttons) {
                const QPoint centre = b->mapToGlobal(b->rect().center());
                const QWidget* top = topAt(order, dialog, others, centre);
                if (top != dialog && attempt == 24) {
                    // What the check saw, for the log of a failed run.
                    for (const QWidget* w : QList<const QWidget*>{dialog} + others)
                        std::fprintf(stderr, "  \"%s\": level %d, frame %d,%d %dx%d, button at %d,%d\n",
                                     qPrintable(w->windowTitle()), int(level(order, w)), w->frameGeometry().x(),
                                     w->frameGeometry().y(), w->frameGeometry().width(),
                                     w->frameGeometry().height(), centre.x(), centre.y());
                }
                if (top != dialog)
                    problems << name + QStringLiteral(": at the button \"%1\" \"%2\" shows instead of the dialog")
                                           .arg(b->text(), top ? top->windowTitle() : QStringLiteral("nothing"));
            }
            if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
                problems << name + QStringLiteral(": the dialog is not fully on the screen");
            if (problems.isEmpty()) break;
        }
        for (const QString& p : problems) fail(p);
        if (dialog) dialog->close();
    });
    // A dialog that does not close ends the check instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] {
        if (QWidget* d = QApplication::activeModalWidget()) d->close();
    });
    watchdog.start(30000);
    open();
    watchdog.stop();
    if (!seen) fail(name + QStringLiteral(": not checked"));
    wait(200);
}

using volmar::viewer::testing::closeButton;

void openAndWait(TMDIChild* child, void (TMDIChild::*open)(), QWidget* window);
void checkRuleSettles(const QString& scene, const QList<QWidget*>& shown, const QList<QRect>& before);

QString frameText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The title bars of the fractal windows.
QList<QRect> fractalTitleBars() {
    QList<QRect> bars;
    for (const TMDIChild* c : forms().MainForm->fractalWindows()) bars.append(titleBar(c->subWindow()));
    return bars;
}

// Fails for each of `windows` that lies outside the workspace's visible part,
// or covers a fractal window's title bar where the workspace has a place of
// its size clear of them.
void checkClearOfTitleBars(const QString& scene, const QList<QWidget*>& windows) {
    const QRect visible = visibleArea(forms().MainForm->ClientWindow->viewport());
    const QList<QRect> titles = fractalTitleBars();
    for (const QWidget* w : windows) {
        const QRect frame = w->frameGeometry();
        const QString name = scene + QStringLiteral(": \"%1\" (%2)").arg(w->windowTitle(), frameText(frame));
        const bool room = freePlace(frame.size(), visible, titles, 0).has_value();
        std::fprintf(stderr, "  %s%s\n", qPrintable(name), room ? "" : ", no place clear of the title bars");
        if (!visible.contains(frame)) fail(name + QStringLiteral(" is not inside the workspace"));
        for (const QRect& title : titles)
            if (room && frame.intersects(title))
                fail(name + QStringLiteral(" covers a title bar (%1)").arg(frameText(title)));
    }
}

// Moves a fractal window's frame to the global point `at`.
void moveFrameTo(QMdiSubWindow* sub, const QPoint& at) {
    sub->move(sub->pos() + at - sub->mapToGlobal(QPoint(0, 0)));
    wait(300);
}

// Moves a tool window's frame to the global point `at`.
void moveToolTo(QWidget* w, const QPoint& at) {
    w->move(w->pos() + at - w->frameGeometry().topLeft());
}

// XY Size enlarges the window from the middle of the workspace to 640 by 480
// and to 1280 by 960, with Color Controls, Parameters and Formula Selection
// left at the workspace's top right, where the title bar comes to lie: the
// tool windows step off it by the rule of a layout the program made.
void checkEnlarged(TMDIChild* child) {
    QMdiSubWindow* sub = child->subWindow();
    const Forms& f = forms();
    TXYSize* xy = f.XYSize;
    for (QWidget* t : {static_cast<QWidget*>(f.Form4), static_cast<QWidget*>(f.Form5)})
        if (!t->isVisible()) fail(QStringLiteral("\"%1\" is not open before the enlargement").arg(t->windowTitle()));
    const QList<QWidget*> atTopRight = {f.Form3, f.Form4, f.Form5};
    openAndWait(child, &TMDIChild::ColorControls1Click, f.Form3);
    child->XYSize1Click();
    const QRect visible = visibleArea(forms().MainForm->ClientWindow->viewport());
    const QRect screen = forms().MainForm->screen()->availableGeometry();
    const struct {
        int preset;
        QSize picture;
    } cases[] = {{3, {640, 480}}, {5, {1280, 960}}};
    for (const auto& c : cases) {
        const QString name = QStringLiteral("enlarged to %1x%2").arg(c.picture.width()).arg(c.picture.height());
        sub->move(visible.width() / 2, visible.height() / 3);
        int top = visible.top() + 8;
        for (QWidget* t : atTopRight) {
            moveToolTo(t, QPoint(visible.right() - 8 - t->frameGeometry().width(), top));
            top += 30;
        }
        wait(300);
        const QList<QWidget*> shown = atTopRight + QList<QWidget*>{xy};
        QList<QRect> before;
        for (const QWidget* w : shown) before.append(w->frameGeometry());
        xy->SizeItems[c.preset]->trigger();
        xy->RxSpeedButton1->click();
        if (!waitFor([&] { return child->doc->picture.size() == c.picture && !child->doc->rendering(); }, 60000))
            fail(name + QStringLiteral(": not drawn"));
        wait(300);
        const QRect frame(sub->parentWidget()->mapToGlobal(sub->pos()), sub->size());
        for (const QRect& area : {visible, screen}) {
            if (!area.contains(frame.topLeft())) fail(name + QStringLiteral(": the top-left corner is out of view"));
            if (!area.contains(closeButton(sub))) fail(name + QStringLiteral(": the close button is out of view"));
        }
        checkRuleSettles(name, shown, before);
    }
    child->XYSize1Click();
    child->ColorControls1Click();
}

// Window 2 with its title bar at the workspace's top right, window 1 active
// at its bottom left: XY Size and Formula Selection, opened the first time,
// cover neither window's title bar. Window 2 is closed again and window 1
// moved back.
void checkFirstOpeningBesideInactive(TMDIChild* one, TMDIChild* two) {
    const Forms& f = forms();
    QMdiSubWindow* sub1 = one->subWindow();
    QMdiSubWindow* sub2 = two->subWindow();
    const QPoint oneAt = sub1->pos();
    const QRect visible = visibleArea(f.MainForm->ClientWindow->viewport());
    moveFrameTo(sub2, QPoint(visible.right() - 3 - sub2->frameGeometry().width(), visible.top() + 4));
    moveFrameTo(sub1, QPoint(visible.left() + 4, visible.bottom() - 3 - sub1->frameGeometry().height()));
    f.MainForm->ClientWindow->setActiveSubWindow(sub1);
    wait(300);
    if (f.MainForm->activeChild() != one) fail(QStringLiteral("first opening: window 1 is not active"));
    openAndWait(one, &TMDIChild::XYSize1Click, f.XYSize);
    openAndWait(one, &TMDIChild::Formulas1Click, f.Form5);
    checkClearOfTitleBars(QStringLiteral("first opening beside an inactive window"), {f.XYSize, f.Form5});
    one->XYSize1Click();
    one->Formulas1Click();
    QPointer<TMDIChild> closing = two;
    two->ChildCloseClick();
    waitFor([&] { return !closing; }, 5000);
    sub1->move(oneAt);
    wait(300);
}

// Window 1 enlarged to 640 by 480 under the place Formula Selection was left
// at; Parameters and XY Size left by the user halfway down either side, so
// that no free place is left: Formula Selection opened again covers no title
// bar and moves neither of them. The window is made small again.
void checkReopenedWithoutRoom(TMDIChild* child) {
    const Forms& f = forms();
    QMdiSubWindow* sub = child->subWindow();
    const QPoint subAt = sub->pos();
    const QRect visibleBefore = visibleArea(f.MainForm->ClientWindow->viewport());
    openAndWait(child, &TMDIChild::Formulas1Click, f.Form5);
    moveToolTo(f.Form5, QPoint(visibleBefore.right() - 8 - f.Form5->frameGeometry().width(), visibleBefore.top() + 8));
    wait(300);
    const QRect left = f.Form5->frameGeometry();
    child->Formulas1Click();
    openAndWait(child, &TMDIChild::XYSize1Click, f.XYSize);
    const auto apply = [&](int preset, const QSize& picture) {
        f.XYSize->SizeItems[preset]->trigger();
        f.XYSize->RxSpeedButton1->click();
        if (!waitFor([&] { return child->doc->picture.size() == picture && !child->doc->rendering(); }, 60000))
            fail(QStringLiteral("reopened without room: not drawn"));
        wait(300);
    };
    apply(3, {640, 480});
    openAndWait(child, &TMDIChild::Parameters1Click, f.Form4);
    const QRect visible = visibleArea(f.MainForm->ClientWindow->viewport());
    moveToolTo(f.Form4, QPoint(visible.left() + 4, visible.center().y() - f.Form4->frameGeometry().height() / 2));
    moveToolTo(f.XYSize, QPoint(visible.right() - 3 - f.XYSize->frameGeometry().width(),
                                visible.center().y() - f.XYSize->frameGeometry().height() / 2));
    wait(500);
    if (!left.intersects(titleBar(sub))) fail(QStringLiteral("reopened without room: the scene is not set"));
    const QRect params = f.Form4->frameGeometry(), xy = f.XYSize->frameGeometry();
    openAndWait(child, &TMDIChild::Formulas1Click, f.Form5);
    checkClearOfTitleBars(QStringLiteral("reopened without room"), {f.Form5, f.Form4, f.XYSize});
    if (f.Form4->frameGeometry() != params || f.XYSize->frameGeometry() != xy)
        fail(QStringLiteral("reopened without room: Parameters (%1, was %2) or XY Size (%3, was %4) moved")
                 .arg(frameText(f.Form4->frameGeometry()), frameText(params), frameText(f.XYSize->frameGeometry()),
                      frameText(xy)));
    apply(1, {160, 120});
    child->Formulas1Click();
    child->Parameters1Click();
    child->XYSize1Click();
    sub->move(subAt);
    wait(300);
}

// The tool windows: above the main window once it is activated and raised,
// and not kept above other programs' windows.
void checkToolWindowsAboveMain(const QString& when) {
    TMainForm* main = forms().MainForm;
    main->activateWindow();
    main->raise();
    QStringList problems;
    for (int attempt = 0; attempt < 25; ++attempt) {
        wait(200);
        problems.clear();
        const QList<quint64> order = stacking();
        for (const QWidget* t : toolWindows()) {
            if (level(order, t) <= level(order, main))
                problems << when + QStringLiteral("\"%1\" is below the main window").arg(t->windowTitle());
            const QString state =
                xprop({QStringLiteral("-id"), QString::number(t->winId()), QStringLiteral("_NET_WM_STATE")});
            if (state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
                problems << when + QStringLiteral("\"%1\" stays above every program's windows").arg(t->windowTitle());
        }
        if (problems.isEmpty()) break;
    }
    for (const QString& p : problems) fail(p);
}

// Opens the window and waits until the window manager has framed it.
// Whether the window manager has framed the window with its title bar.
bool framed(const QWidget* w) { return w->geometry().top() - w->frameGeometry().top() >= 10; }

void openAndWait(TMDIChild* child, void (TMDIChild::*open)(), QWidget* window) {
    (child->*open)();
    if (!waitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
        fail(QStringLiteral("\"%1\" did not show").arg(window->windowTitle()));
    // Framed: the window manager's title bar is known (on a busy machine it
    // may frame the window well after showing it; until then its frame is its
    // client area, and every place reckoned from it is off by the frame).
    waitFor([window] { return framed(window); }, 10000);
    wait(300);
}

// The top strip of a window's frame down to its client area.
QRect titleStrip(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    return QRect(frame.topLeft(), QSize(frame.width(), qMax(1, w->geometry().top() - frame.top())));
}

// Color Controls, Parameters, the formula list and XY Size opened one after
// another, each the first time: all inside the workspace's visible part, none
// over the fractal window's title bar; the first three apart from each other,
// and none over the title bar of one opened before it. They are closed again.
void checkToolWindowPlaces(TMDIChild* child) {
    const Forms& f = forms();
    const struct {
        void (TMDIChild::*open)();
        QWidget* window;
    } order[] = {{&TMDIChild::ColorControls1Click, f.Form3},
                 {&TMDIChild::Parameters1Click, f.Form4},
                 {&TMDIChild::Formulas1Click, f.Form5},
                 {&TMDIChild::XYSize1Click, f.XYSize}};
    QList<QWidget*> shown;
    for (const auto& o : order) {
        openAndWait(child, o.open, o.window);
        shown.append(o.window);
    }
    const QRect visible = visibleArea(f.MainForm->ClientWindow->viewport());
    const QRect title = titleBar(child->subWindow());
    for (int i = 0; i < shown.size(); ++i) {
        const QRect frame = shown[i]->frameGeometry();
        const QString name = QStringLiteral("\"%1\"").arg(shown[i]->windowTitle());
        std::fprintf(stderr, "  %s at %d,%d %dx%d\n", qPrintable(name), frame.x(), frame.y(), frame.width(),
                     frame.height());
        if (!visible.contains(frame)) fail(name + QStringLiteral(" is not inside the workspace"));
        if (frame.intersects(title)) fail(name + QStringLiteral(" covers the fractal window's title bar"));
        for (int j = 0; j < i; ++j) {
            const QString other = QStringLiteral(" \"%1\"").arg(shown[j]->windowTitle());
            if (i < 3 && frame.intersects(shown[j]->frameGeometry())) fail(name + QStringLiteral(" covers") + other);
            if (frame.intersects(titleStrip(shown[j]))) fail(name + QStringLiteral(" covers the title bar of") + other);
        }
    }
    for (const auto& o : order) (child->*o.open)();
    wait(300);
}

// A tool window opened again: where a tool window moved there since or the
// fractal window's title bar lies, it goes elsewhere, covering neither; where
// nothing lies, it keeps the place it was left at, also one the user moved it
// to. The windows are closed again and the fractal window moved back.
void checkReopenPlaces(TMDIChild* child) {
    const Forms& f = forms();
    QMdiSubWindow* sub = child->subWindow();
    const QRect visible = visibleArea(f.MainForm->ClientWindow->viewport());
    struct Scene {
        const char* name;
        void (TMDIChild::*open)();
        QWidget* window;
        void (TMDIChild::*openOther)();  // opened and moved to its place meanwhile
        QWidget* other;
        bool fractalUnder;  // the fractal window's close button moved under its place meanwhile
        bool userMove;      // moved by the user to the workspace's free bottom left first
    };
    const Scene scenes[] = {
        {"Formula Selection over Parameters", &TMDIChild::Formulas1Click, f.Form5, &TMDIChild::Parameters1Click,
         f.Form4, false, false},
        {"XY Size over Color Controls", &TMDIChild::XYSize1Click, f.XYSize, &TMDIChild::ColorControls1Click, f.Form3,
         false, false},
        {"Parameters over the close button", &TMDIChild::Parameters1Click, f.Form4, nullptr, nullptr, true, false},
        {"XY Size where the user left it", &TMDIChild::XYSize1Click, f.XYSize, nullptr, nullptr, false, true},
    };
    for (const Scene& s : scenes) {
        const QString name = QString::fromLatin1(s.name) + QStringLiteral(": ");
        const QPoint subAt = sub->pos();
        openAndWait(child, s.open, s.window);
        if (s.userMove) {
            s.window->move(visible.left() + 8, visible.bottom() - 8 - s.window->frameGeometry().height());
            wait(300);
        }
        const QRect left = s.window->frameGeometry();
        const QMargins margins(s.window->geometry().left() - left.left(), s.window->geometry().top() - left.top(),
                               left.right() - s.window->geometry().right(),
                               left.bottom() - s.window->geometry().bottom());
        (child->*s.open)();
        wait(300);
        if (s.other) {
            openAndWait(child, s.openOther, s.other);
            s.other->move(left.topLeft());
            wait(300);
            if (!left.intersects(s.other->frameGeometry())) fail(name + QStringLiteral("the scene is not set"));
        }
        if (s.fractalUnder) {
            sub->move(sub->pos() + left.center() - closeButton(sub).center());
            wait(300);
            if (!left.contains(closeButton(sub))) fail(name + QStringLiteral("the scene is not set"));
        }
        openAndWait(child, s.open, s.window);
        // The window manager's frame; the toolkit may not know it again for a
        // while, and then it has the margins it had before.
        waitFor([&] { return s.window->frameGeometry() != s.window->geometry(); }, 5000);
        const QRect frame = s.window->frameGeometry() != s.window->geometry()
                                ? s.window->frameGeometry()
                                : s.window->geometry().marginsAdded(margins);
        const QRect title = titleBar(sub);
        std::fprintf(stderr, "  %s left at %s, opened again at %s\n", s.name, qPrintable(frameText(left)),
                     qPrintable(frameText(frame)));
        if (!visible.contains(frame)) fail(name + QStringLiteral("not inside the workspace"));
        if (frame.intersects(title))
            fail(name + QStringLiteral("covers the fractal window's title bar (%1)").arg(frameText(title)));
        if (s.other && frame.intersects(s.other->frameGeometry()))
            fail(name + QStringLiteral("covers \"%1\" (%2)")
                            .arg(s.other->windowTitle(), frameText(s.other->frameGeometry())));
        const bool covered = s.other || s.fractalUnder;
        if (covered == (frame.topLeft() == left.topLeft()))
            fail(name + (covered ? QStringLiteral("kept its place") : QStringLiteral("did not keep its place")));
        (child->*s.open)();
        if (s.other) (child->*s.openOther)();
        sub->move(subAt);
        wait(300);
    }
}

// Real pointer input, as a user gives it: xdotool with the arguments given.
bool pointer(const QStringList& args) { return runTool(QStringLiteral("xdotool"), args).has_value(); }

// A point of the workspace that no window covers, or none.
std::optional<QPoint> bareWorkspacePoint() {
    const QRect visible = visibleArea(forms().MainForm->ClientWindow->viewport());
    QList<QRect> taken;
    for (const TMDIChild* c : forms().MainForm->fractalWindows())
        taken.append(QRect(c->subWindow()->mapToGlobal(QPoint(0, 0)), c->subWindow()->size()));
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != forms().MainForm) taken.append(w->frameGeometry());
    for (int y = visible.bottom() - 20; y > visible.top(); y -= 20)
        for (int x = visible.right() - 20; x > visible.left(); x -= 20)
            if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.contains(QPoint(x, y)); }))
                return QPoint(x, y);
    return std::nullopt;
}

// A click on the bare workspace moves nothing, and the next click is the
// program's: one click on a fractal window's close button closes it, and the
// main window stays where it is. A drag on the workspace moves the main
// window still. The window given is closed.
void checkWorkspaceClick(TMDIChild* child) {
    TMainForm* main = forms().MainForm;
    QPointer<TMDIChild> open(child);
    const std::optional<QPoint> bare = bareWorkspacePoint();
    if (!bare || main->isMaximized()) {
        fail(QStringLiteral("workspace click: the scene is not set"));
        return;
    }
    const QRect before = main->frameGeometry();
    const QPoint close = closeButton(child->subWindow()).center();
    if (!pointer({QStringLiteral("mousemove"), QString::number(bare->x()), QString::number(bare->y()),
                  QStringLiteral("click"), QStringLiteral("1")})) {
        fail(QStringLiteral("workspace click: xdotool did not run"));
        return;
    }
    wait(500);
    pointer({QStringLiteral("mousemove"), QString::number(close.x()), QString::number(close.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    waitFor([&] { return !open; }, 3000);
    wait(300);
    if (open) fail(QStringLiteral("workspace click: one click on the close button after it did not close the window"));
    if (main->frameGeometry() != before)
        fail(QStringLiteral("workspace click: the main window moved from %1 to %2")
                 .arg(frameText(before), frameText(main->frameGeometry())));

    // A drag of 60 pixels up and to the left.
    pointer({QStringLiteral("mousemove"), QString::number(bare->x()), QString::number(bare->y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 6; ++step) {
        pointer({QStringLiteral("mousemove"), QString::number(bare->x() - 10 * step),
                 QString::number(bare->y() - 10 * step)});
        wait(50);
    }
    pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    waitFor([&] { return main->frameGeometry().topLeft() != before.topLeft(); }, 3000);
    if (main->frameGeometry().topLeft() == before.topLeft())
        fail(QStringLiteral("workspace drag: the main window did not move"));
    main->move(before.topLeft());
    wait(300);
}

TMDIChild* newWindow(const std::string& formula, const std::string& render) {
    ScriptedPlatform::answers = {formula, render};
    forms().MainForm->FileNewItemClick();
    QPointer<TMDIChild> child = forms().MainForm->fractalWindows().constLast();
    bool done = false;
    QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
    waitFor([&] { return done || !child; }, 60000);
    return child;
}


// The rule after the program laid the fractal windows out, checked again
// until it holds or a few seconds have passed (the window manager may be slow
// to move the windows on a busy machine); one failure for each fault left.
void checkRuleSettles(const QString& scene, const QList<QWidget*>& shown, const QList<QRect>& before) {
    using volmar::viewer::testing::layoutRuleProblems;
    TMainForm* main = forms().MainForm;
    QStringList problems;
    for (int attempt = 0; attempt < 25; ++attempt) {
        wait(200);
        const TMDIChild* active = main->activeChild();
        problems = layoutRuleProblems(scene, shown, before, fractalTitleBars(),
                                      active ? titleBar(active->subWindow()) : QRect(),
                                      visibleArea(main->ClientWindow->viewport()), titleStrip);
        // One that stepped aside over another's caption lies under it.
        const QList<quint64> order = stacking();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i]->frameGeometry() == before[i]) continue;
            for (const QWidget* other : shown)
                if (other != shown[i] &&
                    shown[i]->frameGeometry().intersects(volmar::viewer::testing::captionOf(titleStrip(other))) &&
                    level(order, other) < level(order, shown[i]))
                    problems << scene + QStringLiteral(": \"%1\" hides the caption of \"%2\"")
                                            .arg(shown[i]->windowTitle(), other->windowTitle());
        }
        if (problems.isEmpty()) break;
    }
    std::fprintf(stderr, "  %s: the workspace shows %s\n", qPrintable(scene),
                 qPrintable(frameText(visibleArea(main->ClientWindow->viewport()))));
    for (int i = 0; i < shown.size(); ++i)
        std::fprintf(stderr, "  %s: \"%s\" from %s to %s\n", qPrintable(scene), qPrintable(shown[i]->windowTitle()),
                     qPrintable(frameText(before[i])), qPrintable(frameText(shown[i]->frameGeometry())));
    for (const QString& p : problems) fail(p);
}

// XY Size with the window manager's title bar over the fractal window's title
// bar and its client area just below it; Window > Arrange Icons (which moves
// no fractal window that is not minimised): XY Size steps off the title bar.
void checkTitleBarUnderFrame(TMDIChild* child) {
    const Forms& f = forms();
    QWidget* xy = f.XYSize;
    openAndWait(child, &TMDIChild::XYSize1Click, xy);
    const QRect bar = titleBar(child->subWindow());
    const int above = xy->geometry().top() - xy->frameGeometry().top();
    if (above < 4) fail(QStringLiteral("under a frame: the window manager drew no title bar for XY Size"));
    // The frame's top-left corner: the client area starts 2 pixels below the
    // fractal window's title bar.
    xy->move(bar.left() + 20, bar.bottom() + 3 - above);
    waitFor([&] { return xy->geometry().top() == bar.bottom() + 3; }, 5000);
    wait(300);
    if (!xy->frameGeometry().intersects(bar) || xy->geometry().intersects(bar))
        fail(QStringLiteral("under a frame: the scene is not set (title bar %1, XY Size %2, its client area %3)")
                 .arg(frameText(bar), frameText(xy->frameGeometry()), frameText(xy->geometry())));
    QList<QWidget*> shown;
    for (QWidget* w : {static_cast<QWidget*>(f.Form3), static_cast<QWidget*>(f.Form4),
                       static_cast<QWidget*>(f.Form5), xy})
        if (w->isVisible()) shown.append(w);
    QList<QRect> before;
    for (const QWidget* w : shown) before.append(w->frameGeometry());
    f.MainForm->WindowArrangeItemClick();
    checkRuleSettles(QStringLiteral("a title bar under XY Size's frame"), shown, before);
    if (xy->frameGeometry().intersects(bar))
        fail(QStringLiteral("under a frame: XY Size (%1) stayed over the title bar %2")
                 .arg(frameText(xy->frameGeometry()), frameText(bar)));
    child->XYSize1Click();
    wait(300);
}

// XY Size open, four windows made with New, Color Controls, Parameters and
// Formula Selection opened from the last, then Window > Tile: the tool
// windows over a title bar step off it, hiding no other's title bar.
void checkTiled(TMDIChild* child) {
    const Forms& f = forms();
    for (QWidget* w : {static_cast<QWidget*>(f.Form3), static_cast<QWidget*>(f.Form4),
                       static_cast<QWidget*>(f.Form5), static_cast<QWidget*>(f.XYSize)})
        w->hide();
    wait(300);
    openAndWait(child, &TMDIChild::XYSize1Click, f.XYSize);
    TMDIChild* last = child;
    while (f.MainForm->fractalWindowCount() < 4) {
        last = newWindow(testPluginPath("test_formula.fll"), testPluginPath("test_render.rll"));
        if (!last) {
            fail(QStringLiteral("tiled: a window was not made"));
            return;
        }
    }
    openAndWait(last, &TMDIChild::ColorControls1Click, f.Form3);
    openAndWait(last, &TMDIChild::Parameters1Click, f.Form4);
    openAndWait(last, &TMDIChild::Formulas1Click, f.Form5);
    const QList<QWidget*> shown = {f.XYSize, f.Form3, f.Form4, f.Form5};
    // The window manager has put the one opened last on top of the others
    // (on a busy machine it may do so late, after the layout to be checked).
    waitFor([&] {
        const QList<quint64> order = stacking();
        return std::all_of(shown.begin(), shown.end(),
                           [&](const QWidget* w) { return level(order, w) <= level(order, f.Form5); });
    }, 5000);
    // Every tool window framed by the window manager and at rest (on a busy
    // machine it may still be framing the ones opened last): Tile comes after
    // the windows have settled, as a user's would.
    waitFor([&] {
        return std::all_of(shown.begin(), shown.end(), [](const QWidget* w) { return framed(w); });
    }, 5000);
    QList<QRect> before;
    for (int tries = 0; tries < 20; ++tries) {
        QList<QRect> now;
        for (const QWidget* w : shown) now.append(w->frameGeometry());
        if (now == before) break;
        before = now;
        wait(300);
    }
    f.MainForm->WindowTileItem->trigger();
    checkRuleSettles(QStringLiteral("tiled"), shown, before);
    // A picture of the screen for a person to look at, when asked for.
    const QString shot = qEnvironmentVariable("VOLMAR_DESKTOP_SHOT");
    if (!shot.isEmpty()) f.MainForm->screen()->grabWindow(0).save(shot);
}

// Parameters just below a fractal window's title bar at the workspace's
// left, above it Formula Selection over the title bar, as wide as the
// workspace but for less than Parameters' caption and as high as the room
// below the title bar but for less than Parameters' title bar; Window >
// Arrange Icons: Formula Selection, which has no place clear of the title
// bar but over that caption, steps off the title bar and goes under
// Parameters, whose caption shows.
void checkUnderACoveredCaption(TMDIChild* child) {
    const Forms& f = forms();
    for (QWidget* w : {static_cast<QWidget*>(f.Form3), static_cast<QWidget*>(f.Form4),
                       static_cast<QWidget*>(f.Form5), static_cast<QWidget*>(f.XYSize)})
        w->hide();
    wait(300);
    // The fractal window alone, and active.
    for (TMDIChild* other : f.MainForm->fractalWindows())
        if (other != child) other->ChildCloseClick();
    waitFor([&] { return f.MainForm->fractalWindowCount() == 1; }, 5000);
    f.MainForm->ClientWindow->setActiveSubWindow(child->subWindow());
    wait(300);
    QWidget* params = f.Form4;
    QWidget* formulas = f.Form5;
    openAndWait(child, &TMDIChild::Parameters1Click, params);
    openAndWait(child, &TMDIChild::Formulas1Click, formulas);
    const QRect inside = visibleArea(f.MainForm->ClientWindow->viewport());
    moveFrameTo(child->subWindow(), inside.topLeft());
    const QRect bar = titleBar(child->subWindow());
    moveToolTo(params, QPoint(inside.left(), bar.bottom() + 1));
    waitFor([&] { return params->frameGeometry().top() == bar.bottom() + 1; }, 5000);
    const QRect strip = titleStrip(params);
    const QSize was = formulas->size();
    const QSize extra = formulas->frameGeometry().size() - formulas->size();
    const QSize target =
        QSize(inside.width() - 2 * strip.height(), inside.bottom() - bar.bottom() - strip.height() / 2) - extra;
    formulas->resize(target);
    waitFor([&] { return formulas->size() == target; }, 5000);
    wait(300);
    moveToolTo(formulas, QPoint(inside.left(), bar.top()));
    formulas->raise();
    waitFor([&] {
        const QList<quint64> order = stacking();
        return formulas->frameGeometry().topLeft() == QPoint(inside.left(), bar.top()) &&
               level(order, params) < level(order, formulas);
    }, 5000);
    wait(300);
    const QSize size = formulas->frameGeometry().size();
    const QRect caption = volmar::viewer::testing::captionOf(strip);
    if (fractalTitleBars() != QList<QRect>{bar} || !formulas->frameGeometry().intersects(bar) ||
        freePlace(size, inside, {bar, caption}, 0) ||
        !freePlace(size, inside, {bar}, 0)) {
        fail(QStringLiteral("caption: the scene is not set (title bar %1, Parameters %2, Formula Selection %3)")
                 .arg(frameText(bar), frameText(params->frameGeometry()), frameText(formulas->frameGeometry())));
    } else {
        const QList<QWidget*> shown = {params, formulas};
        const QList<QRect> before = {params->frameGeometry(), formulas->frameGeometry()};
        f.MainForm->WindowArrangeItemClick();
        checkRuleSettles(QStringLiteral("over Parameters' caption"), shown, before);
        if (!formulas->frameGeometry().intersects(caption))
            fail(QStringLiteral("caption: the scene is not set (Formula Selection %1 clear of Parameters' caption %2)")
                     .arg(frameText(formulas->frameGeometry()), frameText(caption)));
    }
    params->hide();
    formulas->hide();
    formulas->resize(was);
    wait(300);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volmaris"));
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "needs the xcb platform on an X display with a window manager\n");
        return 2;
    }
    ScriptedPlatform::install();
    setEngineLibraryPath(binPath("VolmarDLL.so"));
    setApplicationTitle(kProgramName);

    createApplicationForms();
    TMainForm* main = forms().MainForm;
    main->show();
    waitFor([&] { return main->windowHandle() && main->windowHandle()->isExposed(); });
    wait(500);
    const QRect screen = main->screen()->availableGeometry();
    if (!screen.contains(main->frameGeometry()))
        fail(QStringLiteral("the main window's frame (%1,%2 %3x%4) is not inside the screen's free area (%5x%6)")
                 .arg(main->frameGeometry().x())
                 .arg(main->frameGeometry().y())
                 .arg(main->frameGeometry().width())
                 .arg(main->frameGeometry().height())
                 .arg(screen.width())
                 .arg(screen.height()));

    TMDIChild* child = newWindow(testPluginPath("test_formula.fll"), testPluginPath("test_render.rll"));
    if (!child) {
        fail(QStringLiteral("no fractal window"));
        return 1;
    }
    TMDIChild* two = newWindow(testPluginPath("test_formula.fll"), testPluginPath("test_render.rll"));
    if (!two) {
        fail(QStringLiteral("no second fractal window"));
        return 1;
    }
    checkFirstOpeningBesideInactive(child, two);
    checkToolWindowPlaces(child);
    checkReopenPlaces(child);
    checkReopenedWithoutRoom(child);
    child->Parameters1Click();
    child->Formulas1Click();
    for (QWidget* t : toolWindows())
        if (!waitFor([t] { return t->windowHandle() && t->windowHandle()->isExposed(); }))
            fail(QStringLiteral("\"%1\" did not show").arg(t->windowTitle()));
    wait(300);

    // The tool windows: above the main window once it is activated, and not
    // kept above other programs' windows.
    checkToolWindowsAboveMain(QString());
    // The real dialogs and message boxes from here on.
    installQtPlatform();
    checkDialog(QStringLiteral("Save As"), [child] { child->SaveAs1Click(); });
    checkDialog(QStringLiteral("message box"),
                [] { volmar::platform::messageBox("Overflow", "floating point failure"); });
    checkDialog(QStringLiteral("Open"), [main] { main->OpenClick(); });
    checkDialog(QStringLiteral("Options"), [child] { child->Options1Click(); });

    // Once the dialogs are gone the tool windows are above the main window still.
    checkToolWindowsAboveMain(QStringLiteral("after the dialogs "));

    checkEnlarged(child);
    // This closes the window.
    checkWorkspaceClick(child);

    // Layouts the program makes, with the scripted dialogs again, from a
    // window of their own.
    ScriptedPlatform::install();
    child = newWindow(testPluginPath("test_formula.fll"), testPluginPath("test_render.rll"));
    if (!child) {
        fail(QStringLiteral("layouts: a window was not made"));
    } else {
        checkTitleBarUnderFrame(child);
        checkTiled(child);
        checkUnderACoveredCaption(child);
    }

    destroyApplicationForms();
    std::fprintf(stderr, failures ? "%d check(s) failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
