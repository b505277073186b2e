// The main window: start-up, menus and toolbar with their enabling rules,
// window numbering, merged menus, the status bar toggle and the wallpaper.
#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <sys/stat.h>
#include <unistd.h>

#include "color_controls.h"
#include "cool_form.h"
#include "picture_view.h"
#include "tool_windows.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Titles in the order shown, ampersands included, which is how the tests tell the main form's
// "&File" from a child's "File".
QStringList menuTitles() {
    QStringList titles;
    for (QAction* a : forms().MainForm->menuBar()->actions()) titles << a->text();
    return titles;
}

// The tool windows exist from the start and are shared by all fractal windows; they are shown and
// hidden later, not made on demand.
TEST_F(WindowTest, StartUpMakesTheHiddenToolWindowsAndNoFractalWindow) {
    const Forms& f = forms();
    ASSERT_TRUE(f.MainForm && f.AboutBox && f.Form1 && f.Form2 && f.Form3 && f.Form4 && f.XYSize && f.Form5);
    for (QWidget* w : std::initializer_list<QWidget*>{f.AboutBox, f.Form1, f.Form2, f.Form3, f.Form4, f.XYSize, f.Form5})
        EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_EQ(QStringLiteral("Volmaris"), f.MainForm->windowTitle());
    EXPECT_EQ(QStringLiteral("Color Controls"), f.Form3->windowTitle());
    EXPECT_EQ(QStringLiteral("About Volmaris"), f.AboutBox->windowTitle());
    EXPECT_EQ(0, f.MainForm->fractalWindowCount());
    EXPECT_EQ(0x4609u, f.MainForm->Options());
}

TEST_F(WindowTest, ToolbarButtonsInOrderWithTheirHints) {
    QStringList shown;
    int separators = 0;
    for (QAction* a : mainForm()->Toolbar971->actions()) {
        if (a->isSeparator()) {
            ++separators;
            // Separators go into the same list as a bar, so a single comparison checks both the
            // order and the grouping of the buttons.
            shown << QStringLiteral("|");
            continue;
        }
        shown << a->toolTip();
        EXPECT_EQ(a->toolTip(), a->statusTip());
    }
    EXPECT_EQ(QStringList({"Load From Parameter File", "New", "Open", "Save As", "|", "Color Controls", "|",
                           "Fractal Parameters", "Formulas", "Julia Mode", "XY Size", "|", "Zoom",
                           "Reset Coordinates", "Abort", "New View On Zoom", "Full Screen", "|", "About"}),
              shown);
    EXPECT_EQ(4, separators);
    EXPECT_EQ(QStringLiteral("J"), mainForm()->Julia->text());
    // Collects the buttons that keep a pressed state; the other buttons are plain commands.
    QStringList toggles;
    for (QAction* a : mainForm()->toolbarButtons())
        if (a->isCheckable()) toggles << a->toolTip();
    EXPECT_EQ(QStringList({"Color Controls", "Fractal Parameters", "Formulas", "Julia Mode", "XY Size", "Zoom",
                           "New View On Zoom"}),
              toggles);
}

