/*
 * Turns a pixel selection into a rectangle of the plane and makes that rectangle the view of the
 * same record or of a new window's record. endSelection has to run first: it stores the zoom
 * rectangle and newMagnification, which checkZoom, zoomInPlace and fillZoomHandOver then test or
 * use. A zoom into a new window passes through a ZoomHandOver, filled from the old record and then
 * read by takeZoomHandOver, whose record keeps pointing into the hand-over's text buffers. The
 * Julia functions work on the mode flags of the record and take the mouse point as plane
 * coordinates.
 */
#include "zoom.h"

#include "coordinates.h"

#include <algorithm>
#include <cmath>

namespace volmar::viewer {
namespace {

// Nearest integer, halves to even (clamped to the int range; NaN gives 0).
int nint(double v) {
    // NaN passes through std::clamp unchanged, and converting it to int would be undefined, so it
    // is caught first.
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    double r = std::floor(v);
    double diff = v - r;
    // An exact half goes up only from an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor
    // -3) becomes -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return static_cast<int>(r);
}

// Common gate of checkZoom, zoomInPlace and fillZoomHandOver. A newMagnification of 0.0 is the
// mark endSelection leaves for a rectangle whose sides are both zero.
bool hasExtent(const FractalParams& rec) {
    if (rec.newMagnification == 0.0 || !std::isfinite(rec.newMagnification)) return false;
    // The new centre must be a point of the plane as well.
    return std::isfinite(rec.zoomX1) && std::isfinite(rec.zoomX2) && std::isfinite(rec.zoomY1) &&
           std::isfinite(rec.zoomY2);
}

QString withSeparator(const char* prefix, double value, int decimals, const QLocale& locale) {
    return QString::fromStdString(prefix + formatFixed(value, decimals, decimalSeparator(locale)));
}

// The selected rectangle of `rec` as the view of `target` (the same record or
// another one).
void viewSelection(FractalParams& target, const FractalParams& rec) {
    // `target` may be `rec` itself. The zoom fields are only read, so zooming in place again
    // without a new selection gives the same view.
    const double x1 = rec.zoomX1, x2 = rec.zoomX2, y1 = rec.zoomY1, y2 = rec.zoomY2;
    const double magnification = rec.newMagnification;
    target.xmin = x1;
    target.xmax = x2;
    target.ymin = y1;
    target.ymax = y2;
    target.xcenter = target.xmin + (target.xmax - target.xmin) * 0.5;
    target.ycenter = target.ymin + (target.ymax - target.ymin) * 0.5;
    target.magnification = magnification;
}

}  // namespace

PlaneEdges planeEdgesOf(const FractalParams& rec) { return {rec.xmin, rec.ymin, rec.xmax, rec.ymax}; }

std::optional<PlanePoint> planePointAt(const FractalParams& rec, const PlaneEdges& plane, int col, int row) {
    if (rec.imageWidth == 0) return std::nullopt;
    PlanePoint p;
    // Uses the edges passed in `plane`, not those in `rec`, so the result fits the drawn picture
    // even after `rec` has changed. With edges -2 and 2 over 800 columns stepX is 0.005, and
    // column 400 gives cx 0.
    p.stepX = (plane.xMax - plane.xMin) / rec.imageWidth;
    p.stepY = (plane.yMax - plane.yMin) / rec.imageHeight;
    p.cx = col * p.stepX + plane.xMin;
    p.cy = row * p.stepY + plane.yMin;
    return p;
}

QString mouseTextX(double mouseCX, const QLocale& locale) { return withSeparator("cx=", mouseCX, 13, locale); }

QString mouseTextY(double mouseCY, const QLocale& locale) { return withSeparator("cy=", mouseCY, 13, locale); }

QString magnificationText(const FractalParams& rec, const QLocale& locale) {
    const std::string sep = decimalSeparator(locale);
    return QString::fromStdString("magnification=" + formatFixed(rec.magnification, 2, sep) +
                                  ", new magnification=" + formatFixed(rec.newMagnification, 2, sep));
}

// W / t and H / t add up to 2, so the sum of the sides is kept apart from rounding. In an 800x600
// picture a 100x50 selection at (10, 20) has centre (60, 45) and mean side 75, and becomes 86x64
// at (17, 13).
SelectionRect reshapeSelection(const SelectionRect& sel, int imageWidth, int imageHeight) {
    const double W = imageWidth;
    const double H = imageHeight;
    const double px = sel.width * 0.5 + sel.left;
    const double py = sel.height * 0.5 + sel.top;
    const double s = (sel.width + sel.height) * 0.5;
    const double t = (W + H) * 0.5;
    SelectionRect out;
    out.width = nint(W / t * s);
    // Left and top start from the unrounded sides, so the rounding of the width and height does
    // not move the centre. They can become negative when a flat selection near an edge grows
    // taller.
    out.left = nint(px - (W / t * s) * 0.5);
    out.height = nint(H / t * s);
    out.top = nint(py - (H / t * s) * 0.5);
    return out;
}

std::optional<SelectionRect> endSelection(FractalParams& rec, const SelectionRect& selection) {
    if (rec.imageWidth == 0) return std::nullopt;
    const SelectionRect r = reshapeSelection(selection, rec.imageWidth, rec.imageHeight);
    const double W = rec.imageWidth;
    const double H = rec.imageHeight;
    // Fractions of the picture, which may lie below 0 or above 1 after reshaping; the zoom
    // rectangle then reaches outside the present view. Left 200 and width 400 of 800 give 0.25 and
    // 0.75, which in a plane from -2 to 2 is -1 to 1.
    const double fx1 = r.left / W;
    const double fx2 = (r.left + r.width) / W;
    const double fy1 = r.top / H;
    const double fy2 = (r.top + r.height) / H;
    rec.zoomX1 = (rec.xmax - rec.xmin) * fx1 + rec.xmin;
    rec.zoomX2 = (rec.xmax - rec.xmin) * fx2 + rec.xmin;
    rec.zoomY1 = (rec.ymax - rec.ymin) * fy1 + rec.ymin;
    rec.zoomY2 = (rec.ymax - rec.ymin) * fy2 + rec.ymin;
    // m is half the mean side, so the magnification is 4 divided by the mean side: a 4x4 rectangle
    // gives 1, a 0.5x0.5 one gives 8. The absolute values keep it positive when the edges run
    // backwards.
    const double m = (std::fabs(rec.zoomX2 - rec.zoomX1) * 0.5 + std::fabs(rec.zoomY2 - rec.zoomY1) * 0.5) * 0.5;
    rec.newMagnification = (m == 0.0) ? 0.0 : 1.0 / m * 2.0;
    return r;
}

const char* zoomMessage(ZoomStatus status) {
    switch (status) {
        case ZoomStatus::NothingSelected: return "there is nothing selected";
        case ZoomStatus::NoExtent: return "the selected rectangle is too small to zoom into";
        default: return nullptr;
    }
}

ZoomStatus checkZoom(const FractalParams& rec, bool hasSelection) {
    // The order decides the message: without a picture the command ends silently, and a missing
    // selection is reported before old values of newMagnification are looked at.
    if (rec.imageWidth == 0) return ZoomStatus::NoPicture;
    if (!hasSelection) return ZoomStatus::NothingSelected;
    if (!hasExtent(rec)) return ZoomStatus::NoExtent;
    return ZoomStatus::Ready;
}

ZoomStatus zoomInPlace(FractalParams& rec) {
    // Tested before the first write, so a refused zoom leaves the record as it was.
    if (!hasExtent(rec)) return ZoomStatus::NoExtent;
    viewSelection(rec, rec);
    return ZoomStatus::Ready;
}

PreviewGeometry zoomPreviewGeometry(const SelectionRect& sel, int imageWidth, int imageHeight) {
    PreviewGeometry g;
    if (sel.width <= 0 || sel.height <= 0 || imageWidth <= 0 || imageHeight <= 0) return g;
    const QRect selected(sel.left, sel.top, sel.width, sel.height);
    // A reshaped selection can hang over the picture's edge, and only the part inside has pixels
    // to show.
    g.source = selected.intersected(QRect(0, 0, imageWidth, imageHeight));
    if (g.source.isEmpty()) {
        g.source = QRect();
        return g;
    }
    // The scale comes from the whole selection, not the clipped part, so the old pixels land where
    // the new view will draw them. With width 800 and a selection from -100 of width 400, the
    // scale is 2 and the 300 columns inside go to x 200, 600 wide.
    const double sx = static_cast<double>(imageWidth) / sel.width;
    const double sy = static_cast<double>(imageHeight) / sel.height;
    g.target = QRectF((g.source.left() - sel.left) * sx, (g.source.top() - sel.top) * sy,
                      g.source.width() * sx, g.source.height() * sy);
    return g;
}

ZoomHandOver& programZoomHandOver() {
    static ZoomHandOver handOver;
    return handOver;
}

ZoomStatus fillZoomHandOver(ZoomHandOver& handOver, const FractalParams& rec) {
    if (!hasExtent(rec)) return ZoomStatus::NoExtent;
    FractalParams& h = handOver.rec;
    viewSelection(h, rec);

    // Copied field by field: a new setting reaches the zoomed window only if it is added both here
    // and in takeZoomHandOver. The text pointers of `h` are not set, because the texts travel in
    // handOver.texts.
    h.RedStep = rec.RedStep;
    h.GrnStep = rec.GrnStep;
    h.BluStep = rec.BluStep;
    h.RedStart = rec.RedStart;
    h.GrnStart = rec.GrnStart;
    h.BluStart = rec.BluStart;
    h.Maxit = rec.Maxit;
    h.Bailout = rec.Bailout;
    h.epsilon = rec.epsilon;
    h.formulaIndex = rec.formulaIndex;
    h.renderIndex = rec.renderIndex;
    h.fractalType = rec.fractalType;
    h.blendMethod = rec.blendMethod;
    h.rgbOrder = rec.rgbOrder;
    h.formulaTotal = rec.formulaTotal;
    h.renderTotal = rec.renderTotal;
    h.dFactor3 = rec.dFactor3;
    h.dFactor4 = rec.dFactor4;
    h.dFactor5 = rec.dFactor5;
    h.juliaMode = rec.juliaMode;
    h.juliaFixed = rec.juliaFixed;
    h.insideOut = rec.insideOut;
    h.JuliaX = rec.JuliaX;
    h.JuliaY = rec.JuliaY;
    h.cx = rec.cx;
    h.cy = rec.cy;

    // A record made by an earlier zoom points into these very buffers.
    copyCut(handOver.texts.formulaFile, rec.formulaFile);
    copyCut(handOver.texts.renderFile, rec.renderFile);
    copyCut(handOver.texts.formulaDescription, rec.formulaDescription);
    copyCut(handOver.texts.renderDescription, rec.renderDescription);
    return ZoomStatus::Ready;
}

void takeZoomHandOver(FractalParams& rec, ZoomHandOver& handOver) {
    const FractalParams& h = handOver.rec;
    // The plane edges that fillZoomHandOver stored are not taken over, only the centre and
    // magnification.
    rec.xcenter = h.xcenter;
    rec.ycenter = h.ycenter;
    rec.magnification = h.magnification;
    rec.RedStep = h.RedStep;
    rec.GrnStep = h.GrnStep;
    rec.BluStep = h.BluStep;
    rec.RedStart = h.RedStart;
    rec.GrnStart = h.GrnStart;
    rec.BluStart = h.BluStart;
    rec.formulaIndex = h.formulaIndex;
    rec.renderIndex = h.renderIndex;
    rec.fractalType = h.fractalType;
    rec.blendMethod = h.blendMethod;
    rec.rgbOrder = h.rgbOrder;
    rec.formulaTotal = h.formulaTotal;
    rec.renderTotal = h.renderTotal;
    rec.Maxit = h.Maxit;
    rec.Bailout = h.Bailout;
    rec.epsilon = h.epsilon;
    rec.dFactor3 = h.dFactor3;
    rec.dFactor4 = h.dFactor4;
    rec.dFactor5 = h.dFactor5;
    rec.juliaMode = h.juliaMode;
    rec.juliaFixed = h.juliaFixed;
    rec.insideOut = h.insideOut;
    rec.JuliaX = h.JuliaX;
    rec.JuliaY = h.JuliaY;
    rec.cx = h.cx;
    rec.cy = h.cy;
    // These are pointers, not copies: the hand-over must outlive `rec`, and the next
    // fillZoomHandOver changes the texts that `rec` shows.
    rec.formulaDescription = handOver.texts.formulaDescription;
    rec.renderDescription = handOver.texts.renderDescription;
    rec.formulaFile = handOver.texts.formulaFile;
    rec.renderFile = handOver.texts.renderFile;
}

QString zoomWindowCaption(int fractalWindowCount) {
    return QStringLiteral("Volmar-") + QString::number(fractalWindowCount + 1);
}

// Afterwards newMagnification no longer tells whether a rectangle exists, so checkZoom depends on
// its hasSelection argument.
void clearRectangleKeepMagnification(FractalParams& rec) { rec.newMagnification = rec.magnification; }

bool toggleJuliaMode(FractalParams& rec) {
    rec.juliaMode = (rec.juliaMode == 0) ? 1 : 0;
    // Cleared on each switch, so a point can be picked as soon as the mode is on.
    rec.juliaFixed = 0;
    return rec.juliaMode == 1;
}

bool juliaPickAllowed(const FractalParams& rec) { return rec.juliaMode == 1 && rec.juliaFixed == 0; }

JuliaPick pickJulia(FractalParams& rec, bool leftButtonAlone, double mouseCX, double mouseCY) {
    // Tested before the mode, so another button leads back to selecting even while Julia mode is
    // on.
    if (!leftButtonAlone) return JuliaPick::SelectionMode;
    if (!juliaPickAllowed(rec)) return JuliaPick::Ignored;
    rec.JuliaX = mouseCX;
    rec.JuliaY = mouseCY;
    ResetCoordinates(&rec);
    return JuliaPick::Picked;
}

void toggleInsideOut(FractalParams& rec) { rec.insideOut = (rec.insideOut == 0) ? 1 : 0; }

}  // namespace volmar::viewer
