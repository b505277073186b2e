// Pictures that the engine refuses and views that cannot be computed: the
// engine's one message (or the view's), nothing drawn or stored, the window
// as it was and out of its busy state.
#include "commands_fixture.h"

namespace volmar::viewer::testing {
namespace {

// What a refused draw must leave as it was.
struct WindowState {
    // Taken before a draw is attempted. QImage::copy() makes a deep copy and the vectors are
    // copied too, so a draw that writes into the document's own buffers cannot change the snapshot
    // along with them.
    explicit WindowState(const TMDIChild* child)
        : picture(child->doc->picture.copy()),
          renderX(child->doc->storedRenderX),
          fdimY(child->doc->storedFdimY),
          rec(child->doc->rec),
          planeXMin(child->doc->planeXMin),
          stepY(child->doc->stepY) {}
    QImage picture;
    std::vector<double> renderX, fdimY;
    FractalParams rec;
    double planeXMin, stepY;
};

// Compares the picture, the stores, the size and the plane values. Maxit, the plug-in indices and
// the magnification are left out, because the cases change these themselves after the snapshot.
// EXPECT rather than ASSERT lets one run report every difference.
void expectUnchanged(const WindowState& before, const TMDIChild* child) {
    const FractalDocument& d = *child->doc;
    EXPECT_EQ(before.picture, d.picture);
    EXPECT_EQ(before.renderX, d.storedRenderX);
    EXPECT_EQ(before.fdimY, d.storedFdimY);
    EXPECT_EQ(before.rec.renderX, d.rec.renderX);
    EXPECT_EQ(before.rec.renderY, d.rec.renderY);
    EXPECT_EQ(before.rec.fdimX, d.rec.fdimX);
    EXPECT_EQ(before.rec.fdimY, d.rec.fdimY);
    EXPECT_EQ(before.rec.iterationCount, d.rec.iterationCount);
    EXPECT_EQ(before.rec.imageWidth, d.rec.imageWidth);
    EXPECT_EQ(before.rec.imageHeight, d.rec.imageHeight);
    // These edges must keep their old values even when the magnification was set to 0, so a
    // refused view must not get as far as storing new ones.
    EXPECT_EQ(before.rec.xmin, d.rec.xmin);
    EXPECT_EQ(before.rec.ymax, d.rec.ymax);
    EXPECT_EQ(before.planeXMin, d.planeXMin);
    EXPECT_EQ(before.stepY, d.stepY);
}

// Checks that the window has left its busy state: its title is the given caption again, Abort is
// disabled, the timer is stopped, and neither the engine nor a running render is still held.
void expectIdle(const TMDIChild* child, const QString& caption) {
    EXPECT_EQ(caption, child->windowTitle());
    EXPECT_FALSE(forms().MainForm->Abort->isEnabled());
    EXPECT_FALSE(child->Timer2.isActive());
    EXPECT_FALSE(engineInUse());
    EXPECT_EQ(nullptr, FractalDocument::runningRender());
}

// Each case brings a drawn window into a state the engine refuses, through the controls a user
// would use or directly in the record, and expects one Refused result with the old picture intact.
TEST_F(CommandsTest, APictureTheEngineRefusesEndsAfterItsMessage) {
    struct Case {
        const char* name;
        // Makes the bad setting and starts the draw in one step, so that the snapshot can be taken
        // before either.
        std::function<void(TMDIChild*)> draw;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Maximum Iterations 4001",
         [](TMDIChild* child) {
             // Here 4001 goes in through the Parameters window's own field and button, not through
             // the record.
             child->Parameters1Click();
             forms().Form4->Maxit->setValue(4001);
             forms().Form4->RxSpeedButton1Click();
         },
         {"Maximum Iterations 4001 is above the limit of 4000"}},
        {"a new picture of 200 by 100 at Maximum Iterations 4001",
         [](TMDIChild* child) {
             // The new size of 200 by 100 is asked for together with the bad setting; the refusal
             // must also keep the old size and picture.
             child->rec().Maxit = 4001;
             child->XYSize1Click();
             forms().XYSize->RxWidth->setValue(200);
             forms().XYSize->RxHeight->setValue(100);
             forms().XYSize->RxSpeedButton1Click();
         },
         {"Maximum Iterations 4001 is above the limit of 4000"}},
        {"a formula entry outside the table",
         [](TMDIChild* child) {
             // The table has entries 0 to 20, so 21 is the first index past it.
             child->rec().formulaIndex = 21;
             child->doc->lastFormulaIndex = 21;  // as after a parameter file
             child->Draw1Click();
         },
         {"Formula entry 21 is not in the formula file (it has 21 entries)"}},
        {"a render entry outside the table",
         [](TMDIChild* child) {
             child->rec().renderIndex = 17;
             child->Draw1Click();
         },
         {"Render entry 17 is not in the render file (it has 17 entries)"}},
        {"the formula dialog cancelled",
         [](TMDIChild* child) { child->OpenNewFormulaFile1Click(); },
         {"You must load a fll file", "Formula Load Error: GetProcAddress(Info)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMDIChild* child = drawnWindow();
        ASSERT_NE(nullptr, child);
        ASSERT_FALSE(allBlack(child->doc->picture));
        // With empty stores the later comparison would prove little, so they must be filled first.
        ASSERT_TRUE(child->doc->storesFilled);
        const WindowState before(child);
        const QString caption = child->windowTitle();
        // Drops what drawing the window recorded. No case adds a dialog answer afterwards, so the
        // file dialog in the last case counts as cancelled.
        ScriptedPlatform::reset();

        // The whole list is compared, so a second result logged by then would fail as well.
        EXPECT_EQ(Results{RenderResult::Refused}, renderOf(child, [&] { c.draw(child); }));
        EXPECT_EQ(c.messages, messageTexts());
        expectUnchanged(before, child);
        expectIdle(child, caption);

        // These windows are shared by the fractal windows. If XY Size stayed shown, its size would
        // carry over into the pictures of the next case.
        forms().Form4->hide();
        forms().XYSize->hide();
        closeAll();
    }
}

// First loads files with one bad view value into new windows, which must stay black with empty
// stores; then breaks the view of a window that already has a picture, which must keep it.
TEST_F(CommandsTest, AViewThatCannotBeComputedIsRefusedBeforeTheEngineRuns) {
    const std::string magnification = "Cannot draw this view: the magnification is ";
    const std::string positive = "; it must be a number above 0";
    struct Case {
        // Counted from 1 as in the file, hence the index c.line - 1 below.
        int line;  // 10 magnification, 11 x centre, 13 y centre
        const char* value;
        std::string message;
    };
    const Case cases[] = {
        {10, "", magnification + "0" + positive},
        {10, "-2", magnification + "-2" + positive},
        {10, "NAN", magnification + "NAN" + positive},
        {10, "INF", magnification + "INF" + positive},
        {10, "2.5E-308", "Cannot draw this view: the magnification 2.5E-308 is too small"},
        {11, "-INF", "Cannot draw this view: the centre is (-INF, 0.25); it must be a finite point"},
        {13, "NAN", "Cannot draw this view: the centre is (0, NAN); it must be a finite point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.value + "'");
        std::vector<std::string> lines = parameterLines();
        lines[c.line - 1] = c.value;
        const QString file = writeParameterFile(QStringLiteral("view.lmr"), lines);
        ScriptedPlatform::reset();
        TMDIChild* child = loadWindow(file);
        ASSERT_NE(nullptr, child);

        std::vector<std::string> expected;
        // Tests the first character for the terminating zero, which means an empty text.
        if (!*c.value)  // the empty line's own message comes first
            expected.push_back("error with parameter file: " + file.toStdString() + " using defaults");
        expected.push_back(c.message);
        EXPECT_EQ(expected, messageTexts());
        // The new window keeps its starting size and black picture, since the view is refused
        // before anything is drawn.
        EXPECT_EQ(QSize(160, 120), child->doc->picture.size());
        EXPECT_TRUE(allBlack(child->doc->picture));
        EXPECT_FALSE(child->doc->storesFilled);
        expectIdle(child, file);
        closeAll();
    }

    // In a window with a picture, nothing changes.
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const WindowState before(child);
    ScriptedPlatform::reset();
    // Changed after the snapshot. The result is BadView, not Refused, which tells a view that
    // cannot be computed from a picture the engine turns down.
    child->rec().magnification = 0.0;
    EXPECT_EQ(Results{RenderResult::BadView}, renderOf(child, [&] { child->Draw1Click(); }));
    EXPECT_EQ(std::vector<std::string>{magnification + "0" + positive}, messageTexts());
    expectUnchanged(before, child);
    expectIdle(child, QStringLiteral("Volmar-1"));
}

}  // namespace
}  // namespace volmar::viewer::testing
