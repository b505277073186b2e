/*
 * Paints a bitmap behind the client area of a multiple-document window and lets the left button
 * drag the window by that area. A set of option bits steers both. Events come in through a filter
 * on the client area's viewport: a paint is taken over when there is a wallpaper to show, and
 * other events go to the drag logic, which remembers the press position until the pointer has
 * moved far enough.
 */
#include "cool_form.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace volmar::viewer {

TCoolForm::TCoolForm(QWidget* parent) : QMainWindow(parent) {}

void TCoolForm::SetOptions(TCoolOptions value) {
    // Keeps bits 0 to 17, the options that exist: (1 << 18) - 1 is 0x3FFFF, so higher bits are
    // dropped.
    options_ = value & ((TCoolOptions(1) << 18) - 1);
    if (centralWidget()) centralWidget()->update();
    update();
}

void TCoolForm::DrawWallpaper(QPainter& painter, const QPixmap& bitmap, const QRect& rect, bool tile) {
    if (bitmap.isNull() || rect.isEmpty()) return;
    if (tile)
        painter.drawTiledPixmap(rect, bitmap);
    else
        painter.drawPixmap(rect, bitmap, rect);
}

// The window system's move starts only once the pointer has moved with the
// button down. Started at the press, a click whose release came before the
// window manager took the pointer left the manager moving the window until
// the next click, which it then took for itself: that click was lost, and
// the window followed the pointer until then.
bool TCoolForm::dragUsingClientArea(QEvent* event) {
    if (!hasOption(ocDragUsingClientArea)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* me = static_cast<const QMouseEvent*>(event);
        // A press of any button forgets an older start, so a right press during a left one ends
        // the pending drag.
        dragFrom_.reset();
        if (me->button() == Qt::LeftButton && !isMaximized() && !isFullScreen())
            dragFrom_ = me->globalPosition().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* me = static_cast<const QMouseEvent*>(event);
        if (!dragFrom_) return false;
        // Without this test, a release that went elsewhere would let a later move with no button
        // down drag the window.
        if (!(me->buttons() & Qt::LeftButton)) {
            dragFrom_.reset();
            return false;
        }
        if ((me->globalPosition().toPoint() - *dragFrom_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the move is asked for, so one press asks once; later moves stop at the
        // test of dragFrom_.
        dragFrom_.reset();
        QWindow* handle = windowHandle();
        return handle && handle->startSystemMove();
    }
    case QEvent::MouseButtonRelease:
        dragFrom_.reset();
        return false;
    default:
        return false;
    }
}

TMDICoolForm::TMDICoolForm(QWidget* parent) : TCoolForm(parent) {
    ClientWindow = new QMdiArea(this);
    ClientWindow->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientWindow->setFrameShape(QFrame::NoFrame);
    ClientWindow->setBackground(palette().brush(QPalette::Dark));
    // A scroll area paints and takes the mouse on its viewport, so the filter sits there and not
    // on ClientWindow.
    ClientWindow->viewport()->installEventFilter(this);
    setCentralWidget(ClientWindow);
}

void TMDICoolForm::SetOptions(TCoolOptions value) {
    // Read before the base class replaces the set, so that the frame changes only with this bit.
    const bool was3d = hasOption(oc3dMDIForm);
    const bool now3d = (value & coolOption(oc3dMDIForm)) != 0;
    if (was3d != now3d) {
        ClientWindow->setFrameShape(now3d ? QFrame::StyledPanel : QFrame::NoFrame);
        ClientWindow->setFrameShadow(now3d ? QFrame::Sunken : QFrame::Plain);
    }
    TCoolForm::SetOptions(value);
    ClientWindow->viewport()->update();
}

void TMDICoolForm::PaintChildWallpaper(QWidget* child, QPainter& painter) const {
    if (Wallpaper.isNull() || !hasOption(ocPaintWallpaper)) return;
    DrawWallpaper(painter, Wallpaper, child->rect(), hasOption(ocTileWallpaper));
}

bool TMDICoolForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ClientWindow->viewport()) {
        if (event->type() == QEvent::Paint && hasOption(ocPaintWallpaper) && !Wallpaper.isNull()) {
            QPainter painter(ClientWindow->viewport());
            const QRect client = ClientWindow->viewport()->rect();
            // Returning true skips the area's own painting, and a single copy may leave part of it
            // bare, so the background goes first.
            if (!hasOption(ocTileWallpaper)) painter.fillRect(client, ClientWindow->background());
            DrawWallpaper(painter, Wallpaper, client, hasOption(ocTileWallpaper));
            return true;
        }
        if (dragUsingClientArea(event)) return true;
    }
    return TCoolForm::eventFilter(watched, event);
}

}  // namespace volmar::viewer
