// The window tests need an application object; they run on the offscreen
// platform (also when the test list is read at build time).
#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Look for leaks while the application and Qt's worker threads still
    // exist: at process exit a worker thread of Qt's that is still ending
    // leaves its thread data unreachable for a moment, which the check at
    // exit would now and then report as a leak.
    __lsan_do_leak_check();
#endif
    return result;
}
