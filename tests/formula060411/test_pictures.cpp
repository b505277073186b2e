// Whole small pictures through the real engine: formula records of each
// library in each iteration mode, with the test render plug-in's step counter.
#include <cmath>
#include <string>
#include <vector>

#include "numbered_fixture.h"
#include "scripted_platform.h"

namespace {

using namespace numbered;

constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr int kMaxit = 50;
constexpr int kUntouched = -7;
constexpr Z2 kJulia{-0.4, 0.25};

class NumberedPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        rec = newRecord();
    }
    void TearDown() override {
        // Give the libraries back, so that a later reload in this process starts afresh.
        if (bound) EngineApi::get().Free_DLLFiles(&rec);
    }

    // Binds the formula record and the counting render record and sets up a picture.
    void bind(const char* file, int record, int mode, int julia) {
        formulaPath = binPath(file);
        renderPath = testPluginPath("test_render.rll");
        rec.formulaFile = formulaPath.c_str();
        rec.renderFile = renderPath.c_str();
        rec.formulaIndex = record;
        rec.renderIndex = 0;
        rec.fractalType = mode;
        rec.juliaMode = julia;
        rec.Maxit = kMaxit;
        rec.Bailout = 4;
        EngineApi& api = EngineApi::get();
        EXPECT_EQ(1, api.Load_DLLFiles(&rec));
        bound = true;
        EXPECT_EQ(1, api.Formula_Total());
        EXPECT_EQ(20, rec.formulaTotal);
        EXPECT_EQ(1, api.Init_Image(&rec));
    }

    // One pixel as the viewer computes it: c is the pixel in a Mandelbrot
    // picture, the Julia point otherwise.
    void drawPixel(double x, double y) {
        rec.zx = x;
        rec.zy = y;
        rec.cx = rec.juliaMode ? kJulia.re : x;
        rec.cy = rec.juliaMode ? kJulia.im : y;
        rec.iterationCount = kUntouched;
        EXPECT_EQ(1, EngineApi::get().DLLDraw(&rec));
    }

    // kWidth x kHeight pixels over [-2, 2] x [-1.5, 1.5], rows outer; the
    // iteration count of every pixel.
    std::vector<int> draw(const char* file, int record, int mode, int julia) {
        bind(file, record, mode, julia);
        std::vector<int> counts;
        for (int row = 0; row < kHeight; ++row) {
            for (int col = 0; col < kWidth; ++col) {
                drawPixel(pixelX(col), pixelY(row));
                counts.push_back(rec.iterationCount);
            }
        }
        return counts;
    }

    static double pixelX(int col) { return -2.0 + col * (4.0 / kWidth); }
    static double pixelY(int row) { return -1.5 + row * (3.0 / kHeight); }

    FractalParams rec{};
    std::string formulaPath, renderPath;
    bool bound = false;
};

struct PictureCase {
    const char* file;
    int record;
    int mode;
    int julia;
};

void PrintTo(const PictureCase& k, std::ostream* os) {
    *os << k.file << " record " << k.record << " mode " << k.mode << (k.julia ? " julia" : "");
}

class NumberedPictures : public NumberedPicture, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(NumberedPictures, EveryPixelIsComputedWithoutAFault) {
    const PictureCase& k = GetParam();
    const std::vector<int> counts = draw(k.file, k.record, k.mode, k.julia);
    for (const ShownMessage& m : ScriptedPlatform::messages) ADD_FAILURE() << m.caption << ": " << m.text;
    ASSERT_EQ(size_t(kWidth * kHeight), counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_GE(counts[i], 0) << "pixel " << i;
        EXPECT_LE(counts[i], kMaxit + 1) << "pixel " << i;
    }
}

// Every record in each mode (Mandelbrot pictures), and the records with a
// start of their own also in Julia pictures. Formula 75 is left out of the
// two convergence modes: there it meets a zero divisor (below).
std::vector<PictureCase> pictureCases() {
    std::vector<PictureCase> v;
    for (const char* f : {"formula06.fll", "formula04.fll", "formula11.fll"})
        for (int r = 0; r < 20; ++r)
            for (int m = 0; m < 4; ++m)
                if (!(std::string(f) == "formula06.fll" && r == 14 && (m == 1 || m == 3))) v.push_back({f, r, m, 0});
    for (int m = 0; m < 4; ++m) {
        v.push_back({"formula06.fll", 0, m, 1});
        v.push_back({"formula06.fll", 18, m, 1});
        v.push_back({"formula04.fll", 10, m, 1});
        v.push_back({"formula11.fll", 4, m, 1});
        v.push_back({"formula11.fll", 14, m, 1});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Records, NumberedPictures, ::testing::ValuesIn(pictureCases()), [](const auto& info) {
    return "formula" + std::string(info.param.file).substr(7, 2) + "_" + std::to_string(info.param.record) + "_mode" +
           std::to_string(info.param.mode) + (info.param.julia ? "_julia" : "");
});

// Formula 101 (z*z + c) in a Mandelbrot picture gives the escape counts of the
// plain quadratic map, started at the pixel with the parts that the engine
// hands over (tiny parts lifted to 0.01, real and imaginary exchanged).
TEST_F(NumberedPicture, Formula101CountsLikeThePlainQuadraticMap) {
    const std::vector<int> counts = draw("formula11.fll", 0, 0, 0);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    auto lift = [](double v) { return std::fabs(v) < 1e-24 ? 0.01 : v; };
    size_t i = 0;
    for (int row = 0; row < kHeight; ++row) {
        for (int col = 0; col < kWidth; ++col, ++i) {
            const double cre = lift(pixelY(row)), cim = lift(pixelX(col));
            double zre = cre, zim = cim;
            int count = 0;  // the engine's count: the pass number, limit after kMaxit + 1 passes
            for (int pass = 0;; ++pass) {
                count = pass;
                if (pass > kMaxit) break;
                const double nre = zre * zre - zim * zim + cre;
                zim = 2.0 * zre * zim + cim;
                zre = nre;
                const double m = zre * zre + zim * zim;
                if (m > 4.0 || m < 1e-24) break;
            }
            EXPECT_EQ(count, counts[i]) << "row " << row << " col " << col;
        }
    }
}

// Formula 75 in Newton mode sends z = 0.5 - 0.5i (c the same) to exactly 0 and
// then divides 0 by 0: the engine reports the fault and keeps the record's
// count, as for any zero divisor that a record does not guard.
TEST_F(NumberedPicture, Formula75ZeroDivisorIsCaughtByTheEngine) {
    bind("formula06.fll", 14, 1, 0);
    drawPixel(-0.5, 0.5);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("exception", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("floating point failure", ScriptedPlatform::messages[0].caption);
    EXPECT_EQ(kUntouched, rec.iterationCount);
    ScriptedPlatform::messages.clear();
    drawPixel(-0.5, 0.25);  // the next pixel is computed as usual
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_NE(kUntouched, rec.iterationCount);
}

}  // namespace
