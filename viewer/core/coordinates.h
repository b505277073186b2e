// The view of a fractal window: plane edges from centre, magnification and
// picture size, the default view and the defaults of a new picture.
#pragma once

#include "VolmarShared.h"

namespace volmar::viewer {

// Fits the plane to the picture's aspect around the centre; the half extent
// is 2 / magnification.
void AdjustCoords(FractalParams* rec);

// The default view: magnification 1, the square -2..2, selection the same.
void ResetCoordinates(FractalParams* rec);

// The settings of the "NEW" command: default colours, iteration, picture size
// 160 by 120 and the default view. Other fields are left as they are.
void SetNewDefaults(FractalParams* rec);

constexpr int kNewWidth = 160;
constexpr int kNewHeight = 120;

}  // namespace volmar::viewer
