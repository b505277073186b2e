// The Parameters window and the XY Size window: filled from a fractal window,
// their values taken by the next render, the locale's decimal separator, and
// the XY Size presets that draw nothing until "Apply".
#include <limits>

#include <QDoubleSpinBox>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "tools_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Tests how the Parameters and XY Size windows exchange values with a fractal window's record.
// Opening one of them from a fractal window copies the record into its edits; Apply starts a
// render, which first takes the values from the visible window. Editing a field or choosing a
// preset changes just the edits until then. A RenderLog created before the action collects the
// render results, so a test can tell a finished drawing from none at all.
TForm4* parameters() { return forms().Form4; }
TXYSize* xySize() { return forms().XYSize; }

TEST_F(WindowTest, ParametersEditsHaveTheirLimitsIncrementsAndDecimals) {
    TForm4* p = parameters();
    EXPECT_EQ(QStringLiteral("Parameters"), p->windowTitle());
    EXPECT_EQ(0, p->Maxit->minimum());
    EXPECT_EQ(20000, p->Maxit->maximum());
    EXPECT_EQ(50, p->Maxit->singleStep());
    EXPECT_EQ(8, p->Bailout->singleStep());
    // Without limits: what the edits can show whole, the 32-bit range of the
    // record's field, six digits before the point (three for the Julia point).
    EXPECT_EQ(-std::numeric_limits<int>::max(), p->Bailout->minimum());
    // The range is symmetric, from -2147483647 to 2147483647, so the lowest 32-bit value,
    // -2147483648, lies just outside it.
    EXPECT_EQ(std::numeric_limits<int>::max(), p->Bailout->maximum());
    struct Real {
        QDoubleSpinBox* edit;
        double step;
        int decimals;
        double largest;
    };
    // The largest value follows from the digits: six before the point and four decimals give
    // 999999.9999, three and nine give 999.999999999.
    for (const Real& r : {Real{p->epsilon, 0.002, 4, 999999.9999}, Real{p->JuliaX, 0.1, 9, 999.999999999},
                          Real{p->JuliaY, 0.1, 9, 999.999999999}}) {
        EXPECT_DOUBLE_EQ(r.step, r.edit->singleStep());
        EXPECT_EQ(r.decimals, r.edit->decimals());
        EXPECT_DOUBLE_EQ(-r.largest, r.edit->minimum());
        EXPECT_DOUBLE_EQ(r.largest, r.edit->maximum());
    }
    EXPECT_EQ(QStringLiteral("Apply"), p->RxSpeedButton1->text());
    EXPECT_EQ(Qt::BitmapCursor, p->RxSpeedButton1->cursor().shape());

    // A value set into Max Iterations is held within its limits; the steps go by 50.
    p->Maxit->setValue(25000);
    EXPECT_EQ(20000, p->Maxit->value());
    p->Maxit->setValue(100);
    p->Maxit->stepUp();
    EXPECT_EQ(150, p->Maxit->value());
    // The spin box rounds to its four decimals, so 0.123456 becomes 0.1235 and the finer digits
    // are lost.
    p->epsilon->setValue(0.123456);
    EXPECT_DOUBLE_EQ(0.1235, p->epsilon->value());
}

TEST_F(WindowTest, OpeningParametersShowsTheRecordAndChecksOnlyItsType) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TForm4* p = parameters();
    FractalParams& r = child->rec();
    r.Maxit = 321;
    r.Bailout = -16;
    r.epsilon = 0.0125;
    // Ten decimals, one more than the edit holds; it is expected back as 0.123456789 further down.
    r.JuliaX = 0.1234567891;
    r.JuliaY = -1.5;
    // The position in this array is the fractalType number: 0 is Mandel, 1 Newton, 2 WarpedM and 3
    // WarpedN.
    QRadioButton* radios[4] = {p->Mandel, p->Newton, p->WarpedM, p->WarpedN};
    // Type 1 comes last on purpose of the check after the loop: Newton is then the radio that must
    // stay checked when the record holds the unknown type 7.
    for (int type : {2, 0, 3, 1}) {
        r.fractalType = type;
        child->Parameters1Click();
        ASSERT_TRUE(p->isVisible());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(i == type, radios[i]->isChecked()) << type << " " << i;
        child->Parameters1Click();  // hides it
        EXPECT_FALSE(p->isVisible());
    }
    // Another type leaves the radios as they are.
    r.fractalType = 7;
    mainForm()->Params->trigger();
    ASSERT_TRUE(p->isVisible());
    EXPECT_TRUE(mainForm()->Params->isChecked());
    EXPECT_TRUE(p->Newton->isChecked());
    EXPECT_EQ(321, p->Maxit->value());
    EXPECT_EQ(-16, p->Bailout->value());
    EXPECT_DOUBLE_EQ(0.0125, p->epsilon->value());
    EXPECT_DOUBLE_EQ(0.123456789, p->JuliaX->value());
    EXPECT_DOUBLE_EQ(-1.5, p->JuliaY->value());
    p->close();
    // Closing the window directly, not through the menu, must also clear the menu item's check
    // mark.
    EXPECT_FALSE(mainForm()->Params->isChecked());
}

