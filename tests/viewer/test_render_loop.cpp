// The render loop and recolouring of a window's state through the real
// engine and the test plug-ins, with a stand-in for the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app_title.h"
#include "coordinates.h"
#include "engine_api.h"
#include "fractal_document.h"
#include "scripted_platform.h"
#include "volmar_platform.h"

using namespace volmar::viewer;

namespace {

// Test plug-in records.
enum : int { kQuad = 0, kStill = 1 };
enum : int { kCount = 0, kProbe = 1 };

struct FakeHost : RenderHost {
    // Gets the number of rows let through so far, counted from 1, so a call with 3 comes after
    // picture row 2. The count runs on over later draws with the same host.
    std::function<void(int row)> afterRow;
    int rows = 0;
    int ended = 0;
    bool completed = false;
    int recolourEnds = 0;
    void processEvents() override {
        ++rows;
        if (afterRow) afterRow(rows);
    }
    void renderEnded(bool c) override {
        ++ended;
        completed = c;
    }
};

class RenderLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        setEngineLibraryPath(binPath("VolmarDLL.so"));
        setApplicationTitle(kProgramName);
        formula = testPluginPath("test_formula.fll");
        render = testPluginPath("test_render.rll");
        doc = makeDocument(160, 120);
    }
    void TearDown() override { setEngineLibraryPath(std::string()); }

    // Makes a document ready to draw, with the engine bound and this fixture's host attached. The
    // record takes bare pointers into formula and render, so those strings must stay unchanged
    // while the pointers are in use.
    std::shared_ptr<FractalDocument> makeDocument(int w, int h, int formulaIndex = kQuad, int renderIndex = kCount) {
        auto d = std::make_shared<FractalDocument>();
        SetNewDefaults(&d->rec);
        d->rec.imageWidth = w;
        d->rec.imageHeight = h;
        d->rec.formulaFile = formula.c_str();
        d->rec.renderFile = render.c_str();
        d->rec.formulaIndex = formulaIndex;
        d->rec.renderIndex = renderIndex;
        d->rec.fractalType = 0;
        // A draw that finds another entry here than in the record resets the view and Julia mode;
        // equal numbers keep what a test writes into the record.
        d->lastFormulaIndex = formulaIndex;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return the document.
        EXPECT_TRUE(InitializeMainDLL(&d->rec, d->entries));
        EXPECT_TRUE(d->makePicture(w, h));
        d->host = &host;
        return d;
    }

    static bool rowBlack(const QImage& img, int y) {
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != 0) return false;
        return true;
    }

    std::string formula, render;
    // Shared by the documents of a test, so its counters add up over them. It is declared before
    // doc and so destroyed after it, which keeps doc's host pointer valid.
    FakeHost host;
    std::shared_ptr<FractalDocument> doc;
};

