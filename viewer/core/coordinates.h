// The view of a fractal window: plane edges from centre, magnification and
// picture size, the default view and the defaults of a new picture.
#pragma once

#include <QString>

#include "VolmarShared.h"

namespace volmar::viewer {

// Fits the plane to the picture's aspect around the centre; the half extent
// is 2 / magnification.
void AdjustCoords(FractalParams* rec);

// Why the record's view cannot be computed, or an empty text: a magnification
// that is not a finite number above 0 (an empty magnification line of a
// parameter file leaves 0), a centre that is not a finite point, or a
// magnification so small that the plane's edges or extents are not finite.
// The text names the value. A render checks this before AdjustCoords and
// does not start when it is not empty.
QString viewProblem(const FractalParams& rec);

// The default view: magnification 1, the square -2..2, selection the same.
void ResetCoordinates(FractalParams* rec);

// The settings of the "NEW" command: default colours, iteration, picture size
// 160 by 120 and the default view. Other fields are left as they are.
void SetNewDefaults(FractalParams* rec);

constexpr int kNewWidth = 160;
constexpr int kNewHeight = 120;

}  // namespace volmar::viewer
