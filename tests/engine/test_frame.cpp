// The plug-in frame: LibMain sets Total on attach; only Info and Total are exported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine_api.h"
#include "plugin_library.h"

namespace {

// Opens the test formula and render libraries and checks that each total equals its record count,
// with the last formula entry readable at total - 1, and that dlsym finds Info but not the two
// internal symbols.
TEST(PluginFrame, TotalIsTheRecordCountAfterAttach) {
    PluginLibrary formula(testPluginPath("test_formula.fll"));
    ASSERT_TRUE(formula.loaded()) << formula.error();
    EXPECT_EQ(8, formula.total());
    EXPECT_STREQ("invalid ", formula.entry(formula.total() - 1).description);
    PluginLibrary render(testPluginPath("test_render.rll"));
    EXPECT_EQ(7, render.total());
}

TEST(PluginFrame, OnlyInfoAndTotalAreVisible) {
    PluginLibrary formula(testPluginPath("test_formula.fll"));
    ASSERT_TRUE(formula.loaded());
    EXPECT_EQ(nullptr, dlsym(formula.module(), "LibMain"));
    EXPECT_EQ(nullptr, dlsym(formula.module(), "volmar_plugin_record_count"));
    EXPECT_NE(nullptr, dlsym(formula.module(), "Info"));
}

}  // namespace
