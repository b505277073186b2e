// The Options dialog: the image settings' defaults as it shows them, the
// values it stores on OK (the quality held within 0..100), Cancel, and
// numbers that do not convert.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>

#include "image_settings.h"
#include "tools_fixture.h"

namespace volmar::viewer::testing {
namespace {

using imaging::ImageSettings;
using imaging::imageSettings;

// Tests how values travel between the one shared ImageSettings object and the Options dialog.
// fillFromSettings copies the settings into the controls, accept reads the controls back and
// stores them, and reject leaves the settings alone. Because that object outlives a single test,
// the fixture puts the defaults back before the forms are set up and again after they are torn
// down. Error messages land in ScriptedPlatform::messages, where the tests count them and compare
// their text.
class OptionsTest : public WindowTest {
protected:
    void SetUp() override {
        imageSettings() = ImageSettings{};
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        imageSettings() = ImageSettings{};
    }
    static TForm2* options() { return forms().Form2; }

    // Gives an empty string when no radio is checked, so a comparison with a caption fails cleanly
    // instead of dereferencing null.
    static QString checkedCaption(const QButtonGroup* group) {
        const QAbstractButton* b = group->checkedButton();
        return b ? b->text() : QString();
    }
    // Joins caption and button id, as in "PackBits=32773", so one list comparison covers the
    // radios' order, their texts and the values that get stored.
    static QStringList captions(const QButtonGroup* group) {
        QStringList t;
        for (QAbstractButton* b : group->buttons()) t << b->text() + QLatin1Char('=') + QString::number(group->id(b));
        return t;
    }
    // The value must be the id of a button in the group, since the lookup gives null for an
    // unknown id.
    static void check(QButtonGroup* group, int value) { group->button(value)->setChecked(true); }
};

TEST_F(OptionsTest, ShowsTheDefaults) {
    TForm2* o = options();
    EXPECT_EQ(QStringLiteral("Options"), o->windowTitle());
    o->fillFromSettings();
    EXPECT_EQ(QStringLiteral("Floating point"), checkedCaption(o->JPEGWriteDCT));
    EXPECT_EQ(QStringLiteral("80"), o->JPEGQuality->text());
    EXPECT_FALSE(o->JPEGProgressive->isChecked());
    EXPECT_EQ(QStringLiteral("Integer, precise"), checkedCaption(o->JPEGReadDCT));
    EXPECT_EQ(QStringLiteral("Write ASCII"), checkedCaption(o->PXMWrite));
    EXPECT_EQ(QStringLiteral("None"), checkedCaption(o->TIFFCompression));
    EXPECT_EQ(QStringLiteral("RGB"), checkedCaption(o->TIFFTrueColor));
    EXPECT_EQ(QStringLiteral("BlackIsZero"), checkedCaption(o->TIFFGrayscale));
    EXPECT_EQ(QStringLiteral("I"), checkedCaption(o->TIFFByteOrder));
    EXPECT_EQ(QStringLiteral("Inch"), checkedCaption(o->TIFFResUnit));
    const QString resolution[4] = {"300", "1", "300", "1"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(resolution[i], o->TIFFResolution[i]->text()) << i;
    EXPECT_TRUE(o->PNGWriteGamma->isChecked());
    // The expected text is built with the current default locale, so the test passes whether the
    // separator is a point or a comma.
    EXPECT_EQ(QLocale().toString(1.8), o->ScreenGamma->text());
    EXPECT_TRUE(o->GammaCorrectionOnRead->isChecked());

    // The radios and the values they stand for.
    const QStringList dct = {"Integer, fast=1", "Integer, precise=0", "Floating point=2"};
    EXPECT_EQ(dct, captions(o->JPEGWriteDCT));
    EXPECT_EQ(dct, captions(o->JPEGReadDCT));
    EXPECT_EQ(QStringList({"Write binary=1", "Write ASCII=0"}), captions(o->PXMWrite));
    EXPECT_EQ(QStringList({"None=1", "PackBits=32773"}), captions(o->TIFFCompression));
    EXPECT_EQ(QStringList({"RGB=0", "CMYK=1"}), captions(o->TIFFTrueColor));
    EXPECT_EQ(QStringList({"BlackIsZero=0", "WhiteIsZero=1"}), captions(o->TIFFGrayscale));
    EXPECT_EQ(QStringList({"I=0", "M=1"}), captions(o->TIFFByteOrder));
    EXPECT_EQ(QStringList({"No unit=0", "Inch=1", "Centimeter=2"}), captions(o->TIFFResUnit));
    QStringList boxes;
    for (const QGroupBox* b : o->findChildren<QGroupBox*>()) boxes << b->title();
    for (const char* title : {"JPG", "Write", "Read", "PBM, PGM, PPM", "TIF", "Write compression", "Write true color as ",
                              "Grayscale (2, 16, 256)", "Byte order", "Resolution", "General"})
        EXPECT_TRUE(boxes.contains(QString::fromLatin1(title))) << title;
}

TEST_F(OptionsTest, OKStoresEveryControl) {
    TForm2* o = options();
    o->fillFromSettings();
    // Each control is moved away from its default, so a control that accept forgot to store would
    // show up as an unchanged setting below.
    check(o->JPEGWriteDCT, 1);
    o->JPEGQuality->setText(QStringLiteral("55"));
    o->JPEGProgressive->setChecked(true);
    check(o->JPEGReadDCT, 2);
    check(o->PXMWrite, 1);
    check(o->TIFFCompression, 32773);
    check(o->TIFFTrueColor, 1);
    check(o->TIFFGrayscale, 1);
    check(o->TIFFByteOrder, 1);
    check(o->TIFFResUnit, 2);
    // The padded " 150 " must be stored as 150 and "-3" as it stands: spaces around a number are
    // tolerated, and the resolution is not limited the way the quality is.
    const char* res[4] = {"72", "2", " 150 ", "-3"};
    for (int i = 0; i < 4; ++i) o->TIFFResolution[i]->setText(QString::fromLatin1(res[i]));
    o->PNGWriteGamma->setChecked(false);
    o->ScreenGamma->setText(QLocale().toString(2.2));
    o->GammaCorrectionOnRead->setChecked(false);
    o->accept();
    EXPECT_EQ(QDialog::Accepted, o->result());

    const ImageSettings& s = imageSettings();
    EXPECT_EQ(1, s.JPEGWriteDCTMethod);
    EXPECT_EQ(55, s.JPEGWriteQuality);
    EXPECT_TRUE(s.JPEGWriteProgressive);
    EXPECT_EQ(2, s.JPEGReadDCTMethod);
    EXPECT_TRUE(s.PXMWriteBinary);
    EXPECT_EQ(32773, s.TIFFWriteCompression);
    EXPECT_TRUE(s.TIFFWriteCMYK);
    EXPECT_TRUE(s.TIFFWriteWhiteIsZero);
    EXPECT_TRUE(s.TIFFWriteByteOrderM);
    EXPECT_EQ(2, s.TIFFWriteResUnit);
    EXPECT_EQ(72, s.TIFFWriteResolution[0]);
    EXPECT_EQ(2, s.TIFFWriteResolution[1]);
    EXPECT_EQ(150, s.TIFFWriteResolution[2]);
    EXPECT_EQ(-3, s.TIFFWriteResolution[3]);
    EXPECT_FALSE(s.PNGWriteGamma);
    // Compared with a long double literal: where long double is wider than double, a value that
    // had passed through double would differ from 2.2L.
    EXPECT_EQ(2.2L, s.ScreenGamma);
    EXPECT_FALSE(s.GammaCorrectionOnRead);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());

    // Shown again as stored.
    o->fillFromSettings();
    EXPECT_EQ(QStringLiteral("Integer, fast"), checkedCaption(o->JPEGWriteDCT));
    EXPECT_EQ(QStringLiteral("150"), o->TIFFResolution[2]->text());
}

// A quality outside 0..100 is held at the nearest limit, and the edit shows
// what was stored.
TEST_F(OptionsTest, TheQualityIsHeldWithinZeroToHundred) {
    struct Case {
        const char* typed;
        int stored;
    };
    // The values sit on both limits, one step beyond them and at the ends of the 32-bit range. 256
    // is expected as 100, which a value cut to eight bits before the check would miss, since it
    // would become 0.
    for (const Case& c : {Case{"300", 100}, Case{"-5", 0}, Case{"100", 100}, Case{"0", 0}, Case{"55", 55},
                          Case{"101", 100}, Case{"256", 100}, Case{"-1", 0}, Case{"2147483647", 100},
                          Case{"-2147483648", 0}}) {
        options()->fillFromSettings();
        options()->JPEGQuality->setText(QString::fromLatin1(c.typed));
        options()->accept();
        EXPECT_EQ(c.stored, imageSettings().JPEGWriteQuality) << c.typed;
        // The edit is rewritten too: after typing 300 it reads 100.
        EXPECT_EQ(QString::number(c.stored), options()->JPEGQuality->text()) << c.typed;
    }
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(OptionsTest, TheWindowsOptionsCommandRunsTheDialog) {
    TMDIChild* child = mainForm()->CreateChildWindow(QStringLiteral("plain"));
    bool shown = false;
    // Queued ahead of the trigger, because the dialog runs modally and the trigger returns only
    // after accept has closed it. The lambda therefore runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        shown = options()->isVisible() && options()->isModal();
        options()->JPEGQuality->setText(QStringLiteral("300"));
        options()->accept();
    });
    child->Options1->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(100, imageSettings().JPEGWriteQuality);

