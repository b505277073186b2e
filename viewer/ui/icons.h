// Pictures drawn by the program itself: toolbar icons, the program icon, the
// Julia cursor and the hand cursor.
#pragma once

#include <QCursor>
#include <QIcon>

namespace volmar::viewer::icons {

enum class Tool {
    LoadParameters,
    New,
    Open,
    SaveAs,
    ColorControls,
    Parameters,
    Formulas,
    Julia,
    XYSize,
    Zoom,
    Reset,
    Abort,
    NewView,
    FullScreen,
    About,
};

QIcon toolIcon(Tool tool);
QIcon programIcon();

// "ELLIPSECURSOR": shown while a Julia point can be picked.
QCursor ellipseCursor();
// "AD_HAND": the hand over flat buttons.
QCursor handCursor();

}  // namespace volmar::viewer::icons
