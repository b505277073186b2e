// Continuous potential and log(log) of render10 and render11 over a view
// through the Mandelbrot set, pixel by pixel through the real engine: the
// pixels inside the set, whose final z gives the logarithms no positive
// argument, are faults the engine reports once per picture, with the record
// keeping what it held; every result that reaches the record is finite.
#include <cmath>
#include <filesystem>

#include "split_fixture.h"

namespace {

class SmoothView : public SplitEngineFixture {};

// What the record holds before each pixel; a faulted pixel leaves it so.
constexpr double kHeldX = 1.5, kHeldY = 2.5, kHeldFdimX = 3.5, kHeldFdimY = 4.5;
constexpr int kHeldCount = -7;

TEST_F(SmoothView, LogarithmsWithoutAPositiveArgumentAreFaultsNotResults) {
    const std::string formula = binPath("formula03.fll");
    ASSERT_TRUE(std::filesystem::exists(formula)) << formula;

    // The plane of a new window's 160 x 120 picture: magnification 1 at
    // (0, 0), widened to the picture's aspect.
    constexpr int kWidth = 160, kHeight = 120, kMaxit = 100;
    const double xmin = -7.0 / 3.0, ymin = -1.75;
    const double stepX = (14.0 / 3.0) / kWidth, stepY = 3.5 / kHeight;

    const struct {
        const char* file;
        int record;
        bool insideFaults;  // the view's inside pixels give no positive argument
    } cases[] = {
        // log(zx*zx + zy*zy) faults at z = 0 only (and for 2^iter beyond
        // the double range, far above Maxit 100)
        {"render10.rll", 9, false},
        {"render11.rll", 9, false},
        // log(log(...)) faults for a final z on or within the unit circle
        {"render10.rll", 10, true},
        {"render11.rll", 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " record " + std::to_string(c.record));
        bind(formula, 0, binPath(c.file), c.record, 0, kMaxit);
        ScriptedPlatform::messages.clear();
        int faulted = 0, inside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                rec.renderX = kHeldX;
                rec.renderY = kHeldY;
                rec.fdimX = kHeldFdimX;
                rec.fdimY = kHeldFdimY;
                rec.iterationCount = kHeldCount;
                const double px = x * stepX + xmin, py = y * stepY + ymin;
                drawPixel(rec, px, py, px, py);
                if (rec.iterationCount == kHeldCount) {
                    ++faulted;
                    ASSERT_EQ(kHeldX, rec.renderX) << "pixel " << x << ", " << y;
                    ASSERT_EQ(kHeldY, rec.renderY);
                    ASSERT_EQ(kHeldFdimX, rec.fdimX);
                    ASSERT_EQ(kHeldFdimY, rec.fdimY);
                    continue;
                }
                ASSERT_TRUE(std::isfinite(rec.renderX) && std::isfinite(rec.renderY) &&
                            std::isfinite(rec.fdimX) && std::isfinite(rec.fdimY))
                    << "pixel " << x << ", " << y << ": " << rec.renderX << " " << rec.renderY << " "
                    << rec.fdimX << " " << rec.fdimY << ", count " << rec.iterationCount;
                ASSERT_GE(rec.iterationCount, 0);
                ASSERT_LE(rec.iterationCount, kMaxit + 1);
                if (rec.iterationCount == kMaxit + 1) ++inside;
            }
        }
        EXPECT_GT(inside + faulted, 1000);  // the view holds the set
        if (c.insideFaults) {
            EXPECT_GT(faulted, 1000);
        }
        if (faulted == 0) {
            EXPECT_TRUE(ScriptedPlatform::messages.empty());
        } else {
            ASSERT_EQ(1u, ScriptedPlatform::messages.size());
            EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
            EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
        }
    }
}

}  // namespace
