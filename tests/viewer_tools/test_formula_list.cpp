// The formula list: the numbered entries of a window's formula and render
// files, the current entry selected, and a draw on every press in the list.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "plugin_library.h"
#include "scripted_save.h"
#include "tools_fixture.h"

namespace volmar::viewer::testing {
namespace {

// Drives the formula list with real mouse presses and checks its rows, its selection and the draws
// that follow. A test opens the list from a fractal window, picks the formula or render tab, and
// reads it back through texts(), selectedRow() and header(). The expected rows come from
// PluginLibrary objects that load the same files directly, and a RenderLog per window shows which
// window drew and how often. The list stays tied to the record of the window that opened it, even
// while another window is active; TwoWindowListTest extends this to windows with different plug-in
// files and to renders in progress.
class FormulaListTest : public WindowTest {
protected:
    // One list form serves all the windows: opening it from another window replaces the record it
    // shows.
    TForm5* list() const { return forms().Form5; }

    // A window drawn with formula01 and render09 (nine methods).
    TMDIChild* pluginWindow() { return newWindow(formulaPath, renderPath); }

    QStringList texts() const {
        QStringList t;
        for (int i = 0; i < list()->ListView1->rowCount(); ++i) t << list()->ListView1->item(i, 0)->text();
        return t;
    }
    // Gives -1 when nothing is selected. The cells of a selected row share one row number, so the
    // first item is enough.
    int selectedRow() const {
        const auto items = list()->ListView1->selectedItems();
        return items.isEmpty() ? -1 : items.constFirst()->row();
    }
    QString header() const { return list()->ListView1->horizontalHeaderItem(0)->text(); }

    // Builds the expected rows from the file itself. Numbering starts at 0, so the number in a
    // row, the row's position and the index kept in the record are the same: entry 3 reads "3: "
    // and its description, in row 3.
    static QStringList numbered(const PluginLibrary& lib) {
        QStringList t;
        for (int i = 0; i < lib.total(); ++i)
            t << QString::number(i) + QStringLiteral(": ") + QString::fromLatin1(lib.entry(i).description);
        return t;
    }

    // The press goes to the viewport, which is where an item view receives mouse events and whose
    // coordinates visualItemRect() uses. The row must hold an item, as the item's rectangle gives
    // the point to press.
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTableWidget* v = list()->ListView1;
        QTest::mouseClick(v->viewport(), button, {}, v->visualItemRect(v->item(row, 0)).center());
    }

    const std::string formulaPath = binPath("formula01.fll");
    const std::string renderPath = binPath("render09.rll");
};

TEST_F(FormulaListTest, ListsTheNumberedEntriesWithTheCurrentOneSelected) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    const PluginLibrary formulas(formulaPath);
    const PluginLibrary renders(renderPath);
    ASSERT_TRUE(formulas.loaded() && renders.loaded());
    // The fixed row numbers and the loop over the comments column below rely on nine methods.
    ASSERT_EQ(9, renders.total());

    // Both indices are set, so that they agree as they do after a press in the list.
    child->rec().formulaIndex = 3;
    child->doc->lastFormulaIndex = 3;
    mainForm()->Formulas->trigger();
    ASSERT_TRUE(list()->isVisible());
    EXPECT_TRUE(mainForm()->Formulas->isChecked());
    EXPECT_EQ(QStringLiteral("Formula Selection"), list()->windowTitle());
    // Compared by address: the list refers to the window's own record, not to a copy of it.
    EXPECT_EQ(&child->rec(), list()->listRecord());
    EXPECT_TRUE(list()->FLLButton->isChecked());
    EXPECT_FALSE(list()->RLLButton->isChecked());
    EXPECT_EQ(QStringLiteral("Formula file: ") + QString::fromStdString(formulaPath), header());
    EXPECT_EQ(numbered(formulas), texts());
    EXPECT_EQ(3, selectedRow());

    list()->RLLButton->click();
    EXPECT_TRUE(list()->RLLButton->isChecked());
    EXPECT_FALSE(list()->FLLButton->isChecked());
    EXPECT_EQ(QStringLiteral("Render file: ") + QString::fromStdString(renderPath), header());
    const QStringList nine = texts();
    // An assertion, since entries 0 and 8 are read next.
    ASSERT_EQ(9, nine.size());
    EXPECT_EQ(numbered(renders), nine);
    EXPECT_TRUE(nine[0].startsWith(QStringLiteral("0: none")));
    EXPECT_TRUE(nine[8].startsWith(QStringLiteral("8: ")));
    // Row 1 is the render entry a new window starts with; the record's renderIndex below is the
    // same 1.
    EXPECT_EQ(1, selectedRow());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(QString(), list()->ListView1->item(i, 1)->text());

