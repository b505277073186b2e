// On an 800 by 600 screen (the offscreen platform's): the main window opens
// inside the screen's free area, and a fractal window enlarged by XY Size is
// moved back inside the workspace's visible part where it fits; where it does
// not, its title bar and close button stay in view, also clear of the XY Size
// window. The sizes are kept.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

#include "title_bar.h"
#include "tool_windows.h"
#include "window_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {
namespace {

QRect globalFrame(const QMdiSubWindow* sub) { return QRect(sub->parentWidget()->mapToGlobal(sub->pos()), sub->size()); }


TEST_F(WindowTest, TheMainWindowOpensInsideTheScreen) {
    const QRect screen = mainForm()->screen()->availableGeometry();
    ASSERT_EQ(QSize(800, 600), screen.size());
    EXPECT_TRUE(screen.contains(mainForm()->frameGeometry()))
        << mainForm()->frameGeometry().width() << "x" << mainForm()->frameGeometry().height();
    // Still large enough to work in.
    EXPECT_GT(mainForm()->width(), 600);
    EXPECT_GT(mainForm()->height(), 400);
}

TEST_F(WindowTest, AnEnlargedFractalWindowKeepsItsTitleBarAndCloseButtonInView) {
    const QRect screen = mainForm()->screen()->availableGeometry();
    ASSERT_EQ(QSize(800, 600), screen.size());
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    QMdiSubWindow* sub = child->subWindow();
    const QRect visible = visibleArea(mainForm()->ClientWindow->viewport());
    child->XYSize1Click();
    TXYSize* xy = forms().XYSize;
    ASSERT_TRUE(xy->isVisible());

    struct Case {
        int preset;  // in the "Size" menu
        QSize picture;
    };
    const Case cases[] = {{3, {640, 480}}, {5, {1280, 960}}};
    for (const Case& c : cases) {
        // Left by the user towards the workspace's lower right.
        sub->move(visible.width() / 2, visible.height() / 3);
        xy->SizeItems[c.preset]->trigger();
        QTest::mouseClick(xy->RxSpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return child->doc->picture.size() == c.picture && !child->doc->rendering(); }));
        QTest::qWait(1);
        EXPECT_EQ(c.picture, child->doc->picture.size());
        // The size the picture asks for (at most the workspace less 50 by less 90).
        const QSize workspace = mainForm()->ClientWindow->viewport()->size();
        const QSize client(c.picture.width() < workspace.width() ? c.picture.width() + 30 : workspace.width() - 50,
                           c.picture.height() < workspace.height() ? c.picture.height() + 50 : workspace.height() - 90);
        EXPECT_EQ(client, child->size()) << c.picture.width();
        const QRect frame = globalFrame(sub);
        const QRect close = closeButton(sub);
        for (const QRect& area : {visible, screen}) {
            EXPECT_TRUE(area.contains(frame.topLeft())) << c.picture.width();
            EXPECT_TRUE(area.contains(close)) << c.picture.width();
        }
        // The XY Size window stepped off the title bar it had come to cover.
        EXPECT_FALSE(xy->frameGeometry().intersects(titleBar(sub))) << c.picture.width();
        EXPECT_TRUE(visible.contains(xy->frameGeometry())) << c.picture.width();
        // Where it fits it lies wholly inside.
        if (frame.width() <= visible.width() && frame.height() <= visible.height()) {
            EXPECT_TRUE(visible.contains(frame)) << c.picture.width();
        }
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
