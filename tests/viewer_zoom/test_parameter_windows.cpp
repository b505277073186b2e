// Save As and the parameter file through the windows: the picture and its
// parameter file, drawing the same record again from it, the file names, short
// files, an empty line, a file from a comma locale, files that are missing or
// hold garbage, and an entry outside the plug-in's table.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <deque>

#include "color_controls.h"
#include "formula_list.h"
#include "coordinates.h"
#include "mouse.h"
#include "picture_file.h"
#include "plugin_library.h"
#include "scripted_save.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Runs Save As and the loading of parameter files through real windows and checks the files,
// records, pictures, messages and dialogs that result. The loading tests write a file into a
// temporary folder, often the lines of a sample record with some changed, and as a rule open it
// with loadWindow, which queues the dialog's answer and waits until the window is ready or gone.
// Messages and dialogs collect in shared scripted state, so tests clear it where an earlier step
// would spoil a count. The temporary folder is also the current folder, because parameter files
// are saved there and not beside the picture.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// The same colour at every pixel, whatever the formats.
bool samePixels(const QImage& a, const QImage& b) {
    // Without equal sizes the loops below would ask b for pixels it does not have.
    if (a.size() != b.size()) return false;
    // pixel() puts alpha in the top byte whatever the format, and the mask drops it: 0xFF112233
    // and 0x00112233 count as equal.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu)) return false;
    return true;
}

// Equal up to the 15 significant digits that the file keeps.
bool same15(double a, double b) { return a == b || std::fabs(a - b) <= 1e-14 * std::fmax(std::fabs(a), std::fabs(b)); }

class ParameterWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The current folder belongs to the whole process, so TearDown has to put it back.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        // The zoom hand-over is reached through a program-wide function; emptying it keeps
        // anything a test left there from reaching the next one.
        programZoomHandOver() = ZoomHandOver{};
        // Leaves the temporary folder before `dir`, which is destroyed after TearDown, removes it;
        // some systems refuse to delete a current folder.
        QDir::setCurrent(previousFolder);
        WindowTest::TearDown();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString writeFile(const QString& name, const std::string& bytes) const {
        QFile f(path(name));
        // EXPECT, because the ASSERT macros work only in functions that return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        // The name is taken before f is destroyed, which closes the file, so the caller gets a
        // path whose bytes are already written.
        return f.fileName();
    }

    // The lines of a parameter file for the test plug-ins with the settings of a new picture.
    std::vector<std::string> sampleLines(const QLocale& locale = QLocale::system()) {
        FractalParams rec{};
        SetNewDefaults(&rec);
        // The record only borrows these strings; it is turned into text before the function
        // returns.
        rec.formulaFile = formula.c_str();
        rec.renderFile = render.c_str();
        rec.formulaDescription = "quadratic ";
        rec.renderDescription = "probe";
        // Values that can be told apart, so that a test can see which line a field was read from:
        // 2.5, 0.25 and 1.75 turn up in dFactor3 to dFactor5 when an empty line shifts the file.
        rec.xmax = 2.5;
        rec.ycenter = 0.25;
        rec.ymax = 1.75;
        rec.BluStep = 1.5;
        rec.Maxit = 150;
        return splitLines(parameterFileText(rec, locale));
    }

    // "Load From Parameter file" with `file` chosen; the new window once its
    // command has run, or null when it closed.
    TMDIChild* loadWindow(const QString& file) {
        // Queued first, because the click below asks for the file before it returns.
        ScriptedPlatform::answers.push_back(file.toStdString());
        const int before = mainForm()->fractalWindowCount();
        mainForm()->LoadFromParameterfile1Click();
        // The count is unchanged if the command made no window, or if the window closed again
        // within the click; then there is nothing to wait for.
        if (mainForm()->fractalWindowCount() == before) return nullptr;
        // The window may close and be deleted while this function waits; the guarded pointer then
        // turns null instead of dangling.
        QPointer<TMDIChild> child = mainForm()->fractalWindows().constLast();
        EXPECT_EQ(file, child->windowTitle());
        bool done = false;
        // The slot writes to the local `done`, so the connection must not outlive this call: it is
        // cut below, or goes with the window if that is deleted.
        const auto connection = QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
        // Three ways to finish: the command has run, the window was deleted, or it is closing but
        // still exists.
        EXPECT_TRUE(waitFor([&] { return done || !child || child->isClosing(); }));
        if (child) QObject::disconnect(connection);
        return child && !child->isClosing() ? child.data() : nullptr;
    }

    QString defaultsMessage(const QString& file) const {
        return QStringLiteral("error with parameter file: ") + file + QStringLiteral(" using defaults");
    }

    QTemporaryDir dir;
    QString previousFolder;
    ScriptedSave save;
};