    // The record keeps its entries, and their descriptions.
    EXPECT_EQ(3, child->rec().formulaIndex);
    EXPECT_EQ(1, child->rec().renderIndex);
    // Compares the characters; the record's text and the library's are at different addresses.
    EXPECT_STREQ(formulas.entry(3).description, child->rec().formulaDescription);
    EXPECT_STREQ(renders.entry(1).description, child->rec().renderDescription);

    // Other columns and looks.
    EXPECT_EQ(2, list()->ListView1->columnCount());
    EXPECT_EQ(QStringLiteral("Comments"), list()->ListView1->horizontalHeaderItem(1)->text());
    EXPECT_EQ(400, list()->ListView1->columnWidth(0));
    EXPECT_EQ(200, list()->ListView1->columnWidth(1));
    EXPECT_EQ(QColor(240, 254, 255), list()->ListView1->palette().color(QPalette::Base));
    EXPECT_TRUE(list()->ListView1->showGrid());
    EXPECT_EQ(QAbstractItemView::NoEditTriggers, list()->ListView1->editTriggers());

    // The menu's check mark follows the form, also when the form is closed directly and not
    // through the menu.
    list()->close();
    EXPECT_FALSE(mainForm()->Formulas->isChecked());
}

TEST_F(FormulaListTest, APressOnAnEntryDrawsWithIt) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    child->Formulas1Click();
    // The list opens on the formula tab, so without this switch the press would choose formula 4
    // instead of render method 4.
    list()->RLLButtonClick();
    const QImage before = child->doc->picture.copy();
    // Made before the press, because the draw is over when clickRow() returns. One press must log
    // exactly one result.
    RenderLog log(child);
    clickRow(4);
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_EQ(4, child->rec().renderIndex);
    const PluginLibrary renders(renderPath);
    EXPECT_STREQ(renders.entry(4).description, child->rec().renderDescription);
    EXPECT_NE(before, child->doc->picture);
    EXPECT_EQ(4, selectedRow());

    // The pop-up "Draw" draws the selected entry again.
    list()->Select1->trigger();
    // The log keeps the first draw's result, so a second draw makes two.
    EXPECT_EQ(2u, log.results.size());
    EXPECT_EQ(4, child->rec().renderIndex);
}

TEST_F(FormulaListTest, AnotherFormulaResetsTheViewAndJuliaMode) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    // A reference to the live record, so the checks after the press see what the press changed.
    FractalParams& r = child->rec();
    // Each of these values differs from the one expected after the press, so the checks cannot
    // pass unless the reset took place.
    r.magnification = 8.0;
    r.xcenter = 0.5;
    r.juliaMode = 1;
    r.JuliaX = 0.3;
    child->Formulas1Click();
    RenderLog log(child);
    // The window starts with formula 0 and the list on the formula tab, so row 2 is a change of
    // formula.
    clickRow(2);
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_EQ(2, r.formulaIndex);
    EXPECT_EQ(1.0, r.magnification);
    EXPECT_EQ(0.0, r.xcenter);
    EXPECT_EQ(0, r.juliaMode);
    EXPECT_EQ(0.0, r.JuliaX);
}

TEST_F(FormulaListTest, APressWhereNoEntryIsDoesNothing) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    child->Formulas1Click();
    list()->RLLButtonClick();
    // A row is selected to begin with, so the -1 further down shows that the press cleared it.
    ASSERT_EQ(1, selectedRow());
    QTableWidget* v = list()->ListView1;
    // Three pixels above the lower edge of the viewport, below the last row; the next line makes
    // sure that no row reaches this far.
    const QPoint empty(10, v->viewport()->height() - 3);
    ASSERT_FALSE(v->indexAt(empty).isValid());
    RenderLog log(child);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(-1, selectedRow());
    list()->Select1->trigger();  // "Draw" with nothing selected
    // A draw started late through the event loop would still reach the log within this time.
    QTest::qWait(30);
    EXPECT_TRUE(log.results.empty());
    // Losing the selection in the list does not touch the record's entry.
    EXPECT_EQ(1, child->rec().renderIndex);
}

