// Cursors that the program registers by number at start-up, and the mouse
// cursor's display count.
#pragma once

#include <QCursor>

namespace volmar::viewer {

// "AD_HAND": the hand over the flat buttons.
constexpr int crHand = 14000;

// Registers the program's cursors (the hand as number 14000). Needs the
// application object; runs once.
void registerProgramCursors();
// A registered cursor; the arrow for a number that is not registered.
QCursor screenCursor(int number);

// The display count of the mouse cursor: shown while it is 0 or more. Each call
// moves it one step and returns the new count. Only the full-screen window
// hides the cursor, so that window follows the count.
int ShowCursor(bool show);
int cursorDisplayCount();
inline bool cursorShown() { return cursorDisplayCount() >= 0; }

}  // namespace volmar::viewer
