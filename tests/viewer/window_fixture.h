// A fresh main window with its tool windows for every test, the real engine,
// the test plug-ins and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include "app_title.h"
#include "engine_api.h"
#include "forms.h"
#include "main_form.h"
#include "mdi_child.h"
#include "scripted_platform.h"

namespace volmar::viewer::testing {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        setEngineLibraryPath(binPath("VolmarDLL.so"));
        setApplicationTitle(kProgramName);
        formula = testPluginPath("test_formula.fll");
        render = testPluginPath("test_render.rll");
        createApplicationForms();
        mainForm()->show();
    }

    void TearDown() override {
        destroyApplicationForms();
        setEngineLibraryPath(std::string());
    }

    static TMainForm* mainForm() { return forms().MainForm; }

    // Lets events through until `done` holds; false after a generous limit.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs) return false;
            QTest::qWait(5);
        }
        return true;
    }

    // File New with the given dialog answers (none: cancel); waits until the
    // window's command has run. Returns the window, or null when it closed.
    TMDIChild* newWindow(std::optional<std::string> formulaAnswer, std::optional<std::string> renderAnswer) {
        ScriptedPlatform::answers.push_back(formulaAnswer);
        ScriptedPlatform::answers.push_back(renderAnswer);
        mainForm()->FileNewItemClick();
        return commandedWindow();
    }

    // The window made last, once its command has run; null when it closed.
    static TMDIChild* commandedWindow() {
        QPointer<TMDIChild> child = mainForm()->fractalWindows().constLast();
        bool done = false;
        const auto connection = QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done || !child || child->isClosing(); }));
        if (child) QObject::disconnect(connection);
        return child && !child->isClosing() ? child.data() : nullptr;
    }

    TMDIChild* drawnWindow() { return newWindow(formula, render); }

    static bool allBlack(const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFFu) != 0) return false;
        return true;
    }
    static bool rowBlack(const QImage& img, int y) {
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != 0) return false;
        return true;
    }

    std::string formula, render;
};

}  // namespace volmar::viewer::testing
