// A fresh main window on the test screen for the scenes of where the tool
// windows go, with what those scenes share.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

#include "test_screen.h"
#include "tool_windows.h"
#include "window_fixture.h"
#include "window_placement.h"

namespace volmar::viewer::testing {

class PlacementScene : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QSize(VOLMAR_TEST_SCREEN_WIDTH, VOLMAR_TEST_SCREEN_HEIGHT),
                  mainForm()->screen()->availableGeometry().size());
    }

    // The part of the workspace that shows on the screen.
    static QRect visible() { return visibleArea(mainForm()->ClientWindow->viewport()); }

    // Moves a fractal window's frame to the global point `at`.
    static void moveFrameTo(QMdiSubWindow* sub, const QPoint& at) {
        sub->move(sub->pos() + at - sub->mapToGlobal(QPoint(0, 0)));
        QTest::qWait(1);
    }

    // The title bars of the shown fractal windows; a minimised one is
    // nothing else.
    static QList<QRect> titleBars() {
        QList<QRect> bars;
        for (const TMDIChild* child : mainForm()->fractalWindows()) {
            const QMdiSubWindow* sub = child->subWindow();
            if (!sub->isVisible()) continue;
            const QRect bar = sub->isMinimized() ? QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size()) : titleBar(sub);
            if (!bar.isEmpty()) bars.append(bar);
        }
        return bars;
    }

    // The active window drawn anew by XY Size at the size of the menu's
    // `preset` item.
    static void applySize(TMDIChild* child, int preset) {
        TXYSize* xy = forms().XYSize;
        ASSERT_TRUE(xy->isVisible());
        const TXYSize::Preset& p = TXYSize::presets()[preset];
        xy->SizeItems[preset]->trigger();
        QTest::mouseClick(xy->RxSpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return child->doc->picture.size() == QSize(p.width, p.height) && !child->doc->rendering();
        }));
        QTest::qWait(1);
    }
};

// Indexes into the "Size" menu of XY Size.
enum { Size640x480 = 3, Size1280x960 = 5, Size1600x1200 = 6 };

}  // namespace volmar::viewer::testing
