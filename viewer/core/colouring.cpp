#include "colouring.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "app_title.h"
#include "picture.h"

namespace volmar::viewer {

const char* const kBlendCaptions[kBlendMethods] = {
    "1.) r=sqrt(x*x+y*y), g=x, b=y",
    "2.) Sum of Squares (x*x+y*y)",
    "3.) Sum of Cubes (x*x*x+y*y*y)",
    "4.) ArcTan(Abs(cx/cy))",
    "5.) Sine(Abs(1/f)",
    "6.) Linear Grayscale",
    "7.) Abs(ArcTan(Abs(v.zx / v.zy)) - ArcTan(Abs(v.zy / v.zx)))",
    "8.) Additional, r=(x+y), g=(x*x*r), b=(y*y*r)",
    "9.) limit 768",
};

const char* const kRgbOrderCaptions[kRgbOrders] = {
    "1.) RGB", "2.) RBG", "3.) GBR", "4.) GRB", "5.) BRG", "6.) BGR",
};

namespace {

using LD = long double;

constexpr LD kTwoTo63 = 9223372036854775808.0L;
constexpr double kTiny = 1e-20;

// Stores an extended value as a double, noting an overflow: a value from
// DBL_MAX plus half its last place upwards rounds to an infinity, and so does
// an infinity itself.
inline double st(LD v, ColourFault& fault) {
    const double d = static_cast<double>(v);
    if (__builtin_expect(std::isinf(d), 0) && fault == ColourFault::None) fault = ColourFault::Overflow;
    return d;
}

// v rounded in the processor's current rounding mode, without touching the
// control word.
inline long long currentModeRound(LD v) {
#if defined(__x86_64__) || defined(__i386__)
    long long n;
    __asm__("fistpll %0" : "=m"(n) : "t"(v) : "st");
    return n;
#else
    return std::llrint(v);
#endif
}

// True when the processor rounds to nearest, halves to even (its default).
inline bool nearestMode() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return (cw & 0x0C00) == 0;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

// sin of an argument of magnitude 2^63 or more is 0.
inline LD sine(LD a) { return std::fabs(a) >= kTwoTo63 ? 0.0L : std::sin(a); }

inline LD arctanAbs(LD p, LD q) { return std::atan(std::fabs(p / q)); }

struct Ramp {
    int32_t p, q, s;
};

// One value of method 9 split into three ramps of 256 steps.
inline Ramp ramp(int32_t v) {
    if (v < 256) return {v, 0, 0};
    if (v < 512) return {255, v - 256, 0};
    if (v < 768) return {255, 255, v - 512};
    return {255, 255, 255};
}

// Round to nearest, halves to even (see roundToInt32); `nearest` tells that
// the processor rounds so already (nearestMode()).
inline bool roundHalfEven(LD v, int32_t& out, bool nearest) {
#if defined(__x86_64__) || defined(__i386__)
    // In the default mode the store gives NaN, the infinities and everything
    // from 2^63 up as the lowest 64-bit integer, which the range test refuses.
    if (!nearest && !(std::fabs(v) < 4294967296.0L)) return false;
#else
    if (!(std::fabs(v) < 4294967296.0L)) return false;  // also NaN
#endif
    // Rounding in the current mode leaves the control word alone (floor and a
    // plain conversion each switch it twice, which stalls the FPU on every
    // pixel). In the default mode that is already the rounding wanted; in any
    // other the result lies within 1 of v, and the fraction left over (exact in
    // extended precision) moves it to the nearest integer, halves to even.
    long long n = currentModeRound(v);
    if (!nearest) {
        const LD d = v - static_cast<LD>(n);
        if (d > 0.5L || (d == 0.5L && (n & 1)))
            ++n;
        else if (d < -0.5L || (d == -0.5L && (n & 1)))
            --n;
    }
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int32_t>(n);
    return true;
}

}  // namespace

bool roundToInt32(LD v, int32_t& out) { return roundHalfEven(v, out, nearestMode()); }

int32_t triangleFold(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    uint32_t w = u;
    if ((u & 511u) > 255u) w = ~(u & 255u);
    return static_cast<int32_t>(w & 255u);
}

void setPicturePixel(QImage& picture, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return;
    const int r = colour & 255u, g = (colour >> 8) & 255u, b = (colour >> 16) & 255u;
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        reinterpret_cast<QRgb*>(picture.scanLine(y))[x] = qRgb(r, g, b);
        break;
    case QImage::Format_RGB888: {
        uchar* p = picture.scanLine(y) + 3 * x;
        p[0] = static_cast<uchar>(r);
        p[1] = static_cast<uchar>(g);
        p[2] = static_cast<uchar>(b);
        break;
    }
    case QImage::Format_Indexed8: {
        // A palette picture (after "Convert To 256 Color" or read from a file)
        // takes the nearest palette entry, the first of equals.
        if (picture.colorCount() > 0)
            picture.scanLine(y)[x] = static_cast<uchar>(imaging::nearestPaletteEntry(picture.colorTable(), r, g, b));
        break;
    }
    default:
        picture.setPixelColor(x, y, QColor(r, g, b));
        break;
    }
}

