// The deferred picture operations give back the cursor display count they
// raised, so that Full Screen hides the cursor afterwards.
#include "commands_fixture.h"
#include "cursors.h"
#include "full_screen.h"

namespace volmar::viewer::testing {
namespace {

// Each case draws its own 320 by 240 window, runs its commands to their end and goes into Full
// Screen and back. The checks compare with the count read before the commands, so they hold
// whatever value it starts from.
TEST_F(CommandsTest, FullScreenHidesTheCursorAfterDeferredCommands) {
    using Click = void (TMDIChild::*)();
    struct Case {
        const char* name;
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        {"Anti-Alias 2:1", {&TMDIChild::AntiAlis211Click}},
        {"Anti-Alias 2:1, then Sharpen", {&TMDIChild::AntiAlis211Click, &TMDIChild::Sharpen1Click}},
        {"Anti-Alias 3:1", {&TMDIChild::AntiAlis311Click}},
        {"Anti-Alias 4:1", {&TMDIChild::AntiAlias411Click}},
        {"Sharpen", {&TMDIChild::Sharpen1Click}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMDIChild* child = drawnAt(320, 240);
        ASSERT_NE(nullptr, child);
        const int before = cursorDisplayCount();
        for (Click click : c.clicks) ASSERT_TRUE(runDeferred(child, click));
        EXPECT_EQ(before, cursorDisplayCount());

        child->FullScreen1Click();
        ASSERT_TRUE(forms().Form1->isVisible());
        // Full Screen lowers the count by exactly one. A raise left over from a command would give
        // before here instead of before - 1.
        EXPECT_EQ(before - 1, cursorDisplayCount());
        EXPECT_FALSE(cursorShown());
        // Leaving through the key handler must restore the count, as the next case reads it afresh
        // as its own start.
        forms().Form1->FormKeyDown();
        EXPECT_EQ(before, cursorDisplayCount());
        closeAll();
    }
}

}  // namespace
}  // namespace volmar::viewer::testing
