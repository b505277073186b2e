// Anti-alias reductions, Sharpen, Convert To 256 Color and the automatic
// brightness, contrast and gamma filter through a fractal window's commands.
#include <QMenu>

#include <new>

#include "cursors.h"
#include "filters.h"
#include "palette.h"
#include "picture_operations.h"
#include "pictures_fixture.h"
#include "resample.h"

namespace volmar::viewer::testing {
namespace {

using imaging::Picture;

// A window's picture handed to an operation that fails stays as it was, in
// its own storage, and the error says why; one that succeeds in place keeps
// the storage too.
TEST_F(PicturesTest, APictureHandedToAFailingOperationStaysAsItWas) {
    QImage picture(67, 45, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 3, y * 5, (x * y) & 255));
    const QImage before = picture.copy();
    const uchar* storage = picture.constBits();

    const PictureResult failed = runPictureOperationInPlace(
        picture, [](Picture&&) -> Picture { throw std::bad_alloc(); }, false);
    EXPECT_EQ(QStringLiteral("Not enough memory for the picture operation"), failed.error);
    EXPECT_EQ(storage, picture.constBits());
    EXPECT_EQ(before, picture);

    const PictureResult negated = runPictureOperationInPlace(
        picture, [](Picture&& p) { return imaging::negativeFilter(std::move(p)); }, false);
    EXPECT_TRUE(negated.ok());
    EXPECT_EQ(storage, picture.constBits());
    EXPECT_TRUE(samePixels(imaging::negativeFilter(Picture::fromImage(before)).image(), picture));
    EXPECT_EQ(picture, negated.picture);
}

TEST_F(PicturesTest, AntiAliasReducesThroughTheCommandTimer) {
    const struct {
        void (TMDIChild::*click)();
        const char* word;
        int n;
        QSize size;
    } cases[] = {
        {&TMDIChild::AntiAlis211Click, "REDUCE211", 2, {160, 120}},
        {&TMDIChild::AntiAlis311Click, "REDUCE311", 3, {106, 80}},
        {&TMDIChild::AntiAlias411Click, "REDUCE411", 4, {80, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TMDIChild* child = drawnAt(320, 240);
        ASSERT_NE(nullptr, child);
        const QImage before = child->doc->picture.copy();
        const int shown = cursorDisplayCount();

        // The click only leaves the word for the timer.
        bool ran = false;
        QString word;
        const auto connection = QObject::connect(child, &TMDIChild::commandDone, child, [&](const QString& w) {
            ran = true;
            word = w;
        });
        (child->*c.click)();
        EXPECT_EQ(QString::fromLatin1(c.word), applicationTitle());
        EXPECT_EQ(PictureView::amNone, child->PGImage1->actionMode());
        EXPECT_EQ(shown + 1, cursorDisplayCount());
        EXPECT_EQ(before.size(), child->doc->picture.size());
        ASSERT_TRUE(waitFor([&] { return ran; }));
        QObject::disconnect(connection);

        EXPECT_EQ(QString::fromLatin1(c.word), word);
        EXPECT_EQ(kProgramName, applicationTitle());
        EXPECT_EQ(c.size, child->doc->picture.size());
        EXPECT_EQ(QImage::Format_RGB32, child->doc->picture.format());
        EXPECT_TRUE(samePixels(imaging::reduce(Picture::fromImage(before), c.n).image(), child->doc->picture));
        EXPECT_EQ(PictureView::amMoveImage, child->PGImage1->actionMode());
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
        // The record keeps its size.
        EXPECT_EQ(320, child->rec().imageWidth);
        EXPECT_EQ(240, child->rec().imageHeight);
        child->ChildCloseClick();
    }
}

TEST_F(PicturesTest, SharpenKeepsTheSizeAndSharpens) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage before = child->doc->picture.copy();
    QString word;
    ASSERT_TRUE(runDeferred(child, &TMDIChild::Sharpen1Click, &word));
    EXPECT_EQ(QStringLiteral("SHARPEN"), word);
    EXPECT_EQ(before.size(), child->doc->picture.size());
    EXPECT_TRUE(samePixels(imaging::sharpen(Picture::fromImage(before)).image(), child->doc->picture));
    EXPECT_FALSE(samePixels(before, child->doc->picture));
    EXPECT_EQ(PictureView::amMoveImage, child->PGImage1->actionMode());
}

TEST_F(PicturesTest, ConvertTo256ColorGivesAtMost252Colours) {
    TMDIChild* child = drawnAt(320, 240);
    ASSERT_NE(nullptr, child);
    ASSERT_GT(coloursOf(child->doc->picture).size(), 252u);  // the test needs a colourful picture
    const auto mode = child->PGImage1->actionMode();
    child->ConvertTo256Color1->trigger();

    const QImage& converted = child->doc->picture;
    EXPECT_EQ(QSize(320, 240), converted.size());
    ASSERT_EQ(QImage::Format_Indexed8, converted.format());
    EXPECT_LE(converted.colorCount(), 252);
    EXPECT_LE(coloursOf(converted).size(), 252u);
    const QList<QRgb> standard = imaging::standardColours();
    EXPECT_EQ(standard, converted.colorTable().mid(0, standard.size()));
    EXPECT_EQ(mode, child->PGImage1->actionMode());

    // Recolouring sets palette colours in the 8-bit picture.
    const QImage before = converted.copy();
    child->BlendItems[2]->trigger();
    EXPECT_EQ(QImage::Format_Indexed8, child->doc->picture.format());
    EXPECT_FALSE(samePixels(before, child->doc->picture));
    EXPECT_LE(coloursOf(child->doc->picture).size(), 252u);
}

// A reduced picture is smaller than the stores' grid: recolouring leaves it as
// it is (the record and the marks change; the next draw shows the colouring),
// so no write falls outside it.
TEST_F(PicturesTest, RecolouringAReducedPictureLeavesItAlone) {
    TMDIChild* child = drawnAt(320, 240);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(runDeferred(child, &TMDIChild::AntiAlis211Click));
    const QImage reduced = child->doc->picture.copy();
    ASSERT_EQ(QSize(160, 120), reduced.size());

    bool recoloured = false;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] { recoloured = true; });
    child->BlendItems[4]->trigger();
    EXPECT_TRUE(recoloured);
    EXPECT_EQ(5, child->rec().blendMethod);
    EXPECT_TRUE(child->BlendItems[4]->isChecked());
    EXPECT_EQ(reduced, child->doc->picture);

