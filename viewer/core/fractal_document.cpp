#include "fractal_document.h"

#include <cmath>
#include <exception>

#include <QLocale>

#include "app_title.h"
#include "coordinates.h"
#include "parameter_file.h"

namespace volmar::viewer {

QString viewProblem(const FractalParams& rec) {
    const std::string separator = decimalSeparator(QLocale::system());
    const auto shown = [&separator](double v) { return QString::fromStdString(formatGeneral15(v, separator)); };
    const double m = rec.magnification;
    if (!(std::isfinite(m) && m > 0.0))
        return QStringLiteral("Cannot draw this view: the magnification is %1; it must be a number above 0")
            .arg(shown(m));
    if (!std::isfinite(rec.xcenter) || !std::isfinite(rec.ycenter))
        return QStringLiteral("Cannot draw this view: the centre is (%1, %2); it must be a finite point")
            .arg(shown(rec.xcenter), shown(rec.ycenter));
    FractalParams fitted = rec;
    AdjustCoords(&fitted);
    const double values[] = {fitted.xmin, fitted.xmax, fitted.ymin, fitted.ymax, fitted.xmax - fitted.xmin,
                             fitted.ymax - fitted.ymin};
    for (double v : values)
        if (!std::isfinite(v))
            return QStringLiteral("Cannot draw this view: the magnification %1 is too small").arg(shown(m));
    return QString();
}

namespace {

FractalDocument* g_running = nullptr;

// Marks the one render of the process for as long as it runs.
struct RunningRender {
    explicit RunningRender(FractalDocument* d) { g_running = d; }
    ~RunningRender() { g_running = nullptr; }
};

// Largest picture the viewer tries to allocate: 2^28 pixels (1 GiB at 32 bits).
constexpr qint64 kMaxPixels = qint64(1) << 28;

}  // namespace

FractalDocument::FractalDocument() = default;

FractalDocument::~FractalDocument() {
    if (g_running == this) g_running = nullptr;
}

FractalDocument* FractalDocument::runningRender() { return g_running; }

void FractalDocument::detach() {
    destroyed_ = true;
    goFlag = 0;
    abortFlag = -1;
    host = nullptr;
}

void FractalDocument::ResetCoordinates() { volmar::viewer::ResetCoordinates(&rec); }

void FractalDocument::AdjustCoords() { volmar::viewer::AdjustCoords(&rec); }

QString pictureSizeProblem(int width, int height) {
    if (width <= 0 || height <= 0)
        return QStringLiteral("A picture of %1 by %2 pixels has no pixels to draw").arg(width).arg(height);
    if (qint64(width) * height > kMaxPixels)
        return QStringLiteral("A picture of %1 by %2 pixels is too large").arg(width).arg(height);
    return QString();
}

bool FractalDocument::makePicture(int width, int height) {
    QString problem = pictureSizeProblem(width, height);
    if (problem.isEmpty()) {
        QImage made(width, height, QImage::Format_RGB32);
        if (made.isNull()) {
            problem = QStringLiteral("Not enough memory for a picture of %1 by %2 pixels").arg(width).arg(height);
        } else {
            made.fill(Qt::black);
            picture = std::move(made);
            return true;
        }
    }
    showMessage(problem);
    return false;
}

void FractalDocument::setPlaneFromRecord() {
    planeXMin = rec.xmin;
    planeYMin = rec.ymin;
    planeXMax = rec.xmax;
    planeYMax = rec.ymax;
    stepX = (planeXMax - planeXMin) / rec.imageWidth;
    stepY = (planeYMax - planeYMin) / rec.imageHeight;
}

void FractalDocument::makeStores() {
    const size_t size = static_cast<size_t>(kStoreColumns) * kStoreRows;
    if (storedRenderX.size() == size) return;
    storedRenderX.assign(size, 0.0);
    storedRenderY.assign(size, 0.0);
    storedFdimX.assign(size, 0.0);
    storedFdimY.assign(size, 0.0);
}

void FractalDocument::reportFault() { showMessage(faultText(colour.fault)); }

RenderResult FractalDocument::UpdateFractal() {
    if (g_running || engineInUse()) return RenderResult::Busy;
    // The window may be destroyed while events are let through; this keeps the
    // storage alive until the render has returned.
    const std::shared_ptr<FractalDocument> keep = weak_from_this().lock();

    if (host) host->pullParameters(rec);
    if (rec.formulaIndex != lastFormulaIndex) {
        rec.JuliaX = 0.0;
        rec.JuliaY = 0.0;
        rec.juliaMode = 0;
        rec.juliaFixed = 0;
        ResetCoordinates();
    }
    lastFormulaIndex = rec.formulaIndex;

    const int width = rec.imageWidth;
    const int height = rec.imageHeight;
    const QString problem = pictureSizeProblem(width, height);
    if (!problem.isEmpty()) {
        showMessage(problem);
        return destroyed_ ? RenderResult::Destroyed : RenderResult::NoPixels;
    }

    // A view that cannot be computed never reaches the engine.
    const QString view = viewProblem(rec);
    if (!view.isEmpty()) {
        showMessage(view);
        if (destroyed_) return RenderResult::Destroyed;
        if (host) host->renderEnded(false);
        return RenderResult::BadView;
    }

    EngineUse use;
    RunningRender running(this);
    if (engineRefusesPicture(rec)) {
        // The engine would refuse every pixel: its set-up call shows its one
        // message, and the picture, the stores and the record's results stay
        // as they were.
        DLL_Volmar_Init_Image(&rec, entries);
        if (destroyed_) return RenderResult::Destroyed;
        if (host) host->renderEnded(false);
        return RenderResult::Refused;
    }
    if (host) {
        host->updateMenuItems();
        host->renderStarting();
    }
    AdjustCoords();
    setPlaneFromRecord();
    DLL_Volmar_Init_Image(&rec, entries);
    if (destroyed_) return RenderResult::Destroyed;  // went away while a set-up message was up

    if (host) host->renderRunning();
    abortFlag = 0;
    goFlag = -1;
    colour.startPicture();
    const bool store = storable(width, height);
    if (store) {
        makeStores();
        storesFilled = true;
    }

    // The engine's results of the pixel before. A pixel whose computation
    // faults keeps the results the record holds (the engine skips its
    // copy-out), but by then the colour step has replaced them with its
    // weighted point, which every further such pixel would weight again until
    // a channel leaves the integer range. So each engine call starts from the
    // raw results of the pixel before, and a faulted pixel is coloured, and
    // stored, as that pixel.
    double lastX = rec.renderX, lastY = rec.renderY, lastFdimX = rec.fdimX, lastFdimY = rec.fdimY;

    bool faulted = false;
    PictureRow row;
    PixelColour pixel;
    for (int y = 0; y < height && abortFlag == 0; ++y) {
        row.begin(picture, y);
        currentRow = y;
        for (int x = 0; x < width && abortFlag == 0; ++x) {
            rec.iterationCount = 0;
            setPixelPoint(x, y);
            if (abortFlag == 0) {
                rec.renderX = lastX;
                rec.renderY = lastY;
                rec.fdimX = lastFdimX;
                rec.fdimY = lastFdimY;
                try {
                    DLL_DrawMandel(&rec, entries);
                } catch (const std::exception& e) {
                    if (!destroyed_) showMessage(QString::fromLocal8Bit(e.what()));
                    faulted = true;
                } catch (...) {
                    faulted = true;
                }
                if (destroyed_) return RenderResult::Destroyed;  // went away while the engine showed a message
                if (faulted) break;
                lastX = rec.renderX;
                lastY = rec.renderY;
                lastFdimX = rec.fdimX;
                lastFdimY = rec.fdimY;
            }
            if (store) {
                const size_t i = storeIndex(x, y);
                storedRenderX[i] = rec.renderX;
                storedRenderY[i] = rec.renderY;
                storedFdimX[i] = rec.fdimX;
                storedFdimY[i] = rec.fdimY;
            }
            const bool coloured = ColourStep(rec, colour, pixel);
            if (pixel.set) row.set(x, pixel.colour);
            if (!coloured) {
                faulted = true;
                if (colour.fault != ColourFault::None) {
                    row.end(picture);  // the pixels so far are shown with the message
                    reportFault();
                }
                break;
            }
            if (destroyed_) return RenderResult::Destroyed;  // went away while a colour message was up
        }
        if (destroyed_) return RenderResult::Destroyed;
        row.end(picture);
        if (faulted) break;
        if (host) host->processEvents();
        if (goFlag == 0) return RenderResult::Destroyed;
    }

    const bool aborted = abortFlag != 0;
    abortFlag = -1;
    if (!faulted) rec.juliaFixed = rec.juliaMode;
    if (host) {
        host->pictureChanged();
        host->renderEnded(!faulted);
    }
    if (faulted) return RenderResult::Fault;
    return aborted ? RenderResult::Aborted : RenderResult::Finished;
}

bool FractalDocument::ApplyColors() {
    const std::shared_ptr<FractalDocument> keep = weak_from_this().lock();
    const int width = rec.imageWidth;
    const int height = rec.imageHeight;
    // Nothing to recolour: a picture too large to store, one without pixels (an
    // opened image file), a window that never stored a picture, or this window's
    // own render in progress (its remaining rows take the new colouring), or a
    // picture that no longer has the stores' size (reduced for anti-aliasing):
    // the stores hold the unreduced grid, so the new colouring shows at the
    // next draw.
    const bool recolour = width > 0 && height > 0 && storable(width, height) && storesFilled && !rendering() &&
                          picture.width() == width && picture.height() == height;
    if (recolour) {
        setPlaneFromRecord();
        colour.startPicture();
        bool faulted = false;
        PictureRow row;
        PixelColour pixel;
        for (int y = 0; y < height && !faulted; ++y) {
            row.begin(picture, y);
            for (int x = 0; x < width; ++x) {
                const size_t i = storeIndex(x, y);
                rec.renderX = storedRenderX[i];
                rec.renderY = storedRenderY[i];
                setPixelPoint(x, y);
                rec.fdimX = storedFdimX[i];
                rec.fdimY = storedFdimY[i];
                const bool coloured = ColourStep(rec, colour, pixel);
                if (pixel.set) row.set(x, pixel.colour);
                if (!coloured) {
                    faulted = true;
                    break;
                }
                if (destroyed_) return false;  // went away while a colour message was up
            }
            row.end(picture);
        }
        if (faulted) reportFault();
        if (destroyed_) return false;
    }
    if (host) {
        host->updateMenuItems();
        host->pictureChanged();
        host->processEvents();
    }
    return !destroyed_;
}

}  // namespace volmar::viewer
