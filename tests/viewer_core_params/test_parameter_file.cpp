// The parameter file: number texts, the written bytes, reading back, and the
// guarded reads of broken files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "parameter_file.h"
#include "scripted_platform.h"

using namespace volmar::viewer;

namespace {

// The two locales differ in the decimal separator, point against comma. They are handed to the
// calls explicitly, so the results do not depend on the settings of the machine.
const QLocale kPoint = QLocale::c();
const QLocale kComma(QLocale::German, QLocale::Germany);

// 159 characters, well past the 99 that a text field keeps. Records hold only pointers to their
// texts, so these strings live at file scope and outlast every record that refers to them.
const std::string kLongPath = "/opt/" + std::string(140, 'p') + "/formula01.fll";
const std::string kLongTitle = "z := z - (z^3 - 1) / (3 z^2) " + std::string(120, 't');

// The record of a window that drew a picture.
FractalParams sampleRecord() {
    // The values are picked to need different number forms: 1/3 must be rounded to 15 digits,
    // 0.00001 and -2.5e20 need an exponent, and whole numbers such as 68.0 are written without a
    // fraction. Fields not set here stay zero.
    FractalParams r{};
    r.formulaFile = "/opt/volmaris/formula01.fll";
    r.renderFile = "render02.rll";
    r.formulaIndex = 3;
    r.renderIndex = 7;
    r.formulaDescription = "z := z - (z^3 - 1) / (3 z^2)";
    r.renderDescription = "Stalks && Bubbles";
    r.magnification = 2.5;
    r.xcenter = -0.75;
    r.xmax = 1.25;
    r.ycenter = 0.1;
    r.ymax = 2.1;
    r.RedStart = 68.0;
    r.GrnStart = 100.0;
    r.BluStart = 161.0;
    r.RedStep = 1.0;
    r.GrnStep = 2.5;
    r.BluStep = 1.0 / 3.0;
    r.fractalType = 1;
    r.Maxit = 150;
    r.blendMethod = 2;
    r.rgbOrder = 4;
    r.dFactor3 = 1.0;
    r.dFactor4 = 2.0;
    r.dFactor5 = 3.0;
    r.epsilon = 0.05;
    r.Bailout = 4;
    r.juliaMode = 1;
    r.juliaFixed = 1;
    r.insideOut = 0;
    r.JuliaX = 0.00001;
    r.JuliaY = -2.5e20;
    return r;
}

const char* const kSampleLines[34] = {
    "/opt/volmaris/formula01.fll", "render02.rll", "version-1.8", "3", "7", "0",
    "z := z - (z^3 - 1) / (3 z^2)", "Stalks && Bubbles", "reservedtitle",
    "2.5", "-0.75", "1.25", "0.1", "2.1",      // 10-14
    "68", "100", "161", "1", "2.5", "0.333333333333333",  // 15-20
    "1", "150", "2", "4",                        // 21-24
    "1", "2", "3", "0.05",                       // 25-28
    "4", "1", "1", "0",                          // 29-32
    "1E-5", "-2.5E20"};                          // 33-34

// Gives each test its own copy to edit.
std::vector<std::string> sampleLines() { return {std::begin(kSampleLines), std::end(kSampleLines)}; }

// The last line is ended too, so 34 lines give 34 line ends.
std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// The value a real has after 15 significant digits.
double round15(double v) {
    // One digit before the point and 14 after it make 15 significant digits: 1/3 becomes
    // 3.33333333333333e-01 and reads back as 0.333333333333333. The longest such text is far below
    // 64 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    return std::strtod(buf, nullptr);
}

// What a text field should hold after loading: at most 99 characters, and an empty text where the
// record had a null pointer.
std::string cut99(const char* t) { return t ? std::string(t).substr(0, 99) : std::string(); }

// A file that cannot be opened gives a marker text, so that it cannot be mistaken for an empty
// file.
std::string readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// Gives each test a temporary folder as the current one, because saveParameterFile writes there
// and not beside the image. Messages are caught by the scripted platform, where the tests read
// them back.
class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        ASSERT_TRUE(dir.isValid());
        savedCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(savedCurrent); }

    // Replaces any older content and returns the full path, which the loader's messages quote.
    QString writeFile(const std::string& name, const std::string& bytes) {
        QString path = dir.filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // The text expected when a line is missing or empty and its default is used; it names the path
    // as it was given to the loader.
    std::string defaultsMessage(const QString& path) {
        return "error with parameter file: " + path.toStdString() + " using defaults";
    }

    // Keeps the order of the messages, so comparing whole lists checks their number, text and
    // sequence.
    std::vector<std::string> messageTexts() {
        std::vector<std::string> out;
        for (const auto& m : ScriptedPlatform::messages) out.push_back(m.text);
        return out;
    }

    QTemporaryDir dir;
    QString savedCurrent;
    // Buffers for the four texts of a loaded record. The record's text pointers lead into them, so
    // they must live at least as long as the record is used.
    RecordTexts texts;
};

