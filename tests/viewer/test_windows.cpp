// Fractal windows: the "NEW" command with the engine's dialogs, cancelled
// dialogs, Abort, closing during a render, one render at a time, replacing a
// plug-in file, recolouring and the Color Controls timer.
#include <QDoubleSpinBox>
#include <QMdiSubWindow>
#include <QSlider>

#include "color_controls.h"
#include "coordinates.h"
#include "picture_view.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

using Results = std::vector<RenderResult>;

// Collects the render results of a window.
struct RenderLog {
    // The lambda keeps the address of this log and the connection lasts as long as the child, so a
    // log must not be moved and must be alive whenever the child ends a render.
    explicit RenderLog(TMDIChild* child) {
        QObject::connect(child, &TMDIChild::rendered, child, [this](RenderResult r) { results.push_back(r); });
    }
    Results results;
};

TEST_F(WindowTest, NewAsksForBothFilesAndDrawsWithTheDefaults) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(2u, ScriptedPlatform::dialogs.size());
    EXPECT_EQ("*.fll", ScriptedPlatform::dialogs[0].defaultExtension);
    EXPECT_EQ("Fractal FLL Files (*.fll)|*.fll|All Files (*.*)|*.*||", ScriptedPlatform::dialogs[0].filter);
    EXPECT_EQ("*.rll", ScriptedPlatform::dialogs[1].defaultExtension);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());

    const FractalParams& r = child->rec();
    EXPECT_EQ(formula, r.formulaFile);
    EXPECT_EQ(render, r.renderFile);
    EXPECT_EQ(160, r.imageWidth);
    EXPECT_EQ(120, r.imageHeight);
    EXPECT_EQ(100, r.Maxit);
    EXPECT_EQ(1, r.fractalType);
    EXPECT_EQ(2, r.blendMethod);
    EXPECT_EQ(1, r.renderIndex);
    EXPECT_EQ(8, r.formulaTotal);
    EXPECT_DOUBLE_EQ(-7.0 / 3.0, r.xmin);
    EXPECT_EQ(QSize(160, 120), child->doc->picture.size());
    EXPECT_FALSE(allBlack(child->doc->picture));
    EXPECT_TRUE(child->doc->storesFilled);

    EXPECT_EQ(QStringLiteral("Volmar-1"), child->windowTitle());
    EXPECT_EQ(kProgramName, applicationTitle());
    EXPECT_FALSE(mainForm()->Abort->isEnabled());
    EXPECT_FALSE(child->Timer2.isActive());
    // Menu items count from 0 and the record's numbers from 1: item 1 is blend method 2, item 0 is
    // colour order 1.
    EXPECT_TRUE(child->BlendItems[1]->isChecked());
    EXPECT_TRUE(child->RGBOrderItems[0]->isChecked());
}

// newWindow queues two cancelled answers, but only the formula dialog is shown: without a formula
// file the command ends and closes the window.
TEST_F(WindowTest, CancelledFormulaDialogClosesTheWindow) {
    EXPECT_EQ(nullptr, newWindow(std::nullopt, std::nullopt));
    EXPECT_EQ(1, ScriptedPlatform::count("You must load a fll file"));
    EXPECT_EQ(1, ScriptedPlatform::count("error, formula file not opened"));
    EXPECT_EQ(1u, ScriptedPlatform::dialogs.size());
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
    // The window is already out of the count, while its frame is deleted later from the event
    // loop, hence the wait.
    EXPECT_TRUE(waitFor([] { return mainForm()->ClientWindow->subWindowList().isEmpty(); }));
    EXPECT_EQ(kProgramName, applicationTitle());
}

// Unlike a missing formula file, a missing render file keeps the window open, with its title and a
// black picture.
TEST_F(WindowTest, CancelledRenderDialogDrawsNoPixel) {
    TMDIChild* child = newWindow(formula, std::nullopt);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, ScriptedPlatform::count("You must load a rll file"));
    EXPECT_EQ(1, ScriptedPlatform::count("Render Load Error: GetProcAddress(R_Info)"));
    EXPECT_TRUE(allBlack(child->doc->picture));
    EXPECT_EQ(QStringLiteral("Volmar-1"), child->windowTitle());
}

