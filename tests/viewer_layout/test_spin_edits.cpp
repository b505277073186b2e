// The spin edits of the Parameters and Color Controls windows: a number typed
// beyond the limits is read as typed and held within them when the input
// focus leaves; a text that is not a number reads as the minimum (0); the
// Color Controls' track bars show a tick every 10.
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QSlider>
#include <QSpinBox>

#include "color_controls.h"
#include "tool_controls.h"
#include "tool_windows.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

void retype(QAbstractSpinBox* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void leave(QAbstractSpinBox* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

double readValue(QAbstractSpinBox* edit) {
    if (auto* i = qobject_cast<QSpinBox*>(edit)) return shownValue(i);
    return shownValue(qobject_cast<QDoubleSpinBox*>(edit));
}

TEST_F(WindowTest, SpinEditsHoldTheirValuesWithinTheirLimitsWhenTheFocusLeaves) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->Parameters1Click();
    child->ColorControls1Click();
    TForm4* p = forms().Form4;
    TForm3* cc = forms().Form3;
    ASSERT_TRUE(p->isVisible() && cc->isVisible());

    struct Case {
        QAbstractSpinBox* edit;
        const char* typed;
        double whileTyping;  // what the window reads before the focus leaves
        const char* shown;   // the text after the focus left
        double value;
    };
    const Case cases[] = {
        {p->Maxit, "99999", 99999, "20000", 20000},
        {p->Maxit, "", 0, "0", 0},
        {p->Maxit, "4500", 4500, "4500", 4500},
        {p->Bailout, "", 0, "0", 0},
        {p->JuliaX, "-", 0, "0.000000000", 0},
        {cc->RedStep, "300", 300, "255.00", 255},
        {cc->RedStep, "", 0, "0.00", 0},
        {cc->GrnStep, "1234.5", 1234.5, "1234.50", 1234.5},
        {cc->RedStart, "", 0, "0.00", 0},
        {cc->dFactor5, "12345.5", 12345.5, "10000.000", 10000},
        {cc->dFactor3, "-", 0, "0.000", 0},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        retype(c.edit, typed);
        EXPECT_EQ(typed, c.edit->text()) << c.typed;
        EXPECT_EQ(c.whileTyping, readValue(c.edit)) << c.typed;
        leave(c.edit);
        EXPECT_EQ(QString::fromLatin1(c.shown), c.edit->text()) << c.typed;
        EXPECT_EQ(c.value, readValue(c.edit)) << c.typed;
    }
}

// Typed key by key, with the window's events let through between the keys
// (the Color Controls recolour as the text changes): every digit is taken,
// and Return or leaving the edit holds the number at the limit.
TEST_F(WindowTest, SpinEditsTakeEveryTypedDigitAndHoldTheNumberOnReturn) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->Parameters1Click();
    child->ColorControls1Click();
    TForm4* p = forms().Form4;
    TForm3* cc = forms().Form3;
    ASSERT_TRUE(p->isVisible() && cc->isVisible());
    struct Case {
        QAbstractSpinBox* edit;
        const char* typed;
        double whileTyping;  // what the window reads before Return
        bool byReturn;       // else the focus leaves
        const char* shown;   // the text afterwards
        double value;
    };
    const Case cases[] = {
        {cc->dFactor3, "99999", 99999, true, "10000.000", 10000},   // "Render"
        {cc->dFactor4, "99999", 99999, false, "10000.000", 10000},  // "FDimension"
        {cc->dFactor5, "10000.5", 10000.5, true, "10000.000", 10000},
        {cc->RedStep, "2555", 2555, true, "255.00", 255},
        {cc->dFactor3, "2.25", 2.25, true, "2.250", 2.25},
        {p->Maxit, "99999", 99999, true, "20000", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.edit->selectAll();
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        for (const char* k = c.typed; *k; ++k) {
            QTest::keyClick(c.edit, *k);
            QTest::qWait(20);
        }
        EXPECT_EQ(c.whileTyping, readValue(c.edit));
        if (c.byReturn)
            QTest::keyClick(c.edit, Qt::Key_Return);
        else
            leave(c.edit);
        EXPECT_EQ(QString::fromLatin1(c.shown), c.edit->text());
        EXPECT_EQ(c.value, readValue(c.edit));
    }
}

TEST_F(WindowTest, AnEmptiedColorControlsEditRecoloursWithZero) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    int recolourings = 0;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] { ++recolourings; });
    child->rec().RedStart = 40.0;
    child->rec().BluStep = 2.0;
    child->ColorControls1Click();
    TForm3* cc = forms().Form3;
    ASSERT_TRUE(waitFor([&] { return recolourings == 1; }));

    // Emptied and left as it is: the start and its bar read 0.
    retype(cc->RedStart, QString());
    retype(cc->BluStep, QString());
    ASSERT_TRUE(waitFor([&] { return recolourings == 2; }));
    EXPECT_EQ(QString(), cc->RedStart->text());
    EXPECT_EQ(0.0, child->rec().RedStart);
    EXPECT_EQ(0.0, child->rec().BluStep);
    EXPECT_EQ(0, cc->RedBar1->value());
}

// Runs of dark pixels along the row of the bar's picture that has the most.
int mostDarkRuns(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 100;
            if (dark && !inRun) ++runs;
            inRun = dark;
        }
        most = qMax(most, runs);
    }
    return most;
}

TEST_F(WindowTest, ColorControlsTrackBarsShowATickEvery10) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->ColorControls1Click();
    TForm3* cc = forms().Form3;
    ASSERT_TRUE(cc->isVisible());
    for (QSlider* bar : {cc->RedBar1, cc->GreenBar1, cc->BlueBar1}) {
        EXPECT_EQ(10, bar->tickInterval());
        EXPECT_EQ(0, bar->minimum());
        EXPECT_EQ(255, bar->maximum());
        // Drawn: ticks at 0, 10, ..., 250 below the groove.
        const QImage picture = bar->grab().toImage();
        const QImage below = picture.copy(0, picture.height() - 6, picture.width(), 6);
        EXPECT_EQ(26, mostDarkRuns(below));
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