// A record whose every field read from the file holds a marker value.
FractalParams markedRecord() {
    // No sample line holds 99, so a field that still has it after a load was not stored. cx and cy
    // are marked as well: they have no line of their own, but a complete load sets them from the
    // Julia point.
    FractalParams r{};
    r.formulaIndex = r.renderIndex = r.fractalType = r.Maxit = 99;
    r.blendMethod = r.rgbOrder = r.Bailout = r.juliaMode = r.juliaFixed = r.insideOut = 99;
    r.magnification = r.xcenter = r.xmax = r.ycenter = r.ymax = 99.0;
    r.RedStart = r.GrnStart = r.BluStart = r.RedStep = r.GrnStep = r.BluStep = 99.0;
    r.dFactor3 = r.dFactor4 = r.dFactor5 = r.epsilon = r.JuliaX = r.JuliaY = 99.0;
    r.cx = r.cy = 99.0;
    r.formulaDescription = r.renderDescription = "previous";
    return r;
}

}  // namespace

// ---- Number texts ---------------------------------------------------------------

TEST(NumberTexts, GeneralFormatWithFifteenDigits) {
    // Each value with its text under both separators. The form changes at two borders: 0.0001 is
    // written out while 0.00001 becomes 1E-5, and 15 digits before the point are written out while
    // 16 need an exponent. Rounding comes first, so 999999999999999.9 turns into 1E15. Exponents
    // have no plus sign or leading zeros, and negative zero loses its sign.
    struct Case {
        double value;
        const char* point;
        const char* comma;
    } cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.0, "1", "1"},
        {-0.5, "-0.5", "-0,5"},
        {0.1, "0.1", "0,1"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {68.0, "68", "68"},
        {0.0001, "0.0001", "0,0001"},
        {0.00012345, "0.00012345", "0,00012345"},
        {0.00001, "1E-5", "1E-5"},
        {-1.5e-7, "-1.5E-7", "-1,5E-7"},
        {1e-20, "1E-20", "1E-20"},
        {2.5e20, "2.5E20", "2,5E20"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
        {999999999999999.9, "1E15", "1E15"},
        {-123456.789012345678, "-123456.789012346", "-123456,789012346"},
        {4.9406564584124654e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
        {std::nan(""), "NAN", "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.point, formatGeneral15(c.value, ".")) << c.value;
        EXPECT_EQ(c.comma, formatGeneral15(c.value, ",")) << c.value;
    }
    EXPECT_EQ(".", decimalSeparator(kPoint));
    EXPECT_EQ(",", decimalSeparator(kComma));
}

TEST(NumberTexts, StrictConversions) {
    // Only the given separator is accepted, and a thousands separator is not. A value too small
    // for a double reads as 0, while one too large is refused, although the text INF itself is a
    // valid infinity.
    struct RealCase {
        const char* text;
        const char* separator;
        bool ok;
        double value;
    } reals[] = {
        {"2.5", ".", true, 2.5},        {"2,5", ",", true, 2.5},
        {"2,5", ".", false, 0},         {"2.5", ",", false, 0},
        {"-0.75", ".", true, -0.75},    {"+3", ".", true, 3.0},
        {"1E-5", ".", true, 1e-5},      {"2,5E20", ",", true, 2.5e20},
        {"1e+3", ".", true, 1000.0},    {" 7 ", ".", true, 7.0},
        {".5", ".", true, 0.5},         {"5.", ".", true, 5.0},
        {"1E-400", ".", true, 0.0},     {"1E400", ".", false, 0},
        {"abc", ".", false, 0},         {"1.5x", ".", false, 0},
        {"1,000.5", ".", false, 0},     {"E5", ".", false, 0},
        {"1E", ".", false, 0},          {".", ".", false, 0},
        {"--1", ".", false, 0},         {"", ".", false, 0},
        {"INF", ".", true, HUGE_VAL},   {"-INF", ",", true, -HUGE_VAL},
    };
    for (const auto& c : reals) {
        auto v = parseReal(c.text, c.separator);
        EXPECT_EQ(c.ok, v.has_value()) << c.text << " with " << c.separator;
        // EXPECT_EQ lets the test go on after a failure, so the value is looked at only when there
        // is one.
        if (c.ok && v) {
            EXPECT_EQ(c.value, *v) << c.text;
        }
    }
    // Kept out of the table because NaN does not compare equal to itself.
    EXPECT_TRUE(std::isnan(parseReal("NAN", ".").value()));

    // Covers both ends of the 32-bit range: 2147483647 is read and 2147483648 is refused, not
    // wrapped. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an
    // int as a literal.
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"0", true, 0},           {"-1", true, -1},        {"+12", true, 12},
        {" 4 ", true, 4},         {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},            {"2147483648", false, 0},
        {"99999999999", false, 0}, {"1.5", false, 0},      {"1E3", false, 0},
        {"+-5", false, 0},        {"x", false, 0},          {"", false, 0},
    };
    for (const auto& c : ints) {
        auto v = parseInteger(c.text);
        EXPECT_EQ(c.ok, v.has_value()) << c.text;
        if (c.ok && v) {
            EXPECT_EQ(c.value, *v) << c.text;
        }
    }
}

