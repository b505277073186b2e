/*
 * Moves pictures between image files or memory and Picture objects. For reading, readImageFile
 * opens the file, picks a format from its first bytes or its extension, and decodeSource hands a
 * codec::Source to the reader of that format. For writing, encodeImage fills a byte array, which
 * writeImageFile then puts in place of the old file. The helpers in namespace codec report failure
 * by throwing CodecError; decodeSource and encodeImage catch it, and std::bad_alloc too, and turn
 * it into an error text, where an empty text means success.
 */
#include "image_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "codecs.h"
#include "regular_file.h"

namespace volmar::imaging {

namespace codec {

// Does not return: code after a call to it can rely on the condition that was tested.
void fail(const QString& message) { throw CodecError{message}; }

void checkSize(int64_t width, int64_t height, const ReadLimits& limits) {
    if (width <= 0 || height <= 0)
        fail(QStringLiteral("the picture has no pixels (%1 by %2)").arg(width).arg(height));
    // The sides are tested first, so the product is formed only from two values that fit an int
    // and cannot overflow 64 bits. With the default limits 32768 by 8192 is exactly 2^28 pixels
    // and passes; 32768 by 8193 is refused.
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        fail(QStringLiteral("the picture is too large (%1 by %2 pixels)").arg(width).arg(height));
}

// True when `units` can come out of `fileBytes` at a rate of `perStep` units for each
// `bytesPerStep` bytes. Multiplying across avoids the rounding of a division, and 128 bits hold a
// product of two 64-bit numbers. For 1000 units at 8 per byte, 125 bytes pass (1000 <= 1000) and
// 124 do not (1000 > 992).
bool fileCanHold(uint64_t units, uint64_t fileBytes, uint64_t perStep, uint64_t bytesPerStep) {
    using Wide = unsigned __int128;
    return Wide(units) * bytesPerStep <= Wide(fileBytes) * perStep;
}

// Meant to run before storage is allocated for a size that only the file's header claims.
void checkFileHolds(uint64_t units, uint64_t fileBytes, uint64_t perStep, uint64_t bytesPerStep) {
    if (!fileCanHold(units, fileBytes, perStep, bytesPerStep)) cannotHold();
}

void cannotHold() { fail(QStringLiteral("the file is truncated or corrupt")); }

void truncated() { cannotHold(); }

// Gives the number of bytes copied, which is below n when the source ends first; callers must
// compare it with what they asked for.
size_t Source::readAt(uint64_t offset, void* to, size_t n) const {
    if (offset >= size_) return 0;
    // The subtraction cannot wrap, as offsets at or past the end have already returned.
    n = size_t(std::min<uint64_t>(n, size_ - offset));
    if (data_) {
        std::memcpy(to, data_ + offset, n);
        return n;
    }
    // pread may deliver less than asked, so the rest is requested until n bytes are there. It
    // takes its offset as an argument and leaves the file position alone, so reads may come in any
    // order.
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, static_cast<uint8_t*>(to) + done, n - done, off_t(offset + done));
        if (got < 0) {
            // A signal interrupted the call before it read anything; the same read is tried again.
            if (errno == EINTR) continue;
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (got == 0) break;  // the file has become shorter
        done += size_t(got);
    }
    return done;
}

// Returns at least n bytes starting at pos_, or throws. The pointer leads into window_, so the
// next fill() overwrites or moves what it points to.
const uint8_t* ByteReader::fill(size_t n) {
    // A window from the position on: reading on from there needs no new
    // read for a while.
    constexpr size_t kWindow = size_t(1) << 18;
    const size_t length = size_t(std::min<uint64_t>(std::max(n, kWindow), remaining()));
    // The buffer only grows; its size can therefore exceed the bytes that count, which
    // windowLength_ tells.
    if (window_.size() < length) window_.resize(length);
    const size_t got = source_.readAt(pos_, window_.data(), length);
    // The length was held to remaining(), so a request past the end shows up here: with 10 bytes
    // remaining and n = 16, at most 10 arrive and the read fails.
    if (got < n) truncated();
    windowAt_ = pos_;
    windowLength_ = got;
    return window_.data();
}

// A Picture that could not get its memory is turned into an error here, so readers that use
// newPicture() can write rows without testing valid() themselves.
static void checkStorage(const Picture& p) {
    if (!p.valid())
        fail(QStringLiteral("not enough memory for a picture of %1 by %2 pixels").arg(p.width()).arg(p.height()));
}

Picture newPicture(int width, int height, PictureDepth depth) {
    Picture p(width, height, depth);
    checkStorage(p);
    return p;
}

Picture newPicture(int width, int height, const QList<QRgb>& palette) {
    Picture p(width, height, palette);
    checkStorage(p);
    return p;
}

}  // namespace codec