TEST_F(WindowTest, AbortStopsTheRenderAndKeepsTheRowsDone) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    RenderLog log(child);
    // Pressed while the first row is let through.
    QMetaObject::invokeMethod(mainForm(), [] { mainForm()->AbortClick(); }, Qt::QueuedConnection);
    // Returns when the render has ended. The click queued above is delivered as row 0 lets events
    // through, so the draw stops with currentRow 0. Rows 1 and 119 are black although the window
    // was drawn before, so this draw starts from a black picture.
    child->TP01Click();
    ASSERT_EQ(Results{RenderResult::Aborted}, log.results);
    EXPECT_EQ(0, child->doc->currentRow);
    EXPECT_FALSE(rowBlack(child->doc->picture, 0));
    EXPECT_TRUE(rowBlack(child->doc->picture, 1));
    EXPECT_TRUE(rowBlack(child->doc->picture, 119));
    EXPECT_FALSE(mainForm()->Abort->isEnabled());
    EXPECT_FALSE(child->Timer2.isActive());
    EXPECT_EQ(QStringLiteral("Volmar-1"), child->windowTitle());
}

// Both ways run inside the render's own event handling: close leaves the frame to be deleted
// later, delete removes it and the child at once, with the draw still on the stack.
TEST_F(WindowTest, ClosingOrDestroyingAWindowDuringItsRenderIsSafe) {
    for (bool destroy : {false, true}) {
        TMDIChild* child = drawnWindow();
        ASSERT_NE(nullptr, child);
        QPointer<QMdiSubWindow> sub = child->subWindow();
        QMetaObject::invokeMethod(
            mainForm(),
            [sub, destroy] {
                if (!sub) return;
                if (destroy)
                    delete sub.data();
                else
                    sub->close();
            },
            Qt::QueuedConnection);
        child->TP01Click();
        // child may dangle from here on, so only the guarded pointer is asked; it turns null when
        // the frame is deleted.
        EXPECT_TRUE(waitFor([&] { return !sub; })) << destroy;
        EXPECT_EQ(0, mainForm()->fractalWindowCount());
        EXPECT_FALSE(engineInUse());
        EXPECT_EQ(nullptr, FractalDocument::runningRender());
    }
    // The engine and the main window go on working.
    TMDIChild* next = drawnWindow();
    ASSERT_NE(nullptr, next);
    EXPECT_FALSE(allBlack(next->doc->picture));
    EXPECT_EQ(QStringLiteral("Volmar-1"), next->windowTitle());
}

TEST_F(WindowTest, ADrawRequestedDuringAnotherRenderWaitsForIt) {
    TMDIChild* first = drawnWindow();
    TMDIChild* second = drawnWindow();
    ASSERT_TRUE(first && second);
    std::vector<int> order;
    QObject::connect(first, &TMDIChild::rendered, first, [&](RenderResult r) {
        EXPECT_EQ(RenderResult::Finished, r);
        order.push_back(1);
    });
    QObject::connect(second, &TMDIChild::rendered, second, [&](RenderResult r) {
        EXPECT_EQ(RenderResult::Finished, r);
        order.push_back(2);
    });
    bool waited = false;
    QMetaObject::invokeMethod(
        mainForm(),
        [&] {
            // Runs inside the first window's render. The request is kept as a job instead of
            // drawing at once: order still being empty shows that the first render goes on,
            // jobsPending that the request is held.
            second->Draw1Click();
            waited = order.empty() && mainForm()->jobsPending();
        },
        Qt::QueuedConnection);
    first->Draw1Click();
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_TRUE(waited);
    EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST_F(WindowTest, ANewWindowMadeDuringARenderDrawsAfterIt) {
    TMDIChild* first = drawnWindow();
    ASSERT_NE(nullptr, first);
    // A slow picture: the still formula runs every inner pixel to the limit.
    first->rec().formulaIndex = 1;
    first->rec().fractalType = 0;
    // At most 160 * 120 * 4000 = 76.8 million steps, which keeps the render going while the new
    // window is made.
    first->rec().Maxit = 4000;
    RenderLog log(first);
    ScriptedPlatform::answers = {formula, render};
    QMetaObject::invokeMethod(mainForm(), [] { mainForm()->FileNewItemClick(); }, Qt::QueuedConnection);
    first->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    ASSERT_EQ(2, mainForm()->fractalWindowCount());
    TMDIChild* second = mainForm()->fractalWindows().constLast();
    // Connected only now, which is early enough because the new window's command waited for the
    // first render. Had it drawn during that render, its result would be missed and the wait below
    // would run out.
    RenderLog secondLog(second);
    ASSERT_TRUE(waitFor([&] { return !secondLog.results.empty(); }));
    EXPECT_EQ(Results{RenderResult::Finished}, secondLog.results);
    EXPECT_FALSE(allBlack(second->doc->picture));
    EXPECT_EQ(QStringLiteral("Volmar-2"), second->windowTitle());
    EXPECT_EQ(kProgramName, applicationTitle());
    EXPECT_EQ(4u, ScriptedPlatform::dialogs.size());
}

TEST_F(WindowTest, OpenNewRenderFileAsksOnlyForTheRenderFile) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    // Not the default of 1, so the check below shows that a new render file keeps the view, where
    // a new formula entry resets it.
    child->rec().magnification = 2.0;
    const QImage before = child->doc->picture.copy();
    RenderLog log(child);
    ScriptedPlatform::dialogs.clear();
    ScriptedPlatform::answers = {render};
    child->rec().renderIndex = 0;
    child->OpenNewRenderFile1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    ASSERT_EQ(1u, ScriptedPlatform::dialogs.size());
    EXPECT_EQ("*.rll", ScriptedPlatform::dialogs[0].defaultExtension);
    EXPECT_EQ(formula, child->rec().formulaFile);
    EXPECT_EQ(render, child->rec().renderFile);
    EXPECT_EQ(2.0, child->rec().magnification);
    EXPECT_NE(before, child->doc->picture);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// Here the window stays open, unlike a File New whose formula dialog is cancelled: the draw is
// refused and the old picture kept.
TEST_F(WindowTest, OpenNewFormulaFileCancelledEndsAfterTheEngineMessage) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    RenderLog log(child);
    const QImage before = child->doc->picture.copy();
    child->OpenNewFormulaFile1Click();  // no answer: cancelled
    EXPECT_STREQ("", child->rec().formulaFile);
    EXPECT_EQ(1, ScriptedPlatform::count("You must load a fll file"));
    EXPECT_EQ(1, ScriptedPlatform::count("Formula Load Error: GetProcAddress(Info)"));
    // Without a formula table no pixel can be computed: the draw ends after
    // the engine's message and the window keeps its picture.
    ASSERT_EQ(Results{RenderResult::Refused}, log.results);
    // The two messages counted above are all; the refused draw adds none of its own.
    EXPECT_EQ(2u, ScriptedPlatform::messages.size());
    EXPECT_EQ(before, child->doc->picture);
    EXPECT_FALSE(mainForm()->Abort->isEnabled());
    EXPECT_EQ(QStringLiteral("Volmar-1"), child->windowTitle());
}

