// Where the tool windows open, on the screen this program is built for (800
// by 600, or 1280 by 1024 for the large-screen build). The first time each
// covers no other shown tool window and no part of the active fractal
// window's title bar where the workspace has room, and otherwise leaves every
// title bar in view; all stay inside the workspace's visible part. Opened
// again, each goes back where it was left unless a tool window shown since or
// a fractal window's title bar lies there.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>

#include "color_controls.h"
#include "title_bar.h"
#include "tool_windows.h"
#include "window_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {
namespace {

#ifndef VOLMAR_TEST_SCREEN_WIDTH
#define VOLMAR_TEST_SCREEN_WIDTH 800
#define VOLMAR_TEST_SCREEN_HEIGHT 600
#endif
#if VOLMAR_TEST_SCREEN_WIDTH == 1280
#define PLACEMENT_SUITE ToolWindowsAt1280x1024
#define REOPEN_SUITE ToolWindowsOpenedAgainAt1280x1024
#else
#define PLACEMENT_SUITE ToolWindowsAt800x600
#define REOPEN_SUITE ToolWindowsOpenedAgainAt800x600
#endif

// The top strip of a tool window's frame, at least a title bar high (the
// offscreen platform draws no frames).
QRect titleStrip(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const int height =
        qMax(w->geometry().top() - frame.top(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
    return QRect(frame.topLeft(), QSize(frame.width(), height));
}

struct Opened {
    QWidget* window;
    void (TMDIChild::*open)();
};

class PLACEMENT_SUITE : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QSize(VOLMAR_TEST_SCREEN_WIDTH, VOLMAR_TEST_SCREEN_HEIGHT),
                  mainForm()->screen()->availableGeometry().size());
    }

    QRect visible() const { return visibleArea(mainForm()->ClientWindow->viewport()); }

    // Opens the windows in turn. Each lies inside the workspace's visible
    // part and covers none of the fractal window's title bar; the first
    // `apart` cover no other tool window, and none covers the title bar of
    // one opened before it (which it stands above). Returns how many of them
    // overlap another.
    int openAll(TMDIChild* child, const QList<Opened>& order, int apart) {
        const QRect title = titleBar(child->subWindow());
        EXPECT_FALSE(title.isEmpty());
        QList<QWidget*> shown;
        int overlapping = 0;
        for (const Opened& o : order) {
            (child->*o.open)();
            EXPECT_TRUE(o.window->isVisible()) << qPrintable(o.window->windowTitle());
            shown.append(o.window);
            // Every window so far, as the last one may have moved the others.
            overlapping = 0;
            for (int i = 0; i < shown.size(); ++i) {
                const QRect frame = shown[i]->frameGeometry();
                const QString name = shown[i]->windowTitle();
                EXPECT_TRUE(visible().contains(frame)) << qPrintable(name);
                EXPECT_FALSE(frame.intersects(title)) << qPrintable(name);
                for (int j = 0; j < i; ++j) {
                    if (!frame.intersects(shown[j]->frameGeometry())) continue;
                    ++overlapping;
                    const QString both = name + QStringLiteral(" over ") + shown[j]->windowTitle();
                    EXPECT_LE(apart, i) << qPrintable(both);
                    EXPECT_FALSE(frame.intersects(titleStrip(shown[j]))) << qPrintable(both);
                }
            }
        }
        return overlapping;
    }
};

// Color Controls, Parameters, the formula list and XY Size.
QList<Opened> toolWindows() {
    const Forms& f = forms();
    return {{f.Form3, &TMDIChild::ColorControls1Click},
            {f.Form4, &TMDIChild::Parameters1Click},
            {f.Form5, &TMDIChild::Formulas1Click},
            {f.XYSize, &TMDIChild::XYSize1Click}};
}

// Color Controls, Parameters and the formula list side by side on either
// screen; on the large one XY Size as well.
TEST_F(PLACEMENT_SUITE, ToolWindowsOpenWhereTheyCoverNoOtherNorTheTitleBar) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const bool large = VOLMAR_TEST_SCREEN_WIDTH >= 1280;
    const int overlapping = openAll(child, toolWindows(), large ? 4 : 3);
    if (large) {
        EXPECT_EQ(0, overlapping);
    }
}

// A workspace with room for about one of them: they cascade, every title bar
// in view.
TEST_F(PLACEMENT_SUITE, ToolWindowsCascadeWhereTheWorkspaceHasNoRoom) {
    mainForm()->resize(620, 500);
    QTest::qWait(1);
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    EXPECT_LT(0, openAll(child, toolWindows(), 1));
}

