/*
 * Keeps one process-wide title string, which starts as the program name and changes only through
 * the setter, and forwards messages to the platform box.
 */
#include "app_title.h"

#include "volmar_platform.h"

namespace volmar::viewer {
namespace {
QString& title() {
    static QString t = kProgramName;
    return t;
}
}  // namespace

QString applicationTitle() { return title(); }

void setApplicationTitle(const QString& t) { title() = t; }

void showMessage(const QString& text) {
    volmar::platform::messageBox(text.toLocal8Bit().toStdString(), kProgramName.toStdString());
}

}  // namespace volmar::viewer
