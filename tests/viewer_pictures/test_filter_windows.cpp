// The "Filter" menu of a fractal window: dialogs with a live preview, OK and
// Cancel, colour filters in place, convolution filters into a new picture.
#include <QDoubleSpinBox>
#include <QMenu>

#include "filters.h"
#include "pictures_fixture.h"

namespace volmar::viewer::testing {
namespace {

using imaging::Picture;

TEST_F(PicturesTest, FilterMenuHoldsTheThirteenDialogs) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    QStringList items;
    for (QAction* a : child->FilterMenu->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(
        QStringList({"RGB...", "CMY...", "YCbCr...", "HLS...", "HSV...", "Brightness, Contrast, Gamma...",
                     "Grayscale...", "Negative...", "Sharpen...", "Detail...", "Smooth...", "Blur...", "Contour..."}),
        items);
    // The dialogs' settings.
    EXPECT_EQ(1.0, child->filterDialog(FilterKind::Bcg)->contrast());
    EXPECT_EQ(1.0, child->filterDialog(FilterKind::Bcg)->gamma());
    EXPECT_EQ(0.75, child->filterDialog(FilterKind::Sharpen)->value(1));
    EXPECT_EQ(0.75, child->filterDialog(FilterKind::Detail)->value(1));
    EXPECT_EQ(1.3, child->filterDialog(FilterKind::Smooth)->value(0));
    EXPECT_EQ(2.5, child->filterDialog(FilterKind::Blur)->value(0));
    EXPECT_EQ(1.0, child->filterDialog(FilterKind::Contour)->value(0));
}

TEST_F(PicturesTest, CancelChangesNothing) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage before = child->doc->picture.copy();
    for (int i = 0; i < kFilterKinds; ++i) {
        const auto kind = static_cast<FilterKind>(i);
        SCOPED_TRACE(kFilterCaptions[i]);
        bool previewChanged = false;
        onDialog([&](FilterDialog* d) {
            const QImage first = d->previewPicture();
            for (int v = 0; v < d->valueCount(); ++v) d->setValue(v, d->valueEdit(v)->maximum());
            d->updatePreview();
            previewChanged = d->previewPicture() != first;
            d->Buttons->button(QDialogButtonBox::Cancel)->click();
        });
        int replaced = 0;
        const auto c = QObject::connect(child, &TMDIChild::pictureReplaced, child, [&] { ++replaced; });
        child->FilterItems[i]->trigger();
        QObject::disconnect(c);
        EXPECT_EQ(0, replaced);
        EXPECT_EQ(before, child->doc->picture);
        if (kind != FilterKind::Negative) {
            EXPECT_TRUE(previewChanged);
        }
        // The dialog's values are back as they were.
        FilterDialog* d = child->filterDialog(kind);
        for (int v = 0; v < d->valueCount(); ++v) EXPECT_NE(d->valueEdit(v)->maximum(), d->value(v));
    }
    EXPECT_EQ(0, child->filterBrightness);
    EXPECT_EQ(1.0, child->filterContrast);
}

// The preview follows the values as they change, without a click.
TEST_F(PicturesTest, PreviewFollowsTheValues) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage picture = child->doc->picture.copy();
    QImage shown;
    onDialog([&](FilterDialog* d) {
        EXPECT_TRUE(samePixels(picture, d->previewPicture()));  // all zero: the picture as it is
        bool updated = false;
        QObject::connect(d, &FilterDialog::previewUpdated, d, [&updated] { updated = true; });
        d->valueEdit(0)->setValue(60);
        EXPECT_TRUE(waitFor([&] { return updated; }));
        shown = d->previewPicture();
        d->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    child->RGB1Click();
    const Picture expected = imaging::rgbFilter(Picture::fromImage(picture), 60, 0, 0);
    EXPECT_TRUE(samePixels(expected.image(), shown));
    EXPECT_TRUE(samePixels(expected.image(), child->doc->picture));
}

TEST_F(PicturesTest, ColourFiltersApplyInPlace) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const struct {
        FilterKind kind;
        double a, b, c;
        std::function<Picture(const Picture&)> expected;
    } cases[] = {
        {FilterKind::Cmy, 20, -30, 0, [](const Picture& p) { return imaging::cmyFilter(p, 20, -30, 0); }},
        {FilterKind::Hsv, 90, 10, -10, [](const Picture& p) { return imaging::hsvFilter(p, 90, 10, -10); }},
        {FilterKind::Grayscale, 0.2, 0.7, 0.1,
         [](const Picture& p) { return imaging::grayscaleFilter(p, 0.2, 0.7, 0.1); }},
        {FilterKind::Negative, 0, 0, 0, [](const Picture& p) { return imaging::negativeFilter(p); }},
    };
    for (const auto& c : cases) {
        const QImage before = child->doc->picture.copy();
        // In place: the window's picture keeps its storage.
        const uchar* storage = child->doc->picture.constBits();
        onDialog([&](FilterDialog* d) {
            const double values[3] = {c.a, c.b, c.c};
            for (int v = 0; v < d->valueCount(); ++v) d->setValue(v, values[v]);
            d->Buttons->button(QDialogButtonBox::Ok)->click();
        });
        child->filterDialog(c.kind);
        child->FilterItems[static_cast<int>(c.kind)]->trigger();
        EXPECT_TRUE(samePixels(c.expected(Picture::fromImage(before)).image(), child->doc->picture))
            << kFilterCaptions[static_cast<int>(c.kind)];
        EXPECT_EQ(before.size(), child->doc->picture.size());
        EXPECT_EQ(storage, child->doc->picture.constBits()) << kFilterCaptions[static_cast<int>(c.kind)];
    }
    // An 8-bit picture stays 8-bit under a colour filter, its indices where they were.
    child->ConvertTo256Color1Click();
    const QImage indices = child->doc->picture.copy();
    const uchar* storage = child->doc->picture.constBits();
    onDialog([](FilterDialog* d) { d->Buttons->button(QDialogButtonBox::Ok)->click(); });
    child->Negative1Click();
    EXPECT_EQ(QImage::Format_Indexed8, child->doc->picture.format());
    EXPECT_EQ(storage, child->doc->picture.constBits());
    EXPECT_TRUE(samePixels(imaging::negativeFilter(Picture::fromImage(indices)).image(), child->doc->picture));
}

// After a convolution filter the window's picture is the filtered one: the
// next draw and the next recolouring set their pixels in it.
TEST_F(PicturesTest, ConvolutionThenDrawDrawsIntoTheFilteredPicture) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    const QImage plain = child->doc->picture.copy();
    onDialog([](FilterDialog* d) {
        d->setValue(0, 3.0);
        d->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    child->Blur1Click();
    const Picture blurred = imaging::convolve(Picture::fromImage(plain), imaging::blurKernel(3.0));
    ASSERT_TRUE(samePixels(blurred.image(), child->doc->picture));
    EXPECT_TRUE(child->statusSimpleText.isEmpty());  // the progress text is cleared at the end

    // A draw sets every pixel of the filtered picture.
    ASSERT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_EQ(plain, child->doc->picture);

    // So does a recolouring after another convolution.
    onDialog([](FilterDialog* d) { d->Buttons->button(QDialogButtonBox::Ok)->click(); });
    child->Contour1Click();
    EXPECT_FALSE(samePixels(plain, child->doc->picture));
    child->rec().blendMethod = 3;
    child->ApplyColors();
    const QImage recoloured = child->doc->picture.copy();
    ASSERT_EQ(RenderResult::Finished, redraw(child));
    EXPECT_EQ(recoloured, child->doc->picture);
}

TEST_F(PicturesTest, ProgressShowsAtMostEvery50Ms) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    qint64 now = 100000;  // the window's clock, in milliseconds
    child->progressClock = [&now] { return now; };
    child->PGImage1PixelGraphicProgressStart();
    child->PGImage1PixelGraphicProgress(5, 0);  // no count: nothing
    EXPECT_TRUE(child->statusSimpleText.isEmpty());
    child->PGImage1PixelGraphicProgress(1, 4);
    EXPECT_EQ(QStringLiteral("25%"), child->statusSimpleText);
    // Each step: ms since the last call, the progress, the text then shown.
    const struct {
        qint64 later;
        int position, count;
        const char* shown;
    } steps[] = {
        {0, 3, 4, "25%"},   // at once
        {50, 3, 4, "25%"},  // exactly 50 ms after the last display: not yet
        {1, 2, 3, "66%"},   // 51 ms after
        {30, 3, 3, "66%"},   // 30 ms after that display
        {21, 3, 3, "100%"},  // 51 ms after it, though 21 after the last call
    };
    for (const auto& s : steps) {
        now += s.later;
        child->PGImage1PixelGraphicProgress(s.position, s.count);
        EXPECT_EQ(QString::fromLatin1(s.shown), child->statusSimpleText) << "at " << now;
    }
    child->PGImage1PixelGraphicProgressEnd();
    EXPECT_TRUE(child->statusSimpleText.isEmpty());
    child->progressClock = nullptr;
}

}  // namespace
}  // namespace volmar::viewer::testing
