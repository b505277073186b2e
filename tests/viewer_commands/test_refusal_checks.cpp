// The checks a render makes before it starts: a view that cannot be computed,
// and a picture the engine will refuse, read from the record alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "coordinates.h"
#include "engine_binding.h"
#include "fractal_document.h"

using namespace volmar::viewer;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns a record that passes the checks, so that each case can break one thing. The module
// pointers only have to be non-null here; the two integers are static so that their addresses stay
// valid after the return.
FractalParams drawable() {
    static int formulaModule, renderModule;  // stand-ins for loaded plug-ins
    FractalParams rec{};
    SetNewDefaults(&rec);
    rec.formulaModule = &formulaModule;
    rec.renderModule = &renderModule;
    // The totals bound the indices: with 21 and 17 entries the valid ones run from 0 to 20 and
    // from 0 to 16.
    rec.formulaTotal = 21;
    rec.renderTotal = 17;
    return rec;
}

// Walks both sides of each limit, such as 4000 and 4001 for Maxit. The answer comes from the
// record alone; no engine or window is started.
TEST(RefusalChecks, TheEngineRefusesWhatItCannotDraw) {
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer.
        void (*change)(FractalParams&);
        bool refused;
    };
    const Case cases[] = {
        {"new picture", [](FractalParams&) {}, false},
        {"Maxit 4000", [](FractalParams& r) { r.Maxit = 4000; }, false},
        {"Maxit 4001", [](FractalParams& r) { r.Maxit = 4001; }, true},
        {"no formula module", [](FractalParams& r) { r.formulaModule = nullptr; }, true},
        {"no render module", [](FractalParams& r) { r.renderModule = nullptr; }, true},
        {"last formula entry", [](FractalParams& r) { r.formulaIndex = 20; }, false},
        {"formula entry past the table", [](FractalParams& r) { r.formulaIndex = 21; }, true},
        {"negative formula entry", [](FractalParams& r) { r.formulaIndex = -1; }, true},
        {"last render entry", [](FractalParams& r) { r.renderIndex = 16; }, false},
        {"render entry past the table", [](FractalParams& r) { r.renderIndex = 17; }, true},
        {"negative render entry", [](FractalParams& r) { r.renderIndex = -1; }, true},
        {"empty formula table", [](FractalParams& r) { r.formulaTotal = 0; }, true},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one change from leaking into the next.
        FractalParams rec = drawable();
        c.change(rec);
        EXPECT_EQ(c.refused, engineRefusesPicture(rec)) << c.name;
    }
}

// viewProblem gives an empty text for a view that can be drawn, otherwise the message for the
// user. Both signs of zero are shown as "0", and 2.5e-308 is refused as too small although it is
// above zero, while 1e-300 passes.
TEST(RefusalChecks, AViewNeedsAFiniteMagnificationAboveZeroAndAFiniteCentre) {
    const QString magnification = QStringLiteral("Cannot draw this view: the magnification is %1; it must be a number above 0");
    const QString centre = QStringLiteral("Cannot draw this view: the centre is (%1, %2); it must be a finite point");
    struct Case {
        double magnification, xcenter, ycenter;
        QString problem;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0, QString()},
        {1e12, -0.75, 0.1, QString()},
        {1e-300, 0.0, 0.0, QString()},
        {0.0, 0.0, 0.0, magnification.arg(QStringLiteral("0"))},
        {-0.0, 0.0, 0.0, magnification.arg(QStringLiteral("0"))},
        {-2.0, 0.0, 0.0, magnification.arg(QStringLiteral("-2"))},
        {kNaN, 0.0, 0.0, magnification.arg(QStringLiteral("NAN"))},
        {kInf, 0.0, 0.0, magnification.arg(QStringLiteral("INF"))},
        {2.5e-308, 0.0, 0.0, QStringLiteral("Cannot draw this view: the magnification 2.5E-308 is too small")},
        {1.0, kInf, 0.0, centre.arg(QStringLiteral("INF"), QStringLiteral("0"))},
        {1.0, 0.5, kNaN, centre.arg(QStringLiteral("0.5"), QStringLiteral("NAN"))},
        {1.0, 1e308, -1e308, QString()},
    };
    for (const Case& c : cases) {
        FractalParams rec = drawable();
        rec.magnification = c.magnification;
        rec.xcenter = c.xcenter;
        rec.ycenter = c.ycenter;
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(c.problem.toStdString(), viewProblem(rec).toStdString()) << c.magnification << " " << c.xcenter << " " << c.ycenter;
        if (c.problem.isEmpty()) {
            // A view that passes gives finite plane edges and pixel steps.
            AdjustCoords(&rec);
            // One check covers several failures: an infinite or NaN edge makes the quotient
            // infinite or NaN, and so does a difference of two finite edges that overflows, as
            // 1e308 - (-1e308) would.
            EXPECT_TRUE(std::isfinite((rec.xmax - rec.xmin) / rec.imageWidth));
            EXPECT_TRUE(std::isfinite((rec.ymax - rec.ymin) / rec.imageHeight));
        }
    }
}

}  // namespace