// A full round trip: a changed record is drawn, saved and loaded into a second window, then both
// records and both pictures are compared.
TEST_F(ParameterWindowTest, SaveAsThenLoadDrawsTheSameRecordAgain) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    // A view worth keeping: zoomed in place, other colours and settings.
    dragMouse(child, {20, 10}, {59, 49});
    child->Zoom1Click();
    FractalParams& r = child->rec();
    r.blendMethod = 3;
    r.rgbOrder = 2;
    r.RedStep = 1.5;
    r.GrnStart = 12.25;
    r.dFactor5 = 2.5;
    r.epsilon = 0.0125;
    r.Maxit = 60;
    r.Bailout = 8;
    // More digits than the file keeps. With 15 digits it comes back as 0.123456789012346, off by
    // about 3.2e-16, well within the 1.2e-15 that same15 allows for this value.
    r.JuliaX = 0.1234567890123456789;
    r.JuliaY = -1e-7;
    // Draws the changed record, so that the saved picture and the saved settings belong together;
    // the comparison of pictures at the end depends on it.
    child->Draw1Click();

    const QString image = path(QStringLiteral("spiral.png"));
    save.answers = {image};
    child->SaveAs1Click();
    ASSERT_EQ(1u, save.initialNames.size());
    EXPECT_EQ(QString(), save.initialNames[0]);
    EXPECT_EQ(kSaveImageFilter, save.filters[0]);
    EXPECT_EQ(image, child->windowTitle());
    const QImage written(image);
    ASSERT_EQ(QSize(160, 120), written.size());
    EXPECT_TRUE(samePixels(child->doc->picture, written));
    const QString lmr = path(QStringLiteral("spiral.lmr"));
    ASSERT_TRUE(QFileInfo::exists(lmr));

    // A second Save As starts with the name saved last; cancelled, nothing happens.
    child->SaveAs1Click();
    ASSERT_EQ(2u, save.initialNames.size());
    EXPECT_EQ(image, save.initialNames[1]);
    EXPECT_EQ(image, child->windowTitle());

    // Drops the dialogs of the first window, so that only those of the load are counted.
    ScriptedPlatform::dialogs.clear();
    TMDIChild* loaded = loadWindow(lmr);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1u, ScriptedPlatform::dialogs.size());  // the parameter dialog; no plug-in dialog
    EXPECT_EQ("*.lmr", ScriptedPlatform::dialogs[0].defaultExtension);
    EXPECT_EQ("Parameter files|*.lmr||", ScriptedPlatform::dialogs[0].filter);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());

    const FractalParams& got = loaded->rec();
    EXPECT_STREQ(r.formulaFile, got.formulaFile);
    EXPECT_STREQ(r.renderFile, got.renderFile);
    EXPECT_STREQ(r.formulaDescription, got.formulaDescription);
    EXPECT_STREQ(r.renderDescription, got.renderDescription);
    // Pointers to members let one loop compare a whole group of fields: reals within the digits
    // kept, whole numbers exactly.
    const double FractalParams::*reals[] = {
        &FractalParams::magnification, &FractalParams::xcenter,  &FractalParams::ycenter,  &FractalParams::RedStart,
        &FractalParams::GrnStart,      &FractalParams::BluStart, &FractalParams::RedStep,  &FractalParams::GrnStep,
        &FractalParams::BluStep,       &FractalParams::dFactor3, &FractalParams::dFactor4, &FractalParams::dFactor5,
        &FractalParams::epsilon,       &FractalParams::JuliaX,   &FractalParams::JuliaY,   &FractalParams::xmax,
        &FractalParams::ymax};
    for (auto field : reals) EXPECT_PRED2(same15, r.*field, got.*field);
    const int32_t FractalParams::*ints[] = {
        &FractalParams::formulaIndex, &FractalParams::renderIndex, &FractalParams::fractalType,
        &FractalParams::Maxit,        &FractalParams::blendMethod, &FractalParams::rgbOrder,
        &FractalParams::Bailout,      &FractalParams::juliaMode,   &FractalParams::juliaFixed,
        &FractalParams::insideOut,    &FractalParams::imageWidth,  &FractalParams::imageHeight};
    for (auto field : ints) EXPECT_EQ(r.*field, got.*field);
    // Rounding to 15 digits must not change a single pixel.
    EXPECT_TRUE(samePixels(child->doc->picture, loaded->doc->picture));
}

