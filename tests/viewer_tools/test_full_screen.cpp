// The full-screen window with the cursor display count, the About box and the
// hand cursor.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "cursors.h"
#include "tools_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Drives the full-screen picture window, the About box and the hand cursor through menu actions,
// click handlers and simulated mouse and key input. The state shared by the full-screen tests is
// the cursor display count: opening the window takes one off it, and a press on the picture or
// closing the window gives that one back. The tests compare against a count read beforehand, so
// they do not depend on its absolute value. The cursor registration test needs no forms and runs
// without the window fixture.
TForm1* fullScreen() { return forms().Form1; }

TEST_F(WindowTest, FullScreenShowsACopyOfThePictureWithTheCursorHidden) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const int before = cursorDisplayCount();
    mainForm()->FullScreen->trigger();
    TForm1* f = fullScreen();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(child->windowTitle(), f->windowTitle());
    EXPECT_EQ(child->doc->picture, f->picture());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window overlaps the screen by one pixel at the left and top and by two at the right and
    // bottom: a 1920 by 1080 screen at 0,0 gives -1,-1 with size 1923 by 1083.
    EXPECT_EQ(QRect(screen.x() - 1, screen.y() - 1, screen.width() + 3, screen.height() + 3), f->geometry());
    EXPECT_EQ(before - 1, cursorDisplayCount());
    EXPECT_EQ(Qt::BlankCursor, f->PGImage1->cursor().shape());

    // The window keeps its copy while the fractal window draws on.
    const QImage shown = f->picture().copy();
    // Painting over the document's picture would also change the shown one if both used the same
    // pixels.
    child->doc->picture.fill(Qt::white);
    EXPECT_EQ(shown, f->picture());

    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(before, cursorDisplayCount());
}

TEST_F(WindowTest, FullScreenPressesShowTheCursorAndTheCountComesBackBalanced) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TForm1* f = fullScreen();
    const int before = cursorDisplayCount();
    // The second round proves that the state left by presses and closing in the first does not
    // carry over.
    for (int round = 0; round < 2; ++round) {
        child->FullScreen1Click();
        ASSERT_TRUE(f->isVisible());
        // A full screen after presses in the last one hides the cursor again.
        EXPECT_EQ(before - 1, cursorDisplayCount()) << round;
        const QPoint onPicture = f->PGImage1->rect().center();
        const QPoint offPicture(1, 1);
        QTest::mouseClick(f->PGImage1, Qt::LeftButton, {}, onPicture);
        EXPECT_EQ(before, cursorDisplayCount());
        EXPECT_EQ(Qt::CrossCursor, f->PGImage1->cursor().shape());
        // The count is already back, so further presses, with either button and at either place,
        // must not raise it above the starting value.
        QTest::mouseClick(f->PGImage1, Qt::RightButton, {}, offPicture);
        QTest::mouseClick(f->PGImage1, Qt::LeftButton, {}, onPicture);
        EXPECT_EQ(before, cursorDisplayCount());
        EXPECT_TRUE(f->isVisible());  // presses do nothing else
        QTest::keyClick(f->PGImage1, Qt::Key_A);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(before, cursorDisplayCount());
    }
    // Shown twice without closing: the cursor is hidden once.
    child->FullScreen1Click();
    // Closing gives back one step, so a second decrement here would leave the cursor hidden for
    // good.
    child->FullScreen1Click();
    EXPECT_EQ(before - 1, cursorDisplayCount());
    f->close();
    EXPECT_EQ(before, cursorDisplayCount());
}

TEST_F(WindowTest, AboutBoxClosesOnAClickOnItsBarOrOnOK) {
    TAboutBox* about = forms().AboutBox;
    EXPECT_EQ(QStringLiteral("About Volmaris"), about->windowTitle());
    EXPECT_EQ(QSize(345, 91), about->size());
    EXPECT_EQ(QStringLiteral("OK"), about->SpeedItem1->text());
    EXPECT_EQ(QStringLiteral("OK"), about->SpeedItem1->toolTip());
    EXPECT_EQ(QSize(41, 41), about->Image1->size());
    EXPECT_EQ(QSize(41, 41), about->Image2->size());
    EXPECT_FALSE(about->Label1->text().isEmpty());
    EXPECT_FALSE(about->Label2->text().isEmpty());

    for (bool onBar : {true, false}) {
        bool modal = false;
        // Must be queued before the action is triggered: the modal box blocks there, and its event
        // loop runs this click, which closes it.
        QTimer::singleShot(0, [&] {
            modal = about->isVisible() && about->isModal();
            if (onBar)
                QTest::mouseClick(about->SpeedBar1, Qt::LeftButton, {}, QPoint(2, 2));
            else
                QTest::mouseClick(about->SpeedItem1, Qt::LeftButton);
        });
        mainForm()->About->trigger();
        EXPECT_TRUE(modal) << onBar;
        EXPECT_FALSE(about->isVisible()) << onBar;
    }
}

TEST(HandCursor, IsRegisteredAsNumber14000) {
    EXPECT_EQ(14000, crHand);
    registerProgramCursors();
    const QCursor hand = screenCursor(crHand);
    EXPECT_EQ(Qt::BitmapCursor, hand.shape());
    EXPECT_EQ(QSize(32, 32), hand.pixmap().size());
    EXPECT_EQ(QPoint(12, 2), hand.hotSpot());
    // A number with no registered cursor falls back to the arrow.
    EXPECT_EQ(Qt::ArrowCursor, screenCursor(14001).shape());
}

TEST_F(WindowTest, FlatButtonsShowTheHandCursor) {
    const QPoint hot = screenCursor(crHand).hotSpot();
    for (QToolButton* b : {forms().Form4->RxSpeedButton1, forms().XYSize->RxSpeedButton1, forms().AboutBox->SpeedItem1}) {
        EXPECT_EQ(Qt::BitmapCursor, b->cursor().shape());
        EXPECT_EQ(hot, b->cursor().hotSpot());
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