TEST_F(FormulaListTest, APressDrawsTheListsWindowWhileAnotherIsActive) {
    TMDIChild* first = pluginWindow();
    ASSERT_NE(nullptr, first);
    first->Formulas1Click();
    // The new window becomes the active one, while the list keeps showing the first window's
    // record.
    TMDIChild* second = newWindow(formula, render);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(second, mainForm()->activeChild());
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(&first->rec(), list()->listRecord());
    EXPECT_EQ("Formula file: " + formulaPath, header().toStdString());
    const QImage firstBefore = first->doc->picture.copy();
    // Two logs, because the result has to appear in the first window's and stay out of the active
    // window's.
    RenderLog firstLog(first);
    RenderLog secondLog(second);
    clickRow(5);
    EXPECT_EQ(Results{RenderResult::Finished}, firstLog.results);
    EXPECT_TRUE(secondLog.results.empty());
    EXPECT_EQ(5, first->rec().formulaIndex);
    EXPECT_EQ(5, first->doc->lastFormulaIndex);
    EXPECT_EQ(0, second->rec().formulaIndex);
    EXPECT_NE(firstBefore, first->doc->picture);
    // Drawing from the list does not bring the list's window to the front.
    EXPECT_EQ(second, mainForm()->activeChild());
}

TEST_F(FormulaListTest, AClosedWindowsListIsForgotten) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    child->Formulas1Click();
    // The list is hidden as soon as the window closes, but the subwindow is deleted later by the
    // event loop. The pointer turns null at that moment, after which the list must hold no record.
    QPointer<QMdiSubWindow> sub = child->subWindow();
    child->ChildCloseClick();
    EXPECT_FALSE(list()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !sub; }));
    EXPECT_EQ(nullptr, list()->listRecord());
    // Shown again with no window behind it, the list must fill with no rows, and "Draw" must do
    // nothing, without a message.
    list()->show();
    list()->FLLButtonClick();
    EXPECT_EQ(0, list()->ListView1->rowCount());
    list()->Select1Click();
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(FormulaListTest, OpeningTheListDuringARenderFillsItAtOnce) {
    TMDIChild* child = pluginWindow();
    ASSERT_NE(nullptr, child);
    const PluginLibrary formulas(formulaPath);
    RenderLog log(child);
    QStringList textsWhileRendering;
    // Starts at -1, as `busy` starts at false, so the checks fail if the queued call does not run
    // during the draw.
    int selectedWhileRendering = -1;
    bool busy = false;
    // Queued, so that it waits for the event loop to run, which happens inside the draw started
    // below. A direct call would open the list before the draw began; `busy` confirms the timing.
    QMetaObject::invokeMethod(
        mainForm(),
        [&] {
            busy = engineInUse();
            child->Formulas1Click();
            textsWhileRendering = texts();
            selectedWhileRendering = selectedRow();
        },
        Qt::QueuedConnection);
    child->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    EXPECT_TRUE(busy);
    EXPECT_EQ(numbered(formulas), textsWhileRendering);
    EXPECT_EQ(0, selectedWhileRendering);
}

// Two windows of different plug-in files: the list of the first one, opened
// while the second one was made and drawn after it, holds the first one's own
// entries, and so does the record that a press in it and Save As leave.
class TwoWindowListTest : public FormulaListTest {
protected:
    // The folder is checked before it becomes the current one. The second window is made last, so
    // it is the active one and the last to have drawn.
    void SetUp() override {
        FormulaListTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
        first = newWindow(firstFormula, firstRender);
        second = newWindow(secondFormula, secondRender);
        ASSERT_TRUE(first && second);
        ASSERT_EQ(second, mainForm()->activeChild());
        // The two windows' texts differ at every entry the tests use, so one
        // window's texts cannot pass for the other's.
        ASSERT_TRUE(firstFormulas.loaded() && firstRenders.loaded() && secondFormulas.loaded() &&
                    secondRenders.loaded());
        // Entry 0 is the formula a new window starts with, 6 the one set in the record, and 4 the
        // one pressed. For the render files, 2 and 4 are used in the same way.
        for (int i : {0, 4, 6})
            ASSERT_STRNE(firstFormulas.entry(i).description, secondFormulas.entry(i).description) << i;
        for (int i : {2, 4})
            ASSERT_STRNE(firstRenders.entry(i).description, secondRenders.entry(i).description) << i;
        ASSERT_TRUE(ScriptedPlatform::messages.empty());
    }
    void TearDown() override {
        // The old folder is restored here, before the temporary one is removed together with the
        // fixture.
        QDir::setCurrent(previousFolder);
        FormulaListTest::TearDown();
    }