TEST_F(ParameterWindowTest, AWindowWithoutFormulaFileSavesOnlyThePicture) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    // Without a formula file name no parameter file is written, yet the picture is saved, the
    // title changes and no message appears.
    child->rec().formulaFile = nullptr;
    const QString image = path(QStringLiteral("plain.bmp"));
    save.answers = {image};
    child->SaveAs1Click();
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("plain.lmr"))));
    EXPECT_EQ(image, child->windowTitle());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// The engine points a record at its one path buffer for the whole process
// after a dialog choice; each window keeps its own copy of the files it was
// drawn with.
TEST_F(ParameterWindowTest, WindowsWhoseFilesWereChosenByDialogKeepTheirOwnFiles) {
    const std::string other = path(QStringLiteral("other.fll")).toStdString();
    // The same plug-in under a second path, so that the two windows differ in the name of the
    // formula file and not in what they can draw.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(formula), QString::fromStdString(other)));
    TMDIChild* first = drawnWindow();
    ASSERT_NE(nullptr, first);
    // Made after the first window, so its dialog choices overwrite the shared path buffer; a first
    // record that still pointed there would now name the second window's files.
    TMDIChild* second = newWindow(other, render);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(4u, ScriptedPlatform::dialogs.size());  // both files of both windows by dialog
    const FractalParams& r = first->rec();
    EXPECT_EQ(formula, r.formulaFile);
    EXPECT_EQ(render, r.renderFile);
    EXPECT_EQ(other, second->rec().formulaFile);
    // Addresses are compared here, not texts: both windows use the same render file, so its two
    // names read alike but must lie in separate buffers.
    EXPECT_NE(r.formulaFile, second->rec().formulaFile);
    EXPECT_NE(r.renderFile, second->rec().renderFile);

    // The formula list names the first window's own file.
    first->Formulas1Click();
    ASSERT_TRUE(forms().Form5->isVisible());
    EXPECT_EQ("Formula file: " + formula, forms().Form5->ListView1->horizontalHeaderItem(0)->text().toStdString());
    first->Formulas1Click();

    // Its parameter file names its own files.
    save.answers = {path(QStringLiteral("first.png"))};
    first->SaveAs1Click();
    QFile lmr(path(QStringLiteral("first.lmr")));
    ASSERT_TRUE(lmr.open(QIODevice::ReadOnly));
    const std::vector<std::string> lines = splitLines(lmr.readAll().toStdString());
    ASSERT_EQ(34u, lines.size());
    EXPECT_EQ(formula, lines[0]);
    EXPECT_EQ(render, lines[1]);

    // A new view on zoom draws with the first window's formula library.
    mainForm()->NewView->setChecked(true);
    dragMouse(first, {20, 10}, {59, 49});
    first->Zoom1Click();
    TMDIChild* zoomed = commandedWindow();
    ASSERT_NE(nullptr, zoomed);
    EXPECT_EQ(4u, ScriptedPlatform::dialogs.size());  // no dialog for the new view
    EXPECT_EQ(formula, zoomed->rec().formulaFile);
    EXPECT_EQ(render, zoomed->rec().renderFile);
    // The new view uses the same loaded library as the first window. The second window's library
    // is another module, although its file is a copy, because it was loaded from another path.
    EXPECT_EQ(r.formulaModule, zoomed->rec().formulaModule);
    EXPECT_NE(second->rec().formulaModule, zoomed->rec().formulaModule);
    EXPECT_FALSE(allBlack(zoomed->doc->picture));
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(ParameterWindowTest, TheParameterFileIsNamedAfterThePictureInTheCurrentFolder) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    struct Case {
        const char* image;
        const char* parameters;  // in the current folder; null: none
    };
    // The cases that save fit one rule: drop the folder, then replace the last three characters
    // with lmr. So spiral.bmp gives spiral.lmr, while spiral.jpeg is cut to spiral.j and gives
    // spiral.jlmr. The parameter file lands in the current folder even when the picture lies in a
    // subfolder.
    const Case cases[] = {
        {"spiral.bmp", "spiral.lmr"},
        {"spiral.jpeg", "spiral.jlmr"},
        {"a.tga", "a.lmr"},
        {"pictures/deep.png", "deep.lmr"},
        {"ab", nullptr},  // no format to write: the picture is not saved, no parameter file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ScriptedPlatform::messages.clear();
        // A failed save must leave the title alone; by then it names the picture of the case
        // before.
        const QString before = child->windowTitle();
        const QString image = path(QString::fromLatin1(c.image));
        save.answers = {image};
        child->SaveAs1Click();
        if (c.parameters) {
            EXPECT_TRUE(QFileInfo::exists(image));
            EXPECT_TRUE(QFileInfo::exists(path(QString::fromLatin1(c.parameters))));
            EXPECT_EQ(image, child->windowTitle());
            EXPECT_TRUE(ScriptedPlatform::messages.empty());
        } else {
            EXPECT_FALSE(QFileInfo::exists(image));
            ASSERT_EQ(1u, ScriptedPlatform::messages.size());
            // A find result of 0 means that the message starts with this text; what follows it is
            // left open.
            EXPECT_EQ(0u, ScriptedPlatform::messages[0].text.find("Cannot write the image file"));
            EXPECT_EQ(before, child->windowTitle());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pictures/deep.lmr"))));
    // Names that the rule might yield for "ab", which is shorter than the three characters to be
    // replaced.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("ablmr"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("lmr"))));
}

TEST_F(ParameterWindowTest, ATwentyTwoLineFileDrawsWithTheDefaultsOfTheRest) {
    std::vector<std::string> lines = sampleLines();
    // A whole file has 34 lines, so 12 are missing here; each missing line is reported once and
    // its field takes the default.
    lines.resize(22);
    const QString file = writeFile(QStringLiteral("short.lmr"), joinLines(lines));
    TMDIChild* child = loadWindow(file);
    ASSERT_NE(nullptr, child);
    std::vector<std::string> texts;
    for (const auto& m : ScriptedPlatform::messages) texts.push_back(m.text);
    EXPECT_EQ(std::vector<std::string>(12, defaultsMessage(file).toStdString()), texts);
    const FractalParams& r = child->rec();
    EXPECT_EQ(150, r.Maxit);  // line 22
    EXPECT_EQ(1.5, r.BluStep);
    EXPECT_EQ(1, r.blendMethod);
    EXPECT_EQ(1, r.rgbOrder);
    EXPECT_EQ(2.0, r.dFactor3);
    EXPECT_EQ(2.0, r.dFactor4);
    EXPECT_EQ(8.0, r.dFactor5);
    EXPECT_EQ(0.05, r.epsilon);
    EXPECT_EQ(4, r.Bailout);
    EXPECT_EQ(0, r.juliaMode);
    EXPECT_EQ(0, r.insideOut);
    EXPECT_EQ(0.0, r.JuliaX);
    EXPECT_EQ(QSize(160, 120), child->doc->picture.size());
    EXPECT_FALSE(allBlack(child->doc->picture));
    EXPECT_EQ(kProgramName, applicationTitle());
}

TEST_F(ParameterWindowTest, AnEmptyLineTenKeepsTheViewAndShiftsTheLaterLines) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    FractalParams& r = child->rec();
    // These differ from what the file holds for the two fields, so a kept value can be told from
    // one that was read.
    r.magnification = 3.0;
    r.xcenter = 0.5;
    std::vector<std::string> lines = sampleLines();
    lines[9].clear();
    const QString file = writeFile(QStringLiteral("gap.lmr"), joinLines(lines));
    // LoadParameters takes the name of the file from the window's title.
    child->setWindowTitle(file);
    EXPECT_TRUE(child->LoadParameters());
    EXPECT_EQ(-1, child->doc->goFlag);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ(defaultsMessage(file).toStdString(), ScriptedPlatform::messages[0].text);
    // Lines 11 to 22 are not read: the fields keep their values.
    EXPECT_EQ(3.0, r.magnification);
    EXPECT_EQ(0.5, r.xcenter);
    EXPECT_EQ(100, r.Maxit);
    // Line 23 takes its default without a message; 24 to 34 read lines 11 to 21.
    EXPECT_EQ(1, r.blendMethod);
    EXPECT_EQ(0, r.rgbOrder);     // xcenter 0
    EXPECT_EQ(2.5, r.dFactor3);   // xmax
    EXPECT_EQ(0.25, r.dFactor4);  // ycenter
    EXPECT_EQ(1.75, r.dFactor5);  // ymax
    EXPECT_EQ(68.0, r.epsilon);   // RedStart
    EXPECT_EQ(100, r.Bailout);    // GrnStart
    EXPECT_EQ(161, r.juliaMode);  // BluStart
    EXPECT_EQ(1, r.juliaFixed);
    EXPECT_EQ(1, r.insideOut);
    EXPECT_EQ(1.5, r.JuliaX);  // BluStep
    EXPECT_EQ(1.0, r.JuliaY);  // fractalType
    EXPECT_EQ(1.5, r.cx);
    // An address check: the record must point into the window's own buffer. The next line compares
    // the text.
    EXPECT_EQ(child->parameterTexts.formulaFile, r.formulaFile);
    EXPECT_EQ(formula, r.formulaFile);
}

TEST_F(ParameterWindowTest, ACommaFileDoesNotReadUnderAPointLocale) {
    // Loading goes by the system locale. The German file writes 2.5 as 2,5, which fails only where
    // the system uses a point; under a decimal comma the same file would be valid.
    if (QLocale::system().decimalPoint() != QLatin1Char('.')) GTEST_SKIP() << "the locale has no decimal point";
    const QString file = writeFile(QStringLiteral("comma.lmr"),
                                   joinLines(sampleLines(QLocale(QLocale::German, QLocale::Germany))));
    EXPECT_EQ(nullptr, loadWindow(file));
    EXPECT_EQ(1, ScriptedPlatform::count("Error reading parameter file"));
    EXPECT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ(1u, ScriptedPlatform::dialogs.size());  // no plug-in was asked for
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
    // The window has already left the count, but its frame in the client area may go only once
    // events are processed, hence the wait.
    EXPECT_TRUE(waitFor([] { return mainForm()->ClientWindow->subWindowList().isEmpty(); }));
}

TEST_F(ParameterWindowTest, AMissingOrBrokenFileLeavesNoWindowBehind) {
    std::vector<std::string> words = {"hello", "world", "version-1.8", "four", "5", "0"};
    // The length is given because the bytes include zeros, at which a plain C string would end.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\x90\x91h6", 33);
    struct Case {
        QString file;
        std::string message;  // the start of the one message
    };
    const Case cases[] = {
        {path(QStringLiteral("missing.lmr")), "Cannot open the parameter file " + path("missing.lmr").toStdString()},
        {writeFile(QStringLiteral("picture.lmr"), png), "Error reading parameter file"},
        {writeFile(QStringLiteral("words.lmr"), joinLines(words)), "Error reading parameter file"},
        {dir.path(), "Cannot open the parameter file " + dir.path().toStdString()},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case counts its own messages and dialogs, so those of the case before have to go.
        ScriptedPlatform::reset();
        EXPECT_EQ(nullptr, loadWindow(c.file));
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ(0u, ScriptedPlatform::messages[0].text.find(c.message)) << ScriptedPlatform::messages[0].text;
        // The one dialog is that for the parameter file: the load ends before a plug-in is asked
        // for.
        EXPECT_EQ(1u, ScriptedPlatform::dialogs.size());
        EXPECT_EQ(0, mainForm()->fractalWindowCount());
        EXPECT_TRUE(waitFor([] { return mainForm()->ClientWindow->subWindowList().isEmpty(); }));
        EXPECT_EQ(kProgramName, applicationTitle());
    }
    // Cancelling the dialog makes no window at all.
    ScriptedPlatform::reset();
    // No answer is queued after the reset, which the scripted dialog treats as cancelled.
    mainForm()->LoadFromParameterfile1Click();
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
    EXPECT_EQ(kProgramName, applicationTitle());
}

TEST_F(ParameterWindowTest, AWindowClosedByABrokenFileLeavesAbortDisabled) {
    const QString broken = writeFile(QStringLiteral("broken.lmr"), joinLines({"hello", "world", "version-1.8", "four"}));
    const QString missing = path(QStringLiteral("missing.lmr"));
    // Alone, and beside a window that has finished drawing.
    for (const bool another : {false, true}) {
        for (const QString& file : {broken, missing}) {
            SCOPED_TRACE(file.toStdString() + (another ? " beside another window" : ""));
            // Makes the neighbour for the first file only: it stays open for the second, as a
            // failed load closes just its own window.
            if (another && mainForm()->fractalWindowCount() == 0) {
                ASSERT_NE(nullptr, drawnWindow());
            }
            // Checked before the load as well, so that a button left enabled by earlier drawing is
            // not blamed on the load.
            ASSERT_FALSE(mainForm()->Abort->isEnabled());
            ScriptedPlatform::reset();
            EXPECT_EQ(nullptr, loadWindow(file));
            EXPECT_EQ(another ? 1 : 0, mainForm()->fractalWindowCount());
            EXPECT_FALSE(mainForm()->Abort->isEnabled());
        }
    }
    // The same for a new window whose plug-in dialog is cancelled.
    EXPECT_EQ(nullptr, newWindow(std::nullopt, std::nullopt));
    EXPECT_FALSE(mainForm()->Abort->isEnabled());
}

TEST_F(ParameterWindowTest, LoadingHidesTheColorControls) {
    TMDIChild* child = drawnWindow();
    ASSERT_NE(nullptr, child);
    mainForm()->ToolbarButton971Click();
    ASSERT_TRUE(forms().Form3->isVisible());
    mainForm()->LoadFromParameterfile1Click();  // cancelled
    // The command hides the controls whether or not a file is then chosen, and the toolbar button
    // follows.
    EXPECT_FALSE(forms().Form3->isVisible());
    EXPECT_FALSE(mainForm()->ToolbarButton971->isChecked());
    EXPECT_EQ(1, mainForm()->fractalWindowCount());
}

TEST_F(ParameterWindowTest, AnEntryOutsideThePluginTableIsNeverUsed) {
    std::vector<std::string> lines = sampleLines();
    // Past the end of a table of 8 entries, whose last index is 7; the next line holds a number
    // below the start of any table.
    lines[3] = "99";
    lines[4] = "-7";
    const QString file = writeFile(QStringLiteral("index.lmr"), joinLines(lines));
    TMDIChild* child = loadWindow(file);
    ASSERT_NE(nullptr, child);
    // The record keeps the number from the file as it is. The window still opens, with a picture
    // of full size and one message about the entry.
    EXPECT_EQ(99, child->rec().formulaIndex);
    EXPECT_EQ(1, ScriptedPlatform::count("Formula entry 99 is not in the formula file (it has 8 entries)"));
    EXPECT_EQ(QSize(160, 120), child->doc->picture.size());
    EXPECT_EQ(8, child->rec().formulaTotal);
}

// A plug-in that does not load for a window leaves the window's title of it as
// it was: not the text of the same entry in the file that another window
// loaded or drew last, which its parameter file would then keep.
TEST_F(ParameterWindowTest, APlugInThatDidNotLoadLeavesTheWindowsTitleOfIt) {
    const std::string ownFormula = binPath("formula01.fll"), ownRender = binPath("render09.rll");
    const std::string otherFormula = binPath("formula03.fll"), otherRender = binPath("render05.rll");
    // Loaded here to read the expected titles from the plug-ins' own tables. They stay loaded
    // through the loop, which still looks up titles of the other files.
    const PluginLibrary ownFormulas(ownFormula), ownRenders(ownRender);
    const PluginLibrary otherFormulas(otherFormula), otherRenders(otherRender);
    ASSERT_TRUE(ownFormulas.loaded() && ownRenders.loaded() && otherFormulas.loaded() && otherRenders.loaded());

    struct Case {
        const char* what;
        // Makes the window under test while `other` has drawn last.
        std::function<TMDIChild*(TMDIChild* other)> make;
        std::string message;  // the engine's report of the plug-in that did not load
        // What the record and the saved parameter file must hold after the plug-in has failed to
        // load.
        std::string formulaTitle, renderTitle;
    };
    const std::string missing = path(QStringLiteral("missing.fll")).toStdString();
    const Case cases[] = {
        {"render file dialog cancelled",
         [&](TMDIChild* other) {
             TMDIChild* child = newWindow(ownFormula, ownRender);
             // Drawing the other window last makes its plug-ins the ones used most recently, so a
             // title wrongly taken from there would show.
             other->Draw1Click();
             child->OpenNewRenderFile1Click();  // the dialog is cancelled
             return child;
         },
         "You must load a rll file", ownFormulas.entry(0).description, ownRenders.entry(1).description},
        {"formula file missing",
         [&](TMDIChild* other) {
             other->Draw1Click();
             std::vector<std::string> lines = sampleLines();
             lines[0] = missing;
             lines[1] = ownRender;
             // The formula file is missing, so this title from the parameter file stays. The
             // render file does load, so the title on the next line gives way to the plug-in's
             // own.
             lines[6] = "kept formula title";
             lines[7] = "an older render title";
             return loadWindow(writeFile(QStringLiteral("missing.lmr"), joinLines(lines)));
         },
         "Cannot load dll '" + missing + "'", "kept formula title", ownRenders.entry(1).description},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlatform::messages.clear();
        TMDIChild* other = newWindow(otherFormula, otherRender);
        ASSERT_NE(nullptr, other);
        TMDIChild* child = c.make(other);
        ASSERT_NE(nullptr, child);
        // Guards the test itself: if the other plug-in had the same title at this index, a title
        // taken from the wrong file would go unnoticed.
        ASSERT_STRNE(c.formulaTitle.c_str(), otherFormulas.entry(child->rec().formulaIndex).description);
        ASSERT_STRNE(c.renderTitle.c_str(), otherRenders.entry(child->rec().renderIndex).description);
        // rfind from position 0 can match only at the start of the text. Exactly one message must
        // begin this way; other messages are allowed.
        EXPECT_EQ(1, std::count_if(ScriptedPlatform::messages.begin(), ScriptedPlatform::messages.end(),
                                   [&](const ShownMessage& m) { return m.text.rfind(c.message, 0) == 0; }));
        EXPECT_EQ(c.formulaTitle, child->rec().formulaDescription);
        EXPECT_EQ(c.renderTitle, child->rec().renderDescription);

        save.answers = {path(QStringLiteral("kept.png"))};
        child->SaveAs1Click();
        QFile lmr(path(QStringLiteral("kept.lmr")));
        ASSERT_TRUE(lmr.open(QIODevice::ReadOnly));
        const std::vector<std::string> lines = splitLines(lmr.readAll().toStdString());
        ASSERT_EQ(34u, lines.size());
        EXPECT_EQ(c.formulaTitle, lines[6]);
        EXPECT_EQ(c.renderTitle, lines[7]);
        // Both windows go, so that the next case works with a pair of its own.
        child->ChildCloseClick();
        other->ChildCloseClick();
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