TEST(NumberTexts, FixedFormats) {
    // The number given is of decimals, not of significant digits: 0.875 with 13 of them is padded
    // with zeros, and 24/7 = 3.428... with two is rounded up to 3.43.
    EXPECT_EQ("-1.1666666666667", formatFixed(-7.0 / 6.0, 13, "."));
    EXPECT_EQ("0,8750000000000", formatFixed(0.875, 13, ","));
    EXPECT_EQ("3.43", formatFixed(24.0 / 7.0, 2, "."));
    EXPECT_EQ("0.00", formatFixed(-1e-20, 2, "."));  // no sign on a shown zero
    EXPECT_EQ("1234567.00", formatFixed(1234567.0, 2, "."));
}

TEST(RecordTextsCopy, CutsTo99AndNoneIsEmpty) {
    RecordTexts t;
    copyCut(t.formulaFile, kLongPath.c_str());
    EXPECT_EQ(kLongPath.substr(0, 99), t.formulaFile);
    // A null source clears the text instead of leaving the earlier path in it.
    copyCut(t.renderFile, nullptr);
    EXPECT_STREQ("", t.renderFile);
    copyCut(t.formulaFile, t.formulaFile);  // a text already in the buffer stays
    EXPECT_EQ(kLongPath.substr(0, 99), t.formulaFile);
    // Source and target overlap here. Of the 99 characters in the buffer, 89 remain after the
    // first ten, and they must arrive undamaged at its start.
    copyCut(t.formulaFile, t.formulaFile + 10);
    EXPECT_EQ(kLongPath.substr(10, 89), t.formulaFile);
}

// ---- Writing ----------------------------------------------------------------------

