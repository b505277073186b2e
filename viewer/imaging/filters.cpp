#include "filters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace volmar::imaging {

namespace {

using Lut = std::array<uint8_t, 256>;

int toByte(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 255.0) return 255;
    return int(v + 0.5);
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Applies a mapping of whole rows of pixels, map(in, out, n), where `in` may
// be `out`: to the palette of an 8-bit picture, to every pixel of a 24-bit
// one. A picture that owns its pixels is rewritten in place and returned;
// otherwise the result is new, made in one pass, and the picture stays as it
// was.
template <typename RowMap>
Picture mapRows(Picture&& picture, RowMap map) {
    if (picture.isEmpty() || !picture.valid()) return Picture(picture);
    if (picture.is8Bit()) {
        QList<QRgb> table = picture.palette();
        QRgb* entries = table.data();
        map(entries, entries, int(table.size()));
        Picture out = picture.ownsPixels() ? std::move(picture) : Picture(picture);
        out.setPalette(table);
        return out;
    }
    const int w = picture.width(), h = picture.height();
    if (picture.ownsPixels()) {
        for (int y = 0; y < h; ++y) {
            QRgb* row = picture.row24(y);
            map(row, row, w);
        }
        return std::move(picture);
    }
    Picture out = Picture::unfilled(w, h);
    if (!out.valid()) return out;
    const Picture& src = picture;
    for (int y = 0; y < h; ++y) map(src.row24(y), out.row24(y), w);
    return out;
}

// A mapping of one colour at a time.
template <typename Map>
Picture mapColours(Picture&& picture, Map map) {
    return mapRows(std::move(picture), [&](const QRgb* in, QRgb* out, int n) {
        for (int x = 0; x < n; ++x) out[x] = rgbFromColour(map(colourFromRgb(in[x])));
    });
}

// A table for each channel.
Picture mapChannels(Picture&& picture, const Lut& r, const Lut& g, const Lut& b) {
    // Straight on the pixels: red in bits 16..23 of a QRgb.
    uint32_t red[256], green[256], blue[256];
    for (size_t v = 0; v < 256; ++v) {
        red[v] = 0xff000000u | uint32_t(r[v]) << 16;
        green[v] = uint32_t(g[v]) << 8;
        blue[v] = b[v];
    }
    return mapRows(std::move(picture), [&](const QRgb* in, QRgb* out, int n) {
        for (int x = 0; x < n; ++x) {
            const QRgb c = in[x];
            out[x] = red[(c >> 16) & 255u] | green[(c >> 8) & 255u] | blue[c & 255u];
        }
    });
}

Lut offsetLut(int offset) {
    Lut lut{};
    for (int v = 0; v < 256; ++v) lut[size_t(v)] = uint8_t(std::clamp(v + offset, 0, 255));
    return lut;
}

// A hue in degrees to 0..360.
double wrapHue(double h) {
    // The same as fmod for the hues that occur (one turn either way), which
    // subtracts a turn exactly there; fmod for the rest.
    if (h >= 360.0 && h < 720.0) h -= 360.0;
    else if (!(h > -360.0 && h < 360.0)) h = std::fmod(h, 360.0);
    return h < 0.0 ? h + 360.0 : h;
}

// Adds the weighted kernel b to a (both odd-sided), in a kernel of the larger side.
ConvKernel blend(const ConvKernel& a, double wa, const ConvKernel& b, double wb) {
    ConvKernel k;
    k.side = std::max(a.side, b.side);
    k.weights.assign(size_t(k.side) * size_t(k.side), 0.0);
    auto add = [&](const ConvKernel& src, double w) {
        const int off = (k.side - src.side) / 2;
        for (int y = 0; y < src.side; ++y)
            for (int x = 0; x < src.side; ++x)
                k.weights[size_t(y + off) * size_t(k.side) + size_t(x + off)] += w * src.weights[size_t(y) * size_t(src.side) + size_t(x)];
    };
    add(a, wa);
    add(b, wb);
    k.centre = wa * a.centre + wb * b.centre;
    for (const SeparablePart& part : a.parts) k.parts.push_back({wa * part.scale, part.taps});
    for (const SeparablePart& part : b.parts) k.parts.push_back({wb * part.scale, part.taps});
    return k;
}

const ConvKernel kIdentity{};
constexpr int kMaxKernelRadius = 25;

// ---- Convolution ----------------------------------------------------------------------------------------
//
// Rows are unpacked once into planes of one channel each, with the edge
// pixels repeated beyond both ends, and every loop works on kBlock
// neighbouring output pixels at a time, four to a vector (SSE2 on x86-64,
// plain code where there are no vectors). Three ways, the first that fits the
// kernel:
// - separable: the kernel's parts as a row pass into a ring of rows and a
//   column pass over it, in floats (folded: the taps are symmetric);
// - equal runs (the blur's disc): every kernel row a run of one weight, so
//   each row adds a difference of two running sums of a source row, in
//   integers;
// - whole: every non-zero weight of the kernel over a ring of source rows, in
//   doubles.
// The sums go to the picture through floats, rounded and held to 0..255.

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef double D4 __attribute__((vector_size(32)));

template <typename V, typename T>
inline V load(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T, typename V>
inline void store(T* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

constexpr int kLanes = 4;
constexpr int kBlock = 16;

int wholeBlocks(int width) { return (width + kBlock - 1) / kBlock * kBlock; }

// Four channel values into planes of float, int32_t or double.
inline void storeChannel(float* p, I4 v) { store(p, __builtin_convertvector(v, F4)); }
inline void storeChannel(int32_t* p, I4 v) { store(p, v); }
inline void storeChannel(double* p, I4 v) {
    const D4 d = __builtin_convertvector(v, D4);
    std::memcpy(p, &d, sizeof d);
}

// Unpacks source rows into three planes of `stride` values each: pixel x at
// pad + x, the edge pixels repeated from pad before the first to the end.
template <typename T>
class Unpacker {
public:
    Unpacker(const Picture& src, int pad) : rows_(src), width_(src.width()), pad_(pad), stride_(wholeBlocks(width_) + 2 * pad) {}
    int stride() const { return stride_; }
    void unpack(int y, T* planes) {
        const QRgb* row = rows_.row(y);
        T* r = planes;
        T* g = planes + stride_;
        T* b = planes + 2 * stride_;
        // Four pixels at a time, then the edges and the rest one by one.
        const int whole = width_ / kLanes * kLanes;
        for (int x = 0; x < whole; x += kLanes) {
            const U4 c = load<U4>(row + x);
            storeChannel(r + pad_ + x, I4((c >> 16) & 255u));
            storeChannel(g + pad_ + x, I4((c >> 8) & 255u));
            storeChannel(b + pad_ + x, I4(c & 255u));
        }
        for (int i = 0; i < stride_; ++i) {
            if (i == pad_ && whole > 0) {
                i += whole - 1;  // done above
                continue;
            }
            const QRgb c = row[std::clamp(i - pad_, 0, width_ - 1)];
            r[i] = T(qRed(c));
            g[i] = T(qGreen(c));
            b[i] = T(qBlue(c));
        }
    }

private:
    RowReader rows_;
    int width_;
    int pad_;
    int stride_;
};

// Rounds and holds each channel's sums to 0..255 (halves away from zero; NaN
// gives 0), after 255 - |v| for contours, into a row of `width` pixels.
void packRow(const float* sums, int stride, int width, bool invertedMagnitude, QRgb* dst) {
    QRgb block[kLanes];
    for (int x = 0; x < width; x += kLanes) {
        U4 channel[3];
        for (int c = 0; c < 3; ++c) {
            F4 v = load<F4>(sums + c * stride + x);
            if (invertedMagnitude) v = 255.0f - (v < 0.0f ? -v : v);
            v = v > 0.0f ? v : 0.0f;
            v = v < 255.0f ? v : 255.0f;
            channel[c] = U4(__builtin_convertvector(v + 0.5f, I4));
        }
        const U4 pixels = 0xff000000u | channel[0] << 16 | channel[1] << 8 | channel[2];
        if (x + kLanes <= width) {
            store(dst + x, pixels);
        } else {
            store(block, pixels);
            std::copy_n(block, width - x, dst + x);
        }
    }
}

// A separable part as applied: symmetric taps from the centre out.
struct Pass {
    float scale = 0;
    int radius = 0;
    std::vector<float> taps;
};

// The kernel's parts, where they give its weights (to 1e-12 of a weight).
bool separablePasses(const ConvKernel& k, std::vector<Pass>& passes) {
    const int r = k.side / 2;
    if (!std::isfinite(k.centre) || std::fabs(k.centre) > 1e6) return false;
    for (const SeparablePart& part : k.parts) {
        const int n = int(part.taps.size());
        if (n % 2 == 0 || n > k.side || !std::isfinite(part.scale) || std::fabs(part.scale) > 1e6) return false;
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(part.taps[size_t(i)]) || part.taps[size_t(i)] != part.taps[size_t(n - 1 - i)]) return false;
    }
    for (int y = 0; y < k.side; ++y)
        for (int x = 0; x < k.side; ++x) {
            double v = x == r && y == r ? k.centre : 0.0;
            for (const SeparablePart& part : k.parts) {
                const int pr = int(part.taps.size()) / 2, i = x - r + pr, j = y - r + pr;
                if (i >= 0 && j >= 0 && i <= 2 * pr && j <= 2 * pr)
                    v += part.scale * part.taps[size_t(i)] * part.taps[size_t(j)];
            }
            const double w = k.weights[size_t(y) * size_t(k.side) + size_t(x)];
            if (!(std::fabs(v - w) <= 1e-12 * std::max(1.0, std::fabs(w)))) return false;
        }
    for (const SeparablePart& part : k.parts) {
        if (part.scale == 0.0) continue;
        Pass pass;
        pass.scale = float(part.scale);
        pass.radius = int(part.taps.size()) / 2;
        for (int i = 0; i <= pass.radius; ++i) pass.taps.push_back(float(part.taps[size_t(pass.radius + i)]));
        passes.push_back(std::move(pass));
    }
    return true;
}

// Row pass: out[x] = taps[0] * in[x] + the sum of taps[i] * (in[x - i] +
// in[x + i]), for x below `width` (whole blocks); in reaches the pass's
// radius beyond both ends. Four vectors of sums stay in registers.
void rowPass(const float* in, const Pass& pass, int width, float* out) {
    static_assert(kBlock == 4 * kLanes);
    const float* t = pass.taps.data();
    for (int x = 0; x < width; x += kBlock) {
        const float* p = in + x;
        F4 a0 = t[0] * load<F4>(p), a1 = t[0] * load<F4>(p + 4), a2 = t[0] * load<F4>(p + 8),
           a3 = t[0] * load<F4>(p + 12);
        for (int k = 1; k <= pass.radius; ++k) {
            const float* l = p - k;
            const float* r = p + k;
            const float tk = t[k];
            a0 += tk * (load<F4>(l) + load<F4>(r));
            a1 += tk * (load<F4>(l + 4) + load<F4>(r + 4));
            a2 += tk * (load<F4>(l + 8) + load<F4>(r + 8));
            a3 += tk * (load<F4>(l + 12) + load<F4>(r + 12));
        }
        store(out + x, a0);
        store(out + x + 4, a1);
        store(out + x + 8, a2);
        store(out + x + 12, a3);
    }
}

// Column pass added to sum: scale times the same over the rows rows[-radius]
// .. rows[radius].
void columnPass(const float* const* rows, const Pass& pass, int width, float* sum) {
    const float* t = pass.taps.data();
    for (int x = 0; x < width; x += kBlock) {
        const float* p = rows[0] + x;
        F4 a0 = t[0] * load<F4>(p), a1 = t[0] * load<F4>(p + 4), a2 = t[0] * load<F4>(p + 8),
           a3 = t[0] * load<F4>(p + 12);
        for (int k = 1; k <= pass.radius; ++k) {
            const float* u = rows[-k] + x;
            const float* d = rows[k] + x;
            const float tk = t[k];
            a0 += tk * (load<F4>(u) + load<F4>(d));
            a1 += tk * (load<F4>(u + 4) + load<F4>(d + 4));
            a2 += tk * (load<F4>(u + 8) + load<F4>(d + 8));
            a3 += tk * (load<F4>(u + 12) + load<F4>(d + 12));
        }
        float* o = sum + x;
        store(o, load<F4>(o) + pass.scale * a0);
        store(o + 4, load<F4>(o + 4) + pass.scale * a1);
        store(o + 8, load<F4>(o + 8) + pass.scale * a2);
        store(o + 12, load<F4>(o + 12) + pass.scale * a3);
    }
}

void convolveSeparable(const Picture& src, Picture& out, float centre, const std::vector<Pass>& passes, float bias,
                       bool invertedMagnitude, const Progress& progress) {
    const int w = src.width(), h = src.height(), width = wholeBlocks(w);
    int reach = 0;
    for (const Pass& p : passes) reach = std::max(reach, p.radius);
    const int ring = 2 * reach + 1;
    Unpacker<float> unpacker(src, reach);
    const int stride = unpacker.stride();
    std::vector<float> line(size_t(stride) * 3);
    // The row passes of the last `ring` source rows: [pass][row % ring][channel][x].
    std::vector<float> rowed(passes.size() * size_t(ring) * 3 * size_t(width));
    auto rowedAt = [&](size_t pass, int y, int channel) {
        return rowed.data() + ((pass * size_t(ring) + size_t(y % ring)) * 3 + size_t(channel)) * size_t(width);
    };
    std::vector<float> sums(size_t(width) * 3);
    std::vector<const float*> column(static_cast<size_t>(ring));
    int next = 0;  // the next source row to take
    for (int y = 0; y < h; ++y) {
        for (; next <= std::min(h - 1, y + reach); ++next) {
            unpacker.unpack(next, line.data());
            for (size_t m = 0; m < passes.size(); ++m)
                for (int c = 0; c < 3; ++c)
                    rowPass(line.data() + size_t(c) * size_t(stride) + size_t(reach), passes[m], width, rowedAt(m, next, c));
        }
        if (centre != 0.0f) {
            // The centre row again (it was unpacked `reach` rows ago).
            unpacker.unpack(y, line.data());
            for (int c = 0; c < 3; ++c) {
                const float* in = line.data() + size_t(c) * size_t(stride) + size_t(reach);
                float* sum = sums.data() + size_t(c) * size_t(width);
                for (int x = 0; x < width; x += kLanes) store(sum + x, bias + centre * load<F4>(in + x));
            }
        } else {
            std::fill(sums.begin(), sums.end(), bias);
        }
        for (size_t m = 0; m < passes.size(); ++m) {
            const int r = passes[m].radius;
            for (int c = 0; c < 3; ++c) {
                for (int j = -r; j <= r; ++j) column[size_t(r + j)] = rowedAt(m, std::clamp(y + j, 0, h - 1), c);
                columnPass(column.data() + r, passes[m], width, sums.data() + size_t(c) * size_t(width));
            }
        }
        packRow(sums.data(), width, w, invertedMagnitude, out.row24(y));
        if (progress) progress(y + 1, h);
    }
}

// A kernel row's run of equal weights: columns from..to (offsets from the
// centre) of the row `row` away from the centre row.
struct Run {
    int row;
    int from;
    int to;
};

// Every non-zero weight the same and each kernel row's non-zero weights one
// run without gaps (rows without any are left out).
bool equalRuns(const ConvKernel& k, std::vector<Run>& runs, double& weight) {
    const int r = k.side / 2;
    weight = 0.0;
    for (int y = 0; y < k.side; ++y) {
        const double* row = &k.weights[size_t(y) * size_t(k.side)];
        int first = -1, last = -1;
        for (int x = 0; x < k.side; ++x) {
            if (row[x] == 0.0) continue;
            if (!std::isfinite(row[x]) || (weight != 0.0 && row[x] != weight)) return false;
            weight = row[x];
            if (first < 0) first = x;
            else if (last != x - 1) return false;
            last = x;
        }
        if (first >= 0) runs.push_back({y - r, first - r, last - r});
    }
    return !runs.empty();
}

void convolveRuns(const Picture& src, Picture& out, const std::vector<Run>& runs, double weight, double bias,
                  bool invertedMagnitude, const Progress& progress) {
    const int w = src.width(), h = src.height(), width = wholeBlocks(w);
    int reach = 0;
    for (const Run& run : runs) reach = std::max({reach, std::abs(run.row), std::abs(run.from), std::abs(run.to)});
    const int ring = 2 * reach + 1;
    Unpacker<int32_t> unpacker(src, reach);
    const int stride = unpacker.stride();
    std::vector<int32_t> line(size_t(stride) * 3);
    // Running sums of the last `ring` source rows: [row % ring][channel][i], the
    // sum of the unpacked values before i.
    const size_t sumStride = size_t(stride) + 1;
    std::vector<int32_t> running(size_t(ring) * 3 * sumStride);
    auto runningAt = [&](int y, int channel) {
        return running.data() + (size_t(y % ring) * 3 + size_t(channel)) * sumStride;
    };
    std::vector<float> sums(size_t(width) * 3);
    std::vector<const int32_t*> ends(runs.size()), starts(runs.size());
    int next = 0;
    for (int y = 0; y < h; ++y) {
        for (; next <= std::min(h - 1, y + reach); ++next) {
            unpacker.unpack(next, line.data());
            for (int c = 0; c < 3; ++c) {
                const int32_t* in = line.data() + size_t(c) * size_t(stride);
                int32_t* s = runningAt(next, c);
                s[0] = 0;
                for (int i = 0; i < stride; ++i) s[i + 1] = s[i] + in[i];
            }
        }
        for (int c = 0; c < 3; ++c) {
            for (size_t n = 0; n < runs.size(); ++n) {
                const int32_t* s = runningAt(std::clamp(y + runs[n].row, 0, h - 1), c) + reach;
                ends[n] = s + runs[n].to + 1;
                starts[n] = s + runs[n].from;
            }
            float* sum = sums.data() + size_t(c) * size_t(width);
            for (int x = 0; x < width; x += kBlock) {
                I4 a0{}, a1{}, a2{}, a3{};
                for (size_t n = 0; n < runs.size(); ++n) {
                    const int32_t* e = ends[n] + x;
                    const int32_t* b = starts[n] + x;
                    a0 += load<I4>(e) - load<I4>(b);
                    a1 += load<I4>(e + 4) - load<I4>(b + 4);
                    a2 += load<I4>(e + 8) - load<I4>(b + 8);
                    a3 += load<I4>(e + 12) - load<I4>(b + 12);
                }
                const I4 acc[4] = {a0, a1, a2, a3};
                for (int q = 0; q < 4; ++q) {
                    const D4 v = bias + weight * __builtin_convertvector(acc[q], D4);
                    store(sum + x + q * kLanes, __builtin_convertvector(v, F4));
                }
            }
        }
        packRow(sums.data(), width, w, invertedMagnitude, out.row24(y));
        if (progress) progress(y + 1, h);
    }
}

// Any other kernel, whole: its non-zero weights row by row, in doubles.
void convolveWhole(const Picture& src, Picture& out, const ConvKernel& k, double bias, const Progress& progress) {
    const int w = src.width(), h = src.height(), width = wholeBlocks(w), r = k.side / 2, ring = k.side;
    struct Tap {
        int offset;
        double weight;
    };
    std::vector<std::vector<Tap>> taps(size_t(k.side));
    for (int y = 0; y < k.side; ++y)
        for (int x = 0; x < k.side; ++x) {
            const double wt = k.weights[size_t(y) * size_t(k.side) + size_t(x)];
            if (wt != 0.0) taps[size_t(y)].push_back({x - r, wt});
        }
    Unpacker<double> unpacker(src, r);
    const int stride = unpacker.stride();
    std::vector<double> rows(size_t(ring) * 3 * size_t(stride));
    auto rowAt = [&](int y, int channel) {
        return rows.data() + (size_t(y % ring) * 3 + size_t(channel)) * size_t(stride) + size_t(r);
    };
    std::vector<float> sums(size_t(width) * 3);
    int next = 0;
    for (int y = 0; y < h; ++y) {
        for (; next <= std::min(h - 1, y + r); ++next) unpacker.unpack(next, rowAt(next, 0) - r);
        for (int c = 0; c < 3; ++c) {
            float* sum = sums.data() + size_t(c) * size_t(width);
            for (int x = 0; x < width; x += kBlock) {
                D4 acc[kBlock / kLanes];
                for (D4& a : acc) a = D4{} + bias;
                for (int j = 0; j < k.side; ++j) {
                    const double* in = rowAt(std::clamp(y + j - r, 0, h - 1), c) + x;
                    for (const Tap& t : taps[size_t(j)])
                        for (int q = 0; q < kBlock / kLanes; ++q) {
                            D4 v;
                            std::memcpy(&v, in + t.offset + q * kLanes, sizeof v);
                            acc[q] += t.weight * v;
                        }
                }
                for (int q = 0; q < kBlock / kLanes; ++q) store(sum + x + q * kLanes, __builtin_convertvector(acc[q], F4));
            }
        }
        packRow(sums.data(), width, w, k.invertedMagnitude, out.row24(y));
        if (progress) progress(y + 1, h);
    }
}

// ---- Hue filters ----------------------------------------------------------------------------------------
//
// The HSV and HLS filters work on a block of pixels at a time, in vectors of
// two doubles (SSE2 on x86-64, plain code where there are no vectors), two
// vectors to a block so that the long chains of dependent steps of several
// pixels overlap. Each lane does the arithmetic of one pixel as the plain
// per-pixel code does it: the same operations in the same order, its
// branches turned into selections, so every colour comes out the same.
// Channels go to 0..1 as v / 255; hues are degrees in 0..360. None of the
// values is ever a negative zero, so a selection may also be written as a
// minimum, a maximum or an addition of zero.

typedef double D2 __attribute__((vector_size(16)));
typedef int64_t L2 __attribute__((vector_size(16)));  // lane masks of D2
typedef int32_t I2 __attribute__((vector_size(8)));
typedef uint32_t U2 __attribute__((vector_size(8)));
constexpr int kHueVectors = 2;
constexpr int kHueBlock = 2 * kHueVectors;  // pixels

// The values of one step for the pixels of a block, and lane masks.
struct Lanes {
    D2 v[kHueVectors];
};
struct Mask {
    L2 m[kHueVectors];
};

#define VOLMAR_HUE_INLINE [[gnu::always_inline]] inline
// Loops over a block's vectors are unrolled whole, so that its values stay in
// registers.
#define VOLMAR_HUE_EACH _Pragma("GCC unroll 4")
VOLMAR_HUE_INLINE Lanes splat(double d) {
    Lanes r;
    VOLMAR_HUE_EACH
    for (D2& v : r.v) v = D2{d, d};
    return r;
}
#define VOLMAR_HUE_LANEWISE(Result, name, A, B, expression)                   \
    VOLMAR_HUE_INLINE Result name(A a, B b) {                                 \
        Result r;                                                             \
        VOLMAR_HUE_EACH for (int i = 0; i < kHueVectors; ++i) r.expression; \
        return r;                                                             \
    }
VOLMAR_HUE_LANEWISE(Lanes, operator+, const Lanes&, const Lanes&, v[i] = a.v[i] + b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator-, const Lanes&, const Lanes&, v[i] = a.v[i] - b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator*, const Lanes&, const Lanes&, v[i] = a.v[i] * b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator/, const Lanes&, const Lanes&, v[i] = a.v[i] / b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator+, const Lanes&, double, v[i] = a.v[i] + b)
VOLMAR_HUE_LANEWISE(Lanes, operator-, const Lanes&, double, v[i] = a.v[i] - b)
VOLMAR_HUE_LANEWISE(Lanes, operator-, double, const Lanes&, v[i] = a - b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator*, double, const Lanes&, v[i] = a * b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, operator*, const Lanes&, double, v[i] = a.v[i] * b)
VOLMAR_HUE_LANEWISE(Lanes, operator/, const Lanes&, double, v[i] = a.v[i] / b)
VOLMAR_HUE_LANEWISE(Mask, operator<, const Lanes&, double, m[i] = a.v[i] < b)
VOLMAR_HUE_LANEWISE(Mask, operator>, const Lanes&, double, m[i] = a.v[i] > b)
VOLMAR_HUE_LANEWISE(Mask, operator>=, const Lanes&, double, m[i] = a.v[i] >= b)
VOLMAR_HUE_LANEWISE(Mask, operator==, const Lanes&, double, m[i] = a.v[i] == b)
VOLMAR_HUE_LANEWISE(Mask, operator==, const Lanes&, const Lanes&, m[i] = a.v[i] == b.v[i])
VOLMAR_HUE_LANEWISE(Mask, operator|, const Mask&, const Mask&, m[i] = a.m[i] | b.m[i])
VOLMAR_HUE_LANEWISE(Mask, operator&, const Mask&, const Mask&, m[i] = a.m[i] & b.m[i])
// The larger and the smaller of each pair (SSE2's maxpd and minpd).
VOLMAR_HUE_LANEWISE(Lanes, maxOf, const Lanes&, const Lanes&, v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i])
VOLMAR_HUE_LANEWISE(Lanes, minOf, const Lanes&, const Lanes&, v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i])
#undef VOLMAR_HUE_LANEWISE

