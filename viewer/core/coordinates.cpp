/*
 * Turns centre, magnification and picture size into plane edges, and fills a record with starting
 * values. The defaults leave a square plane of -2..2 even though the picture is 160 by 120, so the
 * edges match the picture's shape only once AdjustCoords has run.
 */
#include "coordinates.h"

#include <cmath>

namespace volmar::viewer {

// Magnification, width and height must be nonzero, because each is used as a divisor.
void AdjustCoords(FractalParams* rec) {
    const double w = rec->imageWidth;
    const double h = rec->imageHeight;
    rec->halfExtentX = 2.0 / rec->magnification;
    rec->halfExtentY = 2.0 / rec->magnification;
    rec->xmax = rec->xcenter + rec->halfExtentX;
    rec->xmin = rec->xcenter - rec->halfExtentX;
    rec->ymax = rec->ycenter + rec->halfExtentY;
    rec->ymin = rec->ycenter - rec->halfExtentY;
    rec->aspectX = w / h;
    rec->aspectY = h / w;
    // Each ratio is averaged with 1, so the two spans end up in the ratio w / h. For 160 by 120 at
    // magnification 1, 1.333 becomes 1.167 and 0.75 becomes 0.875, giving half spans of 2.333 and
    // 1.75.
    rec->aspectX = (1.0 - rec->aspectX) * 0.5 + rec->aspectX;
    rec->aspectY = (1.0 - rec->aspectY) * 0.5 + rec->aspectY;
    rec->xmax = rec->halfExtentX * rec->aspectX - rec->halfExtentX + rec->xmax;
    rec->xmin = rec->xmin - (rec->halfExtentX * rec->aspectX - rec->halfExtentX);
    // Both vertical corrections use the horizontal half extent; the two are equal.
    rec->ymax = rec->halfExtentX * rec->aspectY - rec->halfExtentY + rec->ymax;
    rec->ymin = rec->ymin - (rec->halfExtentX * rec->aspectY - rec->halfExtentY);
}

void ResetCoordinates(FractalParams* rec) {
    rec->magnification = 1.0;
    rec->newMagnification = 1.0;
    rec->xmin = -2.0;
    rec->xmax = 2.0;
    rec->ymin = -2.0;
    rec->ymax = 2.0;
    rec->zoomX1 = -2.0;
    rec->zoomX2 = 2.0;
    rec->zoomY1 = -2.0;
    rec->zoomY2 = 2.0;
    // The centre is derived from the edges just set: -2 + 4 * 0.5 = 0.
    rec->xcenter = rec->xmin + (rec->xmax - rec->xmin) * 0.5;
    rec->ycenter = rec->ymin + (rec->ymax - rec->ymin) * 0.5;
}

void SetNewDefaults(FractalParams* rec) {
    rec->RedStep = 1.0;
    rec->GrnStep = 1.0;
    rec->BluStep = 1.0;
    rec->RedStart = 68.0;
    rec->GrnStart = 100.0;
    rec->BluStart = 161.0;
    rec->Maxit = 100;
    rec->Bailout = 4;
    rec->epsilon = 0.05;
    rec->imageWidth = kNewWidth;
    rec->imageHeight = kNewHeight;
    rec->formulaIndex = 0;
    rec->renderIndex = 1;
    rec->fractalType = 1;
    rec->blendMethod = 2;
    rec->rgbOrder = 1;
    rec->dFactor3 = 1.0;
    rec->dFactor4 = 2.0;
    rec->dFactor5 = 3.0;
    rec->juliaMode = 0;
    rec->juliaFixed = 0;
    rec->insideOut = 0;
    ResetCoordinates(rec);
}

}  // namespace volmar::viewer