TEST(ParameterFileName, LastThreeCharactersBecomeLmr) {
    // The folder is dropped and exactly three characters are cut, whatever the extension:
    // "spiral.jpeg" loses "peg" and becomes "spiral.jlmr". Names shorter than three characters
    // lose nothing, so "ab" gives "ablmr".
    struct Case {
        const char* image;
        const char* name;
    } cases[] = {
        {"/home/user/pictures/spiral.bmp", "spiral.lmr"},
        {"spiral.jpeg", "spiral.jlmr"},
        {"dir/pic.PNG", "pic.lmr"},
        {"abc", "lmr"},
        {"ab", "ablmr"},
        {"x", "xlmr"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, parameterFileName(c.image).toStdString()) << c.image;
}

TEST_F(ParameterFileTest, WritesThirtyFourCrLfLinesInTheCurrentFolder) {
    const std::string expectPoint = joinCrLf(sampleLines());
    FractalParams rec = sampleRecord();

    // The image lies in a subfolder, which shows that its folder has no say in where the parameter
    // file goes.
    QDir images(dir.filePath("images"));
    ASSERT_TRUE(QDir().mkpath(images.path()));
    writeFile("spiral.lmr", std::string(5000, 'x'));  // an older, longer file is replaced
    EXPECT_EQ(ParameterSave::Written, saveParameterFile(images.filePath("spiral.bmp"), rec, kPoint));
    EXPECT_EQ(expectPoint, readBytes(dir.filePath("spiral.lmr")));
    EXPECT_FALSE(QFile::exists(images.filePath("spiral.lmr")));
    EXPECT_TRUE(ScriptedPlatform::messages.empty());

    // Only the nine lines with a decimal separator differ under the comma locale. "1E-5" has none
    // and stays the same, as do the whole numbers.
    std::vector<std::string> comma = sampleLines();
    comma[9] = "2,5";
    comma[10] = "-0,75";
    comma[11] = "1,25";
    comma[12] = "0,1";
    comma[13] = "2,1";
    comma[18] = "2,5";
    comma[19] = "0,333333333333333";
    comma[27] = "0,05";
    comma[33] = "-2,5E20";
    EXPECT_EQ(joinCrLf(comma), parameterFileText(rec, kComma));
    EXPECT_EQ(34, std::count(expectPoint.begin(), expectPoint.end(), '\n'));
}

// A null formula file means there is nothing to save: no file is made. An empty text is different
// and is written as an empty line.
TEST_F(ParameterFileTest, NoParameterFileWithoutFormulaFile) {
    FractalParams rec = sampleRecord();
    rec.formulaFile = nullptr;
    EXPECT_EQ(ParameterSave::NoFormulaFile, saveParameterFile("spiral.bmp", rec, kPoint));
    EXPECT_FALSE(QFile::exists(dir.filePath("spiral.lmr")));

    rec.formulaFile = "";  // an empty text is a formula file still to be chosen
    rec.renderFile = nullptr;
    EXPECT_EQ(ParameterSave::Written, saveParameterFile("spiral.bmp", rec, kPoint));
    // Found at position 0, so the file begins with two empty lines, for the empty formula file and
    // the null render file, and then the version line.
    EXPECT_EQ(0u, readBytes(dir.filePath("spiral.lmr")).find("\r\n\r\nversion-1.8\r\n"));
}

TEST_F(ParameterFileTest, FileThatCannotBeCreatedGivesAMessage) {
    // A folder that already has the target name keeps the file from being created.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("blocked.lmr")));
    EXPECT_EQ(ParameterSave::Failed, saveParameterFile("/elsewhere/blocked.png", sampleRecord(), kPoint));
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    // Position 0 means that the message starts with this text; what follows it is left open.
    EXPECT_EQ(0u, ScriptedPlatform::messages[0].text.find("Cannot write the parameter file blocked.lmr"));
    EXPECT_EQ("Volmaris", ScriptedPlatform::messages[0].caption);
}

// ---- Reading ----------------------------------------------------------------------

TEST_F(ParameterFileTest, WriteThenReadGivesTheSameRecord) {
    // Has a null formula file, the one record of the three that saveParameterFile declines to
    // write.
    FractalParams zeros{};
    // Starts from the sample and moves fields to their extremes: texts that are too long or null,
    // both ends of the integer range, the smallest double, and reals with more digits than the
    // file keeps.
    FractalParams tiny = sampleRecord();
    tiny.formulaFile = kLongPath.c_str();
    tiny.renderFile = kLongPath.c_str();
    tiny.formulaDescription = kLongTitle.c_str();
    tiny.renderDescription = nullptr;
    tiny.formulaIndex = -1;
    tiny.renderIndex = 2147483647;
    // More than 15 digits: the file gets 12345678901234.6, so the value read back differs from
    // this one.
    tiny.magnification = 1.2345678901234567e13;
    tiny.xcenter = -1.0000000000000002;
    tiny.xmax = 1e-300;
    tiny.ycenter = -4.9406564584124654e-324;
    tiny.ymax = 0.1 + 0.2;
    tiny.RedStart = -123456.789012345678;
    tiny.epsilon = 1e-5;
    tiny.Maxit = -2147483647 - 1;
    // Written as "0" and read back as plus zero, which still compares equal to this value.
    tiny.JuliaX = -0.0;
    tiny.JuliaY = 9.87654321e-5;
    tiny.dFactor5 = 1e15;
    tiny.juliaMode = 0;
    tiny.insideOut = 1;
    const FractalParams records[] = {sampleRecord(), tiny, zeros};

    // Two locales and three records make six rounds, each saved and loaded under the same locale.
    for (const QLocale& locale : {kPoint, kComma}) {
        for (const FractalParams& orig : records) {
            SCOPED_TRACE(locale.name().toStdString() + " " + cut99(orig.formulaFile));
            ScriptedPlatform::reset();
            ParameterSave saved = saveParameterFile("picture.png", orig, locale);
            QString path = dir.filePath("picture.lmr");
            // saveParameterFile refuses this record, so the test writes the text itself. The file
            // of an earlier round is removed first, and loading is still checked.
            if (!orig.formulaFile) {
                EXPECT_EQ(ParameterSave::NoFormulaFile, saved);
                QFile::remove(path);
                writeFile("picture.lmr", parameterFileText(orig, locale));
            } else {
                ASSERT_EQ(ParameterSave::Written, saved);
            }
            // Starting from the markers shows up any field that the load leaves out.
            FractalParams got = markedRecord();
            RecordTexts buffers;
            auto result = loadParameterFile(path, got, buffers, locale);
            EXPECT_EQ(ParameterLoad::Loaded, result.outcome);
            EXPECT_TRUE(result.draw);
            EXPECT_TRUE(ScriptedPlatform::messages.empty());

            // Compares addresses, not characters: the record must point into the caller's buffers.
            // The contents are compared below, as std::string.
            EXPECT_EQ(buffers.formulaFile, got.formulaFile);
            EXPECT_EQ(buffers.renderFile, got.renderFile);
            EXPECT_EQ(buffers.formulaDescription, got.formulaDescription);
            EXPECT_EQ(buffers.renderDescription, got.renderDescription);
            EXPECT_EQ(cut99(orig.formulaFile), got.formulaFile);
            EXPECT_EQ(cut99(orig.renderFile), got.renderFile);
            EXPECT_EQ(cut99(orig.formulaDescription), got.formulaDescription);
            EXPECT_EQ(cut99(orig.renderDescription), got.renderDescription);

            // Lists the reals that have a line in the file. A new one must be added here, or the
            // round trip will not check it.
            const double FractalParams::*reals[] = {
                &FractalParams::magnification, &FractalParams::xcenter,  &FractalParams::xmax,
                &FractalParams::ycenter,       &FractalParams::ymax,     &FractalParams::RedStart,
                &FractalParams::GrnStart,      &FractalParams::BluStart, &FractalParams::RedStep,
                &FractalParams::GrnStep,       &FractalParams::BluStep,  &FractalParams::dFactor3,
                &FractalParams::dFactor4,      &FractalParams::dFactor5, &FractalParams::epsilon,
                &FractalParams::JuliaX,        &FractalParams::JuliaY};
            // The file keeps 15 significant digits, so the expected value is the original rounded
            // to them: 0.1 + 0.2 comes back as exactly 0.3.
            for (auto field : reals) EXPECT_EQ(round15(orig.*field), got.*field);
            const int32_t FractalParams::*ints[] = {
                &FractalParams::formulaIndex, &FractalParams::renderIndex, &FractalParams::fractalType,
                &FractalParams::Maxit,        &FractalParams::blendMethod, &FractalParams::rgbOrder,
                &FractalParams::Bailout,      &FractalParams::juliaMode,   &FractalParams::juliaFixed,
                &FractalParams::insideOut};
            for (auto field : ints) EXPECT_EQ(orig.*field, got.*field);
            EXPECT_EQ(got.JuliaX, got.cx);
            EXPECT_EQ(got.JuliaY, got.cy);
        }
    }
}

TEST_F(ParameterFileTest, ShortFileTakesDefaultsWithOneMessageEach) {
    std::vector<std::string> lines = sampleLines();
    lines.resize(22);
    QString path = writeFile("short.lmr", joinCrLf(lines));
    FractalParams rec = markedRecord();
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::Loaded, result.outcome);
    EXPECT_TRUE(result.draw);
    EXPECT_EQ(std::vector<std::string>(12, defaultsMessage(path)), messageTexts());
    EXPECT_EQ(150, rec.Maxit);  // line 22 still read
    EXPECT_EQ(1, rec.blendMethod);
    EXPECT_EQ(1, rec.rgbOrder);
    EXPECT_EQ(2.0, rec.dFactor3);
    EXPECT_EQ(2.0, rec.dFactor4);
    EXPECT_EQ(8.0, rec.dFactor5);
    // This default and the Bailout below equal the sample's values, but the record started at 99,
    // so they show that the defaults were stored.
    EXPECT_EQ(0.05, rec.epsilon);
    EXPECT_EQ(4, rec.Bailout);
    EXPECT_EQ(0, rec.juliaMode);
    EXPECT_EQ(0, rec.juliaFixed);
    EXPECT_EQ(0, rec.insideOut);
    EXPECT_EQ(0.0, rec.JuliaX);
    EXPECT_EQ(0.0, rec.JuliaY);
    // c follows the Julia point even when that point came from defaults.
    EXPECT_EQ(0.0, rec.cx);
    EXPECT_EQ(0.0, rec.cy);
}