VOLMAR_HUE_INLINE Lanes bitsAnd(const Mask& m, const Lanes& a) {
    Lanes r;
    VOLMAR_HUE_EACH
    for (int i = 0; i < kHueVectors; ++i) {
        L2 bits;
        std::memcpy(&bits, &a.v[i], sizeof bits);
        bits &= m.m[i];
        std::memcpy(&r.v[i], &bits, sizeof bits);
    }
    return r;
}
// m ? a : 0 and m ? a : b, lane by lane.
VOLMAR_HUE_INLINE Lanes select(const Mask& m, const Lanes& a) { return bitsAnd(m, a); }
VOLMAR_HUE_INLINE Lanes select(const Mask& m, double a) { return bitsAnd(m, splat(a)); }
VOLMAR_HUE_INLINE Lanes select(const Mask& m, const Lanes& a, const Lanes& b) {
    Lanes r;
    VOLMAR_HUE_EACH
    for (int i = 0; i < kHueVectors; ++i) r.v[i] = m.m[i] ? a.v[i] : b.v[i];
    return r;
}
VOLMAR_HUE_INLINE Lanes absOf(const Lanes& a) {
    Mask magnitude;
    VOLMAR_HUE_EACH
    for (L2& m : magnitude.m) m = L2{INT64_MAX, INT64_MAX};
    return bitsAnd(magnitude, a);
}
// The integer part of each lane (for magnitudes below 2^31), as the plain
// code's truncation to int gives it.
VOLMAR_HUE_INLINE Lanes integerPart(const Lanes& a) {
    Lanes r;
    VOLMAR_HUE_EACH
    for (int i = 0; i < kHueVectors; ++i) r.v[i] = __builtin_convertvector(__builtin_convertvector(a.v[i], I2), D2);
    return r;
}

