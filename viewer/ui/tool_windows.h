// The other windows that exist once: Parameters (TForm4), XY Size (TXYSize),
// the formula list (TForm5), the image Options dialog (TForm2), the full-screen
// window (TForm1) and the About box (TAboutBox).
//
// Parameters, XY Size, the formula list, Options and full screen are plain
// frames for now: they show and hide, and their hooks into the fractal windows
// (pullInto, sizeFrom, UpdateListView, showPicture) are where their controls
// come in.
#pragma once

#include <QDialog>
#include <QImage>

#include "VolmarShared.h"
#include "tool_window.h"

namespace volmar::viewer {

// "Parameters".
class TForm4 : public ToolWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    // Filled from a window when opened through its "Parameters" command.
    void fillFrom(const FractalParams& rec);
    // A render takes the window's values while it is shown.
    void pullInto(FractalParams& rec) const;
    // A picked Julia point shows in the window.
    void showJuliaPoint(double x, double y);
};

// "XYSize".
class TXYSize : public ToolWindow {
    Q_OBJECT
public:
    explicit TXYSize(QWidget* parent = nullptr);
    void fillFrom(const FractalParams& rec);
    // The width and height shown, for a new picture of that size; false while
    // the window has no size to give.
    bool sizeFrom(int& width, int& height) const;
};

// The formula list.
class TForm5 : public ToolWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    void UpdateListView(FractalParams* rec);
    // The record the list was filled from last (it may belong to a closed window).
    FractalParams* listRecord() const { return listRecord_; }
    void forgetRecord(const FractalParams* rec);

private:
    FractalParams* listRecord_ = nullptr;
};

// "Options": the image file format settings.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

// The full-screen window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    void showPicture(const QString& caption, const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

// "About Volmaris".
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace volmar::viewer
