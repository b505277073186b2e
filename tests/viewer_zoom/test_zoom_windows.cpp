// Zoom, selection and Julia picking through the fractal windows' mouse events:
// the reshaped selection and the mouse texts, zoom in place with its preview,
// zoom into new views through the one hand-over, the refused zoom to a
// rectangle of no extent, the Julia pick with its frozen constant, Inside Out
// and the Clear Rectangle commands.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>

#include "mouse.h"
#include "tool_windows.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

using Results = std::vector<RenderResult>;

// A number as the status panels show it: fixed notation with the locale's separator.
QString fixedText(double value, int decimals) {
    // QString::number writes a point whatever the locale, so the separator is exchanged
    // afterwards. With a decimal comma, 1.0 at 2 decimals becomes "1,00".
    QString text = QString::number(value, 'f', decimals);
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// Adds to the window fixture a reset of the zoom hand-over and a check that recomputes the zoom
// rectangle and its magnification from a selection.
class ZoomWindowTest : public WindowTest {
protected:
    void TearDown() override {
        // The hand-over is shared by the whole program and keeps the last zoom's values after use,
        // so without this reset they would carry over into the next test.
        programZoomHandOver() = ZoomHandOver{};
        WindowTest::TearDown();
    }

    // The edges of the zoom rectangle for a reshaped selection of the window's picture.
    static void expectZoomRectangle(const FractalParams& r, const QRect& s) {
        // The sizes are taken as doubles because the selection's coordinates are ints: 17 / 160 in
        // integers would be 0.
        const double W = r.imageWidth, H = r.imageHeight;
        EXPECT_DOUBLE_EQ((r.xmax - r.xmin) * (s.left() / W) + r.xmin, r.zoomX1);
        // The right edge is left plus width, one past the last selected column, and not
        // QRect::right(). A selection 46 wide at 17 ends at 63 / 160 of the width, which in a view
        // from -7/3 to 7/3 is about -0.4958.
        EXPECT_DOUBLE_EQ((r.xmax - r.xmin) * ((s.left() + s.width()) / W) + r.xmin, r.zoomX2);
        EXPECT_DOUBLE_EQ((r.ymax - r.ymin) * (s.top() / H) + r.ymin, r.zoomY1);
        EXPECT_DOUBLE_EQ((r.ymax - r.ymin) * ((s.top() + s.height()) / H) + r.ymin, r.zoomY2);
        // The mean of half the width and half the height. For 46 by 34 pixels in a view of 14/3 by
        // 7/2 the halves are about 0.6708 and 0.4958, their mean 0.5833, and the new magnification
        // 2 / 0.5833, about 3.43.
        const double m = (std::fabs(r.zoomX2 - r.zoomX1) * 0.5 + std::fabs(r.zoomY2 - r.zoomY1) * 0.5) * 0.5;
        EXPECT_DOUBLE_EQ(1.0 / m * 2.0, r.newMagnification);
    }
};

TEST_F(ZoomWindowTest, SelectionIsReshapedToThePictureAndTheMouseTextsFollow) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const FractalParams& r = child->rec();
    EXPECT_FALSE(mainForm()->Zoom->isEnabled());

    // 40 by 40 at left 20, top 10.
    dragMouse(child, {20, 10}, {59, 49});
    // The reshaping keeps the centre at (40, 30) and brings the sides close to the picture's 4:3.
    // Here width and height still add up to 80, now as 46 and 34.
    EXPECT_EQ(QRect(17, 13, 46, 34), child->PGImage1->selection());
    expectZoomRectangle(r, QRect(17, 13, 46, 34));
    EXPECT_TRUE(mainForm()->Zoom->isEnabled());

    // The texts of the last move, over column 59 and row 49.
    const FractalDocument& d = *child->doc;
    const double cx = 59 * ((d.planeXMax - d.planeXMin) / 160) + d.planeXMin;
    const double cy = 49 * ((d.planeYMax - d.planeYMin) / 120) + d.planeYMin;
    EXPECT_EQ(cx, child->mouseCX);
    EXPECT_EQ(cy, child->mouseCY);
    EXPECT_EQ(QStringLiteral("cx=") + fixedText(cx, 13), child->Panels[0]->text());
    EXPECT_EQ(QStringLiteral("cy=") + fixedText(cy, 13), child->Panels[1]->text());
    // Both numbers are 1.00, although the selection already has a larger new magnification: the
    // message still dates from the last move of the drag. The next move, below, brings in the new
    // value.
    EXPECT_EQ(QStringLiteral("magnification=%1, new magnification=%1").arg(fixedText(1.0, 2)),
              mainForm()->StatusBar->currentMessage());
    moveMouse(child, {0, 0});
    EXPECT_EQ(QStringLiteral("magnification=%1, new magnification=%2")
                  .arg(fixedText(1.0, 2), fixedText(r.newMagnification, 2)),
              mainForm()->StatusBar->currentMessage());
    // Column 0 lies on the left border of the plane, which is -7/3 at magnification 1 around 0.
    EXPECT_EQ(QStringLiteral("cx=") + fixedText(-7.0 / 3.0, 13), child->Panels[0]->text());

    // Moving the selection keeps its shape and moves the zoom rectangle along.
    dragMouse(child, {30, 20}, {40, 25});
    EXPECT_EQ(QRect(27, 18, 46, 34), child->PGImage1->selection());
    expectZoomRectangle(r, QRect(27, 18, 46, 34));
}