// v / 255 for every channel value.
const std::array<double, 256>& unitChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) t[size_t(v)] = v / 255.0;
        return t;
    }();
    return table;
}

// A block's channels in 0..1.
struct UnitRgb {
    Lanes r, g, b;
};

VOLMAR_HUE_INLINE UnitRgb unpackUnit(const QRgb* in) {
    const std::array<double, 256>& unit = unitChannels();
    UnitRgb c;
    VOLMAR_HUE_EACH
    for (int i = 0; i < kHueVectors; ++i) {
        const QRgb p = in[2 * i], q = in[2 * i + 1];
        c.r.v[i] = D2{unit[(p >> 16) & 255u], unit[(q >> 16) & 255u]};
        c.g.v[i] = D2{unit[(p >> 8) & 255u], unit[(q >> 8) & 255u]};
        c.b.v[i] = D2{unit[p & 255u], unit[q & 255u]};
    }
    return c;
}

// std::clamp(v, 0.0, 1.0).
VOLMAR_HUE_INLINE Lanes unitClamp(const Lanes& v) { return minOf(maxOf(v, splat(0.0)), splat(1.0)); }

// The hue of an RGB colour with maximum mx and difference d = max - min, in
// 0..360 (0 for greys): 60 (g - b) / d where red is largest, 60 ((b - r) / d
// + 2) where green is, 60 ((r - g) / d + 4) where blue is.
VOLMAR_HUE_INLINE Lanes hueOf(const UnitRgb& c, const Lanes& mx, const Lanes& d, const Mask& coloured) {
    const Mask redMost = mx == c.r, greenMost = mx == c.g;
    const Lanes q = select(redMost, c.g - c.b, select(greenMost, c.b - c.r, c.r - c.g)) / select(coloured, d, splat(1.0));
    const Lanes h = select(coloured, 60.0 * (q + select(redMost, splat(0.0), select(greenMost, splat(2.0), splat(4.0)))));
    return h + select(h < 0.0, 360.0);  // wrapHue on -60..300
}

