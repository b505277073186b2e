// The formula list of a window whose plug-in claims far more records than its
// table holds: it lists the records the table holds, and no more.
#include <QTableWidget>
#include <QToolButton>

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

}  // namespace
}  // namespace volmar::viewer::testing
