// The frame of the main window: a wallpaper bitmap painted in the client area
// of a multiple-document window, tiled or once, with the options that steer it.
#pragma once

#include <cstdint>
#include <optional>

#include <QMainWindow>
#include <QPixmap>
#include <QPoint>

class QMdiArea;
class QPainter;

namespace volmar::viewer {

enum TCoolOption : uint32_t {
    ocPaintWallpaper = 0,
    ocPaintSelWallpaper = 1,
    ocPaintCaptionWallpaper = 2,
    ocTileWallpaper = 3,
    ocInvertWallpaperAsSelect = 4,
    ocBevelOnlyIfSel = 5,
    ocNoHighlightImage = 6,
    ocNoImageAttached = 7,
    ocUseImageList = 8,
    oc3dMDIForm = 9,
    ocWallpaperForMDIChildren = 10,
    ocNoCaption = 11,
    ocSmallCaption = 12,
    ocNoMDIChildrensCaptions = 13,
    ocDragUsingClientArea = 14,
    ocNoDragUsingCaption = 15,
    ocRoundedForm = 16,
    ocFlatBorder = 17,
};

// A set of TCoolOption, bit n for option n (bits 0 to 17).
using TCoolOptions = uint32_t;
constexpr TCoolOptions coolOption(TCoolOption o) { return TCoolOptions(1) << o; }

class TCoolForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TCoolForm(QWidget* parent = nullptr);

    // The wallpaper bitmap, owned by the form.
    QPixmap Wallpaper;

    TCoolOptions Options() const { return options_; }
    bool hasOption(TCoolOption o) const { return (options_ & coolOption(o)) != 0; }
    virtual void SetOptions(TCoolOptions value);

    // Copies of the bitmap from the rectangle's top-left corner until it is
    // covered (tile), or the bitmap's part at the rectangle's own coordinates.
    static void DrawWallpaper(QPainter& painter, const QPixmap& bitmap, const QRect& rect, bool tile);

protected:
    // The left button dragged on the client area moves the window, as far as
    // the window system lets a program start a move; a click there moves
    // nothing. Takes the client area's mouse events; true when it used one.
    bool dragUsingClientArea(QEvent* event);

private:
    TCoolOptions options_ = 0;
    // Where the left button went down on the client area, while it is down
    // and the window has not been handed to the window system to move.
    std::optional<QPoint> dragFrom_;
};

class TMDICoolForm : public TCoolForm {
    Q_OBJECT
public:
    explicit TMDICoolForm(QWidget* parent = nullptr);

    QMdiArea* ClientWindow = nullptr;

    void SetOptions(TCoolOptions value) override;
    // The wallpaper on a child's canvas (ocWallpaperForMDIChildren).
    void PaintChildWallpaper(QWidget* child, QPainter& painter) const;

protected:
    // The client window's painting and mouse events.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace volmar::viewer