// wrapHue of each lane.
VOLMAR_HUE_INLINE Lanes wrapHues(Lanes h) {
    // One turn either way, as wrapHue takes it off; the rest one by one.
    const Mask near = (h > -360.0) & (h < 720.0);
    bool all = true;
    VOLMAR_HUE_EACH
    for (const L2& m : near.m) all = all && m[0] && m[1];
    if (all) {
        h = h - select(h >= 360.0, 360.0);
        return h + select(h < 0.0, 360.0);
    }
    VOLMAR_HUE_EACH
    for (D2& v : h.v) v = D2{wrapHue(v[0]), wrapHue(v[1])};
    return h;
}

// toByte of 255 v: 0 for v not above 0, 255 from 255 on, else v + 0.5
// truncated.
VOLMAR_HUE_INLINE U2 byteOf(const D2& v) {
    D2 t = v * 255.0 + 0.5;
    t = t > 0.0 ? t : D2{};
    t = t < 255.0 ? t : D2{255.0, 255.0};
    return U2(__builtin_convertvector(t, I2));
}

// The colours of hue h (0..360) with chroma c over the base m, into a block's
// pixels: channel 255 v rounded and held to 0..255, where the largest channel
// is c + m, the second x + m with x = c (1 - |(h / 60) mod 2 - 1|) and the
// smallest m.
VOLMAR_HUE_INLINE void fromHue(const Lanes& h, const Lanes& c, const Lanes& m, QRgb* out) {
    const Lanes hp = h / 60.0;
    // hp lies in 0..6: the integer part is floor, and taking off the even
    // part is exact, as fmod is.
    const Lanes x = c * (1.0 - absOf(hp - 2.0 * integerPart(hp / 2.0) - 1.0));
    const Lanes sector = minOf(integerPart(hp), splat(5.0));
    const Mask s0 = sector == 0.0, s1 = sector == 1.0, s2 = sector == 2.0, s3 = sector == 3.0, s4 = sector == 4.0,
               s5 = sector == 5.0;
    // One of c, x and 0 to each channel; the zero is added as the plain code adds it.
    const Lanes r1 = select(s0 | s5, c) + select(s1 | s4, x);
    const Lanes g1 = select(s1 | s2, c) + select(s0 | s3, x);
    const Lanes b1 = select(s3 | s4, c) + select(s2 | s5, x);
    const Lanes r = r1 + m, g = g1 + m, b = b1 + m;
    VOLMAR_HUE_EACH
    for (int i = 0; i < kHueVectors; ++i) {
        const U2 pixels = 0xff000000u | byteOf(r.v[i]) << 16 | byteOf(g.v[i]) << 8 | byteOf(b.v[i]);
        std::memcpy(out + 2 * i, &pixels, sizeof pixels);
    }
}
#undef VOLMAR_HUE_INLINE
#undef VOLMAR_HUE_EACH