TEST_F(WindowTest, CommandsFollowTheNumberOfWindowsAndTheSelection) {
    TMainForm* m = mainForm();
    // Commands that act on a fractal window and so are enabled exactly while at least one is open.
    // Zoom is left out because it also needs a selection.
    const QList<QAction*> needWindow = {m->WindowCascadeItem, m->WindowTileItem, m->WindowArrangeItem,
                                        m->WindowMinimizeItem, m->SaveAs1, m->StatusBar1, m->FullScreen,
                                        m->ToolbarButton971, m->Params, m->Reset, m->NewView, m->ToolbarButton974,
                                        m->XYSize, m->Formulas, m->Julia};
    // Commands that must work with no window open, among them those that create or load one.
    const QList<QAction*> always = {m->FileNewItem, m->FileOpenItem, m->LoadFromParameterfile1, m->Background2,
                                    m->FileExitItem, m->ToolbarButton972, m->New, m->Open, m->FullScreen1,
                                    m->About, m->HelpAboutItem};
    // Run again after each change in the number of windows; the text says at which stage a failure
    // occurred.
    auto check = [&](bool any, const char* when) {
        for (QAction* a : needWindow) EXPECT_EQ(any, a->isEnabled()) << a->text().toStdString() << " " << when;
        for (QAction* a : always) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString() << " " << when;
    };
    check(false, "no window");
    EXPECT_FALSE(m->Zoom->isEnabled());
    EXPECT_FALSE(m->Abort->isEnabled());

    TMDIChild* one = drawnWindow();
    ASSERT_NE(nullptr, one);
    check(true, "one window");
    EXPECT_FALSE(m->Zoom->isEnabled());
    // An open window is not enough for Zoom: it is enabled when a selection is set and disabled as
    // soon as that is cleared.
    one->PGImage1->setSelection(QRect(10, 10, 40, 30));
    EXPECT_TRUE(m->Zoom->isEnabled());
    one->ClearRectangle1Click();
    EXPECT_FALSE(m->Zoom->isEnabled());

    TMDIChild* two = drawnWindow();
    ASSERT_NE(nullptr, two);
    check(true, "two windows");
    // Closing one of two windows must not disable the commands, as the other can still take them.
    // Only the last close does.
    two->ChildCloseClick();
    check(true, "one left");
    one->ChildCloseClick();
    check(false, "all closed");
    EXPECT_FALSE(m->Zoom->isEnabled());
}

// With no active window each forwarder has to return quietly: no crash, no tool window, no
// message, and no button left pressed although nothing was switched on.
TEST_F(WindowTest, ForwardersDoNothingWithoutAWindow) {
    TMainForm* m = mainForm();
    m->ToolbarButton971Click();
    m->UpdateColors();
    m->ParamsClick();
    m->XYSizeClick();
    m->FormulasClick();
    m->JuliaClick();
    m->ZoomClick();
    m->ResetClick();
    m->AbortClick();
    m->UpdateFractal();
    m->TP01();
    m->SaveAs1Click();
    m->FullScreenClick();
    m->StatusBar1Click();
    EXPECT_FALSE(forms().Form3->isVisible());
    EXPECT_FALSE(m->ToolbarButton971->isChecked());
    EXPECT_FALSE(m->Julia->isChecked());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// The number is the count of open windows plus one, not a running counter. After the first of two
// is closed one remains, so the next window is "Volmar-2" again. Titles can therefore repeat and
// must not be used to identify a window.
TEST_F(WindowTest, NewWindowsAreNumberedByTheWindowsOpen) {
    TMDIChild* one = drawnWindow();
    TMDIChild* two = drawnWindow();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(QStringLiteral("Volmar-1"), one->windowTitle());
    EXPECT_EQ(QStringLiteral("Volmar-2"), two->windowTitle());
    one->ChildCloseClick();
    TMDIChild* three = drawnWindow();
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(QStringLiteral("Volmar-2"), three->windowTitle());
    EXPECT_EQ(QStringLiteral("Volmar-2"), two->windowTitle());
}

// While a child is active its "File" menu takes the place of the main form's "&File", and its
// other menus come before "&Window" and "&Help". Closing the last child must bring the main form's
// own menus back.
TEST_F(WindowTest, TheActiveWindowsMenusAreMerged) {
    EXPECT_EQ(QStringList({"&File", "View", "&Window", "&Help"}), menuTitles());
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(QStringList({"File", "Image", "Dialogs", "Filter", "Blend", "RGBOrder", "View", "&Window", "&Help"}),
              menuTitles());
    QStringList fileItems;
    for (QAction* a : child->FileMenu->actions())
        if (!a->isSeparator()) fileItems << a->text();
    EXPECT_EQ(QStringList({"Open", "Close", "Load from Parameter File", "Save As", "Open New Formula File [FLL]",
                           "Open New Render File [RLL]", "Options", "Exit", "Background"}),
              fileItems);
    QStringList blends;
    for (QAction* a : child->BlendMenu->actions()) blends << a->text();
    // One entry for each of the blend methods 1 to 9.
    EXPECT_EQ(9, blends.size());
    EXPECT_EQ(QStringLiteral("9.) limit 768"), blends.last());
    child->ChildCloseClick();
    EXPECT_EQ(QStringList({"&File", "View", "&Window", "&Help"}), menuTitles());
}

TEST_F(WindowTest, StatusBarTogglesOnlyTheActiveWindows) {
    TMDIChild* one = drawnWindow();
    TMDIChild* two = drawnWindow();
    ASSERT_TRUE(one && two);
    // The window is activated explicitly, so the test does not depend on which one is active after
    // both are made.
    mainForm()->ClientWindow->setActiveSubWindow(two->subWindow());
    ASSERT_EQ(two, mainForm()->activeChild());
    mainForm()->StatusBar1->trigger();
    EXPECT_FALSE(two->StatusBar1->isVisible());
    EXPECT_TRUE(one->StatusBar1->isVisible());
    EXPECT_FALSE(mainForm()->StatusBar1->isChecked());
    mainForm()->ClientWindow->setActiveSubWindow(one->subWindow());
    mainForm()->StatusBar1->trigger();
    EXPECT_FALSE(one->StatusBar1->isVisible());
    // The mark has to follow the active window. Had it stayed off from the other window, this
    // trigger would have switched it on, and the check would fail.
    EXPECT_FALSE(mainForm()->StatusBar1->isChecked());

    // This action works the other way round from the status bar one: its mark is set while the
    // toolbar is hidden.
    mainForm()->HideToolbar1->trigger();
    EXPECT_FALSE(mainForm()->Toolbar971->isVisible());
    EXPECT_TRUE(mainForm()->HideToolbar1->isChecked());
    mainForm()->HideToolbar1->trigger();
    EXPECT_TRUE(mainForm()->Toolbar971->isVisible());
}

// Color Controls is one form shared by all windows. Opening a new window or closing the active one
// must hide it and release its toolbar button, so that it is not left showing a window it no
// longer belongs to.
TEST_F(WindowTest, ColorControlsGoesAwayOnNewAndOnClose) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->ColorControls1Click();
    ASSERT_TRUE(forms().Form3->isVisible());
    EXPECT_TRUE(mainForm()->ToolbarButton971->isChecked());
    TMDIChild* second = drawnWindow();
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(forms().Form3->isVisible());
    EXPECT_FALSE(mainForm()->ToolbarButton971->isChecked());
    second->ColorControls1Click();
    ASSERT_TRUE(forms().Form3->isVisible());
    second->ChildCloseClick();
    EXPECT_FALSE(forms().Form3->isVisible());
    EXPECT_FALSE(mainForm()->ToolbarButton971->isChecked());
}