uint32_t picturePixel(const QImage& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return 0;
    const QRgb c = picture.pixel(x, y);
    return pixelColour(qRed(c), qGreen(c), qBlue(c));
}

namespace {

// The bodies of BlendMethods and ApplyColor, inlined into the colour step.
__attribute__((always_inline)) inline bool blend(FractalParams& rec, ColourState& state) {
    ColourFault& f = state.fault;
    double x = rec.renderX;
    double y = rec.renderY;
    double r = state.rawRed, g = state.rawGreen, b = state.rawBlue;
    switch (rec.blendMethod) {
    case 1:
        r = st(std::sqrt(LD(x) * x + LD(y) * y) * 20, f);
        g = st(LD(x) * 10 + r, f);
        b = st(LD(y) * 10 + r, f);
        break;
    case 2:
        r = st(LD(x) * x + LD(y) * y, f);
        g = st((LD(x) * x + r) * 0.5L, f);
        b = st((LD(y) * y + r) * 0.5L, f);
        break;
    case 3:
        r = st((LD(x) * x * x + LD(y) * y * y) * 0.1L, f);
        g = st((LD(x) * x * x + r) * 0.1L, f);
        b = st((LD(y) * y * y + r) * 0.1L, f);
        break;
    case 4:
        if (std::fabs(rec.cx) < kTiny) rec.cx = kTiny;
        if (std::fabs(rec.cy) < kTiny) rec.cy = kTiny;
        b = st(LD(x) + y + arctanAbs(rec.cx, rec.cy), f);
        g = st(LD(y) + x + arctanAbs(rec.cy, rec.cx), f);
        b = st(LD(b) * 0.5L, f);
        g = st(LD(g) * 0.5L, f);
        r = st((LD(b) + g) * 0.5L, f);
        r = st((LD(x) * x + LD(y) * y) * r * 0.2L, f);
        g = st((LD(x) * x * g + r) * 0.2L, f);
        b = st((LD(y) * y * b + r) * 0.2L, f);
        break;
    case 5:
        if (std::fabs(x) < kTiny) x = kTiny;
        if (std::fabs(y) < kTiny) y = kTiny;
        rec.renderX = x;
        rec.renderY = y;
        b = st(sine(std::fabs(LD(x) * 5)), f);
        g = st(sine(std::fabs(LD(y) * 5)), f);
        r = st(LD(x) * x + LD(y) * y, f);
        g = st(LD(g) + r, f);
        b = st(LD(b) + r, f);
        break;
    case 6:
        r = st(std::fabs(LD(x) * y) * 0.1L, f);
        g = st(LD(x) * x * r * 0.1L, f);
        b = st(LD(y) * y * r * 0.1L, f);
        r = st((LD(g) + b) * 0.1L, f);
        break;
    case 7:
        if (std::fabs(rec.zx) < kTiny) rec.zx = kTiny;
        if (std::fabs(rec.zy) < kTiny) rec.zy = kTiny;
        g = st(LD(y) * x * x, f);
        b = st(LD(x) * y * y, f);
        r = st((arctanAbs(rec.zx, rec.zy) + 1e-5L + g + b) * 0.2L, f);
        g = st((LD(g) + r) * 0.2L, f);
        b = st((LD(b) + r) * 0.2L, f);
        break;
    case 8:
        r = st(std::fabs(LD(x) + y) * 0.2L, f);
        g = st((LD(x) * x * r + r) * 0.2L, f);
        b = st((LD(y) * y * r + r) * 0.2L, f);
        break;
    case 9: {
        int32_t ix = 0, iy = 0;
        const bool nearest = nearestMode();
        if (!roundHalfEven(std::fabs(LD(x)), ix, nearest) || !roundHalfEven(std::fabs(LD(y)), iy, nearest)) {
            if (f == ColourFault::None) f = ColourFault::Invalid;
            return false;
        }
        rec.renderX = ix;
        rec.renderY = iy;
        const Ramp rx = ramp(ix), ry = ramp(iy);
        r = rx.p + ry.s;
        g = rx.q + ry.q;
        b = rx.s + ry.p;
        r = st(LD(r) + 0.3L * g + 0.3L * b, f);
        g = st(LD(g) + 0.3L * b + 0.3L * r, f);
        b = st(LD(b) + 0.3L * r + 0.3L * g, f);
        break;
    }
    default:
        if (!state.blendReported) {
            state.blendReported = true;
            showMessage(QStringLiteral("Wrong blendingmethod number"));
        }
        return true;  // the raw channels keep their previous values
    }
    if (f != ColourFault::None) return false;
    state.rawRed = r;
    state.rawGreen = g;
    state.rawBlue = b;
    return true;
}

__attribute__((always_inline)) inline bool applyColour(FractalParams& rec, ColourState& state, PixelColour& pixel) {
    pixel.set = false;
    int32_t red = 0, green = 0, blue = 0;
    const bool nearest = nearestMode();
    if (!roundHalfEven(LD(rec.blendRed) * rec.RedStep + rec.RedStart, red, nearest) ||
        !roundHalfEven(LD(rec.blendGreen) * rec.GrnStep + rec.GrnStart, green, nearest) ||
        !roundHalfEven(LD(rec.blendBlue) * rec.BluStep + rec.BluStart, blue, nearest)) {
        if (state.fault == ColourFault::None) state.fault = ColourFault::Invalid;
        return false;
    }
    state.channelRed = triangleFold(red);
    state.channelGreen = triangleFold(green);
    state.channelBlue = triangleFold(blue);
    if (rec.renderX == 0.0 && rec.renderY == 0.0 && rec.fdimX == 0.0 && rec.fdimY == 0.0) {
        pixel.set = true;
        pixel.colour = 0;
        return true;
    }
    const int32_t cr = state.channelRed, cg = state.channelGreen, cb = state.channelBlue;
    uint32_t colour = 0;
    switch (rec.rgbOrder) {
    case 1: colour = pixelColour(cr, cg, cb); break;
    case 2: colour = pixelColour(cr, cb, cg); break;
    case 3: colour = pixelColour(cg, cb, cr); break;
    case 4: colour = pixelColour(cg, cr, cb); break;
    case 5: colour = pixelColour(cb, cr, cg); break;
    case 6: colour = pixelColour(cb, cg, cr); break;
    default:
        if (!state.orderReported) {
            state.orderReported = true;
            showMessage(QStringLiteral("Wrong coloringorder number"));
        }
        return true;  // the pixel is not set
    }
    pixel.set = true;
    pixel.colour = colour;
    return true;
}

}  // namespace

