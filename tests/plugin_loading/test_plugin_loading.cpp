// Plug-ins load under their own names, as their authors work with them: a
// debugger follows a program that loads them, a plug-in finds a helper library
// in its own folder, and loading many distinct files keeps no descriptor open.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "elf_image.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using volmar::testing::readFile;
using volmar::testing::writeFile;

class PluginLoadingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char folder[] = "/tmp/volmar_plugin_loading_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        scratch = folder;
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Loads `formula` and the test render plug-in by name into a fresh record.
    FractalParams load(const std::string& formula) {
        ScriptedPlatform::messages.clear();
        FractalParams r = newRecord();
        r.formulaFile = formula.c_str();
        r.renderFile = renderPath.c_str();
        api().Load_DLLFiles(&r);
        return r;
    }

    std::string scratch;
};

int openDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    int n = 0;
    while (const dirent* e = readdir(folder))
        if (e->d_name[0] != '.') ++n;
    closedir(folder);
    return n;
}

// The output of a shell command, standard error included, and its status.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

TEST_F(PluginLoadingTest, ProgramRunsToItsEndUnderTheDebuggerWhichNamesThePluginByItsRealPath) {
    if (system("command -v gdb > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdb is not installed (scripts/deps.sh installs it): "
                        "the program is not tried under the debugger";
    // The plug-in named through a link: the debugger shows the file itself.
    const std::string link = scratch + "/linked.fll";
    fs::create_symlink(formulaPath, link);
    const std::string real = fs::canonical(formulaPath).string();
    // A debugger that hangs is ended after a generous time, and fails the test.
    // The leak checker of a sanitized build cannot run under a debugger.
    const std::string command =
        "DEBUGINFOD_URLS= ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" timeout -k 5 60 "
        "gdb -batch -nx -ex 'break pluginsLoaded' -ex run "
        "-ex 'info sharedlibrary' -ex continue --args '" VOLMAR_LOAD_UNDER_DEBUGGER "' '" +
        link + "' '" + renderPath + "'";
    int status = 0;
    const std::string out = run(command, status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(0, WEXITSTATUS(status)) << out;
    EXPECT_NE(std::string::npos, out.find("drawn\n")) << out;
    EXPECT_NE(std::string::npos, out.find("exited normally")) << out;
    EXPECT_NE(std::string::npos, out.find(" " + real + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find(" " + fs::canonical(renderPath).string() + "\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("/proc/self/fd")) << out;
}

TEST_F(PluginLoadingTest, PluginFindsAHelperLibraryInItsOwnFolder) {
    formulaPath = std::string(VOLMAR_ORIGIN_DIR) + "/test_origin.fll";
    bind(0, kCount);
    EXPECT_NE(nullptr, rec.formulaModule);
    EXPECT_EQ(1, rec.formulaTotal);
    EXPECT_STREQ("origin ", rec.formulaDescription);
    // The helper's step puts z beyond the bound on the first pass.
    draw(0.1, 0.1, 0.1, 0.1);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    EXPECT_EQ(0, rec.iterationCount);
}

TEST_F(PluginLoadingTest, MissingDependencyIsShownInTheSystemLoadersWords) {
    // The plug-in made to need a helper library that is nowhere (a name of
    // the same length, as the helper itself may be loaded already).
    const std::string alone = scratch + "/alone.fll";
    std::string bytes = readFile(std::string(VOLMAR_ORIGIN_DIR) + "/test_origin.fll");
    const std::string needed = "libvolmar_originhelper.so";
    const size_t at = bytes.find(needed + '\0');
    ASSERT_NE(std::string::npos, at);
    bytes.replace(at, needed.size(), "libvolmar_nowhereatall.so");
    writeFile(alone, bytes);
    const FractalParams r = load(alone);
    EXPECT_EQ(nullptr, r.formulaModule);
    EXPECT_NE(nullptr, r.renderModule);
    ASSERT_EQ(1u, ScriptedPlatform::messages.size());
    const std::string& text = ScriptedPlatform::messages[0].text;
    const std::string first = "Cannot load dll '" + alone + "' fails err=0x8 = 8\n";
    ASSERT_EQ(first, text.substr(0, first.size()));
    const std::string reason = text.substr(first.size());
    EXPECT_NE(std::string::npos, reason.find("libvolmar_nowhereatall.so")) << reason;
    EXPECT_NE(std::string::npos, reason.find("cannot open shared object file")) << reason;
}

TEST_F(PluginLoadingTest, DistinctFilesLoadedAndFreedLeaveNoDescriptorOpen) {
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) fs::copy_file(formulaPath, scratch + "/copy" + std::to_string(i) + ".fll");
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    for (int i = 0; i < kFiles; ++i) {
        const std::string copy = scratch + "/copy" + std::to_string(i) + ".fll";
        FractalParams r = load(copy);
        ASSERT_NE(nullptr, r.formulaModule) << copy;
        ASSERT_TRUE(ScriptedPlatform::messages.empty()) << copy;
        api().Free_DLLFiles(&r);
    }
    EXPECT_LE(openDescriptors(), before);
}

}  // namespace