TEST_F(WindowTest, ApplyDrawsWithTheParametersWindowsValues) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TForm4* p = parameters();
    mainForm()->Params->trigger();
    ASSERT_TRUE(p->isVisible());
    p->WarpedN->setChecked(true);
    p->Maxit->setValue(250);
    p->Bailout->setValue(16);
    p->epsilon->setValue(0.0125);
    p->JuliaX->setValue(0.25);
    p->JuliaY->setValue(-0.5);
    child->rec().juliaMode = 1;
    // Starts at 0 so that the 1 expected after the render is shown to come from taking over the
    // Julia point.
    child->rec().juliaFixed = 0;
    RenderLog log(child);
    QTest::mouseClick(p->RxSpeedButton1, Qt::LeftButton);
    // Read right after the click with no waiting, so the render has to be complete by the time the
    // click returns.
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    const FractalParams& r = child->rec();
    EXPECT_EQ(3, r.fractalType);
    EXPECT_EQ(250, r.Maxit);
    EXPECT_EQ(16, r.Bailout);
    EXPECT_DOUBLE_EQ(0.0125, r.epsilon);
    EXPECT_DOUBLE_EQ(0.25, r.JuliaX);
    EXPECT_DOUBLE_EQ(-0.5, r.JuliaY);
    // A Julia picture takes its c from the window's Julia point.
    EXPECT_DOUBLE_EQ(0.25, r.cx);
    EXPECT_DOUBLE_EQ(-0.5, r.cy);
    EXPECT_EQ(1, r.juliaFixed);

    // Hidden, the window gives nothing.
    p->close();
    // Set after closing: the next render must ignore 400 and keep the 250 already in the record.
    p->Maxit->setValue(400);
    child->Draw1Click();
    ASSERT_EQ((Results{RenderResult::Finished, RenderResult::Finished}), log.results);
    EXPECT_EQ(250, child->rec().Maxit);
}

TEST_F(WindowTest, ParametersTextThatIsNoNumberReadsAsZero) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TForm4* p = parameters();
    child->Parameters1Click();
    ASSERT_TRUE(p->isVisible());
    for (QAbstractSpinBox* edit : std::initializer_list<QAbstractSpinBox*>{p->Bailout, p->JuliaX}) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        // A lone minus sign is an unfinished number that the edit accepts while typing, so it can
        // still be there when the values are read.
        QTest::keyClicks(edit, QStringLiteral("-"));
        EXPECT_EQ(QStringLiteral("-"), edit->text());
    }
    FractalParams r = child->rec();
    // 99 and 9.0 are markers in a copy of the record; finding 0 afterwards proves the fields were
    // overwritten, not skipped.
    r.Bailout = 99;
    r.JuliaX = 9.0;
    p->pullInto(r);
    EXPECT_EQ(0, r.Bailout);
    EXPECT_EQ(0.0, r.JuliaX);
    EXPECT_EQ(0.0, r.cx);
    EXPECT_DOUBLE_EQ(child->rec().Maxit, r.Maxit);
}

TEST_F(WindowTest, APickedJuliaPointShowsInTheParametersWindow) {
    // The point has more decimals than the edits show, so it is rounded to nine: -0.7436438870371
    // appears as -0.743643887.
    parameters()->showJuliaPoint(-0.7436438870371, 0.131825904205);
    EXPECT_DOUBLE_EQ(-0.743643887, parameters()->JuliaX->value());
    EXPECT_DOUBLE_EQ(0.131825904, parameters()->JuliaY->value());
}

// The forms are made under a locale whose decimal separator is a comma.
class CommaLocaleTest : public WindowTest {
protected:
    // The locale must be changed before the base class runs, or the edits would be made with the
    // former separator. Teardown restores it after the forms are gone.
    void SetUp() override {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QLocale::setDefault(saved);
    }
    QLocale saved;
};

