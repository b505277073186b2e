// Resampling: the area-averaging stretch behind the anti-alias reductions and
// the scaled previews.
#pragma once

#include <QRect>

#include "picture.h"

namespace volmar::imaging {

// The part `from` of `src` (clipped to the picture) stretched onto a new 24-bit
// picture of width by height. Every destination pixel is the area-weighted mean
// of the source pixels that it covers, rounded to the nearest integer, so a
// reduction by a whole factor averages blocks and an enlargement repeats pixels.
// An empty source part gives a black picture.
Picture stretch(const Picture& src, const QRect& from, int width, int height);
Picture stretch(const Picture& src, int width, int height);

// Anti-alias reduction by n (2, 3 or 4): a 24-bit picture of (width div n) by
// (height div n) onto which the whole picture is stretched; a side shorter
// than n gives 0. n below 1 counts as 1.
Picture reduce(const Picture& src, int n);

}  // namespace volmar::imaging
