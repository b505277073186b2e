// The program's message boxes show their whole caption: a box is at least as
// wide as its caption in a bold title font plus room for the title bar's icon
// and three buttons, whatever the length of its text.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include "qt_platform.h"
#include "volmar_platform.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {
namespace {

struct ShownBox {
    QString caption;
    int width = 0;
};

// Shows the message through the program's real message box and closes it.
ShownBox showRealBox(const std::string& text, const std::string& caption) {
    ShownBox shown;
    QTimer poll;
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if ((box && box->isVisible()) || ++waited > 1000) {
            if (box) {
                shown.caption = box->windowTitle();
                shown.width = box->frameGeometry().width();
                box->close();
            }
            poll.stop();
        }
    });
    poll.start(10);
    volmar::platform::messageBox(text, caption);
    return shown;
}

TEST_F(WindowTest, AMessageBoxIsWideEnoughForItsWholeCaption) {
    installQtPlatform();
    struct Case {
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"Overflow", "floating point failure"},
        {"x", "Volmaris"},
        {"Maximum iterations above 4000 are refused", "bug"},
    };
    for (const Case& c : cases) {
        const ShownBox shown = showRealBox(c.text, c.caption);
        ASSERT_EQ(QString::fromLatin1(c.caption), shown.caption) << c.text;
        QFont bold = QApplication::font();
        bold.setBold(true);
        QStyleOptionTitleBar option;
        const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
        const int needed = QFontMetrics(bold).horizontalAdvance(shown.caption) + 4 * button;
        EXPECT_GE(shown.width, needed) << c.caption;
    }
    ScriptedPlatform::install();
}

}  // namespace
}  // namespace volmar::viewer::testing