TEST_F(ZoomWindowTest, DoubleClickZoomsInPlaceAroundTheRectangle) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    dragMouse(child, {100, 60}, {139, 109});
    // A copy, since the zoom overwrites the centre and magnification in the window's own record.
    const FractalParams before = child->rec();
    RenderLog log(child);
    // The double-click is inside the rectangle but away from its middle, so the checks below can
    // tell the rectangle's centre from the clicked point.
    sendMouse(child, QEvent::MouseButtonDblClick, {110, 70}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);

    const FractalParams& r = child->rec();
    // Computed in the same form as the centre is expected to be, because the comparison below is
    // exact and another order of operations could round differently.
    const double x = before.zoomX1 + (before.zoomX2 - before.zoomX1) * 0.5;
    const double y = before.zoomY1 + (before.zoomY2 - before.zoomY1) * 0.5;
    EXPECT_EQ(x, r.xcenter);
    EXPECT_EQ(y, r.ycenter);
    EXPECT_EQ(before.newMagnification, r.magnification);
    // The render fitted the new extents to the picture around that centre.
    const double half = 2.0 / r.magnification;
    EXPECT_NEAR(x - half * 7.0 / 6.0, r.xmin, 1e-12);
    EXPECT_NEAR(y + half * 7.0 / 8.0, r.ymax, 1e-12);
    EXPECT_FALSE(child->PGImage1->hasSelection());
    EXPECT_EQ(PictureView::amNone, child->PGImage1->actionMode());
    EXPECT_FALSE(mainForm()->Zoom->isEnabled());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(ZoomWindowTest, ThePreviewShowsTheSelectionScaledUpUntilTheRenderRuns) {
    TMDIChild* first = drawnWindow();
    TMDIChild* second = drawnWindow();
    ASSERT_TRUE(first && second);
    dragMouse(second, {20, 10}, {59, 49});  // reshaped to 46 by 34 at 17, 13
    // QImage::copy makes a deep copy, so the old pixels remain for comparison once the preview and
    // the render have replaced them.
    const QImage old = second->doc->picture.copy();
    QImage preview;
    bool waited = false;
    RenderLog log(second);
    // The zoom comes while the first window renders, so its render waits and
    // the preview can be seen.
    QMetaObject::invokeMethod(
        mainForm(),
        [&] {
            // Zoom1Click returns here with its render still queued, so the picture copied next
            // holds the preview and not the result. The empty log and the pending job confirm that
            // order.
            second->Zoom1Click();
            preview = second->doc->picture.copy();
            waited = log.results.empty() && mainForm()->jobsPending();
        },
        Qt::QueuedConnection);
    // The zoom has to be queued before this call: it runs from the event loop while this render is
    // under way. The lambda refers to locals of the test, which outlive it because of the wait
    // below.
    first->Draw1Click();
    ASSERT_TRUE(waitFor([&] { return !log.results.empty(); }));
    EXPECT_TRUE(waited);
    ASSERT_EQ(QSize(160, 120), preview.size());
    // Picture pixel (x, y) of the preview shows old pixel (17 + x * 46 / 160, 13 + y * 34 / 120).
    for (const QPoint p : {QPoint(80, 60), QPoint(5, 5), QPoint(150, 110), QPoint(40, 100)}) {
        // The added 0.5 samples at the middle of the preview pixel, and int drops the fraction.
        // For (80, 60) the offsets are 23.14 and 17.14, which gives old pixel (40, 30), the centre
        // of the selection.
        const QPoint from(17 + int((p.x() + 0.5) * 46 / 160), 13 + int((p.y() + 0.5) * 34 / 120));
        EXPECT_EQ(old.pixel(from), preview.pixel(p)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_NE(preview, second->doc->picture);
}

TEST_F(ZoomWindowTest, ZoomNeedsASelectionWithExtent) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    RenderLog log(child);
    mainForm()->ZoomClick();
    EXPECT_EQ(1, ScriptedPlatform::count("there is nothing selected"));

    // So deep that the whole picture lies within one step of the doubles:
    // the zoom rectangle has no extent and its new magnification is 0.
    FractalParams& r = child->rec();
    r.xcenter = 1.0;
    r.ycenter = 1.0;
    // The half width is about 2.3e-17, while the nearest double below 1.0 is 1.1e-16 away, so both
    // borders round to 1.0.
    r.magnification = 1e17;
    child->Draw1Click();
    ASSERT_EQ(1u, log.results.size());
    dragMouse(child, {20, 10}, {59, 49});
    ASSERT_TRUE(child->PGImage1->hasSelection());
    // Dividing by a mean extent of 0 would give infinity; the record holds 0 instead, which marks
    // a rectangle that cannot be zoomed into.
    EXPECT_EQ(0.0, r.newMagnification);
    for (bool newView : {false, true}) {
        // Cleared in each round so that the count of 1 belongs to this zoom alone. Both ways of
        // zooming must refuse before they change the record, start a render, open a window or drop
        // the selection.
        ScriptedPlatform::messages.clear();
        mainForm()->NewView->setChecked(newView);
        child->Zoom1Click();
        EXPECT_EQ(1, ScriptedPlatform::count("the selected rectangle is too small to zoom into")) << newView;
        EXPECT_EQ(1e17, r.magnification);
        EXPECT_EQ(1.0, r.xcenter);
        EXPECT_EQ(1.0, r.ycenter);
        EXPECT_EQ(1u, log.results.size());
        EXPECT_EQ(1, mainForm()->fractalWindowCount());
        EXPECT_TRUE(child->PGImage1->hasSelection());
    }
    EXPECT_EQ(kProgramName, applicationTitle());
}

TEST_F(ZoomWindowTest, ZoomIntoNewViewsThroughTheHandOver) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.fll"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(formula), copy));

    TMDIChild* a = drawnWindow();
    ASSERT_NE(nullptr, a);
    // The source is made larger than a new window's 160 by 120, so that a picture size wrongly
    // taken over by the new view would show.
    a->rec().imageWidth = 640;
    a->rec().imageHeight = 480;
    RenderLog logA(a);
    a->TP01Click();
    ASSERT_EQ(Results{RenderResult::Finished}, logA.results);
    ASSERT_EQ(QSize(640, 480), a->doc->picture.size());

    // Stays checked for the rest of the test, so the zoom from the second source window opens a
    // new view too.
    mainForm()->NewView->setChecked(true);
    forms().Form4->show();
    ASSERT_TRUE(mainForm()->Params->isChecked());

    dragMouse(a, {20, 10}, {59, 49});
    const FractalParams fromA = a->rec();
    a->Zoom1Click();
    EXPECT_FALSE(forms().Form4->isVisible());
    EXPECT_FALSE(mainForm()->Params->isChecked());
    EXPECT_FALSE(a->PGImage1->hasSelection());
    EXPECT_EQ(PictureView::amNone, a->PGImage1->actionMode());
    EXPECT_EQ(Results{RenderResult::Finished}, logA.results);  // no render in the old window

    TMDIChild* c = commandedWindow();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(QStringLiteral("Volmar-2"), c->windowTitle());
    // A reference to the live record, so the later checks through it notice if another window or
    // the next zoom changes this view's files.
    const FractalParams& rc = c->rec();
    EXPECT_EQ(160, rc.imageWidth);
    EXPECT_EQ(120, rc.imageHeight);
    EXPECT_EQ(QSize(160, 120), c->doc->picture.size());
    EXPECT_FALSE(allBlack(c->doc->picture));
    EXPECT_EQ(fromA.zoomX1 + (fromA.zoomX2 - fromA.zoomX1) * 0.5, rc.xcenter);
    EXPECT_EQ(fromA.zoomY1 + (fromA.zoomY2 - fromA.zoomY1) * 0.5, rc.ycenter);
    EXPECT_EQ(fromA.newMagnification, rc.magnification);
    EXPECT_EQ(0.0, rc.newMagnification);
    EXPECT_EQ(fromA.Maxit, rc.Maxit);
    EXPECT_EQ(fromA.blendMethod, rc.blendMethod);
    EXPECT_EQ(formula, programZoomHandOver().texts.formulaFile);
    EXPECT_EQ(formula, rc.formulaFile);
    EXPECT_EQ(kProgramName, applicationTitle());

    // A window drawn from another file, zoomed into a new view as well.
    TMDIChild* b = newWindow(copy.toStdString(), render);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(formula, rc.formulaFile);
    dragMouse(b, {30, 30}, {69, 69});
    b->Zoom1Click();
    TMDIChild* d = commandedWindow();
    ASSERT_NE(nullptr, d);
    // Windows are numbered as they open: the two sources are 1 and 3, their new views 2 and 4.
    EXPECT_EQ(QStringLiteral("Volmar-4"), d->windowTitle());
    // The hand-over now holds the second zoom's file; each new window keeps
    // the file it was drawn with.
    EXPECT_EQ(copy.toStdString(), programZoomHandOver().texts.formulaFile);
    EXPECT_EQ(copy.toStdString(), d->rec().formulaFile);
    EXPECT_EQ(formula, rc.formulaFile);
    EXPECT_EQ(render, rc.renderFile);
    EXPECT_EQ(render, d->rec().renderFile);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(ZoomWindowTest, JuliaPickDrawsWithThePointAndThenFixesIt) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    FractalParams& r = child->rec();
    // Moves the view away from centre 0 and magnification 1, as the reset by the pick could not be
    // seen otherwise.
    r.xcenter = 0.5;
    r.magnification = 3.0;
    RenderLog log(child);
    child->Draw1Click();

    child->JuliaMode1Click();
    EXPECT_EQ(1, r.juliaMode);
    EXPECT_EQ(0, r.juliaFixed);
    EXPECT_EQ(PictureView::amNone, child->PGImage1->actionMode());
    EXPECT_TRUE(child->JuliaMode1->isChecked());
    EXPECT_TRUE(child->JuliaMode2->isChecked());
    EXPECT_TRUE(mainForm()->Julia->isChecked());
    moveMouse(child, {40, 30});
    EXPECT_EQ(Qt::BitmapCursor, child->PGImage1->viewport()->cursor().shape());  // the ellipse

    // Kept in locals because later moves overwrite the mouse position. Column 40 is a quarter of
    // the way across; with centre 0.5 and half width 7/9 that is about 0.111.
    const double pickedX = child->mouseCX;
    const double pickedY = child->mouseCY;
    EXPECT_EQ(40 * ((child->doc->planeXMax - child->doc->planeXMin) / 160) + child->doc->planeXMin, pickedX);
    pressMouse(child, {40, 30});
    releaseMouse(child, {40, 30});
    // One render from Draw1Click and one from the pick, which has finished when the mouse events
    // return.
    ASSERT_EQ(2u, log.results.size());
    EXPECT_EQ(RenderResult::Finished, log.results.back());
    EXPECT_EQ(pickedX, r.JuliaX);
    EXPECT_EQ(pickedY, r.JuliaY);
    EXPECT_EQ(1.0, r.magnification);  // the view was reset
    EXPECT_EQ(0.0, r.xcenter);
    EXPECT_EQ(r.JuliaX, r.cx);  // every pixel took the picked point
    EXPECT_EQ(r.JuliaY, r.cy);
    EXPECT_EQ(1, r.juliaFixed);
    EXPECT_EQ(PictureView::amMoveResizeCreateSelection, child->PGImage1->actionMode());
    EXPECT_FALSE(child->PGImage1->hasSelection());
    moveMouse(child, {41, 30});
    EXPECT_EQ(Qt::CrossCursor, child->PGImage1->viewport()->cursor().shape());

    // The constant is frozen: a new render leaves c alone, a click picks nothing.
    r.JuliaX = 0.25;
    r.JuliaY = -0.25;
    child->Draw1Click();
    ASSERT_EQ(3u, log.results.size());
    EXPECT_EQ(pickedX, r.cx);
    EXPECT_EQ(pickedY, r.cy);
    pressMouse(child, {10, 10});
    releaseMouse(child, {10, 10});
    EXPECT_EQ(0.25, r.JuliaX);
    EXPECT_EQ(3u, log.results.size());

    // A click with Shift held goes back to making selections.
    child->PGImage1->setActionMode(PictureView::amNone);
    pressMouse(child, {10, 10}, Qt::LeftButton, Qt::ShiftModifier);
    releaseMouse(child, {10, 10});
    EXPECT_EQ(PictureView::amMoveResizeCreateSelection, child->PGImage1->actionMode());
    EXPECT_EQ(3u, log.results.size());

    child->JuliaMode1Click();
    EXPECT_EQ(0, r.juliaMode);
    EXPECT_EQ(0, r.juliaFixed);
    EXPECT_FALSE(mainForm()->Julia->isChecked());
}