TEST_F(WindowTest, BlendAndOrderMenusRecolourFromTheStores) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    int recolourings = 0;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] { ++recolourings; });
    const QImage before = child->doc->picture.copy();
    // No engine call: a window whose engine slots are gone recolours all the same.
    const EngineSlots bound = child->doc->entries;
    // The slots are taken away only for the menu commands; the draw at the end needs them back.
    child->doc->entries = EngineSlots{};
    child->BlendItems[0]->trigger();
    EXPECT_EQ(1, recolourings);
    EXPECT_EQ(1, child->rec().blendMethod);
    EXPECT_TRUE(child->BlendItems[0]->isChecked());
    EXPECT_FALSE(child->BlendItems[1]->isChecked());
    const QImage recoloured = child->doc->picture.copy();
    EXPECT_NE(before, recoloured);

    child->RGBOrderItems[5]->trigger();
    EXPECT_EQ(2, recolourings);
    EXPECT_EQ(6, child->rec().rgbOrder);
    EXPECT_TRUE(child->RGBOrderItems[5]->isChecked());

    child->doc->entries = bound;
    RenderLog log(child);
    // Puts the order back to 1 with blend method 1 kept, the settings recoloured was made with, so
    // the full draw must give the same picture. The recolouring itself adds nothing to the log,
    // which counts renders.
    child->RGBOrderItems[0]->trigger();
    child->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_EQ(recoloured, child->doc->picture);
}