// The button, both menu items and the record must agree. In Julia mode the view's action mode is
// amNone, so the mouse does not create selections; leaving the mode brings selection back.
TEST_F(WindowTest, JuliaModeButtonFollowsTheWindow) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    mainForm()->Julia->trigger();
    EXPECT_EQ(1, child->rec().juliaMode);
    EXPECT_EQ(0, child->rec().juliaFixed);
    EXPECT_TRUE(mainForm()->Julia->isChecked());
    EXPECT_TRUE(child->JuliaMode1->isChecked());
    EXPECT_TRUE(child->JuliaMode2->isChecked());
    EXPECT_EQ(PictureView::amNone, child->PGImage1->actionMode());
    mainForm()->Julia->trigger();
    EXPECT_EQ(0, child->rec().juliaMode);
    EXPECT_FALSE(mainForm()->Julia->isChecked());
    EXPECT_EQ(PictureView::amMoveResizeCreateSelection, child->PGImage1->actionMode());
}

// The wallpaper depends on the current folder's "background.bmp".
class WallpaperTest : public WindowTest {
protected:
    // Does not call the base SetUp. A test first puts its background file into the temporary
    // folder and then calls start(), because the wallpaper is read while the forms are being
    // created.
    void SetUp() override {
        // Saved before anything can fail, since TearDown goes back to this folder in any case.
        saved = QDir::currentPath();
        ASSERT_TRUE(folder.isValid());
        QDir::setCurrent(folder.path());
    }
    void TearDown() override {
        // A test that fails before start() has no forms, so the base part is skipped then. The
        // folder change below still runs, and the temporary folder is no longer the current one
        // when it is deleted.
        if (forms().MainForm) WindowTest::TearDown();
        QDir::setCurrent(saved);
    }
    void start() { WindowTest::SetUp(); }

