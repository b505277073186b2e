#include "filters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace volmar::imaging {

namespace {

using Lut = std::array<uint8_t, 256>;

int toByte(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 255.0) return 255;
    return int(v + 0.5);
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Applies a colour mapping: to the palette of an 8-bit picture, to every pixel
// of a 24-bit one.
template <typename Map>
Picture mapColours(const Picture& src, Map map) {
    Picture out = src;
    if (out.isEmpty() || !out.valid()) return out;
    if (out.is8Bit()) {
        QList<QRgb> table = out.palette();
        for (QRgb& c : table) c = rgbFromColour(map(colourFromRgb(c)));
        QImage image = out.image();
        image.setColorTable(table);
        return Picture::fromImage(image);
    }
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = out.row24(y);
        for (int x = 0; x < out.width(); ++x) row[x] = rgbFromColour(map(colourFromRgb(row[x])));
    }
    return out;
}

Picture mapChannels(const Picture& src, const Lut& r, const Lut& g, const Lut& b) {
    return mapColours(src, [&](Colour c) { return makeColour(r[size_t(redOf(c))], g[size_t(greenOf(c))], b[size_t(blueOf(c))]); });
}

Lut offsetLut(int offset) {
    Lut lut{};
    for (int v = 0; v < 256; ++v) lut[size_t(v)] = uint8_t(std::clamp(v + offset, 0, 255));
    return lut;
}

// Hue helpers on 0..1 channels; hue in degrees 0..360.
double wrapHue(double h) {
    h = std::fmod(h, 360.0);
    return h < 0.0 ? h + 360.0 : h;
}

void rgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx > 0.0 ? d / mx : 0.0;
    h = 0.0;
    if (d > 0.0) {
        if (mx == r) h = 60.0 * ((g - b) / d);
        else if (mx == g) h = 60.0 * ((b - r) / d + 2.0);
        else h = 60.0 * ((r - g) / d + 4.0);
        h = wrapHue(h);
    }
}

// Channel from hue sector with chroma c, the second largest x and a base m.
void fromHue(double h, double c, double m, double& r, double& g, double& b) {
    const double hp = h / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r1 = 0, g1 = 0, b1 = 0;
    switch (std::min(int(hp), 5)) {
    case 0: r1 = c; g1 = x; break;
    case 1: r1 = x; g1 = c; break;
    case 2: g1 = c; b1 = x; break;
    case 3: g1 = x; b1 = c; break;
    case 4: r1 = x; b1 = c; break;
    default: r1 = c; b1 = x; break;
    }
    r = r1 + m;
    g = g1 + m;
    b = b1 + m;
}

Colour fromUnit(double r, double g, double b) { return makeColour(toByte(r * 255.0), toByte(g * 255.0), toByte(b * 255.0)); }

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
    return k;
}

const ConvKernel kIdentity{};
constexpr int kMaxKernelRadius = 25;

}  // namespace

Picture rgbFilter(const Picture& src, int red, int green, int blue) {
    return mapChannels(src, offsetLut(red), offsetLut(green), offsetLut(blue));
}

Picture cmyFilter(const Picture& src, int cyan, int magenta, int yellow) {
    return mapChannels(src, offsetLut(-cyan), offsetLut(-magenta), offsetLut(-yellow));
}

Picture ycbcrFilter(const Picture& src, int dy, int dcb, int dcr) {
    return mapColours(src, [=](Colour c) {
        const double r = redOf(c), g = greenOf(c), b = blueOf(c);
        const double y = 0.299 * r + 0.587 * g + 0.114 * b + dy;
        const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + dcb;
        const double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + dcr;
        return makeColour(toByte(y + 1.402 * cr), toByte(y - 0.344136 * cb - 0.714136 * cr), toByte(y + 1.772 * cb));
    });
}