// The default plane is 14/3 wide and 3.5 high, which fits the 4:3 picture: (14/3) / 160 and 3.5 /
// 120 are both about 0.02917, so pixels are square.
TEST_F(RenderLoopTest, DrawsEveryRowWithThePlaneOfThePicture) {
    EXPECT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(120, host.rows);
    EXPECT_EQ(1, host.ended);
    EXPECT_TRUE(host.completed);
    EXPECT_DOUBLE_EQ(-7.0 / 3.0, doc->planeXMin);
    EXPECT_DOUBLE_EQ(-1.75, doc->planeYMin);
    EXPECT_DOUBLE_EQ((14.0 / 3.0) / 160, doc->stepX);
    EXPECT_DOUBLE_EQ(3.5 / 120, doc->stepY);
    // Both flags rest at -1 after a draw. For abortFlag that is also the value that requests an
    // abort, so a request counts only when it is written while a draw runs.
    EXPECT_EQ(-1, doc->abortFlag);
    EXPECT_EQ(-1, doc->goFlag);
    EXPECT_EQ(119, doc->currentRow);
    EXPECT_EQ(nullptr, FractalDocument::runningRender());
    EXPECT_FALSE(rowBlack(doc->picture, 60));
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(RenderLoopTest, ResultsAreStoredUpTo320By240) {
    struct Case {
        int w, h;
        bool stored;
    } cases[] = {{320, 240, true}, {321, 240, false}, {320, 241, false}};
    const size_t storeSize = size_t(FractalDocument::kStoreColumns) * FractalDocument::kStoreRows;
    for (const Case& c : cases) {
        // A new window makes its stores only for a picture small enough to be stored.
        auto d = makeDocument(c.w, c.h);
        ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
        EXPECT_EQ(c.stored, d->storesFilled) << c.w << "x" << c.h;
        for (const std::vector<double>* store :
             {&d->storedRenderX, &d->storedRenderY, &d->storedFdimX, &d->storedFdimY})
            EXPECT_EQ(c.stored ? storeSize : 0u, store->size()) << c.w << "x" << c.h;

        // A window that has stores writes them only for such a picture.
        auto w = makeDocument(8, 6);
        ASSERT_EQ(RenderResult::Finished, w->UpdateFractal());
        std::fill(w->storedRenderX.begin(), w->storedRenderX.end(), -5.0);
        w->rec.imageWidth = c.w;
        w->rec.imageHeight = c.h;
        ASSERT_TRUE(w->makePicture(c.w, c.h));
        ASSERT_EQ(RenderResult::Finished, w->UpdateFractal());
        // The last column of the picture in store row 239: column 319 for a width of 320, column
        // 320 for 321. The cap of 329 does not come into play with these widths.
        const size_t last = FractalDocument::storeIndex(c.w - 1 < 329 ? c.w - 1 : 329, 239);
        EXPECT_EQ(c.stored, w->storedRenderX[last] != -5.0) << c.w << "x" << c.h;
        EXPECT_EQ(c.stored, w->storedRenderX[0] != -5.0) << c.w << "x" << c.h;
    }
}

TEST_F(RenderLoopTest, StoresHoldTheRawEngineResults) {
    doc->rec.dFactor3 = 2.5;
    doc->rec.dFactor4 = 7.0;
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());
    const int x = 100, y = 30;
    FractalParams probe = doc->rec;
    // Pixel 100, 30 lies at about 0.5833, -0.875. The results are compared for exact equality, so
    // the point has to be formed with the same arithmetic as in the draw; another order of
    // operations could round differently.
    probe.zx = x * doc->stepX + doc->planeXMin;
    probe.zy = y * doc->stepY + doc->planeYMin;
    probe.cx = probe.zx;
    probe.cy = probe.zy;
    probe.iterationCount = 0;
    DLL_DrawMandel(&probe, doc->entries);
    const size_t i = FractalDocument::storeIndex(x, y);
    EXPECT_EQ(probe.renderX, doc->storedRenderX[i]);
    EXPECT_EQ(probe.renderY, doc->storedRenderY[i]);
    EXPECT_EQ(probe.fdimX, doc->storedFdimX[i]);
    EXPECT_EQ(probe.fdimY, doc->storedFdimY[i]);
    EXPECT_GT(probe.renderX, 0.0);
}

TEST_F(RenderLoopTest, RecolouringFromTheStoresMatchesANewDraw) {
    // 320 by 240 fills every row of the stores: a column's last row sits next
    // to the next column's first.
    const QSize sizes[] = {{160, 120}, {320, 240}};
    for (const QSize& size : sizes) {
        auto d = makeDocument(size.width(), size.height());
        ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
        ASSERT_TRUE(d->storesFilled);
        for (int method = 1; method <= 9; ++method) {
            d->rec.blendMethod = method;
            // Runs through all six orders beside the nine methods: method 1 gives order 2, method
            // 5 gives 6, method 6 gives 1 and method 9 gives 4.
            d->rec.rgbOrder = 1 + method % 6;
            ASSERT_TRUE(d->ApplyColors());
            const QImage recoloured = d->picture.copy();
            ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
            EXPECT_EQ(recoloured, d->picture) << size.width() << "x" << size.height() << " blend method " << method;
        }
    }
}

// The first picture is over the limit and leaves the document without stores, so the draw of the
// second, smaller one has to make them.
TEST_F(RenderLoopTest, AWindowThatDrewALargePictureFirstRecoloursItsNextSmallOneLikeANewDraw) {
    auto d = makeDocument(400, 300);
    ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
    d->rec.imageWidth = 160;
    d->rec.imageHeight = 120;
    ASSERT_TRUE(d->makePicture(160, 120));
    ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
    const QImage drawn = d->picture.copy();
    d->rec.blendMethod = 4;
    d->rec.rgbOrder = 3;
    ASSERT_TRUE(d->ApplyColors());
    const QImage recoloured = d->picture.copy();
    // ApplyColors returns true also when it leaves the picture alone, so this shows that it did
    // recolour.
    EXPECT_NE(drawn, recoloured);
    ASSERT_EQ(RenderResult::Finished, d->UpdateFractal());
    EXPECT_EQ(recoloured, d->picture);
}

