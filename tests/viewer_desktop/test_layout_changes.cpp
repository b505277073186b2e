// The tool windows when the program lays the fractal windows out anew (a new
// or opened window, Tile, Cascade, Arrange Icons, Minimize All, a window
// restored or maximised, XY Size), on the screen this program is built for
// (800 by 600, or 1280 by 1024 for the large-screen build): each one over a
// shown fractal window's title bar (its buttons alone too) steps to a place
// inside the workspace clear of every title bar, else clear of the active
// window's, and hides no other tool window's title bar; each one over no
// title bar stays where it is. A fractal window the user drags moves none.
#include <algorithm>
#include <functional>
#include <numeric>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include "color_controls.h"
#include "image_io.h"
#include "layout_rule.h"
#include "test_screen.h"
#include "title_bar.h"
#include "tool_windows.h"
#include "placement_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {
namespace {

#if VOLMAR_TEST_SCREEN_WIDTH == 1280
#define LAYOUT_SUITE LayoutChangesAt1280x1024
#else
#define LAYOUT_SUITE LayoutChangesAt800x600
#endif

constexpr bool kLarge = VOLMAR_TEST_SCREEN_WIDTH >= 1280;

// A change of layout and what lies where before it.
struct LayoutScene {
    const char* scene;
    enum Change {
        // XY Size open, windows made with New (four, five on the large
        // screen), Color Controls, Parameters and Formula Selection opened,
        // then Window > Tile.
        Tile,
        // The same windows, then Window > Cascade.
        Cascade,
        // Windows tiled, the tool windows left by the user over the title bar
        // buttons of the active window alone; Tile once more.
        TileOverButtons,
        // Windows tiled, Parameters left by the user partly outside the
        // workspace over a title bar; Tile once more.
        TilePartlyOutside,
        // XY Size and Formula Selection open; windows made with New in turn,
        // the place of the next one under Formula Selection.
        New,
        // Windows tiled so that no place clears every title bar; Formula
        // Selection left where the next window comes; a picture opened by name.
        Open,
        // Two of three windows minimised and dragged up by the user, the tool
        // windows left at the workspace's bottom; Window > Arrange Icons.
        ArrangeIcons,
        // The tool windows left at the workspace's bottom; Window > Minimize All.
        MinimizeAll,
        // A window maximised, the tool windows left where its title bar was;
        // the window restored.
        Restore,
        // A window minimised, the tool windows left over it; another window
        // maximised.
        Maximise,
        // The tool windows at the workspace's top right, the window in its
        // middle enlarged by XY Size.
        XYSizeApply,
    } change;
};

std::ostream& operator<<(std::ostream& out, const LayoutScene& s) { return out << s.scene; }

class LAYOUT_SUITE : public PlacementScene, public ::testing::WithParamInterface<LayoutScene> {
protected:
    // Color Controls, Parameters, Formula Selection and XY Size.
    static QList<QWidget*> tools() {
        const Forms& f = forms();
        return {f.Form3, f.Form4, f.Form5, f.XYSize};
    }
    static QList<QWidget*> shownTools() {
        QList<QWidget*> shown;
        for (QWidget* w : tools())
            if (w->isVisible()) shown.append(w);
        return shown;
    }
    static QList<QRect> framesOf(const QList<QWidget*>& windows) {
        QList<QRect> frames;
        for (const QWidget* w : windows) frames.append(w->frameGeometry());
        return frames;
    }

    static QRect activeTitleBar() {
        const TMDIChild* child = mainForm()->activeChild();
        return child ? titleBar(child->subWindow()) : QRect();
    }

    // Moves a tool window's frame to the global point `at`, as the user does.
    static void leaveAt(QWidget* w, const QPoint& at) {
        w->move(w->pos() + at - w->frameGeometry().topLeft());
        QTest::qWait(1);
    }

    // Lets the workspace settle after a change.
    static void settle() { QTest::qWait(50); }

    TMDIChild* windowWithTools(const QList<void (TMDIChild::*)()>& opens) {
        TMDIChild* child = drawnWindow();
        EXPECT_NE(nullptr, child);
        if (child)
            for (const auto open : opens) (child->*open)();
        return child;
    }