TEST_F(ParameterFileTest, EmptyFileGivesMessagesAndDefaults) {
    QString path = writeFile("empty.lmr", "");
    FractalParams rec = markedRecord();
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::Loaded, result.outcome);
    EXPECT_TRUE(result.draw);
    // Line 4 lowers the flag; lines 5 to 22 read nothing; line 23 takes its
    // default quietly, and lines 24 to 34 each meet an empty line.
    EXPECT_EQ(std::vector<std::string>(1 + 11, defaultsMessage(path)), messageTexts());
    EXPECT_EQ(99, rec.formulaIndex);
    EXPECT_EQ(99.0, rec.magnification);
    EXPECT_STREQ("", rec.formulaFile);  // an empty text, not none
    EXPECT_EQ(texts.formulaFile, rec.formulaFile);
    EXPECT_EQ(8.0, rec.dFactor5);
    EXPECT_EQ(0.0, rec.cx);
}

TEST_F(ParameterFileTest, EmptyLineTenShiftsTheLaterLines) {
    std::vector<std::string> lines = sampleLines();
    lines[9] = "";
    // Lines 11 to 21 as integers, so that lines 24 to 34 can take them.
    const char* shifted[] = {"3", "1", "2", "5", "68", "100", "161", "1", "2", "3", "1"};
    for (int i = 0; i < 11; ++i) lines[10 + i] = shifted[i];
    QString path = writeFile("gap.lmr", joinCrLf(lines));
    FractalParams rec = markedRecord();
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::Loaded, result.outcome);
    EXPECT_EQ(std::vector<std::string>{defaultsMessage(path)}, messageTexts());
    // Lines 11 to 22 were not read.
    EXPECT_EQ(99.0, rec.magnification);
    EXPECT_EQ(99.0, rec.xcenter);
    EXPECT_EQ(99.0, rec.BluStep);
    EXPECT_EQ(99, rec.fractalType);
    EXPECT_EQ(99, rec.Maxit);
    // Line 23 takes its default without a message; line 24 reads the file's line 11.
    EXPECT_EQ(1, rec.blendMethod);
    EXPECT_EQ(3, rec.rgbOrder);
    EXPECT_EQ(1.0, rec.dFactor3);
    EXPECT_EQ(2.0, rec.dFactor4);
    EXPECT_EQ(5.0, rec.dFactor5);
    EXPECT_EQ(68.0, rec.epsilon);
    EXPECT_EQ(100, rec.Bailout);
    EXPECT_EQ(161, rec.juliaMode);
    EXPECT_EQ(1, rec.juliaFixed);
    EXPECT_EQ(2, rec.insideOut);
    EXPECT_EQ(3.0, rec.JuliaX);
    EXPECT_EQ(1.0, rec.JuliaY);
    // Set from the shifted Julia point, since the load counts as complete.
    EXPECT_EQ(3.0, rec.cx);
    EXPECT_EQ(1.0, rec.cy);
    // The texts before the gap were read normally.
    EXPECT_STREQ("Stalks && Bubbles", rec.renderDescription);
}