    // The lines of the parameter file that Save As of `child` writes.
    std::vector<std::string> savedLines(TMDIChild* child, const QString& name) {
        // The dialog is answered with the picture's name; the parameter file has the same base
        // name with .lmr, so "first" gives first.png and first.lmr.
        save.answers = {folder.filePath(name + QStringLiteral(".png"))};
        child->SaveAs1Click();
        QFile file(folder.filePath(name + QStringLiteral(".lmr")));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return splitLines(file.readAll().toStdString());
    }

    const std::string firstFormula = binPath("formula01.fll");
    const std::string firstRender = binPath("render01.rll");
    const std::string secondFormula = binPath("formula03.fll");
    const std::string secondRender = binPath("render05.rll");
    // Members are initialised in the order of their declaration, so the path strings must stay
    // above the libraries built from them.
    const PluginLibrary firstFormulas{firstFormula}, firstRenders{firstRender};
    const PluginLibrary secondFormulas{secondFormula}, secondRenders{secondRender};
    TMDIChild* first = nullptr;
    TMDIChild* second = nullptr;
    QTemporaryDir folder;
    QString previousFolder;
    ScriptedSave save;
};

TEST_F(TwoWindowListTest, TheListAPressAndSaveAsTakeTheListsWindowsOwnTexts) {
    // The entries are set before the list opens, so that it has something other than a new
    // window's entries to select.
    FractalParams& r = first->rec();
    r.formulaIndex = 6;
    r.renderIndex = 2;
    first->doc->lastFormulaIndex = 6;
    first->Formulas1Click();
    ASSERT_TRUE(list()->isVisible());
    ASSERT_EQ(&r, list()->listRecord());

    struct Tab {
        QToolButton* button;
        QString header;
        const PluginLibrary& own;
        int current;  // the record's entry when the tab is shown
        int pressed;  // the row pressed
    };
    // The list opens on the formula tab, so taking the render tab first makes each click a real
    // change of tab. The pressed row differs from the current one in both: 2 to 4, then 6 to 4.
    const Tab tabs[] = {
        {list()->RLLButton, QStringLiteral("Render file: ") + QString::fromStdString(firstRender), firstRenders, 2, 4},
        {list()->FLLButton, QStringLiteral("Formula file: ") + QString::fromStdString(firstFormula), firstFormulas, 6,
         4},
    };
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.header.toStdString());
        // The second window draws meanwhile, so the engine holds its files.
        RenderLog secondLog(second);
        second->Draw1Click();
        ASSERT_EQ(Results{RenderResult::Finished}, secondLog.results);

        tab.button->click();
        EXPECT_EQ(tab.header, header());
        EXPECT_EQ(numbered(tab.own), texts());
        EXPECT_EQ(tab.current, selectedRow());
        // Looked up through the record's current indices, which move during the loop: formula 6
        // with render 2, then 6 with 4 after the first press, and 4 with 4 after the second.
        EXPECT_STREQ(firstFormulas.entry(r.formulaIndex).description, r.formulaDescription);
        EXPECT_STREQ(firstRenders.entry(r.renderIndex).description, r.renderDescription);

        RenderLog firstLog(first);
        clickRow(tab.pressed);
        ASSERT_EQ(Results{RenderResult::Finished}, firstLog.results);
        EXPECT_EQ(tab.pressed, selectedRow());
        EXPECT_STREQ(firstFormulas.entry(r.formulaIndex).description, r.formulaDescription);
        EXPECT_STREQ(firstRenders.entry(r.renderIndex).description, r.renderDescription);
    }
    EXPECT_EQ(4, r.formulaIndex);
    EXPECT_EQ(4, r.renderIndex);

    // The second window draws again, then the first one is saved.
    RenderLog secondLog(second);
    // Puts the second window's files back into the engine, so that the save cannot pick up the
    // right texts from there by chance.
    second->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, secondLog.results);
    const std::vector<std::string> lines = savedLines(first, QStringLiteral("first"));
    // An assertion, as fixed line numbers are read next.
    ASSERT_EQ(34u, lines.size());
    EXPECT_EQ(firstFormula, lines[0]);
    EXPECT_EQ(firstRender, lines[1]);
    EXPECT_EQ("4", lines[3]);
    EXPECT_EQ("4", lines[4]);
    // Both indices are 4, so it is the descriptions that tell the formula's entry from the
    // render's.
    EXPECT_EQ(firstFormulas.entry(4).description, lines[6]);
    EXPECT_EQ(firstRenders.entry(4).description, lines[7]);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(TwoWindowListTest, ARenderOfTheOtherWindowGoesOnUndisturbed) {
    // The second window's picture as drawn alone, when it was made.
    const QImage undisturbed = second->doc->picture.copy();
    // Two black pictures would compare equal and prove nothing.
    ASSERT_FALSE(allBlack(undisturbed));
    RenderLog firstLog(first);
    RenderLog secondLog(second);
    bool secondRendering = false;
    QStringList formulaRows, renderRows;
    // Runs from the event loop while the second window renders, which `secondRendering` records.
    // Capturing locals by reference works because Draw1Click returns only after the render has
    // finished.
    QMetaObject::invokeMethod(
        mainForm(),
        [&] {
            secondRendering = second->doc->rendering();
            first->Formulas1Click();
            formulaRows = texts();
            list()->RLLButton->click();
            renderRows = texts();
            // The press comes while the other window is drawing, so it must leave that render
            // alone and have its own draw wait.
            clickRow(2);
        },
        Qt::QueuedConnection);
    second->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, secondLog.results);
    EXPECT_TRUE(secondRendering);
    EXPECT_EQ(undisturbed, second->doc->picture);
    EXPECT_EQ(numbered(firstFormulas), formulaRows);
    EXPECT_EQ(numbered(firstRenders), renderRows);

    // The press draws the first window once the second one has finished.
    ASSERT_TRUE(waitFor([&] { return !firstLog.results.empty(); }));
    EXPECT_EQ(Results{RenderResult::Finished}, firstLog.results);
    EXPECT_EQ(2, first->rec().renderIndex);
    EXPECT_STREQ(firstRenders.entry(2).description, first->rec().renderDescription);
    // Only a render row was pressed, so the formula is still entry 0.
    EXPECT_STREQ(firstFormulas.entry(0).description, first->rec().formulaDescription);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// Three windows at once: the third picks a formula and a render record in the