    // Cancel changes nothing, also what was typed.
    QTimer::singleShot(0, [] {
        options()->JPEGQuality->setText(QStringLiteral("12"));
        options()->PNGWriteGamma->setChecked(false);
        options()->reject();
    });
    // Calls the handler directly this time, so both the menu action and the slot behind it are
    // covered. The quality of 100 expected next is the one stored by the first run.
    child->Options1Click();
    EXPECT_EQ(100, imageSettings().JPEGWriteQuality);
    EXPECT_TRUE(imageSettings().PNGWriteGamma);
    // The next run shows the settings, not what was typed before Cancel.
    options()->fillFromSettings();
    EXPECT_EQ(QStringLiteral("100"), options()->JPEGQuality->text());
}

// Storing is all or nothing: one text that fails to convert gives one message, keeps the dialog
// from being accepted and leaves the valid changes unstored as well.
TEST_F(OptionsTest, ANumberThatDoesNotConvertIsReportedAndNothingIsStored) {
    struct Case {
        // A pointer to member, so the table can name an edit without a form at hand. It is null
        // for the resolution edits, which live in an array and are picked by index instead.
        QLineEdit* TForm2::*edit;
        int index;
        const char* typed;
        const char* message;
    };
    // 99999999999 consists of digits but does not fit a 32-bit integer, so it is reported like
    // "abc". "inf" is refused even though some number parsers accept it.
    const Case cases[] = {
        {&TForm2::JPEGQuality, -1, "abc", "'abc' is not a valid integer value"},
        {&TForm2::JPEGQuality, -1, "", "'' is not a valid integer value"},
        {&TForm2::JPEGQuality, -1, "99999999999", "'99999999999' is not a valid integer value"},
        {nullptr, 3, "1.5", "'1.5' is not a valid integer value"},
        {&TForm2::ScreenGamma, -1, "x", "'x' is not a valid floating point value"},
        {&TForm2::ScreenGamma, -1, "inf", "'inf' is not a valid floating point value"},
    };
    TForm2* o = options();
    for (const Case& c : cases) {
        // Clears the messages of the previous row, as each row expects exactly one.
        ScriptedPlatform::reset();
        o->fillFromSettings();
        check(o->JPEGWriteDCT, 1);  // before the bad number in the table's order
        o->PNGWriteGamma->setChecked(false);  // after it
        QLineEdit* edit = c.edit ? o->*c.edit : o->TIFFResolution[c.index];
        edit->setText(QString::fromLatin1(c.typed));
        // Sets a known result first, so that finding Rejected afterwards shows accept did not
        // finish the dialog.
        o->setResult(QDialog::Rejected);
        o->accept();
        EXPECT_EQ(QDialog::Rejected, o->result()) << c.typed;
        ASSERT_EQ(1u, ScriptedPlatform::messages.size()) << c.typed;
        EXPECT_EQ(c.message, ScriptedPlatform::messages[0].text);
        // The radio was moved to 1 and the gamma box cleared above, yet both settings must still
        // hold their defaults; a partial store would be caught here.
        EXPECT_EQ(imaging::kDctFloatingPoint, imageSettings().JPEGWriteDCTMethod) << c.typed;
        EXPECT_TRUE(imageSettings().PNGWriteGamma) << c.typed;
        EXPECT_EQ(80, imageSettings().JPEGWriteQuality);
    }
}

// 7 and 5 are not ids of any radio in their groups, so filling leaves both groups unchecked. OK
// must then keep the old numbers rather than store the -1 that QButtonGroup reports for no checked
// button.
TEST_F(OptionsTest, AGroupWithNoValueCheckedKeepsItsSetting) {
    imageSettings().JPEGWriteDCTMethod = 7;
    imageSettings().TIFFWriteCompression = 5;
    TForm2* o = options();
    o->fillFromSettings();
    EXPECT_EQ(nullptr, o->JPEGWriteDCT->checkedButton());
    EXPECT_EQ(nullptr, o->TIFFCompression->checkedButton());
    o->accept();
    EXPECT_EQ(7, imageSettings().JPEGWriteDCTMethod);
    EXPECT_EQ(5, imageSettings().TIFFWriteCompression);
}

class CommaOptionsTest : public OptionsTest {
protected:
    // The locale is switched before the base class sets up the forms, and teardown goes in
    // reverse, so the forms live wholly under the German locale and later tests get the former one
    // back.
    void SetUp() override {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        OptionsTest::SetUp();
    }
    void TearDown() override {
        OptionsTest::TearDown();
        QLocale::setDefault(saved);
    }
    QLocale saved;
};

TEST_F(CommaOptionsTest, TheScreenGammaUsesTheLocaleSeparator) {
    TForm2* o = options();
    o->fillFromSettings();
    EXPECT_EQ(QStringLiteral("1,8"), o->ScreenGamma->text());
    o->accept();
    EXPECT_EQ(1.8L, imageSettings().ScreenGamma);  // shown and read back without a change
    o->ScreenGamma->setText(QStringLiteral("2,45"));
    o->accept();
    EXPECT_EQ(2.45L, imageSettings().ScreenGamma);
    // With a German locale the point is a group separator, and here it stands where no group can
    // end, so the text does not convert. The single message expected below also shows that the two
    // earlier OKs reported nothing.
    o->ScreenGamma->setText(QStringLiteral("2.45"));
    o->accept();
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("'2.45' is not a valid floating point value", ScriptedPlatform::messages[0].text);
}

}  // namespace
}  // namespace volmar::viewer::testing