// Runs a filter of a block of pixels at a time over a row; the last pixels of
// a row not a whole number of blocks long go through a block of their own.
template <typename Block>
[[gnu::always_inline]] inline void hueRow(const QRgb* in, QRgb* out, int n, Block block) {
    int x = 0;
    for (; x + kHueBlock <= n; x += kHueBlock) block(in + x, out + x);
    if (x < n) {
        QRgb tail[kHueBlock] = {};
        std::copy(in + x, in + n, tail);
        block(tail, tail);
        std::copy(tail, tail + (n - x), out + x);
    }
}

// A row of the HLS filter (hue turned by dh degrees, lightness and
// saturation moved by dl and ds in 0..1) and of the HSV filter.
[[gnu::always_inline]] inline void hlsRow(const QRgb* in, QRgb* out, int n, double dh, double dl, double ds) {
    hueRow(in, out, n, [=](const QRgb* pixels, QRgb* result) __attribute__((always_inline)) {
        const UnitRgb c = unpackUnit(pixels);
        const Lanes mx = maxOf(maxOf(c.r, c.g), c.b), mn = minOf(minOf(c.r, c.g), c.b), d = mx - mn;
        Lanes l = (mx + mn) / 2.0;
        const Mask coloured = d > 0.0;
        const Lanes s = select(coloured, d / select(coloured, 1.0 - absOf(2.0 * l - 1.0), splat(1.0)));
        const Lanes h = wrapHues(hueOf(c, mx, d, coloured) + dh);
        l = unitClamp(l + dl);
        const Lanes chroma = (1.0 - absOf(2.0 * l - 1.0)) * unitClamp(s + ds);
        fromHue(h, chroma, l - chroma / 2.0, result);
    });
}