// list, then cancels File, Open New Render File. The second window's picture
// is then drawn as it was drawn alone, whatever the third left in the engine.
TEST_F(TwoWindowListTest, ACancelledRenderFileInOneWindowLeavesAnothersPictureAsDrawnAlone) {
    const QImage alone = second->doc->picture.copy();
    ASSERT_FALSE(allBlack(alone));
    // Takes the first window's files, so its draws leave other plug-ins in the engine than the
    // second window needs.
    TMDIChild* third = newWindow(firstFormula, firstRender);
    ASSERT_NE(nullptr, third);

    third->Formulas1Click();
    ASSERT_EQ(&third->rec(), list()->listRecord());
    // The tab has to be chosen before the row, as the same row number means a formula in one tab
    // and a render method in the other. A new log each time keeps the expected result at exactly
    // one.
    for (auto [tab, row] : {std::pair{list()->FLLButton, 5}, std::pair{list()->RLLButton, 4}}) {
        RenderLog log(third);
        tab->click();
        clickRow(row);
        ASSERT_EQ(Results{RenderResult::Finished}, log.results);
    }
    EXPECT_EQ(5, third->rec().formulaIndex);
    EXPECT_EQ(4, third->rec().renderIndex);

    {
        RenderLog log(third);
        // Replaces the whole queue of answers with a single cancelled dialog.
        ScriptedPlatform::answers = {std::nullopt};
        third->OpenNewRenderFile1Click();
        // Waits for the window to report a draw, so that its messages are complete when they are
        // compared.
        ASSERT_TRUE(waitFor([&] { return !log.results.empty(); }));
    }
    // Collected into one list, so a single comparison covers the number, order and wording of the
    // messages.
    std::vector<std::string> shown;
    for (const ShownMessage& m : ScriptedPlatform::messages) shown.push_back(m.text);
    EXPECT_EQ((std::vector<std::string>{"You must load a rll file", "Render Load Error: GetProcAddress(R_Info)"}),
              shown);
    // Cleared so that the final check concerns the second window's draw alone.
    ScriptedPlatform::messages.clear();

    mainForm()->ClientWindow->setActiveSubWindow(second->subWindow());
    RenderLog secondLog(second);
    second->Draw1Click();
    ASSERT_EQ(Results{RenderResult::Finished}, secondLog.results);
    EXPECT_EQ(alone, second->doc->picture);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

}  // namespace
}  // namespace volmar::viewer::testing
