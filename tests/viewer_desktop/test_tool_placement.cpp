// Where the tool windows open, on the screen this program is built for (800
// by 600, or 1280 by 1024 for the large-screen build). The first time each
// covers no other shown tool window and no part of any shown fractal
// window's title bar where the workspace has room, and otherwise covers at
// most the others' bodies; all stay inside the workspace's visible part and
// opening one moves no other. Opened again, each goes back where it was left
// unless a tool window shown since or a fractal window's title bar lies
// there. A fractal window enlarged under them leaves none over a title bar.
#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "color_controls.h"
#include "test_screen.h"
#include "title_bar.h"
#include "tool_windows.h"
#include "placement_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {
namespace {

#if VOLMAR_TEST_SCREEN_WIDTH == 1280
#define PLACEMENT_SUITE ToolWindowsAt1280x1024
#define REOPEN_SUITE ToolWindowsOpenedAgainAt1280x1024
#define TITLE_BAR_SUITE TitleBarsClearAt1280x1024
#else
#define PLACEMENT_SUITE ToolWindowsAt800x600
#define REOPEN_SUITE ToolWindowsOpenedAgainAt800x600
#define TITLE_BAR_SUITE TitleBarsClearAt800x600
#endif

struct Opened {
    QWidget* window;
    void (TMDIChild::*open)();
};

class PLACEMENT_SUITE : public PlacementScene {
protected:
    // Opens the windows in turn. Each lies inside the workspace's visible
    // part and covers none of the fractal window's title bar; the first
    // `apart` cover no other tool window; none moves those opened before it,
    // and none covers their title bars where the workspace has a place clear
    // of them. Returns how many of them overlap one opened before.
    int openAll(TMDIChild* child, const QList<Opened>& order, int apart) {
        const QRect title = titleBar(child->subWindow());
        EXPECT_FALSE(title.isEmpty());
        QList<QWidget*> shown;
        int overlapping = 0;
        for (const Opened& o : order) {
            QList<QRect> before;
            QList<QRect> titles = {title};
            for (const QWidget* w : shown) {
                before.append(w->frameGeometry());
                titles.append(toolTitleStrip(w));
            }
            const bool room = freePlace(o.window->frameGeometry().size(), visible(), titles, 0).has_value();
            (child->*o.open)();
            const QString name = o.window->windowTitle();
            EXPECT_TRUE(o.window->isVisible()) << qPrintable(name);
            const QRect frame = o.window->frameGeometry();
            EXPECT_TRUE(visible().contains(frame)) << qPrintable(name);
            EXPECT_FALSE(frame.intersects(title)) << qPrintable(name);
            for (int j = 0; j < shown.size(); ++j) {
                const QString both = name + QStringLiteral(" over ") + shown[j]->windowTitle();
                EXPECT_EQ(before[j], shown[j]->frameGeometry()) << qPrintable(both + QStringLiteral(": moved it"));
                if (!frame.intersects(shown[j]->frameGeometry())) continue;
                ++overlapping;
                EXPECT_LE(apart, shown.size()) << qPrintable(both);
                if (room) {
                    EXPECT_FALSE(frame.intersects(toolTitleStrip(shown[j]))) << qPrintable(both);
                }
            }
            shown.append(o.window);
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

// A workspace with room for about one of them: they overlap, covering the
// others' bodies rather than their title bars, and none moved by the ones
// opened after it.
TEST_F(PLACEMENT_SUITE, ToolWindowsOverlapWhereTheWorkspaceHasNoRoom) {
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

// What lies under the tool windows at the end of each scene: no shown fractal
// window's title bar, wherever the workspace has a place clear of them.
struct TitleBarScene {
    const char* scene;
    enum Step {
        // Window 2 with its title bar at the workspace's top right, inactive;
        // window 1, active, at the bottom left; the tool opened the first time.
        FirstOpening,
        // The tool opened at the top right and closed; window 1 enlarged by
        // XY Size to fill the workspace, its title bar now under that place;
        // Parameters and XY Size left by the user halfway down either side,
        // so that no place clear of the title bar and of them, nor even of
        // their title bars, is left for the tool (made larger by the user);
        // the tool opened again.
        ReopenedWithoutRoom,
        // Parameters, Formula Selection (made larger by the user) and XY
        // Size open at their first places, top right; window 1 enlarged by
        // XY Size under them.
        Enlarged,
        // The tool left by the user at the workspace's bottom left and
        // closed; window 2 made and minimised there; the tool opened again.
        ReopenedOverMinimised,
    } step;
    int tool;  // the one opened: an index into toolWindows()
};

std::ostream& operator<<(std::ostream& out, const TitleBarScene& s) { return out << s.scene; }

class TITLE_BAR_SUITE : public PLACEMENT_SUITE, public ::testing::WithParamInterface<TitleBarScene> {};

TEST_P(TITLE_BAR_SUITE, NoToolWindowStaysOverAFractalWindowsTitleBar) {
    const TitleBarScene& s = GetParam();
    const bool large = VOLMAR_TEST_SCREEN_WIDTH >= 1280;
    const Forms& f = forms();
    const QList<Opened> tools = toolWindows();
    const Opened& it = tools[s.tool];
    QRect area = visible();
    TMDIChild* one = drawnWindow();
    ASSERT_NE(nullptr, one);
    QMdiSubWindow* sub1 = one->subWindow();
    const auto shownTools = [&] {
        QList<QWidget*> shown;
        for (const Opened& o : tools)
            if (o.window->isVisible()) shown.append(o.window);
        return shown;
    };
    const auto framesOf = [](const QList<QWidget*>& windows) {
        QList<QRect> frames;
        for (const QWidget* w : windows) frames.append(w->frameGeometry());
        return frames;
    };

    switch (s.step) {
    case TitleBarScene::FirstOpening: {
        TMDIChild* two = drawnWindow();
        ASSERT_NE(nullptr, two);
        QMdiSubWindow* sub2 = two->subWindow();
        moveFrameTo(sub2, QPoint(area.right() + 1 - 4 - sub2->width(), area.top() + 4));
        moveFrameTo(sub1, QPoint(area.left() + 4, area.bottom() + 1 - 4 - sub1->height()));
        mainForm()->ClientWindow->setActiveSubWindow(sub1);
        QTest::qWait(1);
        ASSERT_EQ(one, mainForm()->activeChild());
        (one->*it.open)();
        break;
    }
    case TitleBarScene::ReopenedWithoutRoom: {
        QWidget* params = f.Form4;
        QWidget* xy = f.XYSize;
        // Their sizes as they show.
        one->Parameters1Click();
        one->XYSize1Click();
        const QSize p = params->frameGeometry().size(), x = xy->frameGeometry().size();
        one->Parameters1Click();
        one->XYSize1Click();
        // Wider than the room between the two and higher than the room below
        // their title bars (placed halfway down, see below).
        QSize size = it.window->size();
        size = size.expandedTo(QSize(area.width() - p.width() - x.width() + 30,
                                     area.height() / 2 + qMax(p.height(), x.height()) / 2 + 10));
        it.window->resize(size);
        (one->*it.open)();
        const QRect left = it.window->frameGeometry();
        (one->*it.open)();
        ASSERT_FALSE(it.window->isVisible());
        one->XYSize1Click();
        applySize(one, large ? Size1600x1200 : Size640x480);
        one->Parameters1Click();
        ASSERT_TRUE(params->isVisible() && xy->isVisible());
        // The workspace may show scroll bars now.
        area = visible();
        params->move(area.left(), area.center().y() - p.height() / 2);
        xy->move(area.right() + 1 - x.width(), area.center().y() - x.height() / 2);
        QTest::qWait(1);
        const QList<QWidget*> others = {params, xy};  // opening the tool must not move them
        const QList<QRect> titles = titleBars();
        ASSERT_TRUE(left.intersects(titleBar(sub1)));
        ASSERT_FALSE(freePlace(left.size(), area, titles + framesOf(others), 0).has_value());
        const QList<QRect> strips = {toolTitleStrip(params), toolTitleStrip(xy)};
        ASSERT_FALSE(freePlace(left.size(), area, titles + strips, 0).has_value());
        ASSERT_TRUE(freePlace(left.size(), area, titles, 0).has_value());
        const QList<QRect> before = framesOf(others);
        (one->*it.open)();
        EXPECT_EQ(before, framesOf(others));
        break;
    }
    case TitleBarScene::Enlarged: {
        // Formula Selection made larger by the user, so that some of them
        // find no place clear of the others and of the enlarged window's
        // title bar.
        f.Form5->resize(area.width() * 3 / 5, area.height() * 3 / 4);
        for (const int i : {1, 2, 3}) (one->*tools[i].open)();
        const QList<QRect> before = framesOf(shownTools());
        applySize(one, large ? Size1280x960 : Size640x480);
        const QRect title = titleBar(sub1);
        ASSERT_TRUE(std::any_of(before.begin(), before.end(), [&](const QRect& r) { return r.intersects(title); }));
        area = visible();
        break;
    }
    case TitleBarScene::ReopenedOverMinimised: {
        (one->*it.open)();
        it.window->move(area.left() + 2, area.bottom() - 1 - it.window->frameGeometry().height());
        const QRect left = it.window->frameGeometry();
        (one->*it.open)();
        TMDIChild* two = drawnWindow();
        ASSERT_NE(nullptr, two);
        two->subWindow()->showMinimized();
        QTest::qWait(1);
        ASSERT_TRUE(two->subWindow()->isMinimized());
        ASSERT_TRUE(left.intersects(titleBars().constLast()));
        (one->*it.open)();
        break;
    }
    }

    ASSERT_TRUE(it.window->isVisible());
    const QList<QRect> titles = titleBars();
    for (const QWidget* w : shownTools()) {
        const QRect frame = w->frameGeometry();
        const QString name = w->windowTitle();
        // There is a place clear of the title bars.
        ASSERT_TRUE(freePlace(frame.size(), area, titles, 0).has_value()) << qPrintable(name);
        EXPECT_TRUE(area.contains(frame)) << qPrintable(name);
        for (const QRect& title : titles)
            EXPECT_FALSE(frame.intersects(title)) << qPrintable(name) << " over a title bar";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, TITLE_BAR_SUITE,
    ::testing::Values(
        TitleBarScene{"XY Size opened first beside an inactive window's buttons", TitleBarScene::FirstOpening, XYSize},
        TitleBarScene{"Formula Selection opened first beside an inactive window's title bar",
                      TitleBarScene::FirstOpening, Formulas},
        TitleBarScene{"Parameters opened first beside an inactive window's title bar", TitleBarScene::FirstOpening,
                      Parameters},
        TitleBarScene{"Formula Selection opened again with no free place", TitleBarScene::ReopenedWithoutRoom,
                      Formulas},
        TitleBarScene{"Parameters, Formula Selection and XY Size over a window enlarged under them",
                      TitleBarScene::Enlarged, XYSize},
        TitleBarScene{"XY Size opened again where a window was minimised", TitleBarScene::ReopenedOverMinimised,
                      XYSize}));

}  // namespace
}  // namespace volmar::viewer::testing