    // The rule after a change of layout, the tool windows' frames before it
    // given. Returns how many tool windows lay over a title bar.
    static int checkRule(const QString& scene, const QList<QWidget*>& shown, const QList<QRect>& before) {
        const QList<QRect> bars = titleBars();
        const QStringList problems =
            layoutRuleProblems(scene, shown, before, bars, activeTitleBar(), visible(), toolTitleStrip);
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(QLatin1Char('\n')));
        return static_cast<int>(std::count_if(before.begin(), before.end(),
                                              [&](const QRect& r) { return coversAnyOf(r, bars); }));
    }
};

TEST_P(LAYOUT_SUITE, ToolWindowsStepOffTheTitleBarsTheyCover) {
    const LayoutScene& s = GetParam();
    const QString scene = QString::fromLatin1(s.scene);
    TMainForm* main = mainForm();
    const QList<void (TMDIChild::*)()> allTools = {&TMDIChild::ColorControls1Click, &TMDIChild::Parameters1Click,
                                                   &TMDIChild::Formulas1Click};
    const int windows = kLarge ? 5 : 4;
    // XY Size opened from the first window, the others from the last.
    const auto tiledScene = [&] {
        TMDIChild* first = windowWithTools({&TMDIChild::XYSize1Click});
        ASSERT_NE(nullptr, first);
        TMDIChild* last = first;
        for (int i = 1; i < windows; ++i) {
            last = drawnWindow();
            ASSERT_NE(nullptr, last);
        }
        for (const auto open : allTools) (last->*open)();
        ASSERT_EQ(4, shownTools().size());
    };
    int over = 0;
    // The change made, the workspace settled and the rule checked.
    const auto after = [&](const QString& name, const std::function<void()>& change) {
        const QList<QWidget*> shown = shownTools();
        const QList<QRect> before = framesOf(shown);
        change();
        settle();
        over += checkRule(name, shown, before);
    };

    switch (s.change) {
    case LayoutScene::Tile:
    case LayoutScene::Cascade:
        tiledScene();
        after(scene, [&] {
            (s.change == LayoutScene::Tile ? main->WindowTileItem : main->WindowCascadeItem)->trigger();
        });
        break;
    case LayoutScene::TileOverButtons: {
        tiledScene();
        main->WindowTileItemClick();
        settle();
        // The active window's buttons alone under Parameters and Formula
        // Selection, which overlap each other's bodies only.
        const QMdiSubWindow* sub = main->activeChild()->subWindow();
        const QRect bar = titleBar(sub);
        const QRect close = closeButton(sub);
        ASSERT_TRUE(bar.contains(close));
        const QRect buttons(QPoint(close.right() - 3 * close.width(), bar.top()), bar.bottomRight());
        QWidget* params = forms().Form4;
        QWidget* formulas = forms().Form5;
        leaveAt(params, QPoint(buttons.left() + 4, bar.bottom() - 3));
        leaveAt(formulas, QPoint(buttons.left() - 6 * close.width(), bar.bottom() + 2 + toolTitleStrip(params).height()));
        ASSERT_TRUE(params->frameGeometry().intersects(close));
        ASSERT_FALSE(params->frameGeometry().intersects(bar.adjusted(0, 0, -(bar.right() - buttons.left() + 1), 0)));
        after(scene, [&] { main->WindowTileItemClick(); });
        break;
    }
    case LayoutScene::TilePartlyOutside: {
        tiledScene();
        main->WindowTileItemClick();
        settle();
        // Parameters halfway past the workspace's right edge, over the title
        // bar of the window at the top right.
        QWidget* params = forms().Form4;
        const QRect inside = visible();
        const QList<QRect> all = titleBars();
        const QRect bar = std::accumulate(all.begin(), all.end(), QRect(), [&](const QRect& r, const QRect& b) {
            return b.right() == inside.right() && (r.isNull() || b.top() < r.top()) ? b : r;
        });
        ASSERT_FALSE(bar.isNull());
        leaveAt(params, QPoint(inside.right() - params->frameGeometry().width() / 2, bar.top() - 4));
        ASSERT_FALSE(inside.contains(params->frameGeometry()));
        after(scene, [&] { main->WindowTileItemClick(); });
        break;
    }
    case LayoutScene::New: {
        TMDIChild* first = windowWithTools({&TMDIChild::XYSize1Click, &TMDIChild::Formulas1Click});
        ASSERT_NE(nullptr, first);
        for (int i = 1; i < windows; ++i) {
            after(scene + QStringLiteral(" (window %1)").arg(i + 1), [&] { ASSERT_NE(nullptr, drawnWindow()); });
            // Formula Selection left where the next window's title bar comes.
            const QRect last = titleBar(main->activeChild()->subWindow());
            leaveAt(forms().Form5, last.topLeft() + QPoint(24, 24));
        }
        break;
    }
    case LayoutScene::Open: {
        tiledScene();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("opened.tif"));
        imaging::Picture picture(320, 240);
        picture.fill(imaging::makeColour(40, 140, 160));
        ASSERT_EQ(QString(), imaging::writeImageFile(picture, path));
        const auto open = [&] {
            ScriptedPlatform::answers.push_back(path.toStdString());
            main->Open->trigger();
            TMDIChild* opened = commandedWindow();
            EXPECT_NE(nullptr, opened);
            settle();
            EXPECT_EQ(opened, main->activeChild());
            return opened;
        };
        // Where the opened window comes: opened once and closed again.
        main->WindowTileItemClick();
        settle();
        TMDIChild* once = open();
        ASSERT_NE(nullptr, once);
        const QRect comes = titleBar(once->subWindow());
        QPointer<TMDIChild> closing(once);
        once->ChildCloseClick();
        ASSERT_TRUE(waitFor([&] { return !closing; }));
        main->WindowTileItemClick();
        settle();
        for (int i = 0; i < 3; ++i)
            if (!tools()[i]->isVisible()) (main->activeChild()->*allTools[i])();
        ASSERT_EQ(4, shownTools().size());
        // Formula Selection over its title bar's left end; it has no place
        // clear of every title bar.
        QWidget* formulas = forms().Form5;
        ASSERT_FALSE(freePlace(formulas->frameGeometry().size(), visible(), titleBars() + QList<QRect>{comes}, 0));
        leaveAt(formulas, comes.topLeft() + QPoint(0, 4 - formulas->frameGeometry().height()));
        TMDIChild* opened = nullptr;
        after(scene, [&] { opened = open(); });
        ASSERT_NE(nullptr, opened);
        ASSERT_EQ(QSize(320, 240), opened->doc->picture.size());
        ASSERT_EQ(comes, titleBar(opened->subWindow()));
        EXPECT_FALSE(formulas->frameGeometry().intersects(activeTitleBar()));
        break;
    }
    case LayoutScene::ArrangeIcons:
    case LayoutScene::MinimizeAll: {
        TMDIChild* first = windowWithTools(allTools);
        ASSERT_NE(nullptr, first);
        TMDIChild* second = drawnWindow();
        ASSERT_NE(nullptr, second);
        TMDIChild* third = drawnWindow();
        ASSERT_NE(nullptr, third);
        if (s.change == LayoutScene::ArrangeIcons) {
            for (TMDIChild* c : {first, second}) {
                c->subWindow()->showMinimized();
                settle();
                ASSERT_TRUE(c->subWindow()->isMinimized());
                c->subWindow()->move(c->subWindow()->pos() - QPoint(0, visible().height() / 3));
            }
        }
        // The tool windows along the workspace's bottom, side by side.
        const QRect inside = visible();
        int x = inside.left() + 2;
        for (QWidget* w : shownTools()) {
            leaveAt(w, QPoint(x, inside.bottom() - 40));
            x += w->frameGeometry().width() / 3;
        }
        after(scene, [&] {
            (s.change == LayoutScene::ArrangeIcons ? main->WindowArrangeItem : main->WindowMinimizeItem)->trigger();
        });
        break;
    }
    case LayoutScene::Restore:
    case LayoutScene::Maximise: {
        TMDIChild* first = windowWithTools({&TMDIChild::Parameters1Click, &TMDIChild::XYSize1Click});
        ASSERT_NE(nullptr, first);
        TMDIChild* second = drawnWindow();
        ASSERT_NE(nullptr, second);
        QMdiSubWindow* sub = second->subWindow();
        QRect target;
        if (s.change == LayoutScene::Restore) {
            moveFrameTo(sub, visible().center() - QPoint(sub->width() / 2, 0));
            target = titleBar(sub);
            sub->showMaximized();
            settle();
            ASSERT_TRUE(titleBars().isEmpty() || !coversAnyOf(target, titleBars()));
        } else {
            first->subWindow()->showMinimized();
            settle();
            target = QRect(first->subWindow()->mapToGlobal(QPoint(0, 0)), first->subWindow()->size());
        }
        for (QWidget* w : shownTools()) leaveAt(w, target.center() - QPoint(w->frameGeometry().width() / 2, 4));
        after(scene, [&] { s.change == LayoutScene::Restore ? sub->showNormal() : sub->showMaximized(); });
        break;
    }
    case LayoutScene::XYSizeApply: {
        TMDIChild* child = windowWithTools(allTools + QList<void (TMDIChild::*)()>{&TMDIChild::XYSize1Click});
        ASSERT_NE(nullptr, child);
        const QRect inside = visible();
        moveFrameTo(child->subWindow(), QPoint(inside.center().x(), inside.top() + inside.height() / 3));
        int top = inside.top() + 8;
        for (QWidget* w : shownTools()) {
            leaveAt(w, QPoint(inside.right() - 8 - w->frameGeometry().width(), top));
            top += 30;
        }
        after(scene, [&] { applySize(child, kLarge ? Size1280x960 : Size640x480); });
        break;
    }
    }
    EXPECT_LT(0, over) << "no tool window lay over a title bar: the scene is not set";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LAYOUT_SUITE,
    ::testing::Values(LayoutScene{"Tile", LayoutScene::Tile}, LayoutScene{"Cascade", LayoutScene::Cascade},
                      LayoutScene{"Tile again over the active window's buttons alone", LayoutScene::TileOverButtons},
                      LayoutScene{"Tile again, Parameters partly outside the workspace",
                                  LayoutScene::TilePartlyOutside},
                      LayoutScene{"New", LayoutScene::New},
                      LayoutScene{"Open of a picture where no place clears every title bar", LayoutScene::Open},
                      LayoutScene{"Arrange Icons", LayoutScene::ArrangeIcons},
                      LayoutScene{"Minimize All", LayoutScene::MinimizeAll},
                      LayoutScene{"A maximised window restored", LayoutScene::Restore},
                      LayoutScene{"A window maximised over a minimised one", LayoutScene::Maximise},
                      LayoutScene{"XY Size enlarging the window under them", LayoutScene::XYSizeApply}),
    [](const ::testing::TestParamInfo<LayoutScene>& info) { return std::to_string(info.index); });

