// The desktop tests run on the offscreen platform with one screen of 800 by
// 600 pixels, the smallest screen the program is meant for (or of the size
// that VOLMAR_TEST_SCREEN_WIDTH and _HEIGHT give).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "test_screen.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (dir.isValid() && (platform.isEmpty() || platform == "offscreen")) {
        const QString path = dir.filePath(QStringLiteral("screen.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [{"name": "s%1x%2", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                      R"( "logicalDpi": 96, "logicalDpiBase": 96, "dpr": 1}]})")
                           .arg(VOLMAR_TEST_SCREEN_WIDTH)
                           .arg(VOLMAR_TEST_SCREEN_HEIGHT)
                           .toLatin1());
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_do_leak_check();
#endif
    }
    return result;
}
