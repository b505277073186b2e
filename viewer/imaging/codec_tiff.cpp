// TIFF files through libtiff, in memory. Reading goes through libtiff's RGBA
// interface, which knows every photometric kind the library supports, with the
// file's bytes handed to libtiff as a mapped file (strips and tiles are read
// straight from them); writing makes one strip-organised image with the
// settings' compression, byte order, colour kind and resolution.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

struct Memory {
    const Source* source = nullptr;  // reading
    std::vector<uint8_t>* out = nullptr;  // writing
    uint64_t size = 0;
    uint64_t pos = 0;
    char message[300] = {};
};

Memory* mem(thandle_t h) { return static_cast<Memory*>(h); }

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    Memory* m = mem(h);
    if (n <= 0 || !m->source || m->pos >= m->size) return 0;
    size_t k = 0;
    try {
        k = m->source->readAt(m->pos, buf, size_t(n));
    } catch (const CodecError&) {
        return -1;
    }
    m->pos += k;
    return tmsize_t(k);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
    Memory* m = mem(h);
    if (n < 0 || !m->out) return -1;
    const uint64_t end = m->pos + uint64_t(n);
    if (end > (uint64_t(1) << 32)) return -1;  // classic TIFF stays below 4 GiB
    try {
        if (end > m->out->size()) m->out->resize(size_t(end));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m->out->data() + m->pos, buf, size_t(n));
    m->pos = end;
    m->size = std::max<uint64_t>(m->size, end);
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    Memory* m = mem(h);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(m->pos);
    else if (whence == SEEK_END) base = int64_t(m->size);
    const int64_t to = base + int64_t(off);
    if (to < 0 || (!m->out && uint64_t(to) > m->size)) return toff_t(-1);
    m->pos = uint64_t(to);
    return m->pos;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return mem(h)->size; }
// Bytes held in memory are handed to libtiff as a mapped file; a file is
// read a strip or tile at a time.
int mapProc(thandle_t h, void** base, toff_t* size) {
    Memory* m = mem(h);
    if (!m->source || !m->source->memory()) return 0;
    *base = const_cast<uint8_t*>(m->source->memory());
    *size = m->size;
    return 1;
}
void unmapProc(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    Memory* m = static_cast<Memory*>(user);
    if (m->message[0] == '\0') {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::snprintf(m->message, sizeof m->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open libtiff handle that closes itself.
class Handle {
public:
    Handle(Memory& m, const char* mode, tmsize_t maxAlloc) {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts) return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, maxAlloc);
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &m);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &m);
        tif_ = TIFFClientOpenExt("memory", mode, &m, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                 unmapProc, opts);
        TIFFOpenOptionsFree(opts);
    }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    TIFF* get() const { return tif_; }
    void close() {
        if (tif_) TIFFClose(tif_);
        tif_ = nullptr;
    }

private:
    TIFF* tif_ = nullptr;
};

QString why(const Memory& m, const char* fallback) {
    return QString::fromLatin1(m.message[0] ? m.message : fallback);
}

// Refuses a picture that the file cannot hold at its compression's greatest
// ratio, before anything is allocated for it. Codings without such a ratio
// (JBIG, WebP, LERC: a few bytes can stand for a whole picture) are bounded by
// the picture limits alone.
void checkTiffHolds(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileBytes) {
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFIsCODECConfigured(compression))
        fail(QStringLiteral("TIFF compression %1 is not supported").arg(compression));
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    // The pixel data as stored, without the padding of strips or tiles.
    const uint64_t data = uint64_t(TIFFVStripSize64(tif, height)) * planes;
    if (data == 0) cannotHold();
    const uint64_t pixels = uint64_t(width) * height;
    switch (compression) {
    case COMPRESSION_NONE: checkFileHolds(data, fileBytes, ratio::kPlain); break;
    case COMPRESSION_LZW: checkFileHolds(data, fileBytes, ratio::kLzw); break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: checkFileHolds(data, fileBytes, ratio::kDeflate); break;
    case COMPRESSION_PACKBITS: checkFileHolds(data, fileBytes, ratio::kPackBits); break;
    case COMPRESSION_LZMA: checkFileHolds(data, fileBytes, ratio::kLzma); break;
    case COMPRESSION_ZSTD: checkFileHolds(data, fileBytes, ratio::kZstd); break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: checkFileHolds(uint64_t(height) * planes, fileBytes, ratio::kFaxRows); break;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG: checkFileHolds(pixels, fileBytes, ratio::kJpegPixels); break;
    case COMPRESSION_NEXT: checkFileHolds(uint64_t(height) * planes, fileBytes, ratio::kNextRows); break;
    case COMPRESSION_THUNDERSCAN: checkFileHolds(pixels, fileBytes, ratio::kThunderPixels); break;
    case COMPRESSION_PIXARLOG: checkFileHolds(pixels * samples, fileBytes, ratio::kPixarLogSamples); break;
    case COMPRESSION_SGILOG: checkFileHolds(pixels, fileBytes, ratio::kSgiLogPixels); break;
    case COMPRESSION_SGILOG24: checkFileHolds(pixels, fileBytes, ratio::kSgiLog24Pixels); break;
    default: break;
    }
}

