// The process-wide image file settings that the Options dialog edits and the
// codecs read. They last until the program ends and are stored nowhere.
#pragma once

#include <cstdint>

namespace volmar::imaging {

// DCT methods of JPEG writing and reading (the values of the Options radios).
constexpr int kDctIntegerPrecise = 0;
constexpr int kDctIntegerFast = 1;
constexpr int kDctFloatingPoint = 2;

// TIFF compression values.
constexpr int kTiffCompressionNone = 1;
constexpr int kTiffCompressionPackBits = 32773;

// TIFF resolution units of the Options radios.
constexpr int kTiffResNoUnit = 0;
constexpr int kTiffResInch = 1;
constexpr int kTiffResCentimeter = 2;

struct ImageSettings {
    int JPEGWriteDCTMethod = kDctFloatingPoint;
    uint8_t JPEGWriteQuality = 80;  // libjpeg takes 1..100: 0 writes as 1, above 100 as 100
    bool JPEGWriteProgressive = false;
    int JPEGReadDCTMethod = kDctIntegerPrecise;
    bool PXMWriteBinary = false;
    int TIFFWriteCompression = kTiffCompressionNone;
    bool TIFFWriteCMYK = false;
    bool TIFFWriteWhiteIsZero = false;
    bool TIFFWriteByteOrderM = false;
    int TIFFWriteResUnit = kTiffResInch;
    // Horizontal numerator, denominator, vertical numerator, denominator.
    int32_t TIFFWriteResolution[4] = {300, 1, 300, 1};
    bool PNGWriteGamma = true;
    long double ScreenGamma = 1.8L;
    bool GammaCorrectionOnRead = true;
};

// The settings of this process.
ImageSettings& imageSettings();

// The quality setting as the Options dialog stores a typed integer: held
// within 0..100 (300 gives 100, -5 gives 0).
constexpr uint8_t qualityFromInteger(long long typed) {
    return uint8_t(typed < 0 ? 0 : typed > 100 ? 100 : typed);
}

}  // namespace volmar::imaging
