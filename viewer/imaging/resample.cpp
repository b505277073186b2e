/*
 * Resizes by area averaging: each destination pixel is the mean of the source pixels it covers,
 * weighted by the overlap. Coverage is worked out once per axis in whole numbers, then each output
 * row sums its weighted source rows and divides once at the end. Shrinking and enlarging take the
 * same path, and reduce only derives the target size.
 */
#include "resample.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace volmar::imaging {

namespace {

// Coverage of one axis: destination pixel d covers [d*S, (d+1)*S) and source
// pixel i covers [i*D, (i+1)*D), both in units of 1/(S*D) of the axis, so the
// weights are whole numbers that add up to S for every d.
struct AxisSpan {
    // Source position with the offset of the chosen part already added, so it indexes the whole
    // picture's rows or columns.
    int first = 0;
    int count = 0;
    // Where this span's weights begin in the axis's shared weight list; `count` of them follow.
    size_t weightAt = 0;
};

struct Axis {
    std::vector<AxisSpan> spans;
    std::vector<uint32_t> weights;
};

// For S = 5 and D = 2, pixel 0 covers [0, 5) and gets weights 2, 2, 1 from source pixels 0 to 2;
// pixel 1 gets 1, 2, 2 from pixels 2 to 4. D must be above 0.
Axis coverage(int offset, int S, int D) {
    Axis axis;
    axis.spans.resize(size_t(D));
    for (int d = 0; d < D; ++d) {
        const int64_t lo = int64_t(d) * S, hi = int64_t(d + 1) * S;
        // `hi` is exclusive, hence the - 1: in that example 10 / 2 would name source pixel 5, past
        // the end.
        const int64_t i0 = lo / D, i1 = (hi - 1) / D;
        AxisSpan& span = axis.spans[size_t(d)];
        span.first = offset + int(i0);
        span.count = int(i1 - i0 + 1);
        span.weightAt = axis.weights.size();
        for (int64_t i = i0; i <= i1; ++i) {
            const int64_t a = std::max(i * D, lo), b = std::min((i + 1) * D, hi);
            axis.weights.push_back(uint32_t(b - a));
        }
    }
    return axis;
}

}  // namespace

Picture stretch(const Picture& src, const QRect& from, int width, int height) {
    const QRect part = from.intersected(QRect(0, 0, src.width(), src.height()));
    // With nothing to sample the result is a black picture of the requested size.
    if (part.isEmpty() || !src.valid()) return Picture(width, height, PictureDepth::Bits24);
    Picture out = Picture::unfilled(width, height);
    if (!out.valid() || out.isEmpty()) return out;
    RowReader rows(src);  // an 8-bit picture through its palette, a row at a time

    const Axis ax = coverage(part.left(), part.width(), out.width());
    const Axis ay = coverage(part.top(), part.height(), out.height());
    // Both axes' weights multiplied and summed give this same total for every destination pixel,
    // so one divisor serves all.
    const uint64_t total = uint64_t(part.width()) * uint64_t(part.height());
    const size_t n = size_t(out.width()) * 3;
    std::vector<uint64_t> acc(n);

    for (int dy = 0; dy < out.height(); ++dy) {
        std::fill(acc.begin(), acc.end(), 0);
        const AxisSpan& vs = ay.spans[size_t(dy)];
        for (int k = 0; k < vs.count; ++k) {
            const uint64_t wy = ay.weights[vs.weightAt + size_t(k)];
            // Valid only until the next row is read, so it is used up within this pass.
            const QRgb* row = rows.row(vs.first + k);
            for (int dx = 0; dx < out.width(); ++dx) {
                const AxisSpan& hs = ax.spans[size_t(dx)];
                uint64_t r = 0, g = 0, b = 0;
                for (int j = 0; j < hs.count; ++j) {
                    const uint64_t wx = ax.weights[hs.weightAt + size_t(j)];
                    const QRgb c = row[hs.first + j];
                    r += wx * uint64_t(qRed(c));
                    g += wx * uint64_t(qGreen(c));
                    b += wx * uint64_t(qBlue(c));
                }
                acc[size_t(dx) * 3] += wy * r;
                acc[size_t(dx) * 3 + 1] += wy * g;
                acc[size_t(dx) * 3 + 2] += wy * b;
            }
        }
        QRgb* dst = out.row24(dy);
        for (int dx = 0; dx < out.width(); ++dx) {
            const size_t i = size_t(dx) * 3;
            // Adding half the total rounds to nearest: a sum of 510 over 4 gives 128. A weighted
            // mean cannot exceed 255.
            dst[dx] = qRgb(int((acc[i] + total / 2) / total), int((acc[i + 1] + total / 2) / total),
                           int((acc[i + 2] + total / 2) / total));
        }
    }
    return out;
}

Picture stretch(const Picture& src, int width, int height) {
    return stretch(src, QRect(0, 0, src.width(), src.height()), width, height);
}

Picture reduce(const Picture& src, int n) {
    // Keeps the divisions below from dividing by zero. A width of 7 with n = 2 becomes 3, and all
    // 7 columns still contribute; a width below n becomes 0, an empty picture.
    n = std::max(n, 1);
    return stretch(src, src.width() / n, src.height() / n);
}

}  // namespace volmar::imaging
