// Loading and choosing plug-ins through the real engine.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "child_run.h"
#include "engine_fixture.h"

namespace {

// Loads plug-ins through one record and checks the handles, totals, descriptions and file names
// the engine leaves in it. When a file name is null or empty the engine opens a dialog, which the
// scripted platform answers from a queue; it also keeps every dialog and message for the tests to
// inspect. The formula comes before the render file. Cases that might read outside a table run in
// a child process, and the release of libraries is checked in the process's memory map.
const char* kFllFilter = "Fractal FLL Files (*.fll)|*.fll|All Files (*.*)|*.*||";
// Label and pattern pairs are separated by single bars and the list ends with two; the dialog must
// receive exactly this text.
const char* kRllFilter = "Fractal RLL Files (*.rll)|*.rll|All Files (*.*)|*.*||";

class LoadingTest : public EngineTest {};

// Both names are set, so no dialog may open. Index 1 selects the formula entry "still " and index
// 3 the render entry "stop ", which shows that each index goes to its own table.
TEST_F(LoadingTest, LoadsBothLibrariesByNameWithoutAsking) {
    rec.formulaFile = formulaPath.c_str();
    rec.renderFile = renderPath.c_str();
    rec.formulaIndex = 1;
    rec.renderIndex = 3;
    EXPECT_EQ(1, api().Load_DLLFiles(&rec));
    EXPECT_TRUE(ScriptedPlatform::dialogs.empty());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_NE(nullptr, rec.formulaModule);
    EXPECT_NE(nullptr, rec.renderModule);
    EXPECT_EQ(8, rec.formulaTotal);
    EXPECT_EQ(7, rec.renderTotal);
    EXPECT_STREQ("still ", rec.formulaDescription);
    EXPECT_STREQ("stop ", rec.renderDescription);
    EXPECT_EQ(formulaPath.c_str(), rec.formulaFile);  // a named file keeps the record's own pointer
}

// The answers are used in order, so the first must be the formula path; swapping them would hand
// the render library to the formula dialog.
TEST_F(LoadingTest, NewRecordAsksForBothFilesFormulaFirst) {
    ScriptedPlatform::answers = {formulaPath, renderPath};
    EXPECT_EQ(1, api().Load_DLLFiles(&rec));
    ASSERT_EQ(2u, ScriptedPlatform::dialogs.size());
    EXPECT_EQ("*.fll", ScriptedPlatform::dialogs[0].defaultExtension);
    EXPECT_EQ(kFllFilter, ScriptedPlatform::dialogs[0].filter);
    EXPECT_EQ("", ScriptedPlatform::dialogs[0].initialName);
    EXPECT_EQ("*.rll", ScriptedPlatform::dialogs[1].defaultExtension);
    EXPECT_EQ(kRllFilter, ScriptedPlatform::dialogs[1].filter);
    // The text is compared and not the pointer, because a name chosen in a dialog lives in the
    // engine's buffer.
    EXPECT_STREQ(formulaPath.c_str(), rec.formulaFile);
    EXPECT_STREQ(renderPath.c_str(), rec.renderFile);
    EXPECT_EQ(8, rec.formulaTotal);
    EXPECT_STREQ("probe ", rec.renderDescription);  // NEW starts with render entry 1
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// An empty name opens the dialog just as an unset one does, and the formula that is already named
// causes no question.
TEST_F(LoadingTest, EmptyRenderNameAsksOnlyForTheRenderFile) {
    rec.formulaFile = formulaPath.c_str();
    rec.renderFile = "";
    ScriptedPlatform::answers = {renderPath};
    api().Load_DLLFiles(&rec);
    ASSERT_EQ(1u, ScriptedPlatform::dialogs.size());
    EXPECT_EQ("*.rll", ScriptedPlatform::dialogs[0].defaultExtension);
    EXPECT_NE(nullptr, rec.renderModule);
}

// Cancelling the formula dialog ends the whole load: the render file is named and valid, yet its
// module stays null. A formula file that fails to open is different, since the render file is then
// still loaded.
TEST_F(LoadingTest, CancelledFormulaDialogLoadsNothingElse) {
    rec.formulaFile = "";
    rec.renderFile = renderPath.c_str();
    rec.formulaModule = reinterpret_cast<void*>(0x1);  // dropped, never freed
    ScriptedPlatform::answers = {std::nullopt};
    api().Load_DLLFiles(&rec);
    EXPECT_EQ(1u, ScriptedPlatform::dialogs.size());
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("You must load a fll file", ScriptedPlatform::messages[0].text);
    EXPECT_EQ("bug", ScriptedPlatform::messages[0].caption);
    EXPECT_EQ(nullptr, rec.formulaModule);
    EXPECT_EQ(nullptr, rec.renderModule);
    // A cancelled dialog leaves the name as it was: empty here, and null in the render test below,
    // where no name was ever set.
    EXPECT_STREQ("", rec.formulaFile);
}

TEST_F(LoadingTest, CancelledRenderDialogKeepsTheFormula) {
    rec.formulaFile = formulaPath.c_str();
    ScriptedPlatform::answers = {std::nullopt};
    api().Load_DLLFiles(&rec);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("You must load a rll file", ScriptedPlatform::messages[0].text);
    EXPECT_NE(nullptr, rec.formulaModule);
    EXPECT_EQ(nullptr, rec.renderModule);
    EXPECT_EQ(nullptr, rec.renderFile);
}

// The message carries the quoted name, the error code in hexadecimal and decimal, and the error
// text on a second line. Code 2 is ENOENT on Linux.
TEST_F(LoadingTest, MissingFileShowsNameAndCode) {
    rec.formulaFile = "/nonexistent/folder/missing.fll";
    rec.renderFile = renderPath.c_str();
    api().Load_DLLFiles(&rec);
    // At least one message is required, not exactly one, so the test fixes the first message and
    // leaves room for later ones.
    ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
    EXPECT_EQ("Cannot load dll '/nonexistent/folder/missing.fll' fails err=0x2 = 2\nNo such file or directory",
              ScriptedPlatform::messages[0].text);
    EXPECT_EQ(nullptr, rec.formulaModule);
    EXPECT_NE(nullptr, rec.renderModule);  // the other plug-in is still processed
}

TEST_F(LoadingTest, FileThatIsNoLibraryIsRefused) {
    // mkstemp writes the unique suffix into this array, so it must be writable. The record then
    // points straight at it, and the array has to stay alive through the load.
    char name[] = "/tmp/volmar_not_a_library_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Five bytes are the four letters and the newline, without the terminating zero.
    ASSERT_EQ(5, write(fd, "text\n", 5));
    close(fd);
    rec.formulaFile = name;
    rec.renderFile = renderPath.c_str();
    api().Load_DLLFiles(&rec);
    unlink(name);
    ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
    // The file exists and can be read, so the code is 8, ENOEXEC on Linux, and not the 2 of a
    // missing file.
    EXPECT_EQ(std::string("Cannot load dll '") + name +
                  "' fails err=0x8 = 8\nnot a complete shared library for this machine",
              ScriptedPlatform::messages[0].text);
    EXPECT_EQ(nullptr, rec.formulaModule);
}

TEST_F(LoadingTest, LibraryWithoutInfo) {
    rec.formulaFile = "";
    rec.renderFile = renderPath.c_str();
    std::string noInfo = testPluginPath("test_noinfo.fll");
    rec.formulaFile = noInfo.c_str();
    // A marker text: if the engine wrote any description without a table, the comparison below
    // would fail.
    rec.formulaDescription = "kept";
    api().Load_DLLFiles(&rec);
    ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
    EXPECT_EQ("Formula Load Error: GetProcAddress(Info)", ScriptedPlatform::messages[0].text);
    EXPECT_STREQ("kept", rec.formulaDescription);
    EXPECT_NE(nullptr, rec.renderModule);
    // A picture cannot be set up without the table; pixels are not computed.
    ScriptedPlatform::messages.clear();
    api().Init_Image(&rec);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    EXPECT_EQ("Formula Load Error: GetProcAddress(Info)", ScriptedPlatform::messages[0].text);
    // 42 is a marker as well; it survives only if the draw call returns without storing a result.
    rec.renderX = 42.0;
    api().DLLDraw(&rec);
    EXPECT_EQ(42.0, rec.renderX);
}

// A missing Total is reported but does not stop the load: the table from Info still supplies the
// description, and the render file follows. The 77 is an arbitrary old count that must remain in
// place.
TEST_F(LoadingTest, LibraryWithoutTotalKeepsTheOldCount) {
    std::string noTotal = testPluginPath("test_nototal.fll");
    rec.formulaFile = noTotal.c_str();
    rec.renderFile = renderPath.c_str();
    rec.formulaTotal = 77;
    api().Load_DLLFiles(&rec);
    ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
    EXPECT_EQ("Error: GetProcAddress(Total)", ScriptedPlatform::messages[0].text);
    EXPECT_EQ(77, rec.formulaTotal);
    EXPECT_STREQ("quadratic ", rec.formulaDescription);
    EXPECT_NE(nullptr, rec.renderModule);
    EXPECT_EQ(7, rec.renderTotal);
}

// Both records end up with the same pointer, so the second load also changes the name seen through
// the first. A caller that needs to keep a chosen name must copy it before the next dialog.
TEST_F(LoadingTest, DialogChoicesShareOneBuffer) {
    FractalParams first = newRecord(), second = newRecord();
    ScriptedPlatform::answers = {formulaPath, renderPath};
    api().Load_DLLFiles(&first);
    std::string otherFormula = testPluginPath("test_helpers50.fll");
    ScriptedPlatform::answers = {otherFormula, renderPath};
    api().Load_DLLFiles(&second);
    EXPECT_EQ(first.formulaFile, second.formulaFile);
    EXPECT_STREQ(otherFormula.c_str(), first.formulaFile);
}

TEST_F(LoadingTest, LongNamesAreCutTo99Characters) {
    // The name has 5 + 120 + 4 = 129 characters. Cut to 99 it keeps "/tmp/" and 94 of the x's and
    // loses the extension, so the error must quote this shortened path.
    std::string longName = "/tmp/" + std::string(120, 'x') + ".fll";
    rec.formulaFile = longName.c_str();
    rec.renderFile = renderPath.c_str();
    api().Load_DLLFiles(&rec);
    ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
    EXPECT_EQ("Cannot load dll '" + longName.substr(0, 99) + "' fails err=0x2 = 2\nNo such file or directory",
              ScriptedPlatform::messages[0].text);
}

// The libraries stay loaded and only the indices change after bind, so the new texts must come
// from the tables already in memory.
TEST_F(LoadingTest, UpdateDescriptionsFollowsTheIndices) {
    bind(kQuad, kCount);
    rec.formulaIndex = kGrow;
    rec.renderIndex = kRecord;
    api().UpdateDescriptions(&rec);
    EXPECT_STREQ("grow ", rec.formulaDescription);
    EXPECT_STREQ("record ", rec.renderDescription);
}

// An index at a table's count, one past it or below 0, alone or both at once.
// The engine answers each entry point without reading the entry: the
// descriptions stay, the set-up says once which entry is missing, and no
// pixel is computed. Each case runs in a child process, since an entry read
// past its table may kill the process; the child tells what the engine did.
struct OutsideCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    int formulaIndex;  // the test formula file has 8 records
    int renderIndex;   // the test render file has 7
    // The exact text the child has to return, with the messages placed after the step that caused
    // them.
    const char* report;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutsideCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class IndexOutsideTable : public EngineTest, public ::testing::WithParamInterface<OutsideCase> {
protected:
    // Loads, lists, sets up and draws with the case's indices; what the record
    // and the message boxes showed after each step.
    std::string outsideReport(int formulaIndex, int renderIndex) {
        std::string report;
        // Clearing the list after copying it ties each message to one step; otherwise a message
        // from the load would appear again under the drawing.
        const auto shown = [&] {
            for (const ShownMessage& m : ScriptedPlatform::messages)
                report += "message \"" + m.text + "\" (" + m.caption + ")\n";
            ScriptedPlatform::messages.clear();
        };
        const auto described = [&](const char* step) {
            report += std::string(step) + ": \"" + rec.formulaDescription + "\", \"" + rec.renderDescription + "\"\n";
            shown();
        };
        rec.formulaFile = formulaPath.c_str();
        rec.renderFile = renderPath.c_str();
        rec.formulaIndex = formulaIndex;
        rec.renderIndex = renderIndex;
        rec.formulaDescription = "kept";
        rec.renderDescription = "kept";
        api().Load_DLLFiles(&rec);
        api().Formula_Total();
        described("loaded");
        // The marker is set again before UpdateDescriptions, so its effect is seen apart from what
        // the load wrote.
        rec.formulaDescription = "kept";
        rec.renderDescription = "kept";
        api().UpdateDescriptions(&rec);
        described("listed");
        api().Init_Image(&rec);
        report += "set up\n";
        shown();
        // Values the engine must leave alone. They print as "5.000000, -5", the text in NOT_DRAWN,
        // so both places have to change together.
        rec.renderX = 5.0;
        rec.iterationCount = -5;
        // Ten draws would reveal a message repeated for each pixel; the expected reports end
        // without any message after this step.
        for (int i = 0; i < 10; ++i) api().DLLDraw(&rec);
        report += "drawn: " + std::to_string(rec.renderX) + ", " + std::to_string(rec.iterationCount) + "\n";
        shown();
        return report;
    }
};

TEST_P(IndexOutsideTable, IndexOutsideTheTableIsNeverRead) {
    const OutsideCase& c = GetParam();
    // The child returns only text and the comparison stays in the parent, because a failed
    // assertion inside the child would not count in this process.
    const volmar::testing::ChildRun run =
        volmar::testing::runInChild([&] { return outsideReport(c.formulaIndex, c.renderIndex); });
    // Checked first, since the report of a child that died early would be cut short and its
    // comparison would mislead.
    ASSERT_TRUE(run.finished) << "the engine " << run.ending();
    EXPECT_EQ(c.report, run.text);
}

// The # operator turns the argument into text, so -1 appears as "-1", and adjacent literals join
// into one string. The entry counts 8 and 7 are written out here and must follow the test
// libraries.
#define FORMULA_MISSING(n) "message \"Formula entry " #n " is not in the formula file (it has 8 entries)\" (bug)\n"
#define RENDER_MISSING(n) "message \"Render entry " #n " is not in the render file (it has 7 entries)\" (bug)\n"
#define NOT_DRAWN "drawn: 5.000000, -5\n"

// In FormulaAtCount, index 8 lies just past entries 0 to 7: the formula text stays "kept" while
// the render text becomes "count ", at the load and again at the listing. The missing entry is
// reported only at the set-up, and the pixel values stay as they were.
const OutsideCase kOutsideCases[] = {
    {"FormulaAtCount", 8, kCount,
     "loaded: \"kept\", \"count \"\nlisted: \"kept\", \"count \"\nset up\n" FORMULA_MISSING(8) NOT_DRAWN},
    {"FormulaPastCount", 9, kCount,
     "loaded: \"kept\", \"count \"\nlisted: \"kept\", \"count \"\nset up\n" FORMULA_MISSING(9) NOT_DRAWN},
    {"FormulaBelowZero", -1, kCount,
     "loaded: \"kept\", \"count \"\nlisted: \"kept\", \"count \"\nset up\n" FORMULA_MISSING(-1) NOT_DRAWN},
    {"RenderAtCount", kQuad, 7,
     "loaded: \"quadratic \", \"kept\"\nlisted: \"quadratic \", \"kept\"\nset up\n" RENDER_MISSING(7) NOT_DRAWN},
    {"RenderPastCount", kQuad, 8,
     "loaded: \"quadratic \", \"kept\"\nlisted: \"quadratic \", \"kept\"\nset up\n" RENDER_MISSING(8) NOT_DRAWN},
    {"RenderBelowZero", kQuad, -1,
     "loaded: \"quadratic \", \"kept\"\nlisted: \"quadratic \", \"kept\"\nset up\n" RENDER_MISSING(-1) NOT_DRAWN},
    // Both outside: one message for the picture, the formula's.
    {"BothOutside", 8, -1, "loaded: \"kept\", \"kept\"\nlisted: \"kept\", \"kept\"\nset up\n" FORMULA_MISSING(8) NOT_DRAWN},
};

#undef FORMULA_MISSING
#undef RENDER_MISSING
#undef NOT_DRAWN

INSTANTIATE_TEST_SUITE_P(Engine, IndexOutsideTable, ::testing::ValuesIn(kOutsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// True when a file of that path is mapped into this process.
bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The fields before the path in a maps line hold no slash, so the first slash starts the
        // path.
        const size_t at = line.find('/');
        // The comparison runs to the end of the line, so longer paths do not match. Linux appends
        // " (deleted)" to the path of a removed file, so the file must still exist when this is
        // asked.
        if (at != std::string::npos && line.compare(at, std::string::npos, path) == 0) return true;
    }
    return false;
}

// A copy of a file under a name no other test of this process has loaded, so
// that the engine's load is the only one holding it.
class PrivateCopy {
public:
    explicit PrivateCopy(const std::string& from) {
        // The copy keeps the extension of its source; the source name must contain a dot, or
        // substr throws.
        const std::string ext = from.substr(from.rfind('.'));
        char folder[] = "/tmp/volmar_free_XXXXXX";
        // On failure both strings stay empty, which the test checks through path() and the
        // destructor takes as nothing to remove.
        if (!mkdtemp(folder)) return;
        folder_ = folder;
        path_ = folder_ + "/copy" + ext;
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(path_, std::ios::binary);
        // Inserting a stream buffer sets the fail bit when no character is copied, so an empty
        // source also counts as a failed copy. The output is closed when the constructor ends, so
        // the file is complete before it is loaded.
        out << in.rdbuf();
        if (!in || !out) path_.clear();
    }
    // The file has to go first, because rmdir removes only an empty folder.
    ~PrivateCopy() {
        if (!path_.empty()) unlink(path_.c_str());
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string folder_, path_;
};

TEST_F(LoadingTest, FreeReleasesBothLibrariesAndKeepsTheHandles) {
    // The copies must outlive the load and the checks: the record points into their path strings,
    // and their destructors delete the files.
    const PrivateCopy formulaCopy(formulaPath), renderCopy(renderPath);
    ASSERT_FALSE(formulaCopy.path().empty());
    ASSERT_FALSE(renderCopy.path().empty());
    rec.formulaFile = formulaCopy.path().c_str();
    rec.renderFile = renderCopy.path().c_str();
    api().Load_DLLFiles(&rec);
    ASSERT_TRUE(ScriptedPlatform::messages.empty());
    // Finding both files mapped first gives the later checks their meaning; a wrong path would
    // otherwise look like a released library.
    ASSERT_TRUE(mapped(formulaCopy.path()));
    ASSERT_TRUE(mapped(renderCopy.path()));
    void* f = rec.formulaModule;
    void* r = rec.renderModule;
    EXPECT_EQ(1, api().Free_DLLFiles(&rec));
    // The old handle values remain after the release, so a non-null module field does not prove
    // that a library is still loaded.
    EXPECT_EQ(f, rec.formulaModule);
    EXPECT_EQ(r, rec.renderModule);
    // Both libraries are gone from the process.
    EXPECT_FALSE(mapped(formulaCopy.path()));
    EXPECT_FALSE(mapped(renderCopy.path()));
}

}  // namespace