namespace {

// suffix() is the part after the last dot, so "scan.old.TIF" counts as tif.
std::optional<ImageFormat> formatOfExtension(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"bmp" || ext == u"dib" || ext == u"rle") return ImageFormat::Bmp;
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jif" || ext == u"jpe") return ImageFormat::Jpeg;
    if (ext == u"pbm") return ImageFormat::Pbm;
    if (ext == u"pgm") return ImageFormat::Pgm;
    if (ext == u"ppm") return ImageFormat::Ppm;
    if (ext == u"png") return ImageFormat::Png;
    if (ext == u"tga") return ImageFormat::Tga;
    if (ext == u"tif" || ext == u"tiff") return ImageFormat::Tiff;
    if (ext == u"pcx") return ImageFormat::Pcx;
    return std::nullopt;
}

// The length is tested first, so memcmp never reads past short data. n is passed rather than
// measured because the TIFF signatures contain a zero byte.
bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

}  // namespace

// Contents win over the name: PNG data in a file called photo.jpg is read as PNG. TGA and PCX are
// not tested for here and are known by their extension alone.
std::optional<ImageFormat> readFormatOf(const uint8_t* data, size_t size, const QString& path) {
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (startsWith(data, size, "\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4)) return ImageFormat::Tiff;
    if (startsWith(data, size, "BM", 2)) return ImageFormat::Bmp;
    // P1 to P6 all give Ppm, since decodeSource sends the three PNM formats to the same reader.
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6') return ImageFormat::Ppm;
    return formatOfExtension(path);
}

std::optional<ImageFormat> writeFormatForPath(const QString& path) {
    const auto format = formatOfExtension(path);
    // PCX can be read but not written. An optional without a value compares unequal to Pcx and is
    // passed on by the next return.
    if (format == ImageFormat::Pcx) return std::nullopt;
    return format;
}

namespace {

// Runs the reader for `format`. A result holds either a picture or an error text, not both;
// exceptions other than the two caught here pass through to the caller.
ReadResult decodeSource(const codec::Source& source, ImageFormat format, const ImageSettings& settings,
                        const ReadLimits& limits) {
    ReadResult result;
    try {
        switch (format) {
        case ImageFormat::Bmp: result.picture = codec::readBmp(source, limits); break;
        case ImageFormat::Jpeg: result.picture = codec::readJpeg(source, settings, limits); break;
        case ImageFormat::Pbm:
        case ImageFormat::Pgm:
        case ImageFormat::Ppm: result.picture = codec::readPnm(source, limits); break;
        case ImageFormat::Png: result.picture = codec::readPng(source, settings, limits); break;
        case ImageFormat::Tga: result.picture = codec::readTga(source, limits); break;
        case ImageFormat::Tiff: result.picture = codec::readTiff(source, limits); break;
        case ImageFormat::Pcx: result.picture = codec::readPcx(source, limits); break;
        }
    } catch (const codec::CodecError& e) {
        // Drops whatever the result held, so that no picture accompanies the error.
        result.picture = Picture();
        result.error = e.message;
    } catch (const std::bad_alloc&) {
        result.picture = Picture();
        result.error = QStringLiteral("not enough memory to read the picture");
    }
    return result;
}

}  // namespace

ReadResult decodeImage(const uint8_t* data, size_t size, ImageFormat format, const ImageSettings& settings,
                       const ReadLimits& limits) {
    // Source::readAt takes its bytes from memory only when data_ is not null. Null data therefore
    // becomes a pointer to this byte with size 0, which reads as an empty source instead of going
    // to a file descriptor.
    static const uint8_t nothing = 0;
    return decodeSource(codec::Source(data ? data : &nothing, data ? size : 0), format, settings, limits);
}

// The source uses the descriptor of `file`, which QFile closes when destroyed, so `file` has to
// stay alive until decoding ends.
ReadResult readImageFile(const QString& path, const ImageSettings& settings, const ReadLimits& limits) {
    ReadResult result;
    // Sets the error in `result` and returns a copy of it, so each failure leaves in one
    // statement.
    auto failed = [&](const QString& why) {
        result.error = QStringLiteral("Cannot read the image file \"%1\": %2").arg(path, why);
        return result;
    };
    // Only a regular file, whose length is known before anything is read.
    QFile file;
    int64_t size = 0;
    QString why;
    if (!openRegularFile(path, file, size, why)) return failed(why);
    if (size > limits.maxFileBytes) return failed(QStringLiteral("the file is too large"));
    // The kind of picture from the first bytes; the rest is read by the
    // reader as it goes, straight into the picture.
    const codec::Source source(int(file.handle()), uint64_t(size));
    // Sixteen bytes cover the longest signature tested, the 8 bytes of PNG. A shorter file gives a
    // smaller headLength, which readFormatOf respects.
    uint8_t head[16] = {};
    size_t headLength = 0;
    // This read happens outside decodeSource, so its CodecError has to be caught here.
    try {
        headLength = source.readAt(0, head, sizeof head);
    } catch (const codec::CodecError& e) {
        return failed(e.message);
    }
    const auto format = readFormatOf(head, headLength, path);
    if (!format) return failed(QStringLiteral("the file is not a picture of a known kind"));
    // Reads go by offset, so the reader can start again at byte 0 although the head has been read.
    result = decodeSource(source, *format, settings, limits);
    // `why` refers to result.error itself here; the longer text is complete before it is assigned
    // over the old one.
    if (!result.ok()) return failed(result.error);
    return result;
}

// `out` is emptied at the start and again on failure, so it never keeps old or half-written bytes
// next to an error.
QString encodeImage(const Picture& picture, ImageFormat format, QByteArray& out, const ImageSettings& settings) {
    out.clear();
    try {
        if (picture.isEmpty())
            codec::fail(QStringLiteral("the picture has no pixels (%1 by %2)").arg(picture.width()).arg(picture.height()));
        if (!picture.valid()) codec::fail(QStringLiteral("the picture has no storage"));
        switch (format) {
        case ImageFormat::Bmp: codec::writeBmp(picture, out); break;
        case ImageFormat::Jpeg: codec::writeJpeg(picture, settings, out); break;
        // The number tells the shared PNM writer which of the three kinds to produce.
        case ImageFormat::Pbm: codec::writePnm(picture, 1, settings.PXMWriteBinary, out); break;
        case ImageFormat::Pgm: codec::writePnm(picture, 2, settings.PXMWriteBinary, out); break;
        case ImageFormat::Ppm: codec::writePnm(picture, 3, settings.PXMWriteBinary, out); break;
        case ImageFormat::Png: codec::writePng(picture, settings, out); break;
        case ImageFormat::Tga: codec::writeTga(picture, out); break;
        case ImageFormat::Tiff: codec::writeTiff(picture, settings, out); break;
        // Reached only by a direct call with Pcx, as writeFormatForPath does not offer it. The
        // throw is caught below like any other writer's error.
        case ImageFormat::Pcx: codec::fail(QStringLiteral("PCX pictures cannot be written"));
        }
    } catch (const codec::CodecError& e) {
        out.clear();
        return e.message;
    } catch (const std::bad_alloc&) {
        out.clear();
        return QStringLiteral("not enough memory to write the picture");
    }
    return QString();
}

QString writeImageFile(const Picture& picture, const QString& path, const ImageSettings& settings) {
    auto failed = [&](const QString& why) {
        return QStringLiteral("Cannot write the image file \"%1\": %2").arg(path, why);
    };
    // Settled before any encoding, so an unknown extension costs no work.
    const auto format = writeFormatForPath(path);
    if (!format) return failed(QStringLiteral("the extension names no picture format that can be written"));
    // The whole image is encoded in memory first; an encoding error returns before the file on
    // disk is touched.
    QByteArray bytes;
    const QString error = encodeImage(picture, *format, bytes, settings);
    if (!error.isEmpty()) return failed(error);
    QString why;
    if (!replaceRegularFile(path, bytes.constData(), size_t(bytes.size()), why)) return failed(why);
    return QString();
}

}  // namespace volmar::imaging
