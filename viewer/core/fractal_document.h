// The state of one fractal window that does not depend on widgets: its record,
// its engine entries, the flags of the render, the plane of the last render, the
// four result stores, the colouring state and the picture. The render loop and
// recolouring live here; the window supplies a RenderHost for what they need
// of the user interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QString>

#include "VolmarShared.h"
#include "colouring.h"
#include "engine_binding.h"

namespace volmar::viewer {

// Why the record's view cannot be computed, or an empty text: a magnification
// that is not a finite number above 0 (an empty magnification line of a
// parameter file leaves 0), a centre that is not a finite point, or a
// magnification so small that the plane's edges or extents are not finite.
// The text names the value. A render checks this before AdjustCoords and
// does not start when it is not empty.
QString viewProblem(const FractalParams& rec);

// What the render loop and recolouring ask of the window that shows them.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    // Before a render: take the Parameters window's values if it is shown.
    virtual void pullParameters(FractalParams& /*rec*/) {}
    // Menu marks of the window (blend, order, Julia, Inside Out, auto filter).
    virtual void updateMenuItems() {}
    // Render started (busy caption timer on) / pixels start (Abort enabled).
    virtual void renderStarting() {}
    virtual void renderRunning() {}
    // Let pending events through (after every row and once after recolouring).
    virtual void processEvents() {}
    // The picture changed: repaint the view.
    virtual void pictureChanged() {}
    // The render has ended (Abort disabled, busy timer off, caption restored,
    // automatic filter); `completed` is false when a fault ended it early or
    // the render was refused before its first pixel.
    virtual void renderEnded(bool /*completed*/) {}
};

enum class RenderResult {
    Finished,   // every row done
    Aborted,    // the abort flag stopped it; rows done so far stay
    Destroyed,  // the window went away during the render; nothing was touched after
    Busy,       // another render was running: nothing done
    NoPixels,   // the picture has no pixels: message shown, nothing done
    Fault,      // a fault in the colour step or the engine call ended it at a pixel
    BadView,    // the view cannot be computed: message shown, the render did not start
    Refused,    // the engine refuses the picture: its message shown, nothing drawn or stored
};

class FractalDocument : public std::enable_shared_from_this<FractalDocument> {
public:
    static constexpr int kStoreColumns = 330;
    static constexpr int kStoreRows = 240;
    static constexpr int kStoreMaxWidth = 320;
    static constexpr int kStoreMaxHeight = 240;

    FractalDocument();
    ~FractalDocument();
    FractalDocument(const FractalDocument&) = delete;
    FractalDocument& operator=(const FractalDocument&) = delete;

    FractalParams rec{};
    EngineSlots entries;
    // The plug-in paths the record points at after a load (keepPluginPaths).
    PluginPaths pluginPaths;

    int32_t goFlag = 0;
    int32_t abortFlag = 0;
    int32_t lastFormulaIndex = 0;
    int32_t currentRow = 0;

    double planeXMin = 0.0, planeYMin = 0.0, planeXMax = 0.0, planeYMax = 0.0;
    double stepX = 0.0, stepY = 0.0;

    // Raw engine results of every pixel of the last picture of at most 320 by
    // 240, indexed [column][row] (element column * 240 + row). Made (zeroed) by
    // the first render of such a picture; empty until then.
    std::vector<double> storedRenderX, storedRenderY, storedFdimX, storedFdimY;
    bool storesFilled = false;  // a picture small enough to store was drawn

    ColourState colour;
    QImage picture;
    QImage previewPicture;

    RenderHost* host = nullptr;

    // One render of the picture with the record.
    RenderResult UpdateFractal();
    // Recolours the picture from the stores. False when the window went away
    // while a message was up or events were let through at the end.
    bool ApplyColors();
    void ResetCoordinates();
    void AdjustCoords();

    // A new 24-bit picture of the given size (black). Shows a message and
    // returns false when the size has no pixels or cannot be allocated.
    bool makePicture(int width, int height);

    // The window is being destroyed: a render waiting in the event pump returns
    // without touching the window again.
    void detach();

    bool destroyed() const { return destroyed_; }
    bool rendering() const { return runningRender() == this; }
    static FractalDocument* runningRender();

    static size_t storeIndex(int column, int row) { return static_cast<size_t>(column) * kStoreRows + row; }
    static bool storable(int width, int height) { return width <= kStoreMaxWidth && height <= kStoreMaxHeight; }

private:
    bool destroyed_ = false;
    void setPlaneFromRecord();
    void makeStores();
    void reportFault();
    // The record's z (and c, unless a Julia constant holds it) for pixel (x, y).
    void setPixelPoint(int x, int y) {
        rec.zx = x * stepX + planeXMin;
        rec.zy = y * stepY + planeYMin;
        if (rec.juliaMode == 0) {
            rec.cx = rec.zx;
            rec.cy = rec.zy;
        } else if (rec.juliaFixed == 0) {
            rec.cx = rec.JuliaX;
            rec.cy = rec.JuliaY;
        }
    }
};

// The message for a picture that cannot be made, or an empty string.
QString pictureSizeProblem(int width, int height);

}  // namespace volmar::viewer
