// log(log) of render10 and render11 over the default view of the quadratic
// map in Mandelbrot mode: the pixels inside the set give the logarithm no
// positive argument, which the engine reports once as a fault, and the
// picture is drawn to its end.
#include <cmath>
#include <filesystem>
#include <vector>

#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

class SmoothPictures : public WindowTest {};

TEST_F(SmoothPictures, LogLogDrawsTheWholePictureWithOneFaultReport) {
    const QRgb kUnset = qRgb(1, 2, 3);
    formula = binPath("formula03.fll");
    ASSERT_TRUE(std::filesystem::exists(formula)) << formula;
    for (const char* file : {"render10.rll", "render11.rll"}) {
        SCOPED_TRACE(file);
        render = binPath(file);
        TMDIChild* child = drawnWindow();
        ASSERT_NE(nullptr, child);
        FractalParams& r = child->rec();
        ASSERT_EQ(160, r.imageWidth);
        ASSERT_EQ(120, r.imageHeight);
        ASSERT_EQ(1.0, r.magnification);  // the default view
        r.formulaIndex = 0;
        r.renderIndex = 10;
        r.fractalType = 0;
        child->doc->picture.fill(kUnset);
        ScriptedPlatform::messages.clear();

        std::vector<RenderResult> results;
        const auto c = QObject::connect(child, &TMDIChild::rendered, child,
                                        [&results](RenderResult result) { results.push_back(result); });
        child->Draw1Click();
        ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
        QObject::disconnect(c);

        EXPECT_EQ(RenderResult::Finished, results.front());
        EXPECT_EQ(119, child->doc->currentRow);
        EXPECT_EQ(0, ScriptedPlatform::count("Invalid floating point operation."));
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());  // the set's inside is a fault
        EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
        EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);

        // Every pixel is set, with the colour of its stored results, and
        // every stored result is a number.
        const QImage drawn = child->doc->picture.copy();
        ASSERT_EQ(QSize(160, 120), drawn.size());
        int unset = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                if ((drawn.pixel(x, y) | 0xFF000000u) == kUnset) ++unset;
                const size_t i = FractalDocument::storeIndex(x, y);
                ASSERT_TRUE(std::isfinite(child->doc->storedRenderX[i]) && std::isfinite(child->doc->storedRenderY[i]) &&
                            std::isfinite(child->doc->storedFdimX[i]) && std::isfinite(child->doc->storedFdimY[i]))
                    << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(0, unset);
        ASSERT_TRUE(child->doc->ApplyColors());
        EXPECT_EQ(drawn, child->doc->picture);
        child->ChildCloseClick();
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
