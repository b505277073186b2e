// Mouse events on a fractal window's picture, given in picture pixels, and a
// log of the window's renders.
#pragma once

#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "mdi_child.h"
#include "picture_view.h"

namespace volmar::viewer::testing {

// Builds Qt mouse events at a pixel of the picture and delivers them to the viewport of the
// window's picture view. The other mouse helpers all go through sendMouse, which adds the top left
// of the picture's rectangle to the given pixel, so a test need not know where the picture lies.
// Delivery is synchronous: when a helper returns, the view has handled the event.
inline void sendMouse(TMDIChild* child, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* viewport = child->PGImage1->viewport();
    const QPointF local = child->PGImage1->pictureRect().topLeft() + at;
    QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

inline void moveMouse(TMDIChild* child, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    sendMouse(child, QEvent::MouseMove, at, Qt::NoButton, buttons);
}

inline void pressMouse(TMDIChild* child, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(child, QEvent::MouseButtonPress, at, button, button, modifiers);
}

inline void releaseMouse(TMDIChild* child, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // The released button caused the event but is no longer among the pressed ones, as in a real
    // release; a press lists it in both.
    sendMouse(child, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Press at `from`, drag to `to`, release there.
inline void dragMouse(TMDIChild* child, QPoint from, QPoint to) {
    moveMouse(child, from);
    pressMouse(child, from);
    moveMouse(child, to, Qt::LeftButton);
    releaseMouse(child, to);
}

struct RenderLog {
    explicit RenderLog(TMDIChild* child) {
        QObject::connect(child, &TMDIChild::rendered, child, [this](RenderResult r) { results.push_back(r); });
    }
    std::vector<RenderResult> results;
};

}  // namespace volmar::viewer::testing