TEST_F(RenderLoopTest, RecolouringLeavesLargeOrUndrawnPicturesAlone) {
    auto large = makeDocument(321, 100);
    ASSERT_EQ(RenderResult::Finished, large->UpdateFractal());
    large->rec.blendMethod = 1;
    const QImage before = large->picture.copy();
    ASSERT_TRUE(large->ApplyColors());
    EXPECT_EQ(before, large->picture);
    EXPECT_EQ(1, large->rec.blendMethod);

    auto undrawn = makeDocument(100, 100);
    undrawn->picture.fill(Qt::red);
    ASSERT_TRUE(undrawn->ApplyColors());
    EXPECT_EQ(QColor(Qt::red).rgb(), undrawn->picture.pixel(50, 50));
}

TEST_F(RenderLoopTest, AbortKeepsTheRowsDoneAndEndsTheRender) {
    host.afterRow = [this](int row) {
        // Comes after the third row: rows 0 to 2 are done and kept, currentRow is 2 and row 3 is
        // still black.
        if (row == 3) doc->abortFlag = -1;
    };
    EXPECT_EQ(RenderResult::Aborted, doc->UpdateFractal());
    EXPECT_EQ(3, host.rows);
    EXPECT_EQ(2, doc->currentRow);
    EXPECT_EQ(1, host.ended);
    EXPECT_FALSE(rowBlack(doc->picture, 2));
    EXPECT_TRUE(rowBlack(doc->picture, 3));
    EXPECT_EQ(-1, doc->abortFlag);
}

// The hook drops the last outside reference in the middle of the draw. The running render has to
// hold one of its own until it returns, and after detach it must not call the host, so ended stays
// 0.
TEST_F(RenderLoopTest, AWindowGoneDuringTheRenderIsNotTouchedAgain) {
    std::weak_ptr<FractalDocument> watch = doc;
    host.afterRow = [this](int row) {
        if (row == 2) {
            doc->detach();
            doc.reset();  // the window's own reference goes with it
        }
    };
    std::shared_ptr<FractalDocument> running = watch.lock();
    FractalDocument* raw = running.get();
    // With this reference gone the fixture's doc is the only owner left. raw dangles once
    // UpdateFractal returns, so afterwards only the weak pointer is looked at.
    running.reset();
    EXPECT_EQ(RenderResult::Destroyed, raw->UpdateFractal());
    EXPECT_EQ(0, host.ended);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(nullptr, FractalDocument::runningRender());
    EXPECT_FALSE(engineInUse());

    auto next = makeDocument(40, 30);
    // The hook is still set but does not fire again, because the host's count goes on from 2 to 3.
    EXPECT_EQ(RenderResult::Finished, next->UpdateFractal());
}

TEST_F(RenderLoopTest, NoSecondRenderOrLoadWhileOneRuns) {
    // Made before the draw starts, because loading the engine is refused while a render runs.
    auto other = makeDocument(20, 20);
    RenderResult nested = RenderResult::Finished;
    bool loaded = true;
    FractalParams fresh = newRecord();
    EngineSlots freshSlots;
    host.afterRow = [&](int row) {
        if (row != 1) return;
        nested = other->UpdateFractal();
        loaded = InitializeMainDLL(&fresh, freshSlots);
    };
    EXPECT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(RenderResult::Busy, nested);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(ScriptedPlatform::dialogs.empty());
    EXPECT_EQ(nullptr, freshSlots.DLLDraw);
    EXPECT_EQ(RenderResult::Finished, other->UpdateFractal());
}

// While juliaFixed is 0 a draw takes c from JuliaX and JuliaY. A finished Julia picture sets it to
// 1, and from then on c stays as the record has it, here 7 and 8.
TEST_F(RenderLoopTest, JuliaPointIsReloadedUntilTheFirstJuliaPictureIsFinished) {
    doc->rec.juliaMode = 1;
    doc->rec.juliaFixed = 0;
    doc->rec.JuliaX = 0.25;
    doc->rec.JuliaY = -0.5;
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(0.25, doc->rec.cx);
    EXPECT_EQ(-0.5, doc->rec.cy);
    EXPECT_EQ(1, doc->rec.juliaFixed);
    doc->rec.cx = 7.0;
    doc->rec.cy = 8.0;
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(7.0, doc->rec.cx);
    EXPECT_EQ(8.0, doc->rec.cy);
    // Recolouring leaves c as the last draw left it, too.
    ASSERT_TRUE(doc->ApplyColors());
    EXPECT_EQ(7.0, doc->rec.cx);
}

TEST_F(RenderLoopTest, ANewFormulaEntryResetsTheViewAndJuliaMode) {
    doc->rec.magnification = 8.0;
    doc->rec.xcenter = 0.3;
    doc->rec.juliaMode = 1;
    doc->rec.JuliaX = 0.4;
    // The record still holds kQuad, so the draw sees a change of entry, resets the view and then
    // notes the new entry.
    doc->lastFormulaIndex = kStill;
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(1.0, doc->rec.magnification);
    EXPECT_EQ(0.0, doc->rec.xcenter);
    EXPECT_EQ(0, doc->rec.juliaMode);
    EXPECT_EQ(0, doc->rec.juliaFixed);
    EXPECT_EQ(0.0, doc->rec.JuliaX);
    EXPECT_EQ(kQuad, doc->lastFormulaIndex);
}