    // Through the Color Controls as well.
    child->rec().RedStart = 10.0;
    child->ColorControlsOnApplyClick();
    EXPECT_EQ(reduced, child->doc->picture);
}

TEST_F(PicturesTest, PicturesSmallerThanTheFactorReduceToNothing) {
    TMDIChild* child = drawnAt(3, 2);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(runDeferred(child, &TMDIChild::AntiAlias411Click));
    EXPECT_TRUE(child->doc->picture.isNull());
    EXPECT_EQ(0, child->doc->picture.width());
    // Nothing breaks on the empty picture.
    ASSERT_TRUE(runDeferred(child, &TMDIChild::Sharpen1Click));
    child->ConvertTo256Color1Click();
    child->ApplyFilter();
    child->BlendItems[0]->trigger();
    EXPECT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_TRUE(child->doc->picture.isNull());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// Brightness 0, contrast 1.0 and gamma 1.0 until the dialog says otherwise:
// the filter runs after the next draw (giving a new 24-bit picture) and leaves
// the colours as they are.
TEST_F(PicturesTest, AutomaticFilterRunsAfterTheNextDraw) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage plain = child->doc->picture.copy();
    EXPECT_EQ(0, child->filterBrightness);
    EXPECT_EQ(1.0, child->filterContrast);
    EXPECT_EQ(1.0, child->filterGamma);

    child->ConvertTo256Color1Click();  // 8-bit: the filter's 24-bit result shows that it ran
    ASSERT_EQ(QImage::Format_Indexed8, child->doc->picture.format());
    // What the draw sets in the palette picture: the nearest palette colours.
    Picture expected = Picture::fromImage(child->doc->picture.copy());
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) expected.setPixel(x, y, imaging::colourFromRgb(plain.pixel(x, y)));
    EXPECT_FALSE(child->AutoFilter->isChecked());
    child->AutoFilter->trigger();
    EXPECT_TRUE(child->autoFilter);
    EXPECT_TRUE(child->AutoFilter->isChecked());

    int replaced = 0;
    QObject::connect(child, &TMDIChild::pictureReplaced, child, [&] { ++replaced; });
    ASSERT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_EQ(1, replaced);
    EXPECT_EQ(QImage::Format_RGB32, child->doc->picture.format());
    EXPECT_TRUE(samePixels(expected.image(), child->doc->picture));

    // Switched off: a draw leaves the picture to the render alone.
    child->AutoFilterClick();
    EXPECT_FALSE(child->AutoFilter->isChecked());
    ASSERT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_EQ(1, replaced);
    EXPECT_EQ(plain, child->doc->picture);
}

