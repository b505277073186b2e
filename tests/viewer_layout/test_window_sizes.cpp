// The fractal window sizes itself to a new picture after a picture operation
// (picture + 30 by picture + 50, or the workspace less 50 by less 90 for a
// picture as large as the workspace), small pictures included; the Options
// dialog shows the screen gamma in the program's general number format.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "image_settings.h"
#include "pictures_fixture.h"
#include "tool_windows.h"

namespace volmar::viewer::testing {
namespace {

TEST_F(PicturesTest, APictureOperationSizesTheWindowToItsPicture) {
    // The cases count on this room: the fourth picture's 150 rows and the fifth's 240 columns must
    // be smaller than the workspace, so that only their other side reaches the workspace rule.
    const QSize workspace = mainForm()->ClientWindow->viewport()->size();
    ASSERT_GT(workspace.width(), 400);
    ASSERT_GT(workspace.height(), 300);
    struct Case {
        QSize drawn;
        void (TMDIChild::*operation)();
        QSize picture;
        QSize client;
    };
    // Width and height are judged separately. 160 by 120 reduced four times gives 40 by 30, hence
    // a client of 70 by 80. The last picture is exactly as high as the workspace, which already
    // counts as too large, while its width still follows the picture: 240 + 30 = 270.
    const Case cases[] = {
        {{160, 120}, &TMDIChild::AntiAlias411Click, {40, 30}, {70, 80}},
        {{160, 120}, &TMDIChild::AntiAlis211Click, {80, 60}, {110, 110}},
        {{120, 80}, &TMDIChild::AntiAlias411Click, {30, 20}, {60, 70}},
        {{2 * workspace.width() + 200, 300}, &TMDIChild::AntiAlis211Click, {workspace.width() + 100, 150},
         {workspace.width() - 50, 200}},
        {{480, 2 * workspace.height()}, &TMDIChild::AntiAlis211Click, {240, workspace.height()},
         {270, workspace.height() - 90}},
    };
    for (const Case& c : cases) {
        TMDIChild* child = drawnAt(c.drawn.width(), c.drawn.height());
        ASSERT_NE(nullptr, child);
        // No case expects 300 by 300, so a window that is not resized at all fails.
        child->setClientSize(QSize(300, 300));
        ASSERT_TRUE(runDeferred(child, c.operation));
        EXPECT_EQ(c.picture, child->doc->picture.size()) << c.drawn.width();
        EXPECT_EQ(c.client, child->size()) << c.drawn.width();
        child->ChildCloseClick();
    }
}

TEST_F(PicturesTest, AMaximisedWindowKeepsItsSizeAfterAPictureOperation) {
    TMDIChild* child = drawnAt(160, 120);
    ASSERT_NE(nullptr, child);
    child->subWindow()->showMaximized();
    // Taken before the operation: the 40 by 30 result would shrink a normal window to 70 by 80.
    const QSize maximised = child->size();
    ASSERT_TRUE(runDeferred(child, &TMDIChild::AntiAlias411Click));
    EXPECT_EQ(QSize(40, 30), child->doc->picture.size());
    EXPECT_EQ(maximised, child->size());
}

class OptionsGammaTest : public WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        // The settings are shared by the whole program, so the defaults go back for the tests that
        // follow.
        imaging::imageSettings() = imaging::ImageSettings{};
    }
};

TEST_F(OptionsGammaTest, OptionsShowTheScreenGammaInTheGeneralFormat) {
    struct Case {
        long double gamma;
        const char* shown;
    };
    // The exponent form begins between 0.0001 and 1E-5, and is written without a plus sign or
    // leading zeros.
    const Case cases[] = {
        {1.8L, "1.8"}, {1e-5L, "1E-5"}, {2.5e20L, "2.5E20"}, {0.0001L, "0.0001"}, {123456.25L, "123456.25"},
    };
    TForm2* o = forms().Form2;
    for (const Case& c : cases) {
        imaging::imageSettings().ScreenGamma = c.gamma;
        o->fillFromSettings();
        EXPECT_EQ(QString::fromLatin1(c.shown), o->ScreenGamma->text()) << c.shown;
        // Read back as shown, without a change.
        o->accept();
        // Compared as doubles, so a difference only in the extra long double digits passes.
        EXPECT_EQ(static_cast<double>(c.gamma), static_cast<double>(imaging::imageSettings().ScreenGamma)) << c.shown;
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
