// Plug-in files that are not what they claim to be, given to the real engine:
// a library cut short, a header for another machine, a FIFO, a folder or a
// device in place of a library, an Info that is no table, a Total beyond the
// records the table holds, and symbols and texts outside the library. Each gets
// its message; nothing is called from it.
#include <dlfcn.h>
#include <elf.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "child_run.h"
#include "elf_image.h"
#include "engine_fixture.h"
#include "hostile_tables.h"

namespace {

namespace fs = std::filesystem;
using volmar::testing::ElfImage;
using volmar::testing::readFile;
using volmar::testing::writeFile;

constexpr const char* kIncomplete = "not a complete shared library for this machine";
constexpr const char* kNotRegular = "not a regular file";

// The refusal, with its reason on a second line.
std::string cannotLoad(const std::string& path, const std::string& reason, const char* code = "0x8 = 8") {
    return "Cannot load dll '" + path + "' fails err=" + code + "\n" + reason;
}

class PluginFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char folder[] = "/tmp/volmar_plugin_files_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        scratch = folder;
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Loads `formula` and `render` by name into a fresh record.
    FractalParams load(const std::string& formula, const std::string& render) {
        ScriptedPlatform::messages.clear();
        FractalParams r = newRecord();
        r.formulaFile = formula.c_str();
        r.renderFile = render.c_str();
        api().Load_DLLFiles(&r);
        return r;
    }

    // Loads `formula` and `render` in a child process, for files that could
    // make a load block or kill the process: the messages shown, one a line,
    // then which of the two libraries loaded. A child that dies or does not
    // end fails the calling test with how it ended.
    volmar::testing::ChildRun loadInChild(const std::string& formula, const std::string& render) {
        return volmar::testing::runInChild([&] {
            const FractalParams r = load(formula, render);
            std::string report;
            for (const ShownMessage& m : ScriptedPlatform::messages) report += m.text + "\n";
            return report + (r.formulaModule ? "formula" : "no formula") + ", " + (r.renderModule ? "render" : "no render");
        });
    }

    std::string scratch;
};

TEST_F(PluginFileTest, LibraryCutShortInsideItsSegmentsIsRefused) {
    struct Source {
        std::string path;
        bool formula;
    };
    for (const Source& source : {Source{binPath("formula01.fll"), true}, Source{binPath("render01.rll"), false}}) {
        ElfImage image{readFile(source.path)};
        ASSERT_GT(image.bytes.size(), sizeof(Elf64_Ehdr));
        const size_t end = image.loadedEnd();
        ASSERT_LE(end, image.bytes.size());
        // In the file header, in the program headers, and across the segments
        // up to the last byte of the last one.
        for (size_t cut : {size_t{16}, size_t{200}, size_t{800}, end / 4, end / 2, end * 3 / 4, end - 100, end - 1}) {
            SCOPED_TRACE(source.path + " cut at " + std::to_string(cut));
            const std::string path = scratch + "/cut_" + std::to_string(cut) + (source.formula ? ".fll" : ".rll");
            writeFile(path, image.bytes.substr(0, cut));
            const FractalParams r = source.formula ? load(path, renderPath) : load(formulaPath, path);
            ASSERT_EQ(1u, ScriptedPlatform::messages.size());
            EXPECT_EQ(cannotLoad(path, kIncomplete), ScriptedPlatform::messages[0].text);
            EXPECT_EQ("bug", ScriptedPlatform::messages[0].caption);
            EXPECT_EQ(nullptr, source.formula ? r.formulaModule : r.renderModule);
            EXPECT_NE(nullptr, source.formula ? r.renderModule : r.formulaModule);  // the other one still loads
        }
    }
}

TEST_F(PluginFileTest, LibraryCutRightAfterItsSegmentsStillLoads) {
    // What follows the loaded segments (section headers, symbols for the
    // debugger) is not needed to load the library.
    ElfImage image{readFile(binPath("formula01.fll"))};
    const std::string path = scratch + "/whole_segments.fll";
    writeFile(path, image.bytes.substr(0, image.loadedEnd()));
    const FractalParams r = load(path, renderPath);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_NE(nullptr, r.formulaModule);
    EXPECT_EQ(20, r.formulaTotal);
}