bool BlendMethods(FractalParams& rec, ColourState& state) { return blend(rec, state); }

bool ApplyColor(FractalParams& rec, ColourState& state, PixelColour& pixel) { return applyColour(rec, state, pixel); }

bool ApplyColor(FractalParams& rec, ColourState& state, QImage& picture, int x, int y) {
    PixelColour pixel;
    const bool ok = ApplyColor(rec, state, pixel);
    if (pixel.set) setPicturePixel(picture, x, y, pixel.colour);
    return ok;
}

bool ColourStep(FractalParams& rec, ColourState& state, PixelColour& pixel) {
    pixel.set = false;
    ColourFault& f = state.fault;
    const double wx = st(LD(rec.renderX) * rec.dFactor3 + LD(rec.fdimX) * rec.dFactor4, f);
    const double wy = st(LD(rec.renderY) * rec.dFactor3 + LD(rec.fdimY) * rec.dFactor4, f);
    rec.renderX = wx;
    rec.renderY = wy;
    rec.renderX = st(LD(rec.renderX) * rec.dFactor5, f);
    rec.renderY = st(LD(rec.renderY) * rec.dFactor5, f);
    if (f != ColourFault::None) return false;
    if (!blend(rec, state)) return false;
    rec.blendRed = st(LD(state.rawRed) * rec.dFactor5, f);
    rec.blendGreen = st(LD(state.rawGreen) * rec.dFactor5, f);
    rec.blendBlue = st(LD(state.rawBlue) * rec.dFactor5, f);
    if (f != ColourFault::None) return false;
    return applyColour(rec, state, pixel);
}