TEST_F(ParameterFileTest, EmptyLineFourLetsTheTextLinesReadOn) {
    std::vector<std::string> lines = sampleLines();
    lines[3] = "";
    QString path = writeFile("gap4.lmr", joinCrLf(lines));
    FractalParams rec = markedRecord();
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::ReadError, result.outcome);
    EXPECT_EQ((std::vector<std::string>{defaultsMessage(path), "Error reading parameter file"}),
              messageTexts());
    EXPECT_EQ(99, rec.formulaIndex);
    EXPECT_EQ(99, rec.renderIndex);
    // Lines 5, 6 and 7 of the file land in the two titles and the ignored line 9.
    EXPECT_STREQ("7", rec.formulaDescription);
    EXPECT_STREQ("0", rec.renderDescription);
    // Line 23 takes its default; line 24 reads the file's line 8, which is no number.
    EXPECT_EQ(1, rec.blendMethod);
    // The text that is no number ends the read, and nothing is stored for its line.
    EXPECT_EQ(99, rec.rgbOrder);
}

// A line with text that cannot be converted is treated differently from an empty one: there is one
// general message, no default is used, and the read stops there.
TEST_F(ParameterFileTest, BrokenValuesStopTheRead) {
    struct Case {
        int line;           // 1-based line replaced
        const char* text;
    } cases[] = {
        {4, "abc"},          // a non-number
        {5, "2147483648"},   // an index beyond the integer range
        {10, "1.5.2"},
        {22, "100.5"},       // a real where an integer belongs
        {28, "0.05x"},
        {34, " "},           // blanks are no empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears the messages of the case before, so that the list below holds this case's alone.
        ScriptedPlatform::reset();
        std::vector<std::string> lines = sampleLines();
        lines[c.line - 1] = c.text;
        QString path = writeFile("broken.lmr", joinCrLf(lines));
        FractalParams rec = markedRecord();
        RecordTexts buffers;
        auto result = loadParameterFile(path, rec, buffers, kPoint);
        EXPECT_EQ(ParameterLoad::ReadError, result.outcome);
        // A failed read does not stop the drawing; it uses the values stored so far.
        EXPECT_TRUE(result.draw);  // the window goes on to draw
        EXPECT_EQ(std::vector<std::string>{"Error reading parameter file"}, messageTexts());
        EXPECT_EQ("Volmaris", ScriptedPlatform::messages.at(0).caption);
        EXPECT_STREQ("/opt/volmaris/formula01.fll", rec.formulaFile);
        EXPECT_EQ(99.0, rec.cx);  // c is not set from the Julia point
        // Lines before the broken one are stored, the rest keep their values.
        EXPECT_EQ(c.line > 4 ? 3 : 99, rec.formulaIndex);
        EXPECT_EQ(c.line > 10 ? 2.5 : 99.0, rec.magnification);
        EXPECT_EQ(c.line > 22 ? 150 : 99, rec.Maxit);
        EXPECT_EQ(c.line > 28 ? 0.05 : 99.0, rec.epsilon);
        // JuliaY is on the last line, 34, so it is unread or broken in every case.
        EXPECT_EQ(99.0, rec.JuliaY);
    }
}

