// Resizing the selection by its edges and corners: the hit-testing and drag
// geometry of the picture view, and through the fractal windows' mouse events
// the zoom that follows a resize, the cursors over the handles and the handles
// drawn on the picture.
#include <QMdiSubWindow>
#include <QTest>

#include "mouse.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

using G = SelectionGrab;

const char* grabName(G grab) {
    switch (grab) {
    case G::None: return "None";
    case G::Move: return "Move";
    case G::Left: return "Left";
    case G::Top: return "Top";
    case G::Right: return "Right";
    case G::Bottom: return "Bottom";
    case G::TopLeft: return "TopLeft";
    case G::TopRight: return "TopRight";
    case G::BottomLeft: return "BottomLeft";
    case G::BottomRight: return "BottomRight";
    }
    return "?";
}

// Columns 20 to 59, rows 10 to 49.
const QRect kSelection(20, 10, 40, 40);

TEST(SelectionGeometry, GrabsEdgesAndCornersWithinAFewScreenPixels) {
    struct Case {
        QRect selection;
        double zoom;  // screen pixels per picture pixel
        QPoint at;
        G grab;
    };
    const Case cases[] = {
        {kSelection, 1.0, {59, 30}, G::Right},        // on the edge
        {kSelection, 1.0, {63, 30}, G::Right},        // 4 pixels outside
        {kSelection, 1.0, {64, 30}, G::None},         // 5 outside: a new selection
        {kSelection, 1.0, {55, 30}, G::Right},        // 4 inside
        {kSelection, 1.0, {54, 30}, G::Move},         // 5 inside
        {kSelection, 1.0, {16, 30}, G::Left},
        {kSelection, 1.0, {40, 6}, G::Top},
        {kSelection, 1.0, {40, 53}, G::Bottom},
        {kSelection, 1.0, {40, 54}, G::None},
        {kSelection, 1.0, {17, 7}, G::TopLeft},
        {kSelection, 1.0, {59, 10}, G::TopRight},
        {kSelection, 1.0, {20, 49}, G::BottomLeft},
        {kSelection, 1.0, {62, 52}, G::BottomRight},
        {kSelection, 1.0, {63, 5}, G::None},          // beside a corner, beyond reach upwards
        {kSelection, 1.0, {40, 30}, G::Move},
        // Shown enlarged, the reach shrinks in picture pixels; shown reduced, it grows.
        {kSelection, 2.0, {61, 30}, G::Right},
        {kSelection, 2.0, {62, 30}, G::None},
        {kSelection, 2.0, {57, 30}, G::Right},
        {kSelection, 2.0, {56, 30}, G::Move},
        {kSelection, 0.5, {67, 30}, G::Right},
        {kSelection, 0.5, {68, 30}, G::None},
        {kSelection, 0.5, {51, 30}, G::Right},
        {kSelection, 0.5, {50, 30}, G::Move},
        // A small selection keeps its middle for moving it.
        {QRect(10, 10, 6, 6), 1.0, {11, 12}, G::Left},
        {QRect(10, 10, 6, 6), 1.0, {12, 12}, G::Move},
        {QRect(10, 10, 6, 6), 1.0, {13, 13}, G::Move},
        {QRect(10, 10, 6, 6), 1.0, {7, 12}, G::Left},
        {QRect(10, 10, 1, 1), 1.0, {10, 10}, G::BottomRight},
        {QRect(), 1.0, {0, 0}, G::None},
    };
    for (const Case& c : cases) {
        const G grab = selectionGrabAt(c.selection, c.at, c.zoom);
        EXPECT_EQ(c.grab, grab) << "zoom " << c.zoom << " at " << c.at.x() << "," << c.at.y() << ": "
                                << grabName(grab);
    }
}

TEST(SelectionGeometry, DragsStayInThePictureAndTurnOver) {
    const QSize picture(160, 120);
    struct Case {
        const char* what;
        G grab;
        QPoint delta;
        QRect rect;
        G after;
    };
    const Case cases[] = {
        {"right edge out", G::Right, {20, 5}, QRect(20, 10, 60, 40), G::Right},
        {"right edge to the border", G::Right, {200, 0}, QRect(20, 10, 140, 40), G::Right},
        {"left edge onto the right one", G::Left, {39, 0}, QRect(59, 10, 1, 40), G::Left},
        {"left edge past the right one", G::Left, {60, 0}, QRect(59, 10, 22, 40), G::Right},
        {"bottom edge past the top and out", G::Bottom, {0, -100}, QRect(20, 0, 40, 11), G::Top},
        {"top-left corner in", G::TopLeft, {-10, -6}, QRect(10, 4, 50, 46), G::TopLeft},
        {"top-left corner past both", G::TopLeft, {60, 50}, QRect(59, 49, 22, 12), G::BottomRight},
        {"top-right corner past both and out", G::TopRight, {-100, 200}, QRect(0, 49, 21, 71), G::BottomLeft},
        {"move", G::Move, {15, 5}, QRect(35, 15, 40, 40), G::Move},
        {"move stops at the border", G::Move, {-100, 200}, QRect(0, 80, 40, 40), G::Move},
        {"no grab", G::None, {15, 5}, kSelection, G::None},
    };
    for (const Case& c : cases) {
        const SelectionDrag d = dragSelection(kSelection, c.grab, c.delta, picture);
        EXPECT_EQ(c.rect, d.rect) << c.what;
        EXPECT_EQ(c.after, d.grab) << c.what << ": " << grabName(d.grab);
    }
}

