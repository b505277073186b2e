// Colouring of one pixel: the four engine results of the record are weighted
// into a point, blended into three channels, stretched, moved, rounded, folded
// into 0..255 and placed in one of six channel orders.
//
// The arithmetic runs in extended precision (long double) with every stored
// value rounded to double. The viewer runs without floating-point traps, so an
// overflow when a value is stored and an invalid rounding are detected here and
// end the pixel with a fault.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>

#include "VolmarShared.h"

namespace volmar::viewer {

enum class ColourFault { None, Overflow, Invalid };

// The colouring fields of a window besides its record.
struct ColourState {
    double rawRed = 0.0;
    double rawGreen = 0.0;
    double rawBlue = 0.0;
    int32_t channelRed = 0;
    int32_t channelGreen = 0;
    int32_t channelBlue = 0;
    // Each wrong number is reported once per picture or recolouring.
    bool blendReported = false;
    bool orderReported = false;
    ColourFault fault = ColourFault::None;

    void startPicture() {
        blendReported = false;
        orderReported = false;
        fault = ColourFault::None;
    }
};

constexpr int kBlendMethods = 9;
constexpr int kRgbOrders = 6;
extern const char* const kBlendCaptions[kBlendMethods];
extern const char* const kRgbOrderCaptions[kRgbOrders];

// Round to nearest, halves to even, into a 32-bit integer; false for NaN,
// infinities and values outside the 32-bit range.
bool roundToInt32(long double v, int32_t& out);

// Triangle fold: rises 0..255 over 0..255, falls over 256..511, period 512.
int32_t triangleFold(int32_t v);

// Pixel colour red + 256*green + 65536*blue.
constexpr uint32_t pixelColour(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r) + 256u * static_cast<uint32_t>(g) + 65536u * static_cast<uint32_t>(b);
}

// Sets a pixel given as red + 256*green + 65536*blue; outside the picture nothing.
void setPicturePixel(QImage& picture, int x, int y, uint32_t colour);
// Reads a pixel back in the same form (tests and picture operations).
uint32_t picturePixel(const QImage& picture, int x, int y);

// The blend method `blendMethod` of (renderX, renderY) into the raw channels.
// False when a fault ended it (state.fault tells which).
bool BlendMethods(FractalParams& rec, ColourState& state);

// What the colour step leaves for one pixel: a colour to set, or nothing when
// the channel order is wrong (the pixel keeps what it had).
struct PixelColour {
    bool set = false;
    uint32_t colour = 0;  // red + 256*green + 65536*blue
};

// Rounds, folds and orders the blended channels and sets pixel (x, y).
bool ApplyColor(FractalParams& rec, ColourState& state, QImage& picture, int x, int y);
// The same, handing the pixel's colour back instead of setting it.
bool ApplyColor(FractalParams& rec, ColourState& state, PixelColour& pixel);

// The whole colour step of one pixel: weights, second scaling, blend, ApplyColor.
bool ColourStep(FractalParams& rec, ColourState& state, QImage& picture, int x, int y);
bool ColourStep(FractalParams& rec, ColourState& state, PixelColour& pixel);

// One row of a picture, gathered pixel by pixel and written in one go: the
// loops that colour a whole picture touch the picture once per row. Pixels
// that get no colour keep what the picture has.
class PictureRow {
public:
    void begin(const QImage& picture, int y);
    void set(int x, uint32_t colour);
    void end(QImage& picture);

private:
    std::vector<QRgb> pixels_;
    std::vector<unsigned char> touched_;  // pixels that got a colour
    int count_ = 0;                       // how many
    int y_ = 0;
    int width_ = 0;
};

// The message for a fault that ended a draw or a recolouring.
QString faultText(ColourFault fault);

}  // namespace volmar::viewer