// A tool window opened, left, closed and opened again.
struct Reopened {
    const char* scene;
    int window;     // the one opened again: an index into toolWindows()
    bool userMove;  // the user moves it to a free place before closing it
    int meanwhile;  // opened while it is closed: an index into toolWindows(), or -1
    enum Under { Nothing, CloseButton, Body };
    Under fractal;  // the part of the fractal window moved under its place meanwhile
    bool moves;     // what then lies at its place makes it move
};

std::ostream& operator<<(std::ostream& out, const Reopened& r) { return out << r.scene; }

class REOPEN_SUITE : public PLACEMENT_SUITE, public ::testing::WithParamInterface<Reopened> {};

TEST_P(REOPEN_SUITE, ItKeepsItsPlaceOnlyWhereItCoversNothing) {
    const Reopened& r = GetParam();
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    QMdiSubWindow* sub = child->subWindow();
    const QList<Opened> tools = toolWindows();
    const Opened& it = tools[r.window];
    const QString name = it.window->windowTitle();

    (child->*it.open)();
    ASSERT_TRUE(it.window->isVisible());
    if (r.userMove) {
        // Down at the workspace's bottom left, clear of everything.
        const QRect area = visible();
        it.window->move(area.left() + 8, area.bottom() - 8 - it.window->frameGeometry().height());
    }
    const QRect left = it.window->frameGeometry();
    (child->*it.open)();
    ASSERT_FALSE(it.window->isVisible());

    const QWidget* other = nullptr;
    if (r.meanwhile >= 0) {
        (child->*tools[r.meanwhile].open)();
        other = tools[r.meanwhile].window;
        ASSERT_TRUE(other->isVisible());
        ASSERT_EQ(r.moves, left.intersects(other->frameGeometry())) << qPrintable(other->windowTitle());
    }
    if (r.fractal == Reopened::CloseButton) {
        // The close button comes to lie under the middle of its place.
        sub->move(sub->pos() + left.center() - closeButton(sub).center());
        QTest::qWait(1);
        ASSERT_TRUE(left.contains(closeButton(sub)));
    } else if (r.fractal == Reopened::Body) {
        // The title bar just above its place, the body under it.
        sub->move(sub->pos() + QPoint(left.left() + 10, left.top() - 4) - titleBar(sub).bottomLeft());
        QTest::qWait(1);
        ASSERT_TRUE(left.intersects(QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size())));
    }
    ASSERT_EQ(r.fractal == Reopened::CloseButton, left.intersects(titleBar(sub)));

    (child->*it.open)();
    ASSERT_TRUE(it.window->isVisible());
    const QRect frame = it.window->frameGeometry();
    EXPECT_TRUE(visible().contains(frame)) << qPrintable(name);
    EXPECT_FALSE(frame.intersects(titleBar(sub))) << qPrintable(name);
    if (other) {
        EXPECT_FALSE(frame.intersects(other->frameGeometry())) << qPrintable(name);
        EXPECT_TRUE(other->isVisible());
    }
    if (r.moves)
        EXPECT_NE(left.topLeft(), frame.topLeft()) << qPrintable(name);
    else
        EXPECT_EQ(left.topLeft(), frame.topLeft()) << qPrintable(name);
}

// Indexes into toolWindows().
enum { ColorControls, Parameters, Formulas, XYSize };

INSTANTIATE_TEST_SUITE_P(
    Scenes, REOPEN_SUITE,
    ::testing::Values(
        Reopened{"Formula Selection where Parameters opened since", Formulas, false, Parameters, Reopened::Nothing,
                 true},
        Reopened{"XY Size where Color Controls opened since", XYSize, false, ColorControls, Reopened::Nothing, true},
        Reopened{"Parameters over the fractal window's close button", Parameters, false, -1, Reopened::CloseButton,
                 true},
        Reopened{"XY Size moved by the user, nothing came", XYSize, true, -1, Reopened::Nothing, false},
        Reopened{"Parameters moved by the user, over a fractal window's body below its title bar", Parameters, true,
                 -1, Reopened::Body, false},
        Reopened{"Formula Selection moved by the user, Parameters opened elsewhere", Formulas, true, Parameters,
                 Reopened::Nothing, false}));

}  // namespace
}  // namespace volmar::viewer::testing