bool ColourStep(FractalParams& rec, ColourState& state, QImage& picture, int x, int y) {
    PixelColour pixel;
    const bool ok = ColourStep(rec, state, pixel);
    if (pixel.set) setPicturePixel(picture, x, y, pixel.colour);
    return ok;
}

namespace {

bool directFormat(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

inline QRgb toQRgb(uint32_t colour) { return qRgb(colour & 255u, (colour >> 8) & 255u, (colour >> 16) & 255u); }

}  // namespace

void PictureRow::begin(const QImage& picture, int y) {
    y_ = y;
    width_ = (y >= 0 && y < picture.height()) ? picture.width() : 0;
    pixels_.resize(static_cast<size_t>(width_));
    touched_.assign(static_cast<size_t>(width_), 0);
    count_ = 0;
}

void PictureRow::set(int x, uint32_t colour) {
    if (x < 0 || x >= width_) return;
    pixels_[x] = toQRgb(colour);
    if (!touched_[x]) {
        touched_[x] = 1;
        ++count_;
    }
}

void PictureRow::end(QImage& picture) {
    // The picture may have been replaced while the row was computed: only what
    // falls inside the present one is written.
    if (count_ == 0 || y_ >= picture.height()) return;
    const int n = width_ < picture.width() ? width_ : picture.width();
    if (directFormat(picture.format())) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y_));
        if (count_ == width_) {
            std::memcpy(line, pixels_.data(), sizeof(QRgb) * n);
        } else {
            for (int x = 0; x < n; ++x)
                if (touched_[x]) line[x] = pixels_[x];
        }
        return;
    }
    for (int x = 0; x < n; ++x) {
        if (touched_[x]) {
            const QRgb c = pixels_[x];
            setPicturePixel(picture, x, y_, pixelColour(qRed(c), qGreen(c), qBlue(c)));
        }
    }
}

QString faultText(ColourFault fault) {
    switch (fault) {
    case ColourFault::Overflow: return QStringLiteral("Floating point overflow.");
    case ColourFault::Invalid: return QStringLiteral("Invalid floating point operation.");
    case ColourFault::None: break;
    }
    return QString();
}

}  // namespace volmar::viewer
