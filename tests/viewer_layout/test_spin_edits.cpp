// The spin edits of the Parameters and Color Controls windows: a number typed
// beyond the limits is read as typed and held within them when the input
// focus leaves; the Color Controls recolour only with numbers within the
// limits; a text that is not a number reads as the minimum (0); every spin
// edit of the program shows its widest number whole; the Color Controls'
// track bars show a tick every 10.
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include "color_controls.h"
#include "filter_dialogs.h"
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

// FDimension and Render typed key by key past their limit, with the window's
// events let through between the keys: every recolouring takes the number
// held at the limit, and no error comes up.
TEST_F(WindowTest, ColorControlsRecolourOnlyWithNumbersWithinTheLimits) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    int recolourings = 0;
    double largest = 0;
    QObject::connect(child, &TMDIChild::recoloured, child, [&] {
        ++recolourings;
        largest = qMax(largest, qMax(child->rec().dFactor3, child->rec().dFactor4));
    });
    // Colours that stay in range with both weights at their limit.
    FractalParams& rec = child->rec();
    rec.RedStep = rec.GrnStep = rec.BluStep = 0.01;
    rec.dFactor5 = 0.01;
    child->ColorControls1Click();
    TForm3* cc = forms().Form3;
    ASSERT_TRUE(waitFor([&] { return recolourings == 1; }));
    ScriptedPlatform::reset();
    for (QDoubleSpinBox* edit : {cc->dFactor4, cc->dFactor3}) {
        SCOPED_TRACE(edit == cc->dFactor4 ? "FDimension" : "Render");
        const int before = recolourings;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const char* k = "99999"; *k; ++k) {
            QTest::keyClick(edit, *k);
            QTest::qWait(20);
        }
        ASSERT_TRUE(waitFor([&] { return !cc->ColorTimer.isActive(); }));
        EXPECT_LT(before, recolourings);
        EXPECT_EQ(10000.0, edit == cc->dFactor4 ? child->rec().dFactor4 : child->rec().dFactor3);
        EXPECT_EQ(QStringLiteral("99999"), edit->text());  // still as typed
        leave(edit);
        EXPECT_EQ(QStringLiteral("10000.000"), edit->text());
        edit->setValue(1.0);
    }
    EXPECT_EQ(10000.0, largest);
    EXPECT_TRUE(ScriptedPlatform::messages.empty())
        << (ScriptedPlatform::messages.empty() ? std::string() : ScriptedPlatform::messages.front().text);
}

// The spin edits of the program's windows and of the filter dialogs.
QList<QAbstractSpinBox*> everySpinEdit(const QList<QWidget*>& windows) {
    QList<QAbstractSpinBox*> edits;
    for (QWidget* w : windows) edits += w->findChildren<QAbstractSpinBox*>();
    return edits;
}

// Whether the edit's text shows whole: the line edit scrolls its text only
// when the text is wider than its room, so the cursor's travel from the first
// character to the end is the text's whole width exactly when nothing is cut.
bool showsWhole(QAbstractSpinBox* edit, QString& seen) {
    auto* line = edit->findChild<QLineEdit*>();
    if (!line) return false;
    const QString text = line->text();
    seen = text;
    line->setCursorPosition(0);
    (void)line->grab();  // painting brings the cursor into view
    const QRect first = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    line->setCursorPosition(int(text.size()));
    (void)line->grab();
    const QRect last = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int width = line->fontMetrics().horizontalAdvance(text);
    return last.left() - first.left() >= width - 1;
}

// Every spin edit of the program is wide enough for its widest number (its
// limits, with their decimals and sign) in the program's font, with the input
// focus and without.
TEST_F(WindowTest, EverySpinEditShowsItsWidestNumberWhole) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    child->Parameters1Click();
    child->ColorControls1Click();
    child->XYSize1Click();
    QList<QWidget*> windows = {forms().Form3, forms().Form4, forms().XYSize};
    std::vector<std::unique_ptr<FilterDialog>> filters;
    for (int kind = 0; kind < kFilterKinds; ++kind) {
        filters.push_back(std::make_unique<FilterDialog>(static_cast<FilterKind>(kind), mainForm()));
        filters.back()->show();
        windows.append(filters.back().get());
    }
    const QList<QAbstractSpinBox*> edits = everySpinEdit(windows);
    ASSERT_EQ(9 + 5 + 2, everySpinEdit({forms().Form3, forms().Form4, forms().XYSize}).size());
    for (QAbstractSpinBox* edit : edits) {
        const QString where = edit->window()->windowTitle();
        edit->window()->activateWindow();
        for (const bool focused : {false, true}) {
            if (focused) {
                edit->setFocus(Qt::OtherFocusReason);
            } else {
                edit->clearFocus();
            }
            for (const bool largest : {false, true}) {
                QString seen;
                if (auto* i = qobject_cast<QSpinBox*>(edit))
                    i->setValue(largest ? i->maximum() : i->minimum());
                else if (auto* d = qobject_cast<QDoubleSpinBox*>(edit))
                    d->setValue(largest ? d->maximum() : d->minimum());
                EXPECT_TRUE(showsWhole(edit, seen))
                    << qPrintable(where) << ": \"" << qPrintable(seen) << "\" in " << edit->width() << " pixels"
                    << (focused ? ", focused" : "");
            }
        }
    }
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