Picture hlsFilter(const Picture& src, double dh, double dl, double ds) {
    dh = finiteOr(dh, 0.0);
    dl = finiteOr(dl, 0.0) / 100.0;
    ds = finiteOr(ds, 0.0) / 100.0;
    return mapColours(src, [=](Colour c) {
        const double r = redOf(c) / 255.0, g = greenOf(c) / 255.0, b = blueOf(c) / 255.0;
        const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
        double h, s, v;
        rgbToHsv(r, g, b, h, s, v);
        double l = (mx + mn) / 2.0;
        s = d > 0.0 ? d / (1.0 - std::fabs(2.0 * l - 1.0)) : 0.0;
        h = wrapHue(h + dh);
        l = std::clamp(l + dl, 0.0, 1.0);
        s = std::clamp(s + ds, 0.0, 1.0);
        const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
        double ro, go, bo;
        fromHue(h, chroma, l - chroma / 2.0, ro, go, bo);
        return fromUnit(ro, go, bo);
    });
}

Picture hsvFilter(const Picture& src, double dh, double ds, double dv) {
    dh = finiteOr(dh, 0.0);
    ds = finiteOr(ds, 0.0) / 100.0;
    dv = finiteOr(dv, 0.0) / 100.0;
    return mapColours(src, [=](Colour c) {
        double h, s, v;
        rgbToHsv(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, h, s, v);
        h = wrapHue(h + dh);
        s = std::clamp(s + ds, 0.0, 1.0);
        v = std::clamp(v + dv, 0.0, 1.0);
        const double chroma = v * s;
        double ro, go, bo;
        fromHue(h, chroma, v - chroma, ro, go, bo);
        return fromUnit(ro, go, bo);
    });
}

Picture bcgFilter(const Picture& src, const BcgValues& values) {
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
    return mapChannels(src, lut, lut, lut);
}

Picture grayscaleFilter(const Picture& src, double wr, double wg, double wb) {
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
    return mapColours(src, [=](Colour c) {
        const int grey = toByte(wr * redOf(c) + wg * greenOf(c) + wb * blueOf(c));
        return makeColour(grey, grey, grey);
    });
}

Picture negativeFilter(const Picture& src) {
    return mapColours(src, [](Colour c) { return makeColour(255 - redOf(c), 255 - greenOf(c), 255 - blueOf(c)); });
}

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

Picture convolve(const Picture& input, const ConvKernel& kernel, const Progress& progress) {
    const Picture src = input.toDepth24();
    Picture out(src.width(), src.height(), PictureDepth::Bits24);
    if (!src.valid() || !out.valid() || out.isEmpty()) {
        if (progress) progress(out.height(), out.height());
        return out;
    }
    const bool usable = kernel.side >= 1 && kernel.side % 2 == 1 &&
                        kernel.weights.size() == size_t(kernel.side) * size_t(kernel.side);
    const ConvKernel& k = usable ? kernel : kIdentity;
    const int r = k.side / 2;
    const int w = src.width(), h = src.height();
    std::vector<int> column(size_t(w + 2 * r));
    for (int i = 0; i < w + 2 * r; ++i) column[size_t(i)] = std::clamp(i - r, 0, w - 1);
    std::vector<const QRgb*> rows(size_t(k.side));
    const double bias = finiteOr(k.bias, 0.0);

    for (int y = 0; y < h; ++y) {
        for (int j = 0; j < k.side; ++j) rows[size_t(j)] = src.row24(std::clamp(y + j - r, 0, h - 1));
        QRgb* dst = out.row24(y);
        for (int x = 0; x < w; ++x) {
            double sr = bias, sg = bias, sb = bias;
            for (int j = 0; j < k.side; ++j) {
                const QRgb* row = rows[size_t(j)];
                const double* wt = &k.weights[size_t(j) * size_t(k.side)];
                for (int i = 0; i < k.side; ++i) {
                    const QRgb c = row[column[size_t(x + i)]];
                    sr += wt[i] * qRed(c);
                    sg += wt[i] * qGreen(c);
                    sb += wt[i] * qBlue(c);
                }
            }
            if (k.invertedMagnitude) {
                sr = 255.0 - std::fabs(sr);
                sg = 255.0 - std::fabs(sg);
                sb = 255.0 - std::fabs(sb);
            }
            dst[x] = qRgb(toByte(sr), toByte(sg), toByte(sb));
        }
        if (progress) progress(y + 1, h);
    }
    return out;
}

Picture sharpen(const Picture& src, const Progress& progress) {
    return convolve(src, sharpenKernel(kSharpenStrength, kSharpenDeviation), progress);
}

}  // namespace volmar::imaging