// A fractal window that the user drags by its title bar further under a tool
// window it lies under already (activating it) moves no tool window.
TEST_F(LAYOUT_SUITE, AWindowTheUserDragsMovesNoToolWindow) {
    TMDIChild* first = windowWithTools(
        {&TMDIChild::ColorControls1Click, &TMDIChild::Parameters1Click, &TMDIChild::XYSize1Click});
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, drawnWindow());
    QMdiSubWindow* sub = first->subWindow();
    ASSERT_NE(sub, mainForm()->ClientWindow->activeSubWindow());
    // Parameters left by the user over the right half of its title bar.
    const QRect bar = titleBar(sub);
    leaveAt(forms().Form4, QPoint(bar.center().x(), bar.top() + 4));
    const QList<QWidget*> shown = shownTools();
    const QList<QRect> before = framesOf(shown);
    // Pressed at the title bar's left end and moved right and down by steps.
    const QPoint from = sub->mapFromGlobal(QPoint(bar.left() + 40, bar.center().y()));
    const QPoint by(12, 6);
    mainForm()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm()));
    const auto moveTo = [&](const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(sub->mapToGlobal(at)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(sub, &move);
        QTest::qWait(5);
    };
    const QPoint was = sub->pos();
    moveTo(from, Qt::NoButton);
    QTest::mousePress(sub, Qt::LeftButton, Qt::NoModifier, from);
    // The window follows the mouse: each step is relative to where it is now.
    for (int step = 0; step < 4; ++step) moveTo(from + by, Qt::LeftButton);
    QTest::mouseRelease(sub, Qt::LeftButton, Qt::NoModifier, from + by);
    QTest::qWait(100);
    ASSERT_EQ(sub, mainForm()->ClientWindow->activeSubWindow());
    ASSERT_EQ(was + 4 * by, sub->pos());
    ASSERT_TRUE(coversAnyOf(titleBar(sub), before)) << qPrintable(rectText(titleBar(sub)));
    EXPECT_EQ(before, framesOf(shown));
}

