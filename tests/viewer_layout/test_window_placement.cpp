// Where windows open: the tool windows and new fractal windows fully inside
// the part of the main window's workspace that shows on the screen, also when
// the main window reaches past the screen's edge; the full-screen view covers
// the tool windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "tool_windows.h"
#include "color_controls.h"
#include "window_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {
namespace {

class PlacementTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        screen = mainForm()->screen()->availableGeometry();
        // The main window reaches past the screen's bottom and right edges.
        mainForm()->setGeometry(screen.left() + 100, screen.top() + screen.height() / 3, screen.width(),
                                screen.height());
        QTest::qWait(1);
        const QWidget* workspace = mainForm()->ClientWindow->viewport();
        visible = QRect(workspace->mapToGlobal(QPoint(0, 0)), workspace->size()).intersected(screen);
        ASSERT_GT(visible.height(), 400);
        ASSERT_LT(visible.height(), workspace->height());
    }

    static QRect globalFrame(const QMdiSubWindow* sub) {
        return QRect(sub->parentWidget()->mapToGlobal(sub->pos()), sub->size());
    }

    QRect screen;
    QRect visible;  // the workspace's part on the screen
};

TEST_F(PlacementTest, ToolWindowsOpenInsideTheVisibleWorkspace) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const Forms& f = forms();
    struct Case {
        QWidget* window;
        void (TMDIChild::*open)();
    };
    const Case cases[] = {
        {f.Form4, &TMDIChild::Parameters1Click},
        {f.XYSize, &TMDIChild::XYSize1Click},
        {f.Form5, &TMDIChild::Formulas1Click},
        {f.Form3, &TMDIChild::ColorControls1Click},
    };
    for (const Case& c : cases) {
        (child->*c.open)();
        ASSERT_TRUE(c.window->isVisible()) << qPrintable(c.window->windowTitle());
        const QRect frame = c.window->frameGeometry();
        EXPECT_TRUE(visible.contains(frame)) << qPrintable(c.window->windowTitle());
        EXPECT_TRUE(screen.contains(frame)) << qPrintable(c.window->windowTitle());
    }
    // The first ones opened side by side where there was room.
    EXPECT_FALSE(f.Form4->frameGeometry().intersects(f.XYSize->frameGeometry()));

    // A tool window left outside the screen comes back inside when it opens
    // again; one left inside, where nothing else lies, stays where it was.
    child->Parameters1Click();
    ASSERT_FALSE(f.Form4->isVisible());
    f.Form4->move(screen.right() + 200, screen.bottom() + 200);
    child->Parameters1Click();
    EXPECT_TRUE(visible.contains(f.Form4->frameGeometry()));
    child->XYSize1Click();
    // A place clear of the other tool windows and of the fractal window's
    // title bar.
    const std::optional<QPoint> inside =
        freePlace(f.XYSize->frameGeometry().size(), visible,
                  {f.Form3->frameGeometry(), f.Form4->frameGeometry(), f.Form5->frameGeometry(),
                   titleBar(child->subWindow())},
                  10);
    ASSERT_TRUE(inside.has_value());
    f.XYSize->move(*inside);
    child->XYSize1Click();
    EXPECT_EQ(*inside, f.XYSize->frameGeometry().topLeft());

    // A workspace too low for the formula list: it opens inside the screen.
    child->Formulas1Click();
    ASSERT_FALSE(f.Form5->isVisible());
    mainForm()->move(mainForm()->x(), screen.bottom() - 300);
    QTest::qWait(1);
    child->Formulas1Click();
    EXPECT_TRUE(screen.contains(f.Form5->frameGeometry()));
}

TEST_F(PlacementTest, NewFractalWindowsOpenInsideTheVisibleWorkspace) {
    for (int i = 0; i < 12; ++i) {
        TMDIChild* child = drawnWindow();
        ASSERT_NE(nullptr, child);
        EXPECT_TRUE(visible.contains(globalFrame(child->subWindow()))) << i;
    }
}

TEST_F(WindowTest, TheFullScreenViewCoversTheToolWindows) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->XYSize1Click();
    ASSERT_TRUE(forms().XYSize->isVisible());
    // A tool window owned by the main window, not kept above everything.
    ASSERT_EQ(Qt::Tool, forms().XYSize->windowType());
    ASSERT_EQ(mainForm(), forms().XYSize->parentWidget());
    ASSERT_FALSE(forms().XYSize->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    child->FullScreen1Click();
    TForm1* full = forms().Form1;
    ASSERT_TRUE(full->isVisible());
    // Above every window, and shown after the tool windows.
    EXPECT_TRUE(full->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(full->geometry().contains(forms().XYSize->frameGeometry()));
    full->close();
}

}  // namespace
}  // namespace volmar::viewer::testing
