// Plug-in files that are not what they claim to be, given to the real engine:
// a library cut short, a header for another machine, a FIFO, a folder or a
// device in place of a library, an Info that is no table, and a Total beyond
// the records the table holds. Each gets its message; nothing is called from it.
#include <dlfcn.h>
#include <elf.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string cannotLoad(const std::string& path, const char* code = "0x8 = 8") {
    return "Cannot load dll '" + path + "' fails err=" + code;
}

// The headers of a library of this machine, to cut and patch copies of it.
struct ElfImage {
    std::string bytes;
    Elf64_Ehdr header() const {
        Elf64_Ehdr eh;
        std::memcpy(&eh, bytes.data(), sizeof eh);
        return eh;
    }
    size_t programHeaderAt(int i) const { return header().e_phoff + i * sizeof(Elf64_Phdr); }
    Elf64_Phdr programHeader(int i) const {
        Elf64_Phdr p;
        std::memcpy(&p, bytes.data() + programHeaderAt(i), sizeof p);
        return p;
    }
    // The last loadable segment: its index, and where its bytes end in the file.
    int lastLoad() const {
        int last = -1;
        for (int i = 0; i < header().e_phnum; ++i)
            if (programHeader(i).p_type == PT_LOAD) last = i;
        return last;
    }
    size_t loadedEnd() const {
        const Elf64_Phdr p = programHeader(lastLoad());
        return p.p_offset + p.p_filesz;
    }
};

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
            EXPECT_EQ(cannotLoad(path), ScriptedPlatform::messages[0].text);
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
        {"a segment whose offset is past the end",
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
        const FractalParams r = load(path, renderPath);
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ(cannotLoad(path), ScriptedPlatform::messages[0].text);
        EXPECT_EQ(nullptr, r.formulaModule);
    }
}

// A load that blocked would block the whole suite, so it runs in a child
// process that an alarm ends; a child that did not come back is a failure.
TEST_F(PluginFileTest, FifoFolderAndDeviceAreRefusedAtOnce) {
    const std::string fifo = scratch + "/pipe.fll";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    fs::create_directory(scratch + "/folder.fll");
    constexpr unsigned kHangGuardSeconds = 10;
    for (const std::string& path : {fifo, scratch + "/folder.fll", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        int pipeEnds[2];
        ASSERT_EQ(0, pipe(pipeEnds));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            alarm(kHangGuardSeconds);
            const FractalParams r = load(path, renderPath);
            std::string report;
            for (const ShownMessage& m : ScriptedPlatform::messages) report += m.text + "\n";
            if (r.formulaModule) report += "loaded\n";
            if (!r.renderModule) report += "render not loaded\n";
            const ssize_t written = write(pipeEnds[1], report.data(), report.size());
            _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
        }
        close(pipeEnds[1]);
        std::string report;
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
        close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "the load did not return (signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_EQ(cannotLoad(path) + "\n", report);
    }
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
        // An entry past the table, within the claimed Total, is no entry.
        index = 3;
        api().UpdateDescriptions(&r);
        EXPECT_STREQ("big 2 ", description);
        ScriptedPlatform::messages.clear();
        api().Init_Image(&r);
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        EXPECT_EQ(std::string(formula ? "Formula entry 3 is not in the formula file (it has 3 entries)"
                                      : "Render entry 3 is not in the render file (it has 3 entries)"),
                  ScriptedPlatform::messages[0].text);
    }
}

TEST_F(PluginFileTest, EachFileLoadsItsOwnLibrary) {
    // Libraries are loaded through a descriptor of the checked file; a file
    // loaded after another must never be handed the other's library.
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