// A tool window closed with its last place partly outside the workspace,
// where moved back inside it would cover a fractal window's title bar: opened
// again it lies inside the workspace, clear of the title bar.
TEST_F(LAYOUT_SUITE, ALastPlacePartlyOutsideTheWorkspace) {
    TMDIChild* child = windowWithTools({&TMDIChild::Parameters1Click});
    ASSERT_NE(nullptr, child);
    QWidget* params = forms().Form4;
    const QRect inside = visible();
    QMdiSubWindow* sub = child->subWindow();
    // Parameters half past the workspace's right edge, the window's title bar
    // ending just left of it: moved back inside, it would cover it.
    const int width = params->frameGeometry().width();
    moveFrameTo(sub, QPoint(inside.right() + 1 - width / 2 - 10 - sub->width(), inside.center().y()));
    const QRect bar = titleBar(sub);
    leaveAt(params, QPoint(inside.right() + 1 - width / 2, bar.top()));
    const QRect left = params->frameGeometry();
    ASSERT_FALSE(inside.contains(left));
    ASSERT_FALSE(left.intersects(bar));
    ASSERT_TRUE(keptInside(left, inside).intersects(bar));
    child->Parameters1Click();
    ASSERT_FALSE(params->isVisible());
    child->Parameters1Click();
    ASSERT_TRUE(params->isVisible());
    const QRect frame = params->frameGeometry();
    EXPECT_TRUE(inside.contains(frame)) << qPrintable(rectText(frame));
    EXPECT_FALSE(frame.intersects(bar)) << qPrintable(rectText(frame));
}

