// Image files: reading BMP, DIB, RLE, JPEG (JIF, JPEG, JPG), PBM, PGM, PPM (binary
// and ASCII), PCX, PNG, TGA and TIFF; writing BMP, JPG, PBM, PGM, PNG, PPM, TGA and
// TIF with the process-wide image settings.
//
// Readers check every size and offset before they allocate or read: a broken,
// truncated or hostile file gives an error text and no picture. Files kept as
// palettes or greys (BMP up to 8 bits, colour-mapped and grey TGA, PCX of up to
// 256 colours, PBM, PGM, palette and grey PNG, grey JPEG) read as 8-bit
// pictures, all others (TIFF always) as 24-bit.
//
// Writers write 8-bit pictures with their palette where the format has one
// (BMP, PNG, TGA, TIFF; as grey where the palette is all grey for TIFF and
// JPEG) and 24-bit pictures as true colour; PBM keeps pixels darker than half
// as black, PGM keeps the luminance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "image_settings.h"
#include "picture.h"

namespace volmar::imaging {

enum class ImageFormat { Bmp, Jpeg, Pbm, Pgm, Ppm, Png, Tga, Tiff, Pcx };

// Bounds on what a reader accepts.
struct ReadLimits {
    int maxSide = 32768;
    int64_t maxPixels = int64_t(1) << 28;
    int64_t maxFileBytes = int64_t(1) << 30;
};

struct ReadResult {
    Picture picture;
    QString error;  // empty when the picture was read
    bool ok() const { return error.isEmpty(); }
};

// The format for reading: by the signature of the contents (BMP, JPEG, PNG,
// TIFF, PBM/PGM/PPM), otherwise by the file's extension (bmp, dib, rle, jif,
// jpeg, jpg, pbm, pcx, pgm, png, ppm, tga, tif, tiff; any case).
std::optional<ImageFormat> readFormatOf(const uint8_t* data, size_t size, const QString& path);
// The format for writing, by the extension: bmp (dib, rle), jpg (jpeg, jif, jpe),
// pbm, pgm, png, ppm, tga, tif (tiff).
std::optional<ImageFormat> writeFormatForPath(const QString& path);

// Decodes file contents held in memory. PBM, PGM and PPM read alike (the
// file's magic number decides).
ReadResult decodeImage(const uint8_t* data, size_t size, ImageFormat format,
                       const ImageSettings& settings = imageSettings(), const ReadLimits& limits = {});
// Reads an image file; the error text names the file. The kind of picture is
// told from the first bytes (or the extension), and the reader reads the file
// as it decodes, straight into the picture, never the whole file at once.
ReadResult readImageFile(const QString& path, const ImageSettings& settings = imageSettings(),
                         const ReadLimits& limits = {});

// Encodes a picture; returns an error text, empty on success.
QString encodeImage(const Picture& picture, ImageFormat format, QByteArray& out,
                    const ImageSettings& settings = imageSettings());
// Writes an image file in the format of its extension. The file is replaced
// only once the whole image has been written, and only a regular file is
// replaced (see replaceRegularFile). Returns an error text naming the file,
// empty on success.
QString writeImageFile(const Picture& picture, const QString& path, const ImageSettings& settings = imageSettings());

}  // namespace volmar::imaging