[[gnu::always_inline]] inline void hsvRow(const QRgb* in, QRgb* out, int n, double dh, double ds, double dv) {
    hueRow(in, out, n, [=](const QRgb* pixels, QRgb* result) __attribute__((always_inline)) {
        const UnitRgb c = unpackUnit(pixels);
        const Lanes mx = maxOf(maxOf(c.r, c.g), c.b), mn = minOf(minOf(c.r, c.g), c.b), d = mx - mn;
        const Mask lit = mx > 0.0;
        const Lanes s = select(lit, d / select(lit, mx, splat(1.0)));
        const Lanes h = wrapHues(hueOf(c, mx, d, d > 0.0) + dh);
        const Lanes v = unitClamp(mx + dv);
        const Lanes chroma = v * unitClamp(s + ds);
        fromHue(h, chroma, v - chroma, result);
    });
}

// Each made twice: for any processor, and for those with AVX, where the same
// arithmetic takes fewer instructions (three operands, no copies).
using HueRow = void (*)(const QRgb*, QRgb*, int, double, double, double);
void hlsRowPlain(const QRgb* in, QRgb* out, int n, double dh, double dl, double ds) { hlsRow(in, out, n, dh, dl, ds); }
void hsvRowPlain(const QRgb* in, QRgb* out, int n, double dh, double ds, double dv) { hsvRow(in, out, n, dh, ds, dv); }
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void hlsRowAvx(const QRgb* in, QRgb* out, int n, double dh, double dl, double ds) {
    hlsRow(in, out, n, dh, dl, ds);
}
[[gnu::target("avx")]] void hsvRowAvx(const QRgb* in, QRgb* out, int n, double dh, double ds, double dv) {
    hsvRow(in, out, n, dh, ds, dv);
}
bool avxMade() {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}
#else
constexpr HueRow hlsRowAvx = hlsRowPlain, hsvRowAvx = hsvRowPlain;
bool avxMade() { return false; }
#endif