// Stepping aside, a tool window goes to the nearest place, measured in both
// directions: one lying a little over a title bar's lower edge moves down off
// it, not across the workspace; one lying a little over its right end, far
// into it from above, moves right off it, not down past it.
TEST_F(LAYOUT_SUITE, AToolWindowStepsToTheNearestPlace) {
    const struct {
        const char* name;
        bool down;  // else to the right
    } cases[] = {{"over the lower edge", true}, {"over the right end", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMDIChild* child = windowWithTools({&TMDIChild::XYSize1Click});
        ASSERT_NE(nullptr, child);
        QMdiSubWindow* sub = child->subWindow();
        const QRect inside = visible();
        moveFrameTo(sub, QPoint(inside.left() + 40, inside.top() + 60));
        const QRect bar = titleBar(sub);
        QWidget* xy = forms().XYSize;
        leaveAt(xy, c.down ? QPoint(bar.left() + 20, bar.bottom() - 4) : QPoint(bar.right() - 4, bar.top() - 20));
        const QRect before = xy->frameGeometry();
        ASSERT_TRUE(before.intersects(bar));
        if (!c.down) ASSERT_TRUE(inside.contains(before.translated(40, 0))) << qPrintable(rectText(before));
        mainForm()->WindowArrangeItemClick();
        settle();
        const QRect frame = xy->frameGeometry();
        EXPECT_FALSE(frame.intersects(bar)) << qPrintable(rectText(frame));
        if (c.down) {
            EXPECT_EQ(before.left(), frame.left()) << qPrintable(rectText(frame));
            EXPECT_GT(frame.top(), bar.bottom()) << qPrintable(rectText(frame));
            EXPECT_LE(frame.top(), bar.bottom() + 1 + 8) << qPrintable(rectText(frame));
        } else {
            EXPECT_EQ(before.top(), frame.top()) << qPrintable(rectText(frame));
            EXPECT_GT(frame.left(), bar.right()) << qPrintable(rectText(frame));
            EXPECT_LE(frame.left(), bar.right() + 1 + 8) << qPrintable(rectText(frame));
        }
        xy->hide();
        child->ChildCloseClick();
        settle();
    }
}

// Where the only room clear of a title bar is a strip below it a few pixels
// higher than the tool window, one lying over the title bar's last row alone
// moves down off it, to the row just below.
TEST_F(LAYOUT_SUITE, AToolWindowOverATitleBarsLastRowLeavesItWhereTheRoomIsTight) {
    TMDIChild* child = windowWithTools({&TMDIChild::Formulas1Click});
    ASSERT_NE(nullptr, child);
    const QRect inside = visible();
    QMdiSubWindow* sub = child->subWindow();
    moveFrameTo(sub, inside.topLeft());
    const QRect bar = titleBar(sub);
    QWidget* formulas = forms().Form5;
    // Too wide to pass beside the title bar; four pixels less high than the
    // room below it.
    const QSize extra = formulas->frameGeometry().size() - formulas->size();
    formulas->resize(QSize(inside.width() - 20, inside.bottom() - bar.bottom() - 4) - extra);
    leaveAt(formulas, QPoint(inside.left() + 10, bar.bottom()));
    const QRect before = formulas->frameGeometry();
    ASSERT_EQ(QPoint(inside.left() + 10, bar.bottom()), before.topLeft());
    ASSERT_EQ(inside.bottom() - bar.bottom() - 4, before.height());
    ASSERT_TRUE(before.intersects(bar));
    mainForm()->WindowArrangeItemClick();
    settle();
    const QRect frame = formulas->frameGeometry();
    EXPECT_FALSE(frame.intersects(bar)) << qPrintable(rectText(frame));
    EXPECT_TRUE(inside.contains(frame)) << qPrintable(rectText(frame));
    EXPECT_EQ(QPoint(before.left(), bar.bottom() + 1), frame.topLeft()) << qPrintable(rectText(frame));
}

// A tool window too large for any place clear of the active window's title
// bar, which it covers, stays where it is.
TEST_F(LAYOUT_SUITE, AToolWindowWithNoPlaceClearOfTheTitleBarStays) {
    TMDIChild* child = windowWithTools({&TMDIChild::Formulas1Click});
    ASSERT_NE(nullptr, child);
    const QRect inside = visible();
    QMdiSubWindow* sub = child->subWindow();
    moveFrameTo(sub, inside.center() - QPoint(sub->width() / 2, 0));
    const QRect bar = titleBar(sub);
    QWidget* formulas = forms().Form5;
    const QSize extra = formulas->frameGeometry().size() - formulas->size();
    formulas->resize(inside.size() - QSize(20, 20) - extra);
    leaveAt(formulas, inside.topLeft() + QPoint(10, 10));
    const QRect before = formulas->frameGeometry();
    ASSERT_TRUE(before.intersects(bar));
    ASSERT_EQ(bar, activeTitleBar());
    ASSERT_FALSE(freePlace(before.size(), inside, {bar}, 0).has_value()) << qPrintable(rectText(before));
    mainForm()->WindowArrangeItemClick();
    settle();
    EXPECT_EQ(before, formulas->frameGeometry()) << qPrintable(rectText(formulas->frameGeometry()));
}

// Where every place clear of the title bar covers another tool window's
// title bar, the one stepping aside leaves at least the other's caption
// clear where it can.
TEST_F(LAYOUT_SUITE, AToolWindowCoveringAnothersTitleBarLeavesItsCaptionClear) {
    TMDIChild* child = windowWithTools({&TMDIChild::Parameters1Click, &TMDIChild::Formulas1Click});
    ASSERT_NE(nullptr, child);
    const QRect inside = visible();
    QMdiSubWindow* sub = child->subWindow();
    moveFrameTo(sub, inside.topLeft());
    const QRect bar = titleBar(sub);
    QWidget* params = forms().Form4;
    QWidget* formulas = forms().Form5;
    // Parameters just below the title bar at the left; Formula Selection
    // over the title bar, as wide as the workspace but for a little more than
    // that caption, and as high as the room below the title bar but for less
    // than Parameters' title bar.
    leaveAt(params, QPoint(inside.left(), bar.bottom() + 1));
    const QRect strip = toolTitleStrip(params);
    const QSize extra = formulas->frameGeometry().size() - formulas->size();
    formulas->resize(QSize(inside.width() - 4 * strip.height(), inside.bottom() - bar.bottom() - strip.height() / 2) -
                     extra);
    leaveAt(formulas, QPoint(inside.left(), bar.top()));
    const QSize size = formulas->frameGeometry().size();
    ASSERT_TRUE(formulas->frameGeometry().intersects(bar));
    ASSERT_FALSE(freePlace(size, inside, {bar, strip}, 0).has_value());
    ASSERT_TRUE(freePlace(size, inside, {bar, captionOf(strip)}, 0).has_value());
    const QList<QWidget*> shown = shownTools();
    const QList<QRect> before = framesOf(shown);
    mainForm()->WindowArrangeItemClick();
    settle();
    checkRule(QStringLiteral("over Parameters' title bar"), shown, before);
    const QRect frame = formulas->frameGeometry();
    EXPECT_FALSE(frame.intersects(bar)) << qPrintable(rectText(frame));
    EXPECT_FALSE(frame.intersects(captionOf(strip))) << qPrintable(rectText(frame));
    EXPECT_EQ(before[0], params->frameGeometry());
}

}  // namespace
}  // namespace volmar::viewer::testing