TEST_F(PicturesTest, AutomaticFilterTakesTheDialogsValues) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage plain = child->doc->picture.copy();
    onDialog([](FilterDialog* d) {
        d->setValue(0, 40);
        d->setValue(1, 1.5);
        d->setValue(2, 0.8);
        d->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    child->BrightnessContrastGamma1Click();
    EXPECT_EQ(40, child->filterBrightness);
    EXPECT_DOUBLE_EQ(1.5, child->filterContrast);
    EXPECT_DOUBLE_EQ(0.8, child->filterGamma);
    const imaging::BcgValues values{40, 1.5, 0.8};
    const Picture expected = imaging::bcgFilter(Picture::fromImage(plain), values);
    EXPECT_TRUE(samePixels(expected.image(), child->doc->picture));

    child->AutoFilterClick();
    ASSERT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_TRUE(samePixels(expected.image(), child->doc->picture));

    // Another dialog's OK does not touch the remembered values.
    onDialog([](FilterDialog* d) { d->Buttons->button(QDialogButtonBox::Ok)->click(); });
    child->Negative1Click();
    EXPECT_EQ(40, child->filterBrightness);
}

}  // namespace
}  // namespace volmar::viewer::testing

namespace volmar::viewer::testing {
namespace {

// The override cursor's shape as each picture operation starts (-1: none).
class CursorWatch {
public:
    CursorWatch() {
        pictureOperationWatch = [this] {
            const QCursor* c = QGuiApplication::overrideCursor();
            shapes.push_back(c ? int(c->shape()) : -1);
        };
    }
    ~CursorWatch() { pictureOperationWatch = nullptr; }
    std::vector<int> shapes;
};

// Every operation that takes the whole picture on the user-interface thread
// runs under the wait cursor, which is gone again afterwards; a dialog's
// preview does not show it.
TEST_F(PicturesTest, OperationsShowTheWaitCursorWhileTheyRun) {
    TMDIChild* child = drawnAt(160, 120);
    ASSERT_NE(nullptr, child);
    const int wait = int(Qt::WaitCursor);
    const struct {
        const char* name;
        std::function<void()> run;
        bool dialog;
    } cases[] = {
        {"Convert To 256 Color", [child] { child->ConvertTo256Color1->trigger(); }, false},
        {"automatic filter", [child] { child->ApplyFilter(); }, false},
        {"Negative", [child] { child->Negative1Click(); }, true},
        {"HSV", [child] { child->HSV1Click(); }, true},
        {"Brightness, Contrast, Gamma", [child] { child->BrightnessContrastGamma1Click(); }, true},
        {"Sharpen", [child] { child->Sharpen2Click(); }, true},
        {"Detail", [child] { child->Detail1Click(); }, true},
        {"Smooth", [child] { child->Smooth1Click(); }, true},
        {"Blur", [child] { child->Blur1Click(); }, true},
        {"Contour", [child] { child->Contour1Click(); }, true},
        {"Anti-Alias 2:1", [this, child] { runDeferred(child, &TMDIChild::AntiAlis211Click); }, false},
        {"Sharpen of the Image menu", [this, child] { runDeferred(child, &TMDIChild::Sharpen1Click); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWatch watch;
        if (c.dialog) onDialog([](FilterDialog* d) { d->Buttons->button(QDialogButtonBox::Ok)->click(); });
        c.run();
        ASSERT_FALSE(watch.shapes.empty());
        EXPECT_EQ(wait, watch.shapes.back());
        // Before it: the dialog's previews, without the wait cursor.
        EXPECT_EQ(c.dialog, watch.shapes.size() > 1);
        for (size_t i = 0; i + 1 < watch.shapes.size(); ++i) EXPECT_EQ(-1, watch.shapes[i]);
        EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