TEST_F(CommaLocaleTest, NumbersAreShownAndTypedWithTheLocaleSeparator) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TForm4* p = parameters();
    child->Parameters1Click();
    EXPECT_EQ(QStringLiteral("0,0500"), p->epsilon->text());
    EXPECT_EQ(QStringLiteral("0,000000000"), p->JuliaY->text());
    // Selects the whole text first, so the typed number replaces the old one instead of being
    // added to it.
    QTest::keyClick(p->epsilon, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p->epsilon, QStringLiteral("0,125"));
    QTest::keyClick(p->JuliaY, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p->JuliaY, QStringLiteral("-1,25"));
    RenderLog log(child);
    p->RxSpeedButton1->click();
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_DOUBLE_EQ(0.125, child->rec().epsilon);
    EXPECT_DOUBLE_EQ(-1.25, child->rec().JuliaY);
}

TEST_F(WindowTest, XYSizePresetsSetTheNumbersAndDrawNothing) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TXYSize* xy = xySize();
    EXPECT_EQ(QStringLiteral("XYSize"), xy->windowTitle());
    EXPECT_EQ(10, xy->RxWidth->singleStep());
    EXPECT_EQ(10, xy->RxHeight->singleStep());
    mainForm()->XYSize->trigger();
    ASSERT_TRUE(xy->isVisible());
    EXPECT_TRUE(mainForm()->XYSize->isChecked());
    // The edits start with the record's size, 160 by 120, which is also what the record must still
    // hold after the presets have been tried.
    EXPECT_EQ(160, xy->RxWidth->value());
    EXPECT_EQ(120, xy->RxHeight->value());

    const QStringList captions = {"120 by 80",   "160 by 120",   "320 by 240",   "640 by 480",
                                  "800 by 600",  "1280 by 960",  "1600 by 1200", "1960 by 1440",
                                  "2400 by 1800", "2560 by 1920", "3200 by 2400"};
    const int sizes[11][2] = {{120, 80},    {160, 120},   {320, 240},   {640, 480},   {800, 600},  {1280, 960},
                              {1600, 1200}, {1960, 1440}, {2400, 1800}, {2560, 1920}, {3200, 2400}};
    ASSERT_EQ(11, xy->SizeItems.size());
    EXPECT_EQ(QStringLiteral("Size"), xy->Size1->title());
    // The menu must hold exactly these actions in the same order, because the loop below uses one
    // index for captions, sizes and items.
    EXPECT_EQ(xy->SizeItems, xy->Size1->actions());
    const QImage before = child->doc->picture.copy();
    RenderLog log(child);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(captions[i], xy->SizeItems[i]->text());
        xy->SizeItems[i]->trigger();
        EXPECT_EQ(sizes[i][0], xy->RxWidth->value()) << i;
        EXPECT_EQ(sizes[i][1], xy->RxHeight->value()) << i;
    }
    xy->SizeItems[9]->trigger();  // "2560 by 1920"
    // Lets the event loop run for a moment, so a render that a preset had merely queued would
    // still reach the log before it is checked.
    QTest::qWait(50);
    EXPECT_TRUE(log.results.empty());
    EXPECT_EQ(160, child->rec().imageWidth);
    EXPECT_EQ(120, child->rec().imageHeight);
    EXPECT_EQ(before, child->doc->picture);

    // The last preset before Apply wins: the edits go from 2560 by 1920 to 320 by 240, and the
    // render uses the latter.
    xy->SizeItems[2]->trigger();  // "320 by 240"
    QTest::mouseClick(xy->RxSpeedButton1, Qt::LeftButton);
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_EQ(320, child->rec().imageWidth);
    EXPECT_EQ(240, child->rec().imageHeight);
    EXPECT_EQ(QSize(320, 240), child->doc->picture.size());
    EXPECT_FALSE(allBlack(child->doc->picture));

    xy->close();
    EXPECT_FALSE(mainForm()->XYSize->isChecked());
}

TEST_F(WindowTest, XYSizeApplyWithASizeWithoutPixelsIsRefused) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    TXYSize* xy = xySize();
    child->XYSize1Click();
    // The edit itself accepts a negative width, so the refusal has to come when Apply is used. The
    // height stays at the 120 filled in on opening, hence "-10 by 120" in the message.
    xy->RxWidth->setValue(-10);
    RenderLog log(child);
    xy->RxSpeedButton1Click();
    EXPECT_TRUE(log.results.empty());
    EXPECT_EQ(1, ScriptedPlatform::count("A picture of -10 by 120 pixels has no pixels to draw"));
    // The refused size must not reach the record, so the old width is still there.
    EXPECT_EQ(160, child->rec().imageWidth);
}

// No fractal window is created here, so both Apply buttons have nothing to draw into. They must
// neither report an error nor open a window of their own.
TEST_F(WindowTest, ApplyWithoutAFractalWindowDoesNothing) {
    parameters()->show();
    xySize()->show();
    parameters()->RxSpeedButton1->click();
    xySize()->RxSpeedButton1->click();
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
}

}  // namespace
}  // namespace volmar::viewer::testing
