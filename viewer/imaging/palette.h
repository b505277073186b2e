// Reduction of a picture to an optimised palette ("Convert To 256 Color").
#pragma once

#include <vector>

#include "picture.h"

namespace volmar::imaging {

constexpr int kReducedPaletteSize = 252;

// The nearest palette entry for colour after colour: the same entry as
// nearestPaletteEntry (by squared RGB distance, the first of equals), found
// among the entries that can be nearest anywhere in the colour's cell of the
// RGB cube (cells of 16 by 16 by 16 colours, worked out when first met).
class PaletteSearch {
public:
    explicit PaletteSearch(const QList<QRgb>& palette);
    int nearest(QRgb colour);

private:
    void makeCell(int cell);

    std::vector<int> red_, green_, blue_;
    std::vector<int32_t> cellStart_;  // into candidates_; -1 until the cell is worked out
    std::vector<uint16_t> cellCount_;
    std::vector<uint8_t> candidates_;
    QRgb lastColour_ = 0;
    int lastEntry_ = -1;
};

// An 8-bit picture of the same size whose palette holds the sixteen standard
// colours followed by at most 236 colours chosen for the picture: its own
// colours when it has few enough, otherwise the means of median-cut boxes of
// its colours. Every pixel takes the nearest palette entry, so a picture of at
// most 236 colours besides the standard ones keeps every colour exactly.
Picture reduceToPalette(const Picture& src, int entries = kReducedPaletteSize);

}  // namespace volmar::imaging
