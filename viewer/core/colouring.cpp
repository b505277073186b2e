#include "colouring.h"

#include <cmath>

#include "app_title.h"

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

// Smallest magnitude that no longer rounds to a finite double: DBL_MAX plus
// half its last place (a tie rounds up, DBL_MAX's last bit being odd).
constexpr LD kDoubleOverflow = 0x1.fffffffffffff8p+1023L;
constexpr LD kTwoTo63 = 9223372036854775808.0L;
constexpr double kTiny = 1e-20;

// Stores an extended value as a double, noting an overflow.
inline double st(LD v, ColourFault& fault) {
    if (std::fabs(v) >= kDoubleOverflow) {
        if (fault == ColourFault::None) fault = ColourFault::Overflow;
        return v > 0 ? HUGE_VAL : -HUGE_VAL;
    }
    return static_cast<double>(v);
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

}  // namespace

bool roundToInt32(LD v, int32_t& out) {
    if (!(std::fabs(v) < 4294967296.0L)) return false;  // also NaN
    LD f = std::floor(v);
    const LD d = v - f;
    if (d > 0.5L || (d == 0.5L && std::fmod(f, 2.0L) != 0.0L)) f += 1.0L;
    if (f < -2147483648.0L || f > 2147483647.0L) return false;
    out = static_cast<int32_t>(f);
    return true;
}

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

bool BlendMethods(FractalParams& rec, ColourState& state) {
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
        if (!roundToInt32(std::fabs(LD(x)), ix) || !roundToInt32(std::fabs(LD(y)), iy)) {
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

bool ApplyColor(FractalParams& rec, ColourState& state, QImage& picture, int x, int y) {
    int32_t red = 0, green = 0, blue = 0;
    if (!roundToInt32(LD(rec.blendRed) * rec.RedStep + rec.RedStart, red) ||
        !roundToInt32(LD(rec.blendGreen) * rec.GrnStep + rec.GrnStart, green) ||
        !roundToInt32(LD(rec.blendBlue) * rec.BluStep + rec.BluStart, blue)) {
        if (state.fault == ColourFault::None) state.fault = ColourFault::Invalid;
        return false;
    }
    state.channelRed = triangleFold(red);
    state.channelGreen = triangleFold(green);
    state.channelBlue = triangleFold(blue);
    if (rec.renderX == 0.0 && rec.renderY == 0.0 && rec.fdimX == 0.0 && rec.fdimY == 0.0) {
        setPicturePixel(picture, x, y, 0);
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
    setPicturePixel(picture, x, y, colour);
    return true;
}

bool ColourStep(FractalParams& rec, ColourState& state, QImage& picture, int x, int y) {
    ColourFault& f = state.fault;
    const double wx = st(LD(rec.renderX) * rec.dFactor3 + LD(rec.fdimX) * rec.dFactor4, f);
    const double wy = st(LD(rec.renderY) * rec.dFactor3 + LD(rec.fdimY) * rec.dFactor4, f);
    rec.renderX = wx;
    rec.renderY = wy;
    rec.renderX = st(LD(rec.renderX) * rec.dFactor5, f);
    rec.renderY = st(LD(rec.renderY) * rec.dFactor5, f);
    if (f != ColourFault::None) return false;
    if (!BlendMethods(rec, state)) return false;
    rec.blendRed = st(LD(state.rawRed) * rec.dFactor5, f);
    rec.blendGreen = st(LD(state.rawGreen) * rec.dFactor5, f);
    rec.blendBlue = st(LD(state.rawBlue) * rec.dFactor5, f);
    if (f != ColourFault::None) return false;
    return ApplyColor(rec, state, picture, x, y);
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