TEST_F(WindowTest, ColorControlsRecolourOnceAfterABurstOfChanges) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    int recolourings = 0;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] { ++recolourings; });
    TForm3* cc = forms().Form3;

    child->rec().RedStart = 40.4;
    mainForm()->ToolbarButton971->trigger();
    ASSERT_TRUE(cc->isVisible());
    EXPECT_TRUE(mainForm()->ToolbarButton971->isChecked());
    EXPECT_EQ(40, cc->RedBar1->value());  // a fractional start moves its bar to the rounded start
    EXPECT_DOUBLE_EQ(40.4, cc->RedStart->value());
    // Filling the edits from the record changes them and so starts the colour timer, which is why
    // opening the form alone causes one recolouring.
    ASSERT_TRUE(waitFor([&] { return recolourings == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(1, recolourings);
    EXPECT_FALSE(cc->ColorTimer.isActive());

    cc->RedStart->setValue(90.126);  // shown, and so taken, with 2 decimals
    // Moving a bar sets the start value: 17 arrives in the record as GrnStart 17.0. These changes
    // come in a row without events in between, so one recolouring covers them all.
    cc->GreenBar1->setValue(17);
    cc->dFactor5->setValue(2.5);
    cc->BluStep->setValue(0.5);
    ASSERT_TRUE(waitFor([&] { return recolourings == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(2, recolourings);
    EXPECT_DOUBLE_EQ(90.13, child->rec().RedStart);
    EXPECT_EQ(90, cc->RedBar1->value());
    EXPECT_DOUBLE_EQ(17.0, child->rec().GrnStart);
    EXPECT_DOUBLE_EQ(2.5, child->rec().dFactor5);
    EXPECT_DOUBLE_EQ(0.5, child->rec().BluStep);

    cc->close();
    EXPECT_FALSE(mainForm()->ToolbarButton971->isChecked());
}

// The colour timer's ticks given one at a time: the recolouring comes at the
// second tick after the last change, and a change between the ticks starts
// the count again.
TEST_F(WindowTest, ColorControlsRecolourAtTheSecondTickAfterTheLastChange) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    int recolourings = 0;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] { ++recolourings; });
    TForm3* cc = forms().Form3;
    mainForm()->ToolbarButton971->trigger();
    ASSERT_TRUE(cc->isVisible());
    ASSERT_TRUE(waitFor([&] { return !cc->ColorTimer.isActive(); }));  // the edits filled from the record
    recolourings = 0;

    // QTimer's timeout is a private signal that outside code cannot emit, so it is invoked by
    // name. The direct connection runs the connected slots before the call returns.
    const auto tick = [cc] {
        ASSERT_TRUE(QMetaObject::invokeMethod(&cc->ColorTimer, "timeout", Qt::DirectConnection));
    };
    // A change starts the timer; it is stopped at once so that no tick of its own comes.
    const auto change = [cc](QDoubleSpinBox* edit, double value) {
        edit->setValue(value);
        ASSERT_TRUE(cc->ColorTimer.isActive());
        cc->ColorTimer.stop();
        EXPECT_EQ(0, cc->tickCounter());
    };
    // A fatal assertion inside a lambda leaves only the lambda; this macro carries the failure on
    // and ends the test.
    ASSERT_NO_FATAL_FAILURE(change(cc->BluStep, 0.5));
    ASSERT_NO_FATAL_FAILURE(tick());
    EXPECT_EQ(1, cc->tickCounter());
    EXPECT_EQ(0, recolourings);
    // The edit's value is not yet in the record: it is taken over with the recolouring.
    EXPECT_NE(0.5, child->rec().BluStep);

    ASSERT_NO_FATAL_FAILURE(change(cc->GrnStep, 0.25));
    // The change has set the counter from 1 back to 0, so this tick makes it 1. Without the
    // restart it would be the second tick and recolour here; the next one does, and sets the
    // counter to 0.
    ASSERT_NO_FATAL_FAILURE(tick());
    EXPECT_EQ(0, recolourings);
    ASSERT_NO_FATAL_FAILURE(tick());
    EXPECT_EQ(1, recolourings);
    EXPECT_EQ(0, cc->tickCounter());
    EXPECT_DOUBLE_EQ(0.5, child->rec().BluStep);
    EXPECT_DOUBLE_EQ(0.25, child->rec().GrnStep);
}

TEST_F(WindowTest, MissingEngineLibraryClosesTheNewWindow) {
    setEngineLibraryPath("/nonexistent/VolmarDLL.so");
    EXPECT_EQ(nullptr, newWindow(formula, render));
    ASSERT_EQ(2u, ScriptedPlatform::messages.size());
    EXPECT_EQ("Error loading DLL: /nonexistent/VolmarDLL.so", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("error, formula file not opened", ScriptedPlatform::messages[1].text);
    EXPECT_TRUE(ScriptedPlatform::dialogs.empty());
    // The failed engine load sets the title to ERROR; by the time the window has closed it is the
    // program's name again.
    EXPECT_EQ(kProgramName, applicationTitle());
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
}

TEST_F(WindowTest, DrawWithoutAFormulaFileIsRefused) {
    TMDIChild* child = mainForm()->CreateChildWindow(QStringLiteral("plain"));
    bool done = false;
    QObject::connect(child, &TMDIChild::commandDone, child, [&] { done = true; });
    // The window's own command has to run first; it comes from the event loop, after
    // CreateChildWindow has returned, so the connection above is made in time.
    ASSERT_TRUE(waitFor([&] { return done; }));
    child->Draw1Click();
    EXPECT_EQ(1, ScriptedPlatform::count("A formula file (FLL) is not opened"));
}

TEST_F(WindowTest, BusyCaptionCountsTheRowsLeft) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    // No render runs here; the row is set by hand and the timer's handler called directly. 120
    // rows minus row 20 leaves 100.
    child->doc->currentRow = 20;
    child->Timer2Timer();
    EXPECT_EQ(QStringLiteral("Busy... 100"), child->windowTitle());
}

}  // namespace
}  // namespace volmar::viewer::testing
