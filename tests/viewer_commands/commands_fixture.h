// Fractal windows drawn with real plug-ins (formula03 and render01), with the
// helpers of the picture tests and a log of a window's renders.
#pragma once

#include <string>
#include <vector>

#include <QDoubleSpinBox>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "coordinates.h"
#include "parameter_file.h"
#include "pictures_fixture.h"
#include "tool_windows.h"

namespace volmar::viewer::testing {

using Results = std::vector<RenderResult>;

// Collects the render results of a window while it lives.
struct RenderLog {
    explicit RenderLog(TMDIChild* child)
        : connection(QObject::connect(child, &TMDIChild::rendered, child,
                                      [this](RenderResult r) { results.push_back(r); })) {}
    ~RenderLog() { QObject::disconnect(connection); }
    RenderLog(const RenderLog&) = delete;
    RenderLog& operator=(const RenderLog&) = delete;
    QMetaObject::Connection connection;
    Results results;
};

class CommandsTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        formula = binPath("formula03.fll");
        render = binPath("render01.rll");
        ASSERT_TRUE(files.isValid());
    }

    // Runs `command` and waits for the window's render to end.
    static Results renderOf(TMDIChild* child, const std::function<void()>& command) {
        RenderLog log(child);
        command();
        waitFor([&] { return !log.results.empty(); });
        return log.results;
    }

    // The 34 lines of a parameter file for the plug-ins with the settings of a
    // new picture in Mandelbrot mode, centred at (0, 0.25).
    std::vector<std::string> parameterLines() const {
        FractalParams rec{};
        SetNewDefaults(&rec);
        rec.formulaFile = formula.c_str();
        rec.renderFile = render.c_str();
        rec.formulaDescription = "z^2+c ";
        rec.renderDescription = "stalks";
        rec.fractalType = 0;
        rec.ycenter = 0.25;
        const std::string text = parameterFileText(rec);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // Writes the lines, each ended by CR LF, into the test's folder.
    QString writeParameterFile(const QString& name, const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return f.fileName();
    }

    // "Load From Parameter file" with `file` chosen; the new window once its
    // command has run, or null when it closed.
    TMDIChild* loadWindow(const QString& file) {
        ScriptedPlatform::answers.push_back(file.toStdString());
        const int before = mainForm()->fractalWindowCount();
        mainForm()->LoadFromParameterfile1Click();
        if (mainForm()->fractalWindowCount() == before) return nullptr;
        return commandedWindow();
    }

    static void closeAll() {
        for (TMDIChild* child : mainForm()->fractalWindows()) child->ChildCloseClick();
        ASSERT_TRUE(waitFor([] { return mainForm()->fractalWindowCount() == 0; }));
    }

    static std::vector<std::string> messageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : ScriptedPlatform::messages) texts.push_back(m.text);
        return texts;
    }

    QTemporaryDir files;
};

}  // namespace volmar::viewer::testing
