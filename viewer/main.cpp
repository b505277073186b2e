/*
 * Brings up the forms, runs the event loop and returns its result.
 */
#include <QApplication>

#include "forms.h"
#include "main_form.h"
#include "qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Volmaris"));
    volmar::viewer::installQtPlatform();
    volmar::viewer::createApplicationForms();
    volmar::viewer::forms().MainForm->show();
    const int result = app.exec();
    // The forms go while the QApplication still exists, as widgets need it.
    volmar::viewer::destroyApplicationForms();
    return result;
}
