// The application title doubles as the command mailbox of new fractal windows:
// the creator of a window leaves a command word in it ("NEW", "PARAM", "ZOOM",
// "OPEN", "REDUCE211", ...) and the window reads it 100 ms after it was made.
#pragma once

#include <QString>

namespace volmar::viewer {

inline const QString kProgramName = QStringLiteral("Volmaris");

QString applicationTitle();
void setApplicationTitle(const QString& title);

// A modal OK-only message box without owner, through the platform layer.
void showMessage(const QString& text);

}  // namespace volmar::viewer
