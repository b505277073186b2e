/*
 * Shows one picture on black over the primary screen and keeps the mouse cursor hidden meanwhile.
 * showPicture stores a copy, notes the cursor count, lowers it and shows the window; the view
 * paints from that stored copy through a pointer. Key presses close the window, and hideEvent then
 * brings the count back to the noted value. Mouse presses, on the picture or beside it, end in the
 * same step that raises the count. hidingCursor_ marks the time between hiding and restoring, and
 * the Qt cursor shapes are set from the count after each change.
 */
#include "full_screen.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "cursors.h"

namespace volmar::viewer {
namespace {

// The image view: the picture at zoom 1, centred on black.
class FullScreenView : public QWidget {
public:
    FullScreenView(TForm1* form, const QImage* picture) : QWidget(form), form_(form), picture_(picture) {
        // paintEvent fills the whole rectangle itself, so Qt need not erase first; painting less
        // there would leave old pixels standing.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::CrossCursor);
    }

    QRect pictureRect() const {
        if (picture_->isNull()) return QRect();
        // A picture larger than the view gets a negative corner and is cut evenly: 1200 wide in a
        // 1000 wide view starts at -100.
        return QRect(QPoint((width() - picture_->width()) / 2, (height() - picture_->height()) / 2),
                     picture_->size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!picture_->isNull()) p.drawImage(pictureRect().topLeft(), *picture_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (pictureRect().contains(event->position().toPoint()))
            form_->PGImage1PicBoxOnMouseDown();
        else
            form_->PGImage1MouseDown();
        event->accept();
    }

private:
    TForm1* form_;
    const QImage* picture_;
};

}  // namespace

// On the same level as the tool windows, which stay on top of the others: the
// view, raised when shown, covers them.
TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PGImage1 = new FullScreenView(this, &picture_);
    layout->addWidget(PGImage1);
}

void TForm1::showPicture(const QString& caption, const QImage& picture) {
    setWindowTitle(caption);
    picture_ = picture.copy();
    PGImage1->update();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(s.x() - 1, s.y() - 1, s.width() + 3, s.height() + 3);
    // A second call while the cursor is hidden must not note the already lowered count, or closing
    // would stop one short.
    if (!hidingCursor_) {
        countBefore_ = cursorDisplayCount();
        hidingCursor_ = true;
        ShowCursor(false);
        followCursorCount();
    }
    show();
    raise();
    activateWindow();
    setFocus();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    event->accept();
    FormKeyDown();
}

void TForm1::FormKeyDown() { close(); }

void TForm1::PGImage1MouseDown() { showCursorStep(); }

void TForm1::PGImage1PicBoxOnMouseDown() { showCursorStep(); }

// A press shows the hidden cursor again, but never raises the count above
// where it was before full screen (so the next full screen hides it again).
void TForm1::showCursorStep() {
    if (hidingCursor_ && cursorDisplayCount() < countBefore_) ShowCursor(true);
    followCursorCount();
}

void TForm1::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system; only the program's own hide ends the cursor
    // hiding.
    if (!hidingCursor_ || event->spontaneous()) return;
    while (cursorDisplayCount() < countBefore_) ShowCursor(true);
    hidingCursor_ = false;
    followCursorCount();
}

void TForm1::followCursorCount() {
    const QCursor shown = cursorShown() ? QCursor(Qt::CrossCursor) : QCursor(Qt::BlankCursor);
    setCursor(shown);
    PGImage1->setCursor(shown);
}

}  // namespace volmar::viewer
