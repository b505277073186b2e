// The full-screen window (TForm1): a copy of a fractal window's picture, centred
// on black over the whole screen, with the mouse cursor hidden. Any key closes
// it; a press of a mouse button shows the cursor again.
#pragma once

#include <QImage>
#include <QWidget>

namespace volmar::viewer {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Shows a copy of the picture under the caption (the window keeps the copy
    // until it is shown again).
    void showPicture(const QString& caption, const QImage& picture);
    const QImage& picture() const { return picture_; }

    // Any key closes the window.
    void FormKeyDown();
    // A press of a mouse button on the view or on its picture.
    void PGImage1MouseDown();
    void PGImage1PicBoxOnMouseDown();

    QWidget* PGImage1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showCursorStep();
    void followCursorCount();

    QImage picture_;
    // The cursor display count before the window hid the cursor; closing
    // returns the count to it.
    int countBefore_ = 0;
    bool hidingCursor_ = false;
};

}  // namespace volmar::viewer
