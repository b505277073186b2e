// Opens the program with two drawn fractal windows and the Color Controls
// window, for a picture of the program. Dialog answers are scripted; the
// plug-ins are the given files, or the test plug-ins.
//
// Usage: viewer_showcase [formula.fll render.rll [renderIndex blendMethod]];
// ends after 60 s.
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app_title.h"
#include "color_controls.h"
#include "engine_api.h"
#include "forms.h"
#include "main_form.h"
#include "mdi_child.h"
#include "scripted_platform.h"

using namespace volmar::viewer;

namespace {

// Runs the event loop in slices of at most 20 ms until the condition holds or 60 s have passed. It
// returns nothing, so a caller cannot tell a timeout from success.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The two answers must be queued before the click, because the new window's dialogs take them in
// this order: formula first, then render file. The window just made is the last one in the main
// form's list, and the function returns once its first command is reported done.
TMDIChild* newWindow(const std::string& formula, const std::string& render) {
    ScriptedPlatform::answers = {formula, render};
    forms().MainForm->FileNewItemClick();
    TMDIChild* child = forms().MainForm->fractalWindows().constLast();
    bool done = false;
    QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
    waitFor([&] { return done; });
    return child;
}

// The signal is connected before the click, so a picture that finishes during the click itself is
// still noticed.
void redraw(TMDIChild* child, int width, int height) {
    bool done = false;
    const auto c = QObject::connect(child, &TMDIChild::rendered, child, [&done] { done = true; });
    child->rec().imageWidth = width;
    child->rec().imageHeight = height;
    child->TP01Click();
    waitFor([&] { return done; });
    // The lambda writes to a local flag by reference, so the connection has to end before this
    // function returns; a later picture of the same window would otherwise write to a dead
    // variable.
    QObject::disconnect(c);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volmaris"));
    ScriptedPlatform::install();
    setEngineLibraryPath(binPath("VolmarDLL.so"));
    // Both plug-in paths must be given together: with a single argument it is ignored and the test
    // plug-ins are used.
    const std::string formula = argc > 2 ? argv[1] : testPluginPath("test_formula.fll");
    const std::string render = argc > 2 ? argv[2] : testPluginPath("test_render.rll");

    createApplicationForms();
    TMainForm* main = forms().MainForm;
    main->setGeometry(20, 20, 1240, 850);
    main->show();

    const bool testPlugins = argc <= 2;
    TMDIChild* first = newWindow(formula, render);
    // A reference into the window's own record, so the values written below take effect at the
    // next redraw.
    FractalParams& a = first->rec();
    if (!testPlugins) {
        // The program's own default picture, and a second colouring of it.
        first->subWindow()->move(12, 12);
        redraw(first, 480, 360);
        TMDIChild* second = newWindow(formula, render);
        FractalParams& b = second->rec();
        // The optional arguments count only after the two files. Text that is not a number gives
        // 0, as atoi reports no error.
        b.renderIndex = argc > 3 ? std::atoi(argv[3]) : 2;
        b.blendMethod = argc > 4 ? std::atoi(argv[4]) : 1;
        b.rgbOrder = 3;
        second->subWindow()->move(540, 190);
        redraw(second, 320, 240);
        // The record was written directly and not through the menu commands, so the menu marks are
        // brought into line here.
        second->UpdateMenuItems();
        second->ColorControls1Click();
        // Placed relative to the main window: with that at (20, 20), the form goes to (880, 630).
        forms().Form3->move(main->geometry().left() + 860, main->geometry().top() + 610);
        QTimer::singleShot(60000, &app, &QApplication::quit);
        const int result = app.exec();
        // The forms are widgets and must be gone before the QApplication, which is destroyed when
        // main returns.
        destroyApplicationForms();
        return result;
    }
    a.fractalType = 0;
    a.renderIndex = 0;
    a.Maxit = 200;
    a.blendMethod = 1;
    a.dFactor3 = 0.6;
    a.dFactor4 = 0.0;
    a.dFactor5 = 0.35;
    a.RedStep = 1.4;
    a.GrnStep = 0.9;
    a.BluStep = 0.55;
    a.RedStart = 30;
    a.GrnStart = 10;
    a.BluStart = 90;
    first->subWindow()->move(12, 12);
    redraw(first, 480, 360);

    TMDIChild* second = newWindow(formula, render);
    FractalParams& b = second->rec();
    b.fractalType = 0;
    b.renderIndex = 0;
    b.Maxit = 300;
    // Julia mode with the constant (0.156, -0.8), so that the second window shows a different kind
    // of picture from the first.
    b.juliaMode = 1;
    b.JuliaX = 0.156;
    b.JuliaY = -0.8;
    b.magnification = 1.3;
    b.blendMethod = 1;
    b.dFactor3 = 0.5;
    b.dFactor4 = 0.0;
    b.dFactor5 = 0.3;
    b.RedStep = 0.6;
    b.GrnStep = 1.2;
    b.BluStep = 1.8;
    b.RedStart = 20;
    b.GrnStart = 40;
    b.BluStart = 60;
    b.rgbOrder = 3;
    second->subWindow()->move(540, 190);
    redraw(second, 320, 240);
    second->UpdateMenuItems();

    second->ColorControls1Click();
    forms().Form3->move(main->geometry().left() + 860, main->geometry().top() + 560);
    main->setStatusText(QStringLiteral("Volmar-2: Julia picture, 320 by 240"));

    QTimer::singleShot(60000, &app, &QApplication::quit);
    const int result = app.exec();
    destroyApplicationForms();
    return result;
}