TEST_F(PluginFileTest, HeaderThatDoesNotFitThisMachineOrTheFileIsRefused) {
    const ElfImage intact{readFile(binPath("formula01.fll"))};
    const Elf64_Ehdr eh = intact.header();
    struct Case {
        const char* name;
        std::function<void(ElfImage&)> patch;
    };
    auto put = [](ElfImage& image, size_t at, const auto& value) {
        std::memcpy(image.bytes.data() + at, &value, sizeof value);
    };
    const Case cases[] = {
        {"32-bit class", [&](ElfImage& im) { im.bytes[EI_CLASS] = ELFCLASS32; }},
        {"big-endian data", [&](ElfImage& im) { im.bytes[EI_DATA] = ELFDATA2MSB; }},
        {"another machine",
         [&](ElfImage& im) {
             put(im, offsetof(Elf64_Ehdr, e_machine), Elf64_Half(eh.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64));
         }},
        {"an executable", [&](ElfImage& im) { put(im, offsetof(Elf64_Ehdr, e_type), Elf64_Half(ET_EXEC)); }},
        {"program headers past the end",
         [&](ElfImage& im) { put(im, offsetof(Elf64_Ehdr, e_phoff), Elf64_Off(im.bytes.size() - 8)); }},
        {"a segment that runs past the end",
         [&](ElfImage& im) {
             const int last = im.lastLoad();
             const Elf64_Phdr p = im.programHeader(last);
             const Elf64_Xword beyond = im.bytes.size() - p.p_offset + 4096;
             put(im, im.programHeaderAt(last) + offsetof(Elf64_Phdr, p_filesz), beyond);
             put(im, im.programHeaderAt(last) + offsetof(Elf64_Phdr, p_memsz), beyond);
         }},
        {"a segment whose offset is just past the end",
         [&](ElfImage& im) {
             // Still aligned with its address, so that the system loader
             // itself would map it.
             const Elf64_Phdr p = im.programHeader(im.lastLoad());
             const Elf64_Xword align = std::max<Elf64_Xword>(p.p_align, 4096);
             const Elf64_Off past = (im.bytes.size() / align + 1) * align + p.p_vaddr % align;
             put(im, im.programHeaderAt(im.lastLoad()) + offsetof(Elf64_Phdr, p_offset), past);
         }},
        {"a segment whose offset is near the top of the offsets",
         [&](ElfImage& im) {
             put(im, im.programHeaderAt(im.lastLoad()) + offsetof(Elf64_Phdr, p_offset),
                 Elf64_Off(~Elf64_Off{0} - 4095));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElfImage image = intact;
        c.patch(image);
        const std::string path = scratch + "/patched.fll";
        writeFile(path, image.bytes);
        // A header believed would have the loader map what the file does not
        // hold, and the first touch of it kill the process.
        const auto run = loadInChild(path, renderPath);
        EXPECT_TRUE(run.finished) << "the load " << run.ending();
        EXPECT_EQ(cannotLoad(path, kIncomplete) + "\nno formula, render", run.text);
    }
}

// A load that blocked would block the whole suite, so it runs in a child
// process that is killed at a time limit; a child that did not come back is a
// failure.
TEST_F(PluginFileTest, FifoFolderAndDeviceAreRefusedAtOnce) {
    const std::string fifo = scratch + "/pipe.fll";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    fs::create_directory(scratch + "/folder.fll");
    // Such a file is never opened: the FIFO and the folder are watched for
    // any opening (the device is opened by others all the time).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, (scratch + "/folder.fll").c_str(), IN_OPEN), 0);
    for (const std::string& path : {fifo, scratch + "/folder.fll", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const auto run = loadInChild(path, renderPath);
        EXPECT_TRUE(run.finished) << "the load " << run.ending();
        EXPECT_EQ(cannotLoad(path, kNotRegular) + "\nno formula, render", run.text);
        alignas(inotify_event) char events[4096];
        EXPECT_LE(read(watch, events, sizeof events), 0) << "the file was opened";
    }
    close(watch);
}

TEST_F(PluginFileTest, InfoThatIsNoTableCountsAsMissing) {
    struct Case {
        const char* file;
        bool formula;
        bool counts;  // its records count their calls
    };
    const Case cases[] = {
        {"test_infocode.fll", true, false},
        {"test_infosizeless.fll", true, true},
        {"test_infocode_r.rll", false, false},
        {"test_infosizeless_r.rll", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testPluginPath(c.file);
        const char* missing = c.formula ? "Formula Load Error: GetProcAddress(Info)"
                                        : "Render Load Error: GetProcAddress(R_Info)";
        ScriptedPlatform::messages.clear();
        FractalParams r = newRecord();
        r.formulaFile = c.formula ? path.c_str() : formulaPath.c_str();
        r.renderFile = c.formula ? renderPath.c_str() : path.c_str();
        r.formulaTotal = r.renderTotal = 77;
        r.formulaDescription = r.renderDescription = "kept";
        r.renderIndex = 1;
        api().Load_DLLFiles(&r);
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ(missing, ScriptedPlatform::messages[0].text);
        EXPECT_NE(nullptr, c.formula ? r.formulaModule : r.renderModule);  // loaded, but no table
        EXPECT_EQ(77, c.formula ? r.formulaTotal : r.renderTotal);
        EXPECT_STREQ("kept", c.formula ? r.formulaDescription : r.renderDescription);
        EXPECT_NE(nullptr, c.formula ? r.renderModule : r.formulaModule);  // the other one still loads
        EXPECT_EQ(c.formula ? 7 : 8, c.formula ? r.renderTotal : r.formulaTotal);

        // No picture is set up and no pixel computed.
        ScriptedPlatform::messages.clear();
        api().Formula_Total();
        api().Init_Image(&r);
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ(missing, ScriptedPlatform::messages[0].text);
        r.renderX = 42.0;
        r.iterationCount = -5;
        api().DLLDraw(&r);
        api().UpdateDescriptions(&r);
        EXPECT_EQ(42.0, r.renderX);
        EXPECT_EQ(-5, r.iterationCount);
        EXPECT_STREQ("kept", c.formula ? r.formulaDescription : r.renderDescription);

        if (c.counts) {
            void* same = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
            ASSERT_NE(nullptr, same);
            const auto* calls = static_cast<const int32_t*>(dlsym(same, "probeCalls"));
            ASSERT_NE(nullptr, calls);
            EXPECT_EQ(0, *calls);
            dlclose(same);
        }
    }
}

TEST_F(PluginFileTest, TotalBeyondTheTableIsBoundedByTheRecordsItHolds) {
    for (const bool formula : {true, false}) {
        SCOPED_TRACE(formula ? "formula" : "render");
        const std::string path = testPluginPath(formula ? "test_bigtotal.fll" : "test_bigtotal_r.rll");
        FractalParams r = formula ? load(path, renderPath) : load(formulaPath, path);
        EXPECT_TRUE(ScriptedPlatform::messages.empty());
        int32_t& total = formula ? r.formulaTotal : r.renderTotal;
        int32_t& index = formula ? r.formulaIndex : r.renderIndex;
        const char*& description = formula ? r.formulaDescription : r.renderDescription;
        EXPECT_EQ(3, total);
        for (int i = 0; i < 3; ++i) {
            index = i;
            api().UpdateDescriptions(&r);
            EXPECT_EQ("big " + std::to_string(i) + " ", std::string(description));
        }
        // An entry past the table, within the claimed Total, is no entry. In a
        // child process: an entry read past the table may kill the process.
        index = 3;
        const auto run = volmar::testing::runInChild([&] {
            api().UpdateDescriptions(&r);
            std::string report = std::string(description) + "\n";
            ScriptedPlatform::messages.clear();
            api().Init_Image(&r);
            for (const ShownMessage& m : ScriptedPlatform::messages) report += m.text + "\n";
            return report;
        });
        ASSERT_TRUE(run.finished) << "the engine " << run.ending();
        EXPECT_EQ(std::string(formula ? "big 2 \nFormula entry 3 is not in the formula file (it has 3 entries)\n"
                                      : "big 2 \nRender entry 3 is not in the render file (it has 3 entries)\n"),
                  run.text);
    }
}

// Copies of a library whose symbol table claims what the library does not
// hold: the counts and texts are believed only within its loaded memory.
TEST_F(PluginFileTest, TableClaimsCountOnlyWithinTheLibrary) {
    const auto tables = volmar::testing::makeHostileTables(testPluginPath("test_tableprobe.fll"), scratch);
    for (const volmar::testing::HostileTable& t : tables) {
        SCOPED_TRACE(t.name);
        // In a child process: a claim believed would have the engine read
        // outside the library, which may kill the process. It reports the
        // messages, the count, and every record's description that reads
        // as no text or differs from the plug-in's own.
        const int32_t records = t.total.value_or(2);
        const auto run = volmar::testing::runInChild([&] {
            ScriptedPlatform::messages.clear();
            FractalParams r = newRecord();
            r.formulaFile = t.path.c_str();
            r.renderFile = renderPath.c_str();
            r.formulaTotal = 77;
            api().Load_DLLFiles(&r);
            std::string report;
            for (const ShownMessage& m : ScriptedPlatform::messages) report += "message " + m.text + "\n";
            report += std::string(r.formulaModule ? "loaded" : "not loaded") + ", total " +
                      std::to_string(r.formulaTotal) + "\n";
            for (int32_t i = 0; i < records; ++i) {
                r.formulaIndex = i;
                r.formulaDescription = nullptr;
                api().UpdateDescriptions(&r);
                if (!r.formulaDescription)
                    report += "record " + std::to_string(i) + " has no text\n";
                else if (size_t(i) < t.descriptions.size() && t.descriptions[size_t(i)] != r.formulaDescription)
                    report += "record " + std::to_string(i) + " reads \"" + r.formulaDescription + "\"\n";
            }
            r.formulaIndex = 0;
            api().Free_DLLFiles(&r);
            return report;
        });
        EXPECT_TRUE(run.finished) << "the load " << run.ending();
        // Every record's description reads as a text; the first ones as the
        // plug-in's own, or as the empty text.
        const std::string message = t.message.empty() ? std::string() : "message " + t.message + "\n";
        EXPECT_EQ(message + "loaded, total " + std::to_string(t.total.value_or(77)) + "\n", run.text);
    }
}

TEST_F(PluginFileTest, ZeroFilledTableOfTenMillionRecordsLoadsItsFirstTenThousandInLittleMemory) {
    const auto tables = volmar::testing::makeHostileTables(testPluginPath("test_tableprobe.fll"), scratch);
    const std::string path = tables.back().path;
    const std::string render = renderPath;
    const volmar::testing::ChildRun run = volmar::testing::runInChild([&] {
        FractalParams r = newRecord();
        r.formulaFile = path.c_str();
        r.renderFile = render.c_str();
        EngineApi::get().Load_DLLFiles(&r);
        const int32_t total = r.formulaTotal;
        for (int32_t i = 0; i < total; ++i) {
            r.formulaIndex = i;
            EngineApi::get().UpdateDescriptions(&r);
        }
        return std::to_string(total);
    });
    ASSERT_TRUE(run.finished) << run.ending();
    EXPECT_EQ("10000", run.text);
    // Loading and listing the records the engine takes copies nothing of the
    // rest: a copy of the whole claimed table would take its 400 MB.
    EXPECT_LT(run.peakGrowthKiB, 100 * 1024);
}

TEST_F(PluginFileTest, EachFileLoadsItsOwnLibrary) {
    // A file loaded after another must never be handed the other's library.
    const std::string other = testPluginPath("test_helpers50.fll");
    const FractalParams first = load(formulaPath, renderPath);
    const FractalParams second = load(other, renderPath);
    const FractalParams again = load(formulaPath, renderPath);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(first.formulaModule, again.formulaModule);
    EXPECT_NE(first.formulaModule, second.formulaModule);
    EXPECT_EQ(first.renderModule, second.renderModule);
    EXPECT_EQ(8, first.formulaTotal);
    EXPECT_EQ(8, again.formulaTotal);
    void* direct = dlopen(other.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, direct);
    EXPECT_EQ(*static_cast<const int32_t*>(dlsym(direct, "Total")), second.formulaTotal);
    EXPECT_EQ(direct, second.formulaModule);
    dlclose(direct);
}

}  // namespace