// The loader checks only that the index is an integer. Whether it fits the plug-in's table is
// decided before a render, where an index outside it is refused with a message.
TEST_F(ParameterFileTest, IndexOutsideThePluginTableIsReadAsItIs) {
    std::vector<std::string> lines = sampleLines();
    lines[3] = "500";
    lines[4] = "-3";
    QString path = writeFile("index.lmr", joinCrLf(lines));
    FractalParams rec{};
    EXPECT_EQ(ParameterLoad::Loaded, loadParameterFile(path, rec, texts, kPoint).outcome);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(500, rec.formulaIndex);
    EXPECT_EQ(-3, rec.renderIndex);
}

// The separator is not stored in the file, so a file written under one locale can fail under the
// other.
TEST_F(ParameterFileTest, CommaFileDoesNotReadUnderPoint) {
    FractalParams orig = sampleRecord();
    QString path = writeFile("comma.lmr", parameterFileText(orig, kComma));
    FractalParams rec = markedRecord();
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::ReadError, result.outcome);
    EXPECT_EQ(std::vector<std::string>{"Error reading parameter file"}, messageTexts());
    // Whole numbers look the same in both locales, so the lines before the first fraction are read
    // normally.
    EXPECT_EQ(3, rec.formulaIndex);
    EXPECT_EQ(99.0, rec.magnification);  // "2,5" is the first real with a fraction

    ScriptedPlatform::reset();
    FractalParams again = markedRecord();
    // The same file loads completely once the matching locale is given.
    EXPECT_EQ(ParameterLoad::Loaded, loadParameterFile(path, again, texts, kComma).outcome);
    EXPECT_EQ(2.5, again.magnification);
    EXPECT_EQ(-2.5e20, again.JuliaY);
}

