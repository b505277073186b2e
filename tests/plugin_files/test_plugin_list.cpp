// The formula list of a window whose plug-in claims far more records than its
// table holds: it lists the records the table holds, and no more.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <QTableWidget>
#include <QToolButton>

#include "child_run.h"
#include "hostile_tables.h"
#include "tools_fixture.h"

namespace volmar::viewer::testing {
namespace {

class PluginListTest : public WindowTest {};

TEST_F(PluginListTest, ListHoldsOnlyTheRecordsOfTheTable) {
    struct Case {
        const char* name;
        std::string formula, render;
        bool fll;
    };
    const Case cases[] = {
        {"formula file", testPluginPath("test_bigtotal.fll"), render, true},
        {"render file", formula, testPluginPath("test_bigtotal_r.rll"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMDIChild* child = newWindow(c.formula, c.render);
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(0, ScriptedPlatform::messages.size());
        (c.fll ? child->rec().formulaIndex : child->rec().renderIndex) = 2;
        TForm5* list = forms().Form5;
        if (!list->isVisible()) mainForm()->Formulas->trigger();
        ASSERT_TRUE(list->isVisible());
        (c.fll ? list->FLLButton : list->RLLButton)->click();
        ASSERT_TRUE(waitFor([&] { return list->ListView1->rowCount() > 0; }));
        QStringList texts;
        for (int i = 0; i < list->ListView1->rowCount(); ++i) texts << list->ListView1->item(i, 0)->text();
        EXPECT_EQ(QStringList({QStringLiteral("0: big 0 "), QStringLiteral("1: big 1 "), QStringLiteral("2: big 2 ")}),
                  texts);
        const auto selected = list->ListView1->selectedItems();
        ASSERT_FALSE(selected.isEmpty());
        EXPECT_EQ(2, selected.constFirst()->row());
        child->close();
    }
}

// A "VmHWM:" or "VmRSS:" figure of this process in KiB.
int64_t statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

// Copies of a library whose symbol table claims what the library does not
// hold, each loaded by a window and listed: the list holds no more than the
// records within the library, and every text reads.
TEST_F(PluginListTest, HostileTablesListOnlyWhatTheLibraryHolds) {
    char folder[] = "/tmp/volmar_plugin_list_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const auto tables = volmar::testing::makeHostileTables(testPluginPath("test_tableprobe.fll"), folder);
    TForm5* list = forms().Form5;
    for (const volmar::testing::HostileTable& t : tables) {
        SCOPED_TRACE(t.name);
        // The library is loaded in a child process first: a claim the engine
        // believed could kill the process, and with it every test after.
        const auto run = volmar::testing::runInChild([&] {
            FractalParams r = newRecord();
            r.formulaFile = t.path.c_str();
            r.renderFile = render.c_str();
            EngineApi::get().Load_DLLFiles(&r);
            return std::to_string(r.formulaTotal);
        });
        EXPECT_TRUE(run.finished) << "loading the library " << run.ending();
        if (!run.finished) continue;
        // The list is filled below, once the engine's count is seen to be bounded.
        list->hide();
        ScriptedPlatform::messages.clear();
        TMDIChild* child = newWindow(t.path, render);
        ASSERT_NE(nullptr, child);
        if (t.message.empty()) {
            EXPECT_EQ(0, ScriptedPlatform::messages.size());
        } else {
            ASSERT_GE(ScriptedPlatform::messages.size(), 1u);
            EXPECT_EQ(t.message, ScriptedPlatform::messages[0].text);
        }
        const int32_t before = child->rec().formulaTotal;
        ASSERT_LE(before, 10000);
        if (t.total) {
            EXPECT_EQ(*t.total, before);
        }

        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const int64_t peak = statusKiB("VmHWM:");
        mainForm()->Formulas->trigger();
        ASSERT_TRUE(list->isVisible());
        list->FLLButton->click();
        const QString header = QStringLiteral("Formula file: ") + QString::fromStdString(t.path);
        ASSERT_TRUE(waitFor([&] { return list->ListView1->horizontalHeaderItem(0)->text() == header; }));
        const int64_t growth = statusKiB("VmHWM:") - peak;

        const int rows = list->ListView1->rowCount();
        EXPECT_EQ(t.total.value_or(before), rows);
        for (int i = 0; i < rows && size_t(i) < t.descriptions.size(); ++i)
            EXPECT_EQ(QString::number(i) + QStringLiteral(": ") + QString::fromStdString(t.descriptions[i]),
                      list->ListView1->item(i, 0)->text());
        if (t.total == 10000) {
            EXPECT_LT(growth, 100 * 1024);
        }
        child->close();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace volmar::viewer::testing