TEST_F(ZoomWindowTest, JuliaPickIntoANewView) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    RenderLog log(child);
    mainForm()->JuliaClick();
    ASSERT_EQ(1, child->rec().juliaMode);
    mainForm()->NewView->setChecked(true);
    moveMouse(child, {120, 90});
    pressMouse(child, {120, 90});
    releaseMouse(child, {120, 90});
    // The pick belongs to the new view: the source window neither renders nor has its constant
    // fixed.
    EXPECT_TRUE(log.results.empty());
    EXPECT_EQ(0, child->rec().juliaFixed);

    TMDIChild* view = commandedWindow();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(child, view);
    const FractalParams& r = view->rec();
    EXPECT_EQ(1.0, r.magnification);
    EXPECT_EQ(0.0, r.xcenter);
    EXPECT_EQ(0.0, r.ycenter);
    EXPECT_EQ(1, r.juliaMode);
    EXPECT_EQ(1, r.juliaFixed);  // after its first render
    // No mouse move has followed the pick, so the source window still holds the picked point, for
    // column 120 about 1.1667.
    EXPECT_EQ(child->mouseCX, r.JuliaX);
    EXPECT_EQ(child->mouseCY, r.JuliaY);
    EXPECT_EQ(r.JuliaX, r.cx);
    EXPECT_EQ(r.JuliaY, r.cy);
}

