/*
 * Reduces a picture to an 8-bit one whose palette starts with the standard colours.
 * reduceToPalette fills the remaining entries with the picture's own colours if they fit;
 * otherwise it builds a histogram and lets medianCut choose averages. PaletteSearch then maps each
 * pixel to its nearest entry, working out short candidate lists for cells of the colour cube as
 * they are first needed.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace volmar::imaging {

namespace {

constexpr int kBits = 6;                 // histogram bits per channel
constexpr int kSide = 1 << kBits;        // 64
constexpr int kBins = kSide * kSide * kSide;

// Packs the top 6 bits of each channel, red highest: (255, 128, 3) gives 63, 32 and 0, which is
// bin 260096. The loops below build the same index from r, g and b already in 0..63.
int binOf(int r, int g, int b) { return ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2); }

// The sums keep the full 8-bit channel values, so a box's mean is finer than its bins. They need
// 64 bits: 255 times some 17 million pixels already exceeds 32.
struct Histogram {
    std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
    std::vector<uint64_t> sum = std::vector<uint64_t>(size_t(kBins) * 3, 0);
};

// Bounds are bin positions, 0..63, and both ends belong to the box.
struct Box {
    int lo[3];
    int hi[3];
    uint64_t count = 0;
};

// Shrinks a box to the bins that hold pixels and counts them.
void shrink(const Histogram& h, Box& box) {
    // Starts inside out, so the first occupied bin sets both bounds on every axis.
    int lo[3] = {kSide, kSide, kSide}, hi[3] = {-1, -1, -1};
    box.count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const uint32_t c = h.count[size_t((r << 12) | (g << 6) | b)];
                if (c == 0) continue;
                box.count += c;
                const int v[3] = {r, g, b};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
    // An empty box keeps its old bounds rather than taking the inside-out ones.
    if (box.count == 0) return;
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = lo[a];
        box.hi[a] = hi[a];
    }
}

// The count of the slice of a box at position p of axis a.
uint64_t sliceCount(const Histogram& h, const Box& box, int a, int p) {
    // The box with axis a narrowed to the single position p.
    int lo[3] = {box.lo[0], box.lo[1], box.lo[2]}, hi[3] = {box.hi[0], box.hi[1], box.hi[2]};
    lo[a] = hi[a] = p;
    uint64_t n = 0;
    for (int r = lo[0]; r <= hi[0]; ++r)
        for (int g = lo[1]; g <= hi[1]; ++g)
            for (int b = lo[2]; b <= hi[2]; ++b) n += h.count[size_t((r << 12) | (g << 6) | b)];
    return n;
}

// Splits the box of all pixels again and again, then returns one mean colour per box. It ends with
// fewer than `wanted` colours when the pixels occupy fewer bins than that.
std::vector<QRgb> medianCut(const Histogram& h, int wanted) {
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}, 0};
    shrink(h, all);
    if (all.count == 0) return {};
    boxes.push_back(all);
    while (int(boxes.size()) < wanted) {
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& b = boxes[size_t(i)];
            const bool splittable = b.lo[0] < b.hi[0] || b.lo[1] < b.hi[1] || b.lo[2] < b.hi[2];
            // The fullest box that spans more than one bin is split next; of equals, the earliest.
            if (splittable && (pick < 0 || b.count > boxes[size_t(pick)].count)) pick = i;
        }
        // Each box is down to a single bin, so nothing is left to split.
        if (pick < 0) break;
        // A copy, because the push_back below may move the vector's elements.
        Box box = boxes[size_t(pick)];
        // The axis with the longest extent in bins; a tie goes to red, then green.
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis]) axis = a;
        // Finds the first position at which half the pixels are reached. Slices of 2, 5 and 3
        // pixels at 10, 11 and 12 give 4 < 10, then 14 >= 10, so the cut is 11: the left half
        // takes 10..11 and the right half 12.
        uint64_t running = 0;
        int cut = box.lo[axis];
        // Stops short of the last position, so the right half is not empty. As the box was shrunk,
        // its first and last slices both hold pixels, and so does each half.
        for (int p = box.lo[axis]; p < box.hi[axis]; ++p) {
            running += sliceCount(h, box, axis, p);
            cut = p;
            if (running * 2 >= box.count) break;
        }
        Box left = box, right = box;
        left.hi[axis] = cut;
        right.lo[axis] = cut + 1;
        // Brings counts and bounds up to date; the next choice of box and axis depends on both.
        shrink(h, left);
        shrink(h, right);
        boxes[size_t(pick)] = left;
        boxes.push_back(right);
    }
    std::vector<QRgb> colours;
    for (const Box& box : boxes) {
        uint64_t s[3] = {0, 0, 0}, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const size_t bin = size_t((r << 12) | (g << 6) | b);
                    n += h.count[bin];
                    for (int a = 0; a < 3; ++a) s[a] += h.sum[bin * 3 + size_t(a)];
                }
        if (n == 0) continue;
        // Adding n / 2 rounds the mean to nearest: a sum of 7 over 2 pixels gives 8 / 2 = 4.
        colours.push_back(qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n)));
    }
    return colours;
}

constexpr int kCellBits = 4;  // a cell is 16 values of each channel
constexpr int kCellSide = 1 << kCellBits;
constexpr int kCellsPerAxis = 256 / kCellSide;

// Squared distances from v to the nearest and the farthest value of lo..hi.
int nearestSquare(int v, int lo, int hi) {
    // Zero when v lies inside the range. For v = 20 and 32..47 the nearest value is 12 away (144)
    // and the farthest 27 away (729).
    const int d = v < lo ? lo - v : v > hi ? v - hi : 0;
    return d * d;
}
int farthestSquare(int v, int lo, int hi) {
    const int d = std::max(std::abs(v - lo), std::abs(v - hi));
    return d * d;
}

}  // namespace

// Cells begin with start -1, meaning not made yet. Entries past the 256th are ignored, so an index
// always fits the uint8_t of the candidate list.
PaletteSearch::PaletteSearch(const QList<QRgb>& palette)
    : cellStart_(size_t(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), -1),
      cellCount_(size_t(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), 0) {
    for (int i = 0; i < palette.size() && i < 256; ++i) {
        red_.push_back(qRed(palette[i]));
        green_.push_back(qGreen(palette[i]));
        blue_.push_back(qBlue(palette[i]));
    }
}

// The candidates of a cell: every entry whose nearest point of the cell is no
// farther than the least, over all entries, of the distance to their
// farthest point. An entry left out is farther from every colour of the cell
// than that entry is, so it is never nearest nor equal to the nearest; the
// candidates keep the palette's order, so the first of equals stays first.
void PaletteSearch::makeCell(int cell) {
    // Unpacks the cell number, four bits per channel: cell 0x2A5 covers red 32..47, green 160..175
    // and blue 80..95.
    const int lo[3] = {(cell >> (2 * kCellBits)) * kCellSide, ((cell >> kCellBits) & (kCellsPerAxis - 1)) * kCellSide,
                       (cell & (kCellsPerAxis - 1)) * kCellSide};
    const int hi[3] = {lo[0] + kCellSide - 1, lo[1] + kCellSide - 1, lo[2] + kCellSide - 1};
    const size_t n = red_.size();
    int bound = -1;
    for (size_t i = 0; i < n; ++i) {
        const int far = farthestSquare(red_[i], lo[0], hi[0]) + farthestSquare(green_[i], lo[1], hi[1]) +
                        farthestSquare(blue_[i], lo[2], hi[2]);
        if (bound < 0 || far < bound) bound = far;
    }
    // The lists of all cells lie one after another in candidates_. The start is kept as an index,
    // which stays right when the vector grows.
    cellStart_[size_t(cell)] = int32_t(candidates_.size());
    for (size_t i = 0; i < n; ++i) {
        const int near = nearestSquare(red_[i], lo[0], hi[0]) + nearestSquare(green_[i], lo[1], hi[1]) +
                         nearestSquare(blue_[i], lo[2], hi[2]);
        // The entry that set the bound passes this test itself, so a cell made from a non-empty
        // palette has at least one candidate.
        if (near <= bound) candidates_.push_back(uint8_t(i));
    }
    // 16 bits, since a cell may keep all 256 entries.
    cellCount_[size_t(cell)] = uint16_t(candidates_.size() - size_t(cellStart_[size_t(cell)]));
}

// Remembers cells and the last answer as it goes, so a lookup changes the object; threads must not
// share one without a lock.
int PaletteSearch::nearest(QRgb colour) {
    // Alpha plays no part in the search.
    colour &= 0xffffffu;
    // Runs of one colour are answered without a search. The test of lastEntry_ keeps the initial
    // lastColour_ from counting as an answer.
    if (colour == lastColour_ && lastEntry_ >= 0) return lastEntry_;
    // Must come before the candidates are read, because an empty palette yields none and c[0]
    // would not exist.
    if (red_.empty()) return 0;
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    // The inverse of the unpacking in makeCell: (37, 170, 85) falls in cell 0x2A5.
    const int cell = ((r >> kCellBits) << (2 * kCellBits)) | ((g >> kCellBits) << kCellBits) | (b >> kCellBits);
    if (cellStart_[size_t(cell)] < 0) makeCell(cell);
    // Taken after makeCell, which may move the candidates.
    const uint8_t* c = candidates_.data() + cellStart_[size_t(cell)];
    const int count = cellCount_[size_t(cell)];
    int best = c[0], bestDistance = -1;
    for (int k = 0; k < count; ++k) {
        const int i = c[k];
        const int dr = red_[size_t(i)] - r, dg = green_[size_t(i)] - g, db = blue_[size_t(i)] - b;
        const int d = dr * dr + dg * dg + db * db;
        // Only a smaller distance replaces the best, so the lowest index wins among equals and a
        // standard colour goes before a later duplicate.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    lastColour_ = colour;
    lastEntry_ = best;
    return best;
}

Picture reduceToPalette(const Picture& input, int entries) {
    entries = std::clamp(entries, int(standardColours().size()), 256);
    // Entries left over after the standard colours.
    const int free = entries - int(standardColours().size());
    QList<QRgb> palette = standardColours();
    if (input.isEmpty() || !input.valid()) return Picture(input.width(), input.height(), palette);
    RowReader rows(input);

    // The picture's own colours, while they fit.
    std::unordered_set<QRgb> standard;
    // Compared without alpha, like the pixels below.
    for (QRgb c : palette) standard.insert(c & 0xffffffu);
    std::unordered_set<QRgb> own;
    bool fits = true;
    for (int y = 0; y < input.height() && fits; ++y) {
        const QRgb* row = rows.row(y);
        for (int x = 0; x < input.width(); ++x) {
            const QRgb c = row[x] & 0xffffffu;
            if (standard.count(c) || own.count(c)) continue;
            // Tested before inserting, so exactly `free` extra colours still fit; the next new one
            // ends both loops.
            if (int(own.size()) == free) {
                fits = false;
                break;
            }
            own.insert(c);
        }
    }
    if (fits) {
        // The set has no fixed order; sorting gives the same picture the same palette each time.
        // Here each pixel later finds its exact colour at distance 0.
        std::vector<QRgb> sorted(own.begin(), own.end());
        std::sort(sorted.begin(), sorted.end());
        for (QRgb c : sorted) palette.append(c | 0xff000000u);
    } else {
        // Reads the picture again from the top, since the first pass may have stopped early.
        // Pixels of standard colours are counted too and so influence the boxes.
        Histogram h;
        for (int y = 0; y < input.height(); ++y) {
            const QRgb* row = rows.row(y);
            for (int x = 0; x < input.width(); ++x) {
                const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
                const size_t bin = size_t(binOf(r, g, b));
                ++h.count[bin];
                h.sum[bin * 3] += uint64_t(r);
                h.sum[bin * 3 + 1] += uint64_t(g);
                h.sum[bin * 3 + 2] += uint64_t(b);
            }
        }
        for (QRgb c : medianCut(h, free)) palette.append(c);
    }

    Picture out(input.width(), input.height(), palette);
    // Without storage there are no rows to fill; the caller finds out through valid().
    if (!out.valid()) return out;
    PaletteSearch search(out.palette());
    for (int y = 0; y < input.height(); ++y) {
        const QRgb* row = rows.row(y);
        uchar* dst = out.row8(y);
        for (int x = 0; x < input.width(); ++x) dst[x] = uchar(search.nearest(row[x]));
    }
    return out;
}

}  // namespace volmar::imaging