// libtiff's RGBA interface multiplies colours marked as unassociated with
// their alpha (alpha 0 gives black), while it hands on colours marked as
// associated as they are stored. The picture keeps no alpha, and like every
// other reader it keeps the stored colours: unassociated alpha is marked
// associated before the image is read.
void takeColoursAsStored(TIFF* tif) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds) return;
    std::vector<uint16_t> marked(kinds, kinds + count);
    bool changed = false;
    for (uint16_t& kind : marked)
        if (kind == EXTRASAMPLE_UNASSALPHA) {
            kind = EXTRASAMPLE_ASSOCALPHA;
            changed = true;
        }
    if (changed) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, marked.data());
}

// The photometric kind that the file's first directory names, as stored
// (-1 when it cannot be told), read without libtiff, which replaces a
// palette that it cannot read by greys.
int firstPhotometric(const Source& source) {
    try {
        ByteReader in(source);
        const uint8_t* head = in.take(4);
        const bool little = head[0] == 'I';
        const bool big = head[2 + !little] == 43;  // BigTIFF
        auto number = [&](const uint8_t* p, int bytes) {
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i) v |= uint64_t(p[little ? i : bytes - 1 - i]) << (8 * i);
            return v;
        };
        if (big) in.skip(4);
        in.seek(number(in.take(big ? 8 : 4), big ? 8 : 4));
        const uint64_t count = number(in.take(big ? 8 : 2), big ? 8 : 2);
        for (uint64_t i = 0; i < count && i < 4096; ++i) {
            const uint8_t* e = in.take(big ? 20 : 12);
            if (number(e, 2) == TIFFTAG_PHOTOMETRIC && number(e + 2, 2) == TIFF_SHORT) return int(number(e + (big ? 12 : 8), 2));
        }
    } catch (const CodecError&) {
    }
    return -1;
}

// A picture of one compressed strip (an uncompressed one libtiff cuts into
// small strips of its own) in 8-bit RGB or grey, stored top row first: read
// a row at a time straight into the picture, where the RGBA interface would
// first decode the whole strip into a buffer as large as the picture. The
// colours are those the RGBA interface gives. Returns false, having read
// nothing, for every other layout.
bool readByRows(TIFF* tif, const Memory& m, Picture& pic) {
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, orientation = ORIENTATION_TOPLEFT,
             compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
    const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                      (samples == 1 || samples == 2);
    if (TIFFIsTiled(tif) || TIFFNumberOfStrips(tif) != 1 || bits != 8 || (!rgb && !grey) ||
        (planar != PLANARCONFIG_CONTIG && samples > 1) || orientation != ORIENTATION_TOPLEFT ||
        compression == COMPRESSION_NONE || compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG)
        return false;
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    const size_t width = size_t(pic.width());
    if (lineBytes < tmsize_t(width * samples)) return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    for (int y = 0; y < pic.height(); ++y) {
        if (TIFFReadScanline(tif, line.data(), uint32_t(y), 0) < 0 || m.message[0])
            fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "broken image data")));
        QRgb* row = pic.row24(y);
        const uint8_t* p = line.data();
        for (size_t x = 0; x < width; ++x, p += samples) {
            if (rgb) {
                row[x] = qRgb(p[0], p[1], p[2]);
            } else {
                const int v = inverted ? 255 - p[0] : p[0];
                row[x] = qRgb(v, v, v);
            }
        }
    }
    return true;
}

}  // namespace

Picture readTiff(const Source& source, const ReadLimits& limits) {
    Memory m;
    m.source = &source;
    m.size = source.size();
    const uint64_t size = m.size;
    Handle tif(m, "r", tmsize_t(std::min<int64_t>(limits.maxPixels * 4 + (int64_t(16) << 20), int64_t(1) << 31)));
    if (!tif.get()) {
        // The file ends where the directory's values should be: it was cut.
        if (std::strstr(m.message, "IO error during reading of")) cannotHold();
        fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "not a TIFF file")));
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    checkSize(width, height, limits);
    // libtiff reads a palette picture whose palette cannot be read (a file
    // cut short) as greys; such a file is refused.
    uint16_t photometric = 0;
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_PALETTE && firstPhotometric(source) == PHOTOMETRIC_PALETTE) cannotHold();
    takeColoursAsStored(tif.get());
    char problem[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), problem))
        fail(QStringLiteral("this kind of TIFF picture is not supported (%1)").arg(QString::fromLatin1(problem)));
    checkTiffHolds(tif.get(), width, height, size);
    Picture pic = newPicture(int(width), int(height), PictureDepth::Bits24);
    if (readByRows(tif.get(), m, pic)) return pic;
    // The RGBA raster is written straight into the picture's rows, which lie
    // back to back (4 bytes per pixel).
    std::vector<uint32_t> separate;
    uint32_t* raster = reinterpret_cast<uint32_t*>(pic.row24(0));
    const bool contiguous = pic.image().bytesPerLine() == qsizetype(width) * 4;
    if (!contiguous) {
        separate.resize(size_t(width) * height);
        raster = separate.data();
    }
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 1) || m.message[0])
        fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "broken image data")));
    for (uint32_t y = 0; y < height; ++y) {
        QRgb* row = pic.row24(int(y));
        const uint32_t* src = contiguous ? reinterpret_cast<const uint32_t*>(row) : raster + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = src[x];
            row[x] = qRgb(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)));
        }
    }
    return pic;
}