std::atomic<bool> plainHueRows{false};

HueRow hueRows(HueRow plain, HueRow avx) { return avxMade() && !plainHueRows.load(std::memory_order_relaxed) ? avx : plain; }

}  // namespace

Picture rgbFilter(Picture&& picture, int red, int green, int blue) {
    return mapChannels(std::move(picture), offsetLut(red), offsetLut(green), offsetLut(blue));
}

Picture cmyFilter(Picture&& picture, int cyan, int magenta, int yellow) {
    return mapChannels(std::move(picture), offsetLut(-cyan), offsetLut(-magenta), offsetLut(-yellow));
}

Picture ycbcrFilter(Picture&& picture, int dy, int dcb, int dcr) {
    return mapColours(std::move(picture), [=](Colour c) {
        const double r = redOf(c), g = greenOf(c), b = blueOf(c);
        const double y = 0.299 * r + 0.587 * g + 0.114 * b + dy;
        const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + dcb;
        const double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + dcr;
        return makeColour(toByte(y + 1.402 * cr), toByte(y - 0.344136 * cb - 0.714136 * cr), toByte(y + 1.772 * cb));
    });
}

Picture hlsFilter(Picture&& picture, double dh, double dl, double ds) {
    dh = finiteOr(dh, 0.0);
    dl = finiteOr(dl, 0.0) / 100.0;
    ds = finiteOr(ds, 0.0) / 100.0;
    const HueRow row = hueRows(hlsRowPlain, hlsRowAvx);
    return mapRows(std::move(picture), [=](const QRgb* in, QRgb* out, int n) { row(in, out, n, dh, dl, ds); });
}

Picture hsvFilter(Picture&& picture, double dh, double ds, double dv) {
    dh = finiteOr(dh, 0.0);
    ds = finiteOr(ds, 0.0) / 100.0;
    dv = finiteOr(dv, 0.0) / 100.0;
    const HueRow row = hueRows(hsvRowPlain, hsvRowAvx);
    return mapRows(std::move(picture), [=](const QRgb* in, QRgb* out, int n) { row(in, out, n, dh, ds, dv); });
}

void usePlainHueRowsForTests(bool plain) { plainHueRows = plain; }

Picture bcgFilter(Picture&& picture, const BcgValues& values) {
    const double contrast = finiteOr(values.contrast, 1.0);
    double gamma = finiteOr(values.gamma, 1.0);
    if (gamma <= 0.0) gamma = 1.0;
    Lut lut{};
    for (int v = 0; v < 256; ++v) {
        double p = v / 255.0;
        if (gamma != 1.0) p = std::pow(p, 1.0 / gamma);
        p = std::clamp((p - 0.5) * contrast + 0.5, -1e6, 1e6);
        lut[size_t(v)] = uint8_t(toByte(p * 255.0 + values.brightness));
    }
    return mapChannels(std::move(picture), lut, lut, lut);
}

Picture grayscaleFilter(Picture&& picture, double wr, double wg, double wb) {
    const bool usable = std::isfinite(wr) && std::isfinite(wg) && std::isfinite(wb) && wr >= 0 && wg >= 0 &&
                        wb >= 0 && wr + wg + wb > 0 && std::isfinite(wr + wg + wb);
    if (!usable) {
        wr = 0.299;
        wg = 0.587;
        wb = 0.114;
    }
    const double sum = wr + wg + wb;
    wr /= sum;
    wg /= sum;
    wb /= sum;
    // The weighted channels from tables: the same products, added in the same order.
    std::array<double, 256> r{}, g{}, b{};
    for (int v = 0; v < 256; ++v) {
        r[size_t(v)] = wr * v;
        g[size_t(v)] = wg * v;
        b[size_t(v)] = wb * v;
    }
    return mapColours(std::move(picture), [&](Colour c) {
        const int grey = toByte(r[size_t(redOf(c))] + g[size_t(greenOf(c))] + b[size_t(blueOf(c))]);
        return makeColour(grey, grey, grey);
    });
}

