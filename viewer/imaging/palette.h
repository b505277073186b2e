// Reduction of a picture to an optimised palette ("Convert To 256 Color").
#pragma once

#include "picture.h"

namespace volmar::imaging {

constexpr int kReducedPaletteSize = 252;

// An 8-bit picture of the same size whose palette holds the sixteen standard
// colours followed by at most 236 colours chosen for the picture: its own
// colours when it has few enough, otherwise the means of median-cut boxes of
// its colours. Every pixel takes the nearest palette entry, so a picture of at
// most 236 colours besides the standard ones keeps every colour exactly.
Picture reduceToPalette(const Picture& src, int entries = kReducedPaletteSize);

}  // namespace volmar::imaging
