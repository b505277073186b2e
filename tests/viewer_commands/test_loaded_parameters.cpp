// A parameter file loaded while the Parameters window is shown draws with the
// file's values, which the Parameters window then shows.
#include "commands_fixture.h"

namespace volmar::viewer::testing {
namespace {

TEST_F(CommandsTest, ALoadedParameterFileDrawsWithItsOwnValues) {
    std::vector<std::string> lines = parameterLines();
    lines[21] = "4000";    // Maxit
    lines[27] = "0.0125";  // epsilon
    lines[28] = "8";       // Bailout
    const QString file = writeParameterFile(QStringLiteral("own.lmr"), lines);

    // Drawn with the Parameters window hidden: the file's values as they are.
    TMDIChild* plain = loadWindow(file);
    ASSERT_NE(nullptr, plain);
    const QImage expected = plain->doc->picture.copy();
    EXPECT_EQ(4000, plain->rec().Maxit);
    EXPECT_FALSE(allBlack(expected));
    closeAll();

    // The Parameters window shown from a window with other values.
    TMDIChild* other = drawnWindow();
    ASSERT_NE(nullptr, other);
    other->rec().Maxit = 20;
    other->Parameters1Click();
    TForm4* params = forms().Form4;
    ASSERT_TRUE(params->isVisible());
    ASSERT_EQ(20, params->Maxit->value());
    ASSERT_TRUE(params->Newton->isChecked());

    ScriptedPlatform::reset();
    TMDIChild* loaded = loadWindow(file);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
    const FractalParams& r = loaded->rec();
    EXPECT_EQ(4000, r.Maxit);
    EXPECT_EQ(8, r.Bailout);
    EXPECT_EQ(0.0125, r.epsilon);
    EXPECT_EQ(0, r.fractalType);
    EXPECT_EQ(expected, loaded->doc->picture);
    // The Parameters window shows what was drawn.
    EXPECT_TRUE(params->isVisible());
    EXPECT_EQ(4000, params->Maxit->value());
    EXPECT_EQ(8, params->Bailout->value());
    EXPECT_EQ(0.0125, params->epsilon->value());
    EXPECT_TRUE(params->Mandel->isChecked());
}

}  // namespace
}  // namespace volmar::viewer::testing