void writeTiff(const Picture& pic, const ImageSettings& settings, QByteArray& out) {
    std::vector<uint8_t> bytes;
    Memory m;
    m.out = &bytes;
    Handle tif(m, settings.TIFFWriteByteOrderM ? "wb" : "wl", 0);
    if (!tif.get()) fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "no handle")));
    TIFF* t = tif.get();
    const uint32_t w = uint32_t(pic.width()), h = uint32_t(pic.height());

    // The kind of image: grey (1, 4 or 8 bits), palette, RGB or CMYK.
    const bool indexed = pic.is8Bit();
    const bool gray = indexed && pic.hasGrayPalette();
    int grayBits = 8;
    if (gray) {
        bool two = true, sixteen = true;
        for (int i = 0; i < pic.paletteSize(); ++i) {
            const int g = redOf(pic.paletteColour(i));
            two = two && (g == 0 || g == 255);
            sixteen = sixteen && g % 17 == 0;
        }
        grayBits = two ? 1 : sixteen ? 4 : 8;
    }
    const bool cmyk = !indexed && settings.TIFFWriteCMYK;
    const int samples = indexed ? 1 : cmyk ? 4 : 3;
    const int bits = gray ? grayBits : 8;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 uint16_t(settings.TIFFWriteCompression == kTiffCompressionPackBits ? COMPRESSION_PACKBITS : COMPRESSION_NONE));
    std::vector<uint16_t> map[3];
    if (gray) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     uint16_t(settings.TIFFWriteWhiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    } else if (indexed) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_PALETTE));
        for (auto& channel : map) channel.assign(256, 0);
        for (int i = 0; i < pic.paletteSize(); ++i) {
            const Colour c = pic.paletteColour(i);
            map[0][size_t(i)] = uint16_t(redOf(c) * 257);
            map[1][size_t(i)] = uint16_t(greenOf(c) * 257);
            map[2][size_t(i)] = uint16_t(blueOf(c) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    } else if (cmyk) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
        TIFFSetField(t, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    }
    const int unit = settings.TIFFWriteResUnit;
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT,
                 uint16_t(unit == kTiffResNoUnit ? RESUNIT_NONE : unit == kTiffResCentimeter ? RESUNIT_CENTIMETER : RESUNIT_INCH));
    // The two resolutions go together (libtiff writes both or neither); a
    // denominator of 0 or a negative value leaves both out.
    const int32_t* res = settings.TIFFWriteResolution;
    if (res[0] >= 0 && res[1] > 0 && res[2] >= 0 && res[3] > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(double(res[0]) / res[1]));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(double(res[2]) / res[3]));
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

    std::vector<uint8_t> line(size_t((uint64_t(w) * samples * bits + 7) / 8));
    uint8_t grayOf[256] = {};
    for (int i = 0; i < pic.paletteSize(); ++i) grayOf[i] = uint8_t(redOf(pic.paletteColour(i)));
    const int top = (1 << bits) - 1;
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0);
        if (gray) {
            const uchar* src = pic.row8(int(y));
            for (uint32_t x = 0; x < w; ++x) {
                int v = grayOf[src[x]] * top / 255;
                if (settings.TIFFWriteWhiteIsZero) v = top - v;
                const uint64_t bit = uint64_t(x) * bits;
                line[size_t(bit / 8)] |= uint8_t(v << (8 - bits - int(bit % 8)));
            }
        } else if (indexed) {
            std::memcpy(line.data(), pic.row8(int(y)), w);
        } else {
            const QRgb* src = pic.row24(int(y));
            uint8_t* p = line.data();
            for (uint32_t x = 0; x < w; ++x) {
                if (cmyk) {
                    *p++ = uint8_t(255 - qRed(src[x]));
                    *p++ = uint8_t(255 - qGreen(src[x]));
                    *p++ = uint8_t(255 - qBlue(src[x]));
                    *p++ = 0;
                } else {
                    *p++ = uint8_t(qRed(src[x]));
                    *p++ = uint8_t(qGreen(src[x]));
                    *p++ = uint8_t(qBlue(src[x]));
                }
            }
        }
        if (TIFFWriteScanline(t, line.data(), y, 0) < 0)
            fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "scanline")));
    }
    if (!TIFFWriteDirectory(t) || m.message[0])
        fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "directory")));
    tif.close();
    if (m.message[0]) fail(QStringLiteral("the TIFF data cannot be written (%1)").arg(why(m, "")));
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace volmar::imaging::codec