    QString saved;
    QTemporaryDir folder;
};

// A missing file is a normal case and gives no message; the built-in 256 by 256 wallpaper stays.
TEST_F(WallpaperTest, MissingBackgroundFileKeepsTheBuiltInWallpaper) {
    start();
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_FALSE(mainForm()->Wallpaper.isNull());
    EXPECT_EQ(QSize(256, 256), mainForm()->Wallpaper.size());
    EXPECT_EQ(0x4609u, mainForm()->Options());
}

TEST_F(WallpaperTest, BackgroundFileReplacesTheWallpaper) {
    // A size unlike the built-in 256 by 256, so the size alone proves that the file was used.
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(QStringLiteral("background.bmp"), "BMP"));
    start();
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(QSize(37, 21), mainForm()->Wallpaper.size());
}

// A file that exists but cannot be decoded gives exactly one message, and start-up goes on with
// the built-in wallpaper.
TEST_F(WallpaperTest, UnreadableBackgroundFileIsReported) {
    QFile junk(QStringLiteral("background.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a bitmap");
    junk.close();
    start();
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(0u, ScriptedPlatform::messages[0].text.rfind("Cannot read the bitmap file ", 0));
    EXPECT_EQ(QSize(256, 256), mainForm()->Wallpaper.size());
    EXPECT_EQ(0x4609u, mainForm()->Options());
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, which would
// hang start-up. The file type therefore has to be checked before a blocking open.
TEST_F(WallpaperTest, BackgroundFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(0, ::mkfifo("background.bmp", 0600));
    ::alarm(20);  // a read that waits on the FIFO ends the test instead of the run
    start();
    ::alarm(0);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    // The message carries the full path, although the file is looked up in the current folder.
    EXPECT_EQ("Cannot read the bitmap file " + QDir(folder.path()).filePath("background.bmp").toStdString() +
                  ": not a regular file",
              ScriptedPlatform::messages[0].text);
    EXPECT_EQ(QSize(256, 256), mainForm()->Wallpaper.size());
}

// The tile is 3 by 2, red with one blue pixel in its top left corner, so each blue pixel on the
// canvas marks where a copy begins.
TEST(Wallpaper, TilesFromTheTopLeftCornerOrIsCutOnce) {
    QPixmap tile(3, 2);
    tile.fill(Qt::red);
    {
        // The painter lives in its own block, so it has finished with the pixmap before that is
        // drawn from; the canvas painters below are closed before pixels are read.
        QPainter p(&tile);
        p.setPen(Qt::blue);
        p.drawPoint(0, 0);
    }
    QImage canvas(8, 5, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        TCoolForm::DrawWallpaper(p, tile, canvas.rect(), true);
    }
    EXPECT_EQ(QColor(Qt::blue).rgb(), canvas.pixel(0, 0));
    // Copies begin at multiples of 3 across and 2 down, which makes (3, 2) and (6, 4) blue. The
    // copy at (6, 4) is cut by the 8 by 5 canvas, and (7, 4) is its second, red column.
    EXPECT_EQ(QColor(Qt::blue).rgb(), canvas.pixel(3, 2));
    EXPECT_EQ(QColor(Qt::blue).rgb(), canvas.pixel(6, 4));
    EXPECT_EQ(QColor(Qt::red).rgb(), canvas.pixel(7, 4));

    // Back to white, so that nothing of the tiled drawing can pass for the single copy.
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        TCoolForm::DrawWallpaper(p, tile, canvas.rect(), false);
    }
    EXPECT_EQ(QColor(Qt::blue).rgb(), canvas.pixel(0, 0));
    // (2, 1) is the last pixel of the single copy; (3, 0) and (0, 2) lie just beyond it and must
    // stay white.
    EXPECT_EQ(QColor(Qt::red).rgb(), canvas.pixel(2, 1));
    EXPECT_EQ(QColor(Qt::white).rgb(), canvas.pixel(3, 0));
    EXPECT_EQ(QColor(Qt::white).rgb(), canvas.pixel(0, 2));
}

}  // namespace
}  // namespace volmar::viewer::testing
