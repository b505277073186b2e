// "Open New Formula File [FLL]" and "Open New Render File [RLL]" draw a new
// picture of the window's size (or of the XY Size window's, when it is shown),
// whatever picture operation came before.
#include "commands_fixture.h"

namespace volmar::viewer::testing {
namespace {

TEST_F(CommandsTest, NewPluginFilesDrawANewPicture) {
    struct Situation {
        const char* name;
        std::function<void(TMDIChild*)> before;
        QSize size;
    };
    const Situation situations[] = {
        {"after Anti-Alias 2:1",
         [this](TMDIChild* child) { ASSERT_TRUE(runDeferred(child, &TMDIChild::AntiAlis211Click)); },
         {160, 120}},
        {"with the XY Size window at 200 by 100",
         [](TMDIChild* child) {
             child->XYSize1Click();
             ASSERT_TRUE(forms().XYSize->isVisible());
             forms().XYSize->RxWidth->setValue(200);
             forms().XYSize->RxHeight->setValue(100);
         },
         {200, 100}},
        {"after Convert To 256 Color",
         [](TMDIChild* child) {
             child->ConvertTo256Color1Click();
             ASSERT_EQ(QImage::Format_Indexed8, child->doc->picture.format());
         },
         {160, 120}},
    };
    struct Command {
        const char* name;
        void (TMDIChild::*click)();
        bool formula;  // the dialog asks for the formula file, otherwise for the render file
    };
    const Command commands[] = {
        {"Open New Formula File [FLL]", &TMDIChild::OpenNewFormulaFile1Click, true},
        {"Open New Render File [RLL]", &TMDIChild::OpenNewRenderFile1Click, false},
    };
    for (const Situation& s : situations) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.name) + " " + s.name);
            TMDIChild* child = drawnWindow();
            ASSERT_NE(nullptr, child);
            s.before(child);
            ScriptedPlatform::reset();
            ScriptedPlatform::answers = {c.formula ? formula : render};

            ASSERT_EQ(Results{RenderResult::Finished}, renderOf(child, [&] { (child->*c.click)(); }));
            ASSERT_EQ(1u, ScriptedPlatform::dialogs.size());
            EXPECT_EQ(c.formula ? "*.fll" : "*.rll", ScriptedPlatform::dialogs[0].defaultExtension);
            EXPECT_TRUE(ScriptedPlatform::messages.empty());
            EXPECT_EQ(s.size, QSize(child->rec().imageWidth, child->rec().imageHeight));
            EXPECT_EQ(s.size, child->doc->picture.size());
            EXPECT_EQ(QImage::Format_RGB32, child->doc->picture.format());
            EXPECT_FALSE(allBlack(child->doc->picture));
            // The whole picture is drawn: a new draw of the same record gives it again.
            const QImage drawn = child->doc->picture.copy();
            ASSERT_EQ(RenderResult::Finished, redraw(child));
            EXPECT_EQ(drawn, child->doc->picture);

            if (forms().XYSize->isVisible()) forms().XYSize->hide();
            child->ChildCloseClick();
            ASSERT_TRUE(waitFor([] { return mainForm()->fractalWindowCount() == 0; }));
        }
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
