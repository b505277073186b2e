// Picture filters: the colour filters and the convolution filters with their
// kernel set-ups.
//
// Colour filters work pixel by pixel; on an 8-bit picture they change the
// palette and keep the indices. Each comes in two forms. Given a picture to
// keep (const), it makes a new one. Handed a picture (an rvalue) that owns its
// pixels, it filters them in place and returns that picture, as a window
// filters its own; a picture whose pixels are shared is left as it was and the
// result is new. A new result may lack storage (check valid()); the picture
// handed over is then left as it was too. Convolution filters give a 24-bit picture of the
// same size; pixels beyond the edges repeat the edge pixels. Results are rounded
// to the nearest integer (halves away from zero) and held to 0..255. Parameters
// that are not finite numbers count as their neutral values.
#pragma once

#include <functional>
#include <vector>

#include "picture.h"

namespace volmar::imaging {

// Channel offsets -255..255 added to red, green and blue.
Picture rgbFilter(const Picture& src, int red, int green, int blue);
Picture rgbFilter(Picture&& picture, int red, int green, int blue);
// Offsets -255..255 added to cyan (255 - red), magenta and yellow.
Picture cmyFilter(const Picture& src, int cyan, int magenta, int yellow);
Picture cmyFilter(Picture&& picture, int cyan, int magenta, int yellow);
// Offsets -255..255 added to the full-range Y, Cb and Cr of each pixel.
Picture ycbcrFilter(const Picture& src, int y, int cb, int cr);
Picture ycbcrFilter(Picture&& picture, int y, int cb, int cr);
// Hue turned by `hue` degrees; lightness and saturation (0..100) moved by
// -100..100.
Picture hlsFilter(const Picture& src, double hue, double lightness, double saturation);
Picture hlsFilter(Picture&& picture, double hue, double lightness, double saturation);
// Hue turned by `hue` degrees; saturation and value (0..100) moved by -100..100.
Picture hsvFilter(const Picture& src, double hue, double saturation, double value);
Picture hsvFilter(Picture&& picture, double hue, double saturation, double value);
// The hue filters run a make for processors with AVX where there is one; tests
// set this to run the other make, which gives the same colours.
void usePlainHueRowsForTests(bool plain);

// Brightness, contrast and gamma. With v = channel / 255:
// channel' = 255 * ((v ^ (1 / gamma) - 0.5) * contrast + 0.5) + brightness.
// Brightness 0, contrast 1 and gamma 1 leave every pixel as it is; a gamma not
// above 0 counts as 1.
struct BcgValues {
    int brightness = 0;
    double contrast = 1.0;
    double gamma = 1.0;
};
Picture bcgFilter(const Picture& src, const BcgValues& values);
Picture bcgFilter(Picture&& picture, const BcgValues& values);

// Grey from the weighted channels (weights normalised by their sum; weights
// that are negative or all zero give the standard luminance weights).
Picture grayscaleFilter(const Picture& src, double redWeight = 0.299, double greenWeight = 0.587,
                        double blueWeight = 0.114);
Picture grayscaleFilter(Picture&& picture, double redWeight = 0.299, double greenWeight = 0.587,
                        double blueWeight = 0.114);
// 255 - channel.
Picture negativeFilter(const Picture& src);
Picture negativeFilter(Picture&& picture);

// One separable part of a kernel: `scale` times the outer product of the
// symmetric 1-D `taps` (odd in number, centre in the middle) with themselves.
struct SeparablePart {
    double scale = 1.0;
    std::vector<double> taps;
};

// A square kernel of odd side. Each channel becomes sum(weight * channel) +
// bias; with `invertedMagnitude` it becomes 255 - |sum + bias| (contours).
//
// The kernel set-ups also give the same kernel as `centre` times the identity
// plus the sum of its `parts`, which convolve() applies as a row pass and a
// column pass each. It uses them only where they give the weights; any other
// kernel is applied whole.
struct ConvKernel {
    int side = 1;
    std::vector<double> weights{1.0};
    double bias = 0.0;
    bool invertedMagnitude = false;
    double centre = 1.0;
    std::vector<SeparablePart> parts;
};

// Kernel set-ups of the convolution filters. A standard deviation or radius
// that is not positive gives the identity kernel; kernels reach at most 25
// pixels from their centre.
ConvKernel gaussianKernel(double standardDeviation);
// Unsharp masking: identity + strength/100 * (identity - gaussian).
ConvKernel sharpenKernel(double strength, double standardDeviation);
// Fine detail raised: identity + strength/100 * (gaussian(sd) - gaussian(2 sd)).
ConvKernel detailKernel(double strength, double standardDeviation);
ConvKernel smoothKernel(double standardDeviation);
// Equal weights over the pixels within `radius` of the centre.
ConvKernel blurKernel(double radius);
// Edges as dark lines on white: 255 - |4 * (identity - gaussian)|.
ConvKernel contourKernel(double standardDeviation);

// Progress of a long filter: called with (rows done, rows) from time to time
// and once at the end.
using Progress = std::function<void(int position, int count)>;

// The kernel applied to every pixel; an 8-bit picture is read through its
// palette. Besides the result it takes buffers of a few rows: as many as the
// kernel is high.
Picture convolve(const Picture& src, const ConvKernel& kernel, const Progress& progress = {});

// The deferred "Sharpen" of the Image menu: strength 70, standard deviation 0.75.
Picture sharpen(const Picture& src, const Progress& progress = {});

// Defaults of the filter dialogs.
constexpr double kSharpenStrength = 70.0;
constexpr double kSharpenDeviation = 0.75;
constexpr double kDetailStrength = 100.0;
constexpr double kDetailDeviation = 0.75;
constexpr double kSmoothDeviation = 1.3;
constexpr double kBlurRadius = 2.5;
constexpr double kContourDeviation = 1.0;

}  // namespace volmar::imaging
