// Draws one fractal window at its default size and saves a picture of it
// (frame, picture and status bar with the mouse texts) for the documentation.
// Not a test; run it on a real display (or Xvfb).
//
// Usage: fractal_window_picture OUT.png [formula.fll render.rll]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>

#include "app_title.h"
#include "engine_api.h"
#include "forms.h"
#include "main_form.h"
#include "mdi_child.h"
#include "picture_view.h"
#include "scripted_platform.h"

using namespace volmar::viewer;

namespace {

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUT.png [formula.fll render.rll]\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Volmaris"));
    ScriptedPlatform::install();
    setEngineLibraryPath(binPath("VolmarDLL.so"));
    setApplicationTitle(kProgramName);
    ScriptedPlatform::answers = {argc > 3 ? argv[2] : binPath("formula01.fll"),
                                 argc > 3 ? argv[3] : binPath("render01.rll")};

    createApplicationForms();
    TMainForm* main = forms().MainForm;
    main->setGeometry(20, 20, 640, 480);
    main->show();
    main->FileNewItemClick();
    TMDIChild* child = main->fractalWindows().constLast();
    bool done = false;
    QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
    waitFor([&] { return done; });
    // The mouse over a point of the picture: its plane point in the panels.
    const QRect shown = child->PGImage1->pictureRect();
    child->PGImage1PicBoxOnMouseMove(shown.width() / 5, shown.height() * 3 / 4);
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 500; });  // let everything paint
    const bool saved = child->subWindow()->grab().save(QString::fromLocal8Bit(argv[1]));
    destroyApplicationForms();
    return saved ? 0 : 1;
}