TEST_F(ParameterFileTest, LongLinesAreCutAndTheRestSkipped) {
    std::vector<std::string> lines = sampleLines();
    lines[0] = kLongPath;
    lines[6] = kLongTitle;
    QString path = writeFile("long.lmr", joinCrLf(lines));
    FractalParams rec{};
    EXPECT_EQ(ParameterLoad::Loaded, loadParameterFile(path, rec, texts, kPoint).outcome);
    EXPECT_EQ(kLongPath.substr(0, 99), rec.formulaFile);
    EXPECT_EQ(kLongTitle.substr(0, 99), rec.formulaDescription);
    EXPECT_STREQ("render02.rll", rec.renderFile);
    // The line after the long title is read intact, so the reader is still in step there too.
    EXPECT_STREQ("Stalks && Bubbles", rec.renderDescription);
    EXPECT_EQ(7, rec.renderIndex);
}

// Lines ended by LF alone give the same values, with no messages.
TEST_F(ParameterFileTest, LineFeedOnlyFileReadsTheSame) {
    std::string bytes;
    for (const auto& l : sampleLines()) bytes += l + "\n";
    QString path = writeFile("lf.lmr", bytes);
    FractalParams rec{};
    EXPECT_EQ(ParameterLoad::Loaded, loadParameterFile(path, rec, texts, kPoint).outcome);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_STREQ("render02.rll", rec.renderFile);
    EXPECT_EQ(-2.5e20, rec.JuliaY);
}

// Without a file there is one message, no defaults are used and draw is false, unlike a file that
// opens but cannot be read to its end.
TEST_F(ParameterFileTest, MissingFileChangesNothing) {
    FractalParams rec = markedRecord();
    FractalParams before = rec;
    QString path = dir.filePath("absent.lmr");
    auto result = loadParameterFile(path, rec, texts, kPoint);
    EXPECT_EQ(ParameterLoad::CannotOpen, result.outcome);
    EXPECT_FALSE(result.draw);
    // A byte comparison covers the whole record, including fields that the file does not hold.
    // Texts are compared by their pointers, so these must not have been moved to the buffers.
    EXPECT_EQ(0, std::memcmp(&before, &rec, sizeof rec));
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ(0u, ScriptedPlatform::messages[0].text.find("Cannot open the parameter file " + path.toStdString()));
}