Picture negativeFilter(Picture&& picture) {
    // 255 - v is v with its eight bits flipped: the three channels of a pixel
    // at once, several pixels to a vector.
    return mapRows(std::move(picture), [](const QRgb* in, QRgb* out, int n) {
        for (int x = 0; x < n; ++x) out[x] = (in[x] ^ 0x00ffffffu) | 0xff000000u;
    });
}

// On a picture that others may hold: a picture sharing its pixels, never
// rewritten.
Picture rgbFilter(const Picture& src, int red, int green, int blue) { return rgbFilter(Picture(src), red, green, blue); }
Picture cmyFilter(const Picture& src, int cyan, int magenta, int yellow) {
    return cmyFilter(Picture(src), cyan, magenta, yellow);
}
Picture ycbcrFilter(const Picture& src, int y, int cb, int cr) { return ycbcrFilter(Picture(src), y, cb, cr); }
Picture hlsFilter(const Picture& src, double hue, double lightness, double saturation) {
    return hlsFilter(Picture(src), hue, lightness, saturation);
}
Picture hsvFilter(const Picture& src, double hue, double saturation, double value) {
    return hsvFilter(Picture(src), hue, saturation, value);
}
Picture bcgFilter(const Picture& src, const BcgValues& values) { return bcgFilter(Picture(src), values); }
Picture grayscaleFilter(const Picture& src, double redWeight, double greenWeight, double blueWeight) {
    return grayscaleFilter(Picture(src), redWeight, greenWeight, blueWeight);
}
Picture negativeFilter(const Picture& src) { return negativeFilter(Picture(src)); }

ConvKernel gaussianKernel(double sd) {
    if (!std::isfinite(sd) || sd <= 0.0) return kIdentity;
    const int radius = int(std::min<double>(kMaxKernelRadius, std::ceil(3.0 * sd)));
    ConvKernel k;
    k.side = 2 * radius + 1;
    k.weights.assign(size_t(k.side) * size_t(k.side), 0.0);
    double sum = 0.0;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
            const double w = std::exp(-double(x * x + y * y) / (2.0 * sd * sd));
            k.weights[size_t(y + radius) * size_t(k.side) + size_t(x + radius)] = w;
            sum += w;
        }
    for (double& w : k.weights) w /= sum;
    // The same as the outer product of one normalised row with itself.
    std::vector<double> taps(size_t(k.side));
    double tapSum = 0.0;
    for (int x = -radius; x <= radius; ++x) tapSum += taps[size_t(x + radius)] = std::exp(-double(x * x) / (2.0 * sd * sd));
    for (double& t : taps) t /= tapSum;
    k.centre = 0.0;
    k.parts = {{1.0, std::move(taps)}};
    return k;
}

ConvKernel sharpenKernel(double strength, double sd) {
    const double s = finiteOr(strength, 0.0) / 100.0;
    return blend(kIdentity, 1.0 + s, gaussianKernel(sd), -s);
}

ConvKernel detailKernel(double strength, double sd) {
    const double s = finiteOr(strength, 0.0) / 100.0;
    if (!std::isfinite(sd) || sd <= 0.0) return kIdentity;
    return blend(kIdentity, 1.0, blend(gaussianKernel(sd), s, gaussianKernel(2.0 * sd), -s), 1.0);
}

ConvKernel smoothKernel(double sd) { return gaussianKernel(sd); }

ConvKernel blurKernel(double radius) {
    if (!std::isfinite(radius) || radius <= 0.0) return kIdentity;
    radius = std::min<double>(radius, kMaxKernelRadius);
    const int r = int(std::floor(radius));
    ConvKernel k;
    k.side = 2 * r + 1;
    k.weights.assign(size_t(k.side) * size_t(k.side), 0.0);
    int n = 0;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= radius * radius) {
                k.weights[size_t(y + r) * size_t(k.side) + size_t(x + r)] = 1.0;
                ++n;
            }
    for (double& w : k.weights) w /= n;
    return k;
}

ConvKernel contourKernel(double sd) {
    ConvKernel k = blend(kIdentity, 4.0, gaussianKernel(sd), -4.0);
    k.invertedMagnitude = true;
    return k;
}

Picture convolve(const Picture& src, const ConvKernel& kernel, const Progress& progress) {
    Picture out = src.valid() ? Picture::unfilled(src.width(), src.height()) : Picture(src.width(), src.height());
    if (!src.valid() || !out.valid() || out.isEmpty()) {
        if (progress) progress(out.height(), out.height());
        return out;
    }
    const bool usable = kernel.side >= 1 && kernel.side % 2 == 1 &&
                        kernel.weights.size() == size_t(kernel.side) * size_t(kernel.side);
    const ConvKernel& k = usable ? kernel : kIdentity;
    const double bias = finiteOr(k.bias, 0.0);
    std::vector<Pass> passes;
    std::vector<Run> runs;
    double runWeight = 0.0;
    if (separablePasses(k, passes)) {
        convolveSeparable(src, out, float(k.centre), passes, float(bias), k.invertedMagnitude, progress);
    } else if (equalRuns(k, runs, runWeight)) {
        convolveRuns(src, out, runs, runWeight, bias, k.invertedMagnitude, progress);
    } else {
        convolveWhole(src, out, k, bias, progress);
    }
    return out;
}

Picture sharpen(const Picture& src, const Progress& progress) {
    return convolve(src, sharpenKernel(kSharpenStrength, kSharpenDeviation), progress);
}

}  // namespace volmar::imaging
