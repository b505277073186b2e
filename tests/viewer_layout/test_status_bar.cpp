// The fractal window's status bar: three panels of 150, 150 and 120 pixels
// side by side from the left edge, cut off at the window's edge, never over
// one another; the first panel's text reads whole at the default size.
#include <QLabel>
#include <QStatusBar>

#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Each panel starts where the one before it ends, keeps its width and lies
// inside the bar's height.
void expectSideBySide(TMDIChild* child) {
    const int widths[3] = {150, 150, 120};
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const QRect g = child->Panels[i]->geometry();
        EXPECT_EQ(child->StatusBar1, child->Panels[i]->parentWidget()) << i;
        EXPECT_EQ(x, g.left()) << i;
        EXPECT_EQ(widths[i], g.width()) << i;
        EXPECT_GE(g.top(), 0) << i;
        EXPECT_LE(g.bottom(), child->StatusBar1->height() - 1) << i;
        x += widths[i];
    }
}

TEST_F(WindowTest, StatusPanelsStandSideBySideAndTheFirstReadsWholeAtTheDefaultSize) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    // The default window, sized to its 160 by 120 picture.
    ASSERT_LT(child->width(), 200);
    EXPECT_EQ(child->width(), child->StatusBar1->width());
    expectSideBySide(child);

    // The longest text of the first panel fits its inside, and the panel ends
    // before the window's edge.
    const QString longest = QStringLiteral("cx=-1.9999999999999");
    QLabel* first = child->Panels[0];
    first->setText(longest);
    EXPECT_LE(first->fontMetrics().horizontalAdvance(longest), first->contentsRect().width() - 2 * first->margin());
    EXPECT_GE(first->contentsRect().height(), first->fontMetrics().height());
    EXPECT_LE(first->geometry().right(), child->StatusBar1->width() - 1);
}

TEST_F(WindowTest, StatusPanelsKeepTheirPlacesInWindowsOfEveryWidth) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    for (int width : {60, 194, 299, 420, 700}) {
        child->setClientSize(QSize(width, 174));
        QTest::qWait(1);
        ASSERT_EQ(width, child->width());
        EXPECT_EQ(width, child->StatusBar1->width());
        expectSideBySide(child);
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