// The handles lie where they grab: every pixel of a handle grabs its side or
// corner, down to selections of 8 pixels, and the handles stay 3 to 7 pixels.
TEST(SelectionGeometry, EveryPixelOfAHandleGrabsIt) {
    const G order[8] = {G::TopLeft, G::Top, G::TopRight, G::Right, G::BottomRight, G::Bottom, G::BottomLeft, G::Left};
    for (const QRect& selection :
         {QRect(0, 0, 160, 120), kSelection, QRect(17, 13, 46, 34), QRect(30, 30, 12, 9), QRect(5, 5, 8, 8)}) {
        const std::array<QRect, 8> handles = selectionHandles(selection);
        for (int i = 0; i < 8; ++i) {
            EXPECT_GE(handles[i].width(), 3);
            EXPECT_LE(handles[i].width(), 7);
            EXPECT_EQ(handles[i].width(), handles[i].height());
            for (int y = handles[i].top(); y <= handles[i].bottom(); ++y)
                for (int x = handles[i].left(); x <= handles[i].right(); ++x)
                    EXPECT_EQ(order[i], selectionGrabAt(selection, {x, y}, 1.0))
                        << selection.width() << "x" << selection.height() << " handle " << grabName(order[i])
                        << " pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(7, selectionHandles(kSelection)[0].width());
    EXPECT_EQ(3, selectionHandles(QRect(5, 5, 8, 8))[0].width());
}

class SelectionResizeTest : public WindowTest {
protected:
    void closeWindow(TMDIChild* child) {
        QPointer<QMdiSubWindow> sub = child->subWindow();
        sub->close();
        EXPECT_TRUE(waitFor([&] { return !sub; }));
    }
};

// On a 160 x 120 picture a selection of 40 x 40 at (20, 10) is dragged from
// `press` to `release`; it must zoom as a selection dragged directly from
// `from` to `to` in a second window does.
TEST_F(SelectionResizeTest, AResizedSelectionZoomsAsOneMadeAtItsSize) {
    struct Case {
        const char* what;
        QPoint press, release;
        QPoint from, to;
    };
    const Case cases[] = {
        {"right edge to 60 wide", {59, 30}, {79, 30}, {20, 10}, {79, 49}},
        {"right edge grabbed 3 pixels outside", {62, 30}, {82, 30}, {20, 10}, {79, 49}},
        {"top-left corner", {20, 10}, {10, 4}, {10, 4}, {59, 49}},
        {"bottom-right corner grabbed inside", {57, 47}, {69, 59}, {20, 10}, {71, 61}},
        {"left edge past the right one", {20, 30}, {80, 30}, {59, 10}, {80, 49}},
        {"bottom edge past the top and off the picture", {40, 49}, {40, -30}, {20, 0}, {59, 10}},
        {"top-right corner past both opposite edges", {59, 10}, {0, 60}, {0, 49}, {20, 60}},
        {"a press inside moves", {40, 30}, {50, 35}, {30, 15}, {69, 54}},
        {"a press outside makes a new one", {100, 60}, {139, 109}, {100, 60}, {139, 109}},
        {"a press beyond the grab distance makes a new one", {64, 30}, {100, 80}, {64, 30}, {100, 80}},
    };
    // Resizes in `resized`, selects directly in `direct`, zooms both in place.
    const auto compare = [](TMDIChild* resized, TMDIChild* direct, const Case& c) {
        ASSERT_EQ(QSize(160, 120), resized->doc->picture.size());
        resized->PGImage1->setSelection(kSelection);
        dragMouse(resized, c.press, c.release);
        dragMouse(direct, c.from, c.to);

        ASSERT_TRUE(resized->PGImage1->hasSelection());
        EXPECT_EQ(direct->PGImage1->selection(), resized->PGImage1->selection());
        const FractalParams& r = resized->rec();
        const FractalParams& d = direct->rec();
        EXPECT_EQ(d.zoomX1, r.zoomX1);
        EXPECT_EQ(d.zoomX2, r.zoomX2);
        EXPECT_EQ(d.zoomY1, r.zoomY1);
        EXPECT_EQ(d.zoomY2, r.zoomY2);
        EXPECT_EQ(d.newMagnification, r.newMagnification);

        RenderLog logResized(resized), logDirect(direct);
        resized->Zoom1Click();
        direct->Zoom1Click();
        ASSERT_EQ(1u, logResized.results.size());
        ASSERT_EQ(1u, logDirect.results.size());
        EXPECT_EQ(d.xcenter, r.xcenter);
        EXPECT_EQ(d.ycenter, r.ycenter);
        EXPECT_EQ(d.magnification, r.magnification);
        EXPECT_EQ(direct->doc->picture, resized->doc->picture);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMDIChild* resized = drawnWindow();
        TMDIChild* direct = drawnWindow();
        ASSERT_TRUE(resized && direct);
        compare(resized, direct, c);
        closeWindow(resized);
        closeWindow(direct);
    }
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// A rectangle dragged from its bottom-right to its top-left pixel covers both,
// as one dragged the other way does.
TEST_F(SelectionResizeTest, ASelectionDraggedBackwardsCoversBothEndPixels) {
    TMDIChild* forwards = drawnWindow();
    TMDIChild* backwards = drawnWindow();
    ASSERT_TRUE(forwards && backwards);
    dragMouse(forwards, {20, 10}, {59, 49});
    dragMouse(backwards, {59, 49}, {20, 10});
    EXPECT_EQ(QRect(17, 13, 46, 34), forwards->PGImage1->selection());
    EXPECT_EQ(forwards->PGImage1->selection(), backwards->PGImage1->selection());
    EXPECT_EQ(forwards->rec().newMagnification, backwards->rec().newMagnification);
}

// A resize to less than 2 pixels leaves no selection, as such a new one would.
TEST_F(SelectionResizeTest, AResizeToASlitLeavesNoSelection) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->PGImage1->setSelection(kSelection);
    dragMouse(child, {40, 49}, {40, 10});  // bottom edge onto the top one
    EXPECT_FALSE(child->PGImage1->hasSelection());
    EXPECT_FALSE(mainForm()->Zoom->isEnabled());
}

TEST_F(SelectionResizeTest, TheCursorShowsWhatAPressWouldDo) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->PGImage1->setSelection(kSelection);
    QWidget* viewport = child->PGImage1->viewport();
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {{59, 30}, Qt::SizeHorCursor},   {{17, 30}, Qt::SizeHorCursor},   {{40, 10}, Qt::SizeVerCursor},
        {{40, 52}, Qt::SizeVerCursor},   {{20, 10}, Qt::SizeFDiagCursor}, {{61, 51}, Qt::SizeFDiagCursor},
        {{59, 10}, Qt::SizeBDiagCursor}, {{20, 49}, Qt::SizeBDiagCursor}, {{40, 30}, Qt::CrossCursor},
        {{100, 100}, Qt::CrossCursor},
    };
    for (const auto& c : cases) {
        moveMouse(child, c.at);
        EXPECT_EQ(c.shape, viewport->cursor().shape()) << c.at.x() << "," << c.at.y();
    }

    // Dragged past the opposite side, a corner becomes the other diagonal.
    moveMouse(child, {20, 10});
    pressMouse(child, {20, 10});
    moveMouse(child, {80, 5}, Qt::LeftButton);
    EXPECT_EQ(Qt::SizeBDiagCursor, viewport->cursor().shape());
    releaseMouse(child, {80, 5});

    // Without the selection mode the edges grab nothing.
    child->PGImage1->setSelection(kSelection);
    child->PGImage1->setActionMode(PictureView::amNone);
    moveMouse(child, {59, 30});
    EXPECT_EQ(Qt::CrossCursor, viewport->cursor().shape());
}