TEST_F(ZoomWindowTest, InsideOutTwiceGivesThePlainPictureBack) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage plain = child->doc->picture.copy();
    RenderLog log(child);
    child->InsideOut1Click();
    EXPECT_EQ(1, child->rec().insideOut);
    EXPECT_TRUE(child->InsideOut1->isChecked());
    EXPECT_TRUE(child->InsideOut2->isChecked());
    EXPECT_NE(plain, child->doc->picture);
    child->InsideOut1Click();
    EXPECT_EQ(0, child->rec().insideOut);
    EXPECT_FALSE(child->InsideOut1->isChecked());
    // Compared pixel for pixel, which relies on two renders with equal parameters giving identical
    // pictures.
    EXPECT_EQ(plain, child->doc->picture);
    EXPECT_EQ((Results{RenderResult::Finished, RenderResult::Finished}), log.results);
}

TEST_F(ZoomWindowTest, ClearRectangleCommands) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    FractalParams& r = child->rec();
    dragMouse(child, {20, 10}, {59, 49});
    const double selected = r.newMagnification;
    // If the two magnifications were equal, the checks could not tell the commands apart: the
    // first keeps the new magnification of the cleared selection, the second sets it back to the
    // current one.
    ASSERT_NE(r.magnification, selected);
    child->ClearRectangle1Click();
    EXPECT_FALSE(child->PGImage1->hasSelection());
    EXPECT_FALSE(mainForm()->Zoom->isEnabled());
    EXPECT_EQ(selected, r.newMagnification);

    dragMouse(child, {20, 10}, {59, 49});
    child->ClearRectangle2Click();
    EXPECT_FALSE(child->PGImage1->hasSelection());
    EXPECT_EQ(r.magnification, r.newMagnification);
}

}  // namespace
}  // namespace volmar::viewer::testing
