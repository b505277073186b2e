// Arithmetic of the mouse on a fractal window's picture: the plane point under
// the mouse, the selection and its zoom rectangle, the zoom in place and into
// a new view through the program's zoom hand-over record, and Julia picking.
// The windows call these and do the widget work themselves.
#pragma once

#include <QLocale>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

#include "VolmarShared.h"
#include "parameter_file.h"

namespace volmar::viewer {

// A selection in picture pixels, as the picture view reports it.
struct SelectionRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SelectionRect&) const = default;
};

// ---- Mouse texts ----------------------------------------------------------------

// The plane edges a render started with (the window's planeXMin, planeYMin,
// planeXMax, planeYMax).
struct PlaneEdges {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
};

// The edges of `rec` as they are now (taken when a render starts).
PlaneEdges planeEdgesOf(const FractalParams& rec);

struct PlanePoint {
    double cx;     // the window's mouseCX
    double cy;     // mouseCY
    double stepX;  // the window's stepX and stepY, computed again
    double stepY;
};

// The plane point under picture column `col` and row `row`; none while the
// picture width is 0 (the window then changes nothing).
std::optional<PlanePoint> planePointAt(const FractalParams& rec, const PlaneEdges& plane, int col, int row);

// Status panel texts: "cx=" and "cy=" with 13 decimals, and the main window's
// "magnification=..., new magnification=..." with 2 decimals.
QString mouseTextX(double mouseCX, const QLocale& locale = QLocale::system());
QString mouseTextY(double mouseCY, const QLocale& locale = QLocale::system());
QString magnificationText(const FractalParams& rec, const QLocale& locale = QLocale::system());

// ---- Selection ------------------------------------------------------------------

// The selection reshaped to the picture's aspect around its centre, keeping
// the mean of its sides.
SelectionRect reshapeSelection(const SelectionRect& selection, int imageWidth, int imageHeight);

// Mouse up with a selection: reshapes it, stores the zoom rectangle (zoomX1,
// zoomX2, zoomY1, zoomY2) and `newMagnification` (0.0 for a rectangle of no
// extent) in `rec`, and returns the reshaped selection for the view. None while
// the picture width is 0 (nothing changes).
std::optional<SelectionRect> endSelection(FractalParams& rec, const SelectionRect& selection);

// ---- Zoom -----------------------------------------------------------------------

enum class ZoomStatus {
    Ready,            // the zoom may go ahead
    NoPicture,        // picture width 0: do nothing, no message
    NothingSelected,  // message "there is nothing selected"
    NoExtent,         // the zoom rectangle has no extent (newMagnification 0 or not
                      // finite): refused with a message, the view is kept
};

// The text the window shows for a status, or nullptr when it shows none.
const char* zoomMessage(ZoomStatus status);

// What a zoom command (menu, toolbar, double click) may do; call it first and
// show zoomMessage() unless it is Ready.
ZoomStatus checkZoom(const FractalParams& rec, bool hasSelection);

// Zoom in place: the plane becomes the zoom rectangle, the centre its midpoint
// and `magnification` := `newMagnification`. Refuses (NoExtent, `rec`
// unchanged) a rectangle of no extent. Afterwards the window turns the
// selection off, shows the preview and renders.
ZoomStatus zoomInPlace(FractalParams& rec);

// Where the selected part of the old picture goes in the new picture of the
// same size while the zoomed view is computed: `source` is the part of the
// selection inside the old picture, drawn scaled into `target`. An empty
// `source` means nothing to draw.
struct PreviewGeometry {
    QRect source;
    QRectF target;
};
PreviewGeometry zoomPreviewGeometry(const SelectionRect& selection, int imageWidth, int imageHeight);

// The program's zoom hand-over: a record and its four 100-character texts.
struct ZoomHandOver {
    FractalParams rec{};
    RecordTexts texts;
};

// The one hand-over of the program; it outlives every window, since the
// records of windows made by a zoom point their texts into it.
ZoomHandOver& programZoomHandOver();

// Zoom into a new view, first half (`ZoomRectangle`): `handOver` receives the
// zoom rectangle as its plane, centre and magnification, and the settings and
// texts of `rec` (cut to 99 characters). Refuses a rectangle of no extent
// (NoExtent, `handOver` unchanged). Then the window opens the new view with
// the caption zoomWindowCaption() and the command word "ZOOM".
ZoomStatus fillZoomHandOver(ZoomHandOver& handOver, const FractalParams& rec);

// Second half, in the new window's "ZOOM" command (`GetTheZoomCoordinates`):
// `rec` receives centre, magnification and settings; its four texts point at
// the hand-over's buffers. Plane edges, selection, `newMagnification`, picture
// size and module handles are left as they are.
void takeZoomHandOver(FractalParams& rec, ZoomHandOver& handOver);

// "Volmar-" followed by the number of fractal windows plus one.
QString zoomWindowCaption(int fractalWindowCount);

// ---- View, Julia, Inside Out ---------------------------------------------------

// "Clear Rectangle" of the pop-up menu: besides the selection going off,
// `newMagnification` := `magnification`.
void clearRectangleKeepMagnification(FractalParams& rec);

// "Julia Mode": switches `juliaMode`, `juliaFixed` := 0. Returns true when
// Julia mode is now on (the view's mouse then makes no selections).
bool toggleJuliaMode(FractalParams& rec);

// True while a Julia point can be picked (and the Julia cursor is shown).
bool juliaPickAllowed(const FractalParams& rec);

enum class JuliaPick {
    SelectionMode,  // not the left button alone: back to making selections
    Ignored,        // not in Julia mode, or the point is fixed
    Picked,         // Julia point set and the view reset; the window goes on to draw
};

// Mouse down on the picture. `mouseCX`, `mouseCY` are the point of the last
// mouse move. On Picked the view is reset (ResetCoordinates); the window then
// turns the selection off and either zooms into a new view (fillZoomHandOver)
// or draws in place.
JuliaPick pickJulia(FractalParams& rec, bool leftButtonAlone, double mouseCX, double mouseCY);

// "Inside Out": switches `insideOut` between 0 and 1; the window then draws.
void toggleInsideOut(FractalParams& rec);

}  // namespace volmar::viewer