TEST_F(SelectionResizeTest, HandlesAreDrawnAtTheCornersAndEdgeMiddles) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->doc->picture.fill(Qt::black);
    child->PGImage1->pictureChanged();
    child->PGImage1->setSelection(kSelection);
    const QPoint origin = child->PGImage1->pictureRect().topLeft();
    const auto shown = [&](QPoint at) {
        return child->PGImage1->viewport()->grab().toImage().pixelColor(origin + at);
    };
    // Two pixels outside the outline: the white inside of a 7-pixel handle.
    for (const QPoint at : {QPoint(18, 8), QPoint(39, 8), QPoint(61, 8), QPoint(61, 29), QPoint(61, 51),
                            QPoint(39, 51), QPoint(18, 51), QPoint(18, 29)})
        EXPECT_EQ(QColor(Qt::white), shown(at)) << at.x() << "," << at.y();
    // Between the handles the picture shows.
    EXPECT_EQ(QColor(Qt::black), shown({30, 8}));
    EXPECT_EQ(QColor(Qt::black), shown({61, 40}));

    // No handles where they would not work.
    child->PGImage1->setActionMode(PictureView::amNone);
    EXPECT_EQ(QColor(Qt::black), shown({18, 8}));
}

}  // namespace
}  // namespace volmar::viewer::testing