TEST_F(RenderLoopTest, PictureWithoutPixelsGetsAMessage) {
    doc->rec.imageWidth = 0;
    EXPECT_EQ(RenderResult::NoPixels, doc->UpdateFractal());
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("A picture of 0 by 120 pixels has no pixels to draw", ScriptedPlatform::messages[0].text);
    EXPECT_EQ(0, host.ended);
    EXPECT_TRUE(doc->ApplyColors());  // nothing to recolour, no division by zero

    EXPECT_FALSE(doc->makePicture(100000, 100000));
    EXPECT_EQ("A picture of 100000 by 100000 pixels is too large", ScriptedPlatform::messages.back().text);
    EXPECT_EQ(160, doc->picture.width());  // the old picture stays
}

// The overflow comes within the first row, before events are let through, so no row is counted.
// The host is still told of the end, and juliaFixed stays 0 because the picture was not finished.
TEST_F(RenderLoopTest, OverflowInTheColourStepEndsTheDrawAtThatPixel) {
    doc->rec.dFactor5 = 1e200;
    doc->rec.juliaMode = 1;
    EXPECT_EQ(RenderResult::Fault, doc->UpdateFractal());
    EXPECT_EQ(1, ScriptedPlatform::count("Floating point overflow."));
    EXPECT_EQ(0, host.rows);
    EXPECT_EQ(1, host.ended);
    EXPECT_FALSE(host.completed);
    EXPECT_EQ(0, doc->rec.juliaFixed);
    EXPECT_EQ(nullptr, FractalDocument::runningRender());

    ScriptedPlatform::messages.clear();
    doc->rec.dFactor5 = 3.0;
    doc->rec.RedStep = 1e12;  // the red channel leaves the integer range
    // Recolouring still runs after a draw that ended in a fault. It reports its own fault once and
    // returns true all the same.
    EXPECT_TRUE(doc->ApplyColors());
    EXPECT_EQ(1, ScriptedPlatform::count("Invalid floating point operation."));
}

// Both numbers lie just outside their ranges, 1 to 9 and 1 to 6. A message per pixel would come
// 19200 times for 160 by 120.
TEST_F(RenderLoopTest, WrongNumbersAreReportedOncePerPicture) {
    doc->rec.blendMethod = 0;
    doc->rec.rgbOrder = 7;
    ASSERT_EQ(RenderResult::Finished, doc->UpdateFractal());
    EXPECT_EQ(1, ScriptedPlatform::count("Wrong blendingmethod number"));
    EXPECT_EQ(1, ScriptedPlatform::count("Wrong coloringorder number"));
    ASSERT_TRUE(doc->ApplyColors());
    EXPECT_EQ(2, ScriptedPlatform::count("Wrong blendingmethod number"));
    EXPECT_EQ(2, ScriptedPlatform::count("Wrong coloringorder number"));
}

TEST_F(RenderLoopTest, MissingEngineLibrary) {
    setEngineLibraryPath("/nonexistent/VolmarDLL.so");
    // Is given neither a host nor a shared owner, so the refused draw must get by without both.
    FractalDocument d;
    SetNewDefaults(&d.rec);
    EXPECT_FALSE(InitializeMainDLL(&d.rec, d.entries));
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("Error loading DLL: /nonexistent/VolmarDLL.so", ScriptedPlatform::messages[0].text);
    EXPECT_EQ(QStringLiteral("ERROR"), applicationTitle());
    EXPECT_EQ(nullptr, d.entries.Load_DLLFiles);
    EXPECT_EQ(nullptr, d.rec.formulaFile);

    // A draw through unbound slots: the set-up counts as failed, no pixel is computed.
    ASSERT_TRUE(d.makePicture(10, 10));
    EXPECT_EQ(RenderResult::Refused, d.UpdateFractal());
    EXPECT_EQ(1, ScriptedPlatform::count("error with init_image"));
    EXPECT_TRUE(rowBlack(d.picture, 5));
}

TEST(EngineBinding, TheEngineComesFromTheProgramFolder) {
    // There is no fixture here, so the test sets the path itself and does not depend on what ran
    // before.
    setEngineLibraryPath(std::string());
    const std::string path = engineLibraryPath();
    EXPECT_EQ(volmar::platform::programFolder() + "/VolmarDLL.so", path);
}

}  // namespace
