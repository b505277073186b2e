// TIFF files through libtiff, in memory or read from a file as they are
// decoded. RGB and grey pictures of 8 or 16 bits are decoded here strip by
// strip or tile by tile; every other kind goes through libtiff's RGBA
// interface, which knows every photometric kind the library supports. Bytes
// held in memory are handed to libtiff as a mapped file. Writing makes one
// strip-organised image with the settings' compression, byte order, colour
// kind and resolution.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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
        // Many of libtiff's messages begin with the handle's name, which is
        // empty here: ": Bad value ..." reads "Bad value ...".
        const char* said = text;
        while (said[0] == ':' || (said != text && said[0] == ' ')) ++said;
        const bool named = module && module[0];
        std::snprintf(m->message, sizeof m->message, "%s%s%s", named ? module : "", named ? ": " : "", said);
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open libtiff handle that closes itself.
class Handle {
public:
    Handle(Memory& m, const char* mode, tmsize_t maxAlloc) { open(m, mode, maxAlloc); }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    TIFF* get() const { return tif_; }
    // Opens the file (again, from its start) in `mode`.
    void open(Memory& m, const char* mode, tmsize_t maxAlloc) {
        close();
        m.pos = 0;
        m.message[0] = '\0';
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts) return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, maxAlloc);
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &m);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &m);
        // No name: libtiff puts the name of the handle in some of its
        // messages, and the reader's caller names the file.
        tif_ = TIFFClientOpenExt("", mode, &m, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                 unmapProc, opts);
        TIFFOpenOptionsFree(opts);
    }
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

// Files of up to this many strips or tiles have their tables of offsets and
// byte counts loaded whole when they are opened; the tables of larger ones
// are loaded as the blocks are read (see readTiff).
constexpr uint32_t kWholeTables = 65536;

uint32_t blocksOf(TIFF* tif) { return TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif); }

// Whether the file keeps the bits of each byte in the other order (least
// significant first).
bool bitsReversed(TIFF* tif) {
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    return fillOrder == FILLORDER_LSB2MSB;
}

// Refuses a picture that the file cannot hold at its compression's greatest
// ratio, before anything is allocated for it. Returns false for a coding
// without such a ratio (JBIG, WebP, LERC: a few bytes can stand for a whole
// picture), which the file does not bound: its first strip or tile must
// decode before the picture is made.
bool checkTiffHolds(TIFF* tif, uint32_t width, uint32_t height, uint64_t fileBytes) {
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
    default: return false;
    }
    return true;
}

// A JBIG stream begins with a header of 20 bytes that states its own
// picture: its bit planes, width and height (bytes 2, 4 to 7 and 8 to 11,
// highest byte first). The JBIG decoder allocates by them, all planes of the
// whole picture, before it decodes anything, and ends the process where it
// cannot; libtiff compares them with its strip only once the decoder is done.
// A stream of one plane that the TIFF's one strip holds is decoded; any other
// is refused before the decoder sees it. (libtiff's decoder takes JBIG in one
// strip only, and a stream too short for its header fails in the decoder
// before anything is allocated.)
void checkJbigHeader(TIFF* tif, const Source& source, uint32_t width, uint32_t height) {
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rows = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JBIG || TIFFIsTiled(tif) || TIFFNumberOfStrips(tif) != 1) return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    rows = std::min(rows, height);
    uint8_t head[20];
    if (TIFFGetStrileByteCount(tif, 0) < sizeof head ||
        source.readAt(TIFFGetStrileOffset(tif, 0), head, sizeof head) < sizeof head)
        return;
    // libtiff stores the stream with the bits of each byte reversed in a file
    // of the usual fill order (and as it is in the other).
    if (!bitsReversed(tif)) TIFFReverseBits(head, sizeof head);
    const auto number = [&](int at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    const uint32_t planes = head[2], streamWidth = number(4), streamHeight = number(8);
    if (planes != 1 || streamWidth > width || streamHeight > rows)
        fail(QStringLiteral("the JBIG data of the TIFF claims a picture of %1 by %2 pixels in %3 bit planes, which "
                            "does not fit its strip of %4 by %5 pixels")
                 .arg(streamWidth)
                 .arg(streamHeight)
                 .arg(planes)
                 .arg(width)
                 .arg(rows));
}

// The picture that a WebP stream states in its header (`n` bytes of its
// start): in its RIFF file or bare, lossy ("VP8 ": 14 bits each after the
// start code of a key frame), lossless ("VP8L": 14 bits each less one, after
// its signature) or extended ("VP8X": the canvas, 24 bits each less one,
// which libwebp holds the image within to equal). False where none is told.
bool webpPictureOf(const uint8_t* p, size_t n, uint32_t& width, uint32_t& height) {
    const auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(p[at + size_t(i)]) << (8 * i);
        return v;
    };
    const auto lossy = [&] { return n >= 10 && p[3] == 0x9d && p[4] == 0x01 && p[5] == 0x2a; };
    const auto lossless = [&] { return n >= 5 && p[0] == 0x2f && (p[4] >> 5) == 0; };
    if (n >= 20 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        const bool extended = std::memcmp(p + 12, "VP8X", 4) == 0, simple = std::memcmp(p + 12, "VP8 ", 4) == 0,
                   bare = std::memcmp(p + 12, "VP8L", 4) == 0;
        p += 20, n -= 20;
        if (extended && n >= 10) {
            width = le(4, 3) + 1, height = le(7, 3) + 1;
            return true;
        }
        if ((simple && !lossy()) || (bare && !lossless()) || (!simple && !bare)) return false;
    }
    if (lossy()) {
        width = le(6, 2) & 0x3fff, height = le(8, 2) & 0x3fff;
        return true;
    }
    if (lossless()) {
        width = (le(1, 4) & 0x3fff) + 1, height = ((le(1, 4) >> 14) & 0x3fff) + 1;
        return true;
    }
    return false;
}

// libwebp reads the whole header of a lossless stream, which may hold images
// of up to a quarter of the side of its picture each (a few bytes can stand
// for hundreds of megabytes), before it compares the stream's picture with
// the strip or tile that it is to fill. A TIFF any of whose WebP streams
// claims more than its strip or tile is refused before any is decoded. (A
// stream too short for its header fails in the decoder; libtiff takes WebP
// with the samples of a pixel together only.)
void checkWebpHeaders(TIFF* tif, const Source& source, uint32_t width, uint32_t height) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_WEBP) return;
    const bool reversed = bitsReversed(tif);
    const bool tiled = TIFFIsTiled(tif);
    uint32_t blockWidth = width, blockHeight = height, rows = height;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::max<uint32_t>(std::min(rows, height), 1);
    }
    const uint32_t strips = (height - 1) / rows + 1;
    for (uint32_t block = 0, blocks = blocksOf(tif); block < blocks; ++block) {
        // The last strip of the picture may have fewer rows.
        if (!tiled) blockHeight = std::min(rows, height - block % strips * rows);
        uint8_t head[30];
        const size_t n = size_t(std::min<uint64_t>(TIFFGetStrileByteCount(tif, block), sizeof head));
        const size_t got = n ? source.readAt(TIFFGetStrileOffset(tif, block), head, n) : 0;
        // libtiff hands the stream on with the bits of each byte reversed in
        // a file of the other fill order.
        if (reversed) TIFFReverseBits(head, tmsize_t(got));
        uint32_t streamWidth = 0, streamHeight = 0;
        if (webpPictureOf(head, got, streamWidth, streamHeight) &&
            (streamWidth > blockWidth || streamHeight > blockHeight))
            fail(QStringLiteral("the WebP data of the TIFF claims a picture of %1 by %2 pixels, which does not fit its "
                                "%3 of %4 by %5 pixels")
                     .arg(streamWidth)
                     .arg(streamHeight)
                     .arg(tiled ? QStringLiteral("tile") : QStringLiteral("strip"))
                     .arg(blockWidth)
                     .arg(blockHeight));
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

// A buffer that reads as zeros. A large one takes fresh pages of the system,
// which take no memory until they are written: a decoder that fails early
// touches little of a block that a file only claims.
class ZeroedBuffer {
public:
    explicit ZeroedBuffer(uint64_t size) {
        if (size > uint64_t(SIZE_MAX)) fail(QStringLiteral("not enough memory to read the picture"));
        bytes_.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_t(size), 1), 1)));
        if (!bytes_) fail(QStringLiteral("not enough memory to read the picture"));
    }
    uint8_t* get() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
};

[[noreturn]] void cannotRead(const Memory& m) {
    fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "broken image data")));
}

// Where the pixel stored at column x of row y shows, by the Orientation tag:
// 1 to 4 keep rows as rows (2 and 3 mirror them, 3 and 4 turn the picture
// upside down); 5 to 8 exchange rows and columns, the first stored row being
// the left (5, 8) or right (6, 7) column and the first stored column the top
// (5, 6) or bottom (7, 8) row. Any other value is taken as 1.
struct Placement {
    int orientation = ORIENTATION_TOPLEFT;
    uint32_t width = 0, height = 0;  // as stored
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT; }
    uint32_t shownWidth() const { return transposed() ? height : width; }
    uint32_t shownHeight() const { return transposed() ? width : height; }
    // The index of the stored pixel (x, y) in the shown picture, rows of
    // `stride` pixels.
    size_t at(uint32_t x, uint32_t y, size_t stride) const {
        uint32_t X = x, Y = y;
        switch (orientation) {
        case ORIENTATION_TOPRIGHT: X = width - 1 - x; break;
        case ORIENTATION_BOTRIGHT: X = width - 1 - x; Y = height - 1 - y; break;
        case ORIENTATION_BOTLEFT: Y = height - 1 - y; break;
        case ORIENTATION_LEFTTOP: X = y; Y = x; break;
        case ORIENTATION_RIGHTTOP: X = height - 1 - y; Y = x; break;
        case ORIENTATION_RIGHTBOT: X = height - 1 - y; Y = width - 1 - x; break;
        case ORIENTATION_LEFTBOT: X = y; Y = width - 1 - x; break;
        default: break;
        }
        return size_t(Y) * stride + X;
    }
    // How far the shown index moves for one stored column to the right
    // (stepX) and one stored row down (stepY), rows of `stride` pixels.
    ptrdiff_t stepX(size_t stride) const {
        const ptrdiff_t row = ptrdiff_t(stride);
        switch (orientation) {
        case ORIENTATION_TOPRIGHT:
        case ORIENTATION_BOTRIGHT: return -1;
        case ORIENTATION_LEFTTOP:
        case ORIENTATION_RIGHTTOP: return row;
        case ORIENTATION_RIGHTBOT:
        case ORIENTATION_LEFTBOT: return -row;
        default: return 1;
        }
    }
    ptrdiff_t stepY(size_t stride) const {
        const ptrdiff_t row = ptrdiff_t(stride);
        switch (orientation) {
        case ORIENTATION_BOTRIGHT:
        case ORIENTATION_BOTLEFT: return -row;
        case ORIENTATION_LEFTTOP:
        case ORIENTATION_LEFTBOT: return 1;
        case ORIENTATION_RIGHTTOP:
        case ORIENTATION_RIGHTBOT: return -1;
        default: return row;
        }
    }
};

Placement placementOf(TIFF* tif, uint32_t width, uint32_t height) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    return Placement{orientation, width, height};
}

// The pictures decoded here rather than through the RGBA interface: RGB or
// grey (black or white is zero) in samples of 8 or 16 bits, unsigned (or of
// no stated format, read as unsigned) or signed, with any extra samples
// (alpha, dropped: the colours are kept as stored), samples of a pixel
// together or in planes, in strips or tiles, in every coding but JPEG (whose
// colour handling stays libtiff's); and palette pictures of 1, 2, 4 or 8
// bits without extra samples. The RGBA interface misreads some of them
// (16-bit grey and grey with alpha in partial tiles, grey with alpha in
// planes where white is zero, signed samples as their bit patterns), it
// refuses plain tiles of no whole number of KiB from a file read as it goes,
// and it reads a block at a time with costs of its own per block (a picture
// in tiles of one pixel took seconds); the decoder here also puts each pixel
// straight where it shows, in every orientation.
// Signed samples are shown from their least value (black) to their greatest
// (white), 0 in the middle: -128 to 127 as 0 to 255, and 16-bit ones the
// same way to the nearest 8-bit value. A palette's colours are taken as
// libtiff's RGBA interface takes them: as 8-bit values where none is above
// 255, else their high bytes.
struct Samples {
    int colours = 3;        // 3 (RGB) or 1 (grey, or a palette's index)
    int perPixel = 3;       // samples of a pixel, extra ones included
    int bytes = 1;          // of a sample: 1 or 2
    int bits = 8;           // of a sample: 8 or 16; a palette's index 1, 2, 4 or 8
    bool separate = false;  // one plane a sample
    bool inverted = false;  // white is zero
    bool isSigned = false;  // two's complement samples
    std::vector<QRgb> palette;  // the colours of a palette picture (2^bits of them), else empty
    // Bytes from one pixel to the next within a decoded row.
    size_t step() const { return size_t(separate ? 1 : perPixel) * size_t(bytes); }
    // Bytes of `count` pixels of a decoded row.
    uint64_t rowBytes(uint64_t count) const {
        return palette.empty() ? count * step() : (count * uint64_t(bits) + 7) / 8;
    }
};

[[noreturn]] void signedNotSupported() {
    fail(QStringLiteral("this kind of TIFF picture is not supported (signed samples are read only in RGB and grey "
                        "pictures of 8 or 16 bits)"));
}

// A palette picture that is decoded here, or none.
std::optional<Samples> paletteSamples(TIFF* tif, uint16_t bits, uint16_t perPixel) {
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || perPixel != 1) return std::nullopt;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return std::nullopt;
    const size_t count = size_t(1) << bits;
    bool wide = false;
    for (size_t i = 0; i < count; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    const int shift = wide ? 8 : 0;
    Samples s;
    s.colours = 1;
    s.perPixel = 1;
    s.bits = bits;
    for (size_t i = 0; i < count; ++i) s.palette.push_back(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    return s;
}

std::optional<Samples> plainSamples(TIFF* tif) {
    uint16_t bits = 1, perPixel = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, format = SAMPLEFORMAT_UINT,
             compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool isSigned = format == SAMPLEFORMAT_INT;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        if (isSigned) signedNotSupported();
        return std::nullopt;
    }
    const bool rgb = photometric == PHOTOMETRIC_RGB && perPixel >= 3;
    const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && perPixel >= 1;
    const bool integers = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID || isSigned;
    const bool jpeg = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG;
    if (photometric == PHOTOMETRIC_PALETTE && !isSigned && integers && !jpeg) return paletteSamples(tif, bits, perPixel);
    if ((!rgb && !grey) || (bits != 8 && bits != 16) || !integers || jpeg) {
        if (isSigned) signedNotSupported();
        return std::nullopt;
    }
    Samples s;
    s.colours = rgb ? 3 : 1;
    s.perPixel = perPixel;
    s.bytes = bits / 8;
    s.bits = bits;
    s.separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
    s.inverted = photometric == PHOTOMETRIC_MINISWHITE;
    s.isSigned = isSigned;
    return s;
}

// A sample in 8 bits; a 16-bit one (in the machine's order, as libtiff hands
// it on) to the nearest. A signed one counts from its least value.
inline int eightBits(const uint8_t* p, int bytes, bool isSigned) {
    if (bytes == 1) return isSigned ? *p ^ 0x80 : *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    if (isSigned) v ^= 0x8000;
    return (v + 128) / 257;
}

// The shown picture's pixels, for placing stored pixels into it.
struct Target {
    QRgb* pixels;
    size_t stride;  // pixels a row
    Placement place;
};

// Places `rows` decoded rows of `count` pixels each (the rows `srcStride`
// bytes apart), the first pixel stored at column `left` of row `top`, into
// the picture; `pixel(out, row, i)` sets the shown pixel `out` from pixel `i`
// of the decoded row `row`. Where rows and columns are exchanged, a stored
// row is a shown column: the rows are taken a few at a time and their pixels
// column by column, so that the writes go along shown rows.
template <typename Pixel>
void placeRows(const Target& to, const uint8_t* src, size_t srcStride, uint32_t left, uint32_t top, uint32_t count,
               uint32_t rows, Pixel pixel) {
    const ptrdiff_t dx = to.place.stepX(to.stride), dy = to.place.stepY(to.stride);
    if (!to.place.transposed()) {
        for (uint32_t r = 0; r < rows; ++r) {
            QRgb* out = to.pixels + to.place.at(left, top + r, to.stride);
            const uint8_t* row = src + r * srcStride;
            for (uint32_t i = 0; i < count; ++i, out += dx) pixel(*out, row, i);
        }
        return;
    }
    constexpr uint32_t kRowsTogether = 32;
    for (uint32_t r0 = 0; r0 < rows; r0 += kRowsTogether) {
        const uint32_t n = std::min(kRowsTogether, rows - r0);
        const uint8_t* first = src + r0 * srcStride;
        QRgb* column = to.pixels + to.place.at(left, top + r0, to.stride);
        for (uint32_t i = 0; i < count; ++i, column += dx) {
            QRgb* out = column;
            const uint8_t* row = first;
            for (uint32_t r = 0; r < n; ++r, out += dy, row += srcStride) pixel(*out, row, i);
        }
    }
}

// Puts `rows` decoded rows (see placeRows) into the picture: every colour
// (samples together, or a palette's index), or the colour of `plane`
// (planes).
void putRows(const Target& to, const Samples& s, const uint8_t* src, size_t srcStride, uint32_t left, uint32_t top,
             uint32_t count, uint32_t rows, int plane) {
    const size_t step = s.step();
    const int bytes = s.bytes;
    const bool isSigned = s.isSigned;
    if (!s.palette.empty()) {
        const QRgb* colours = s.palette.data();
        const int bits = s.bits;
        if (bits == 8) {
            placeRows(to, src, srcStride, left, top, count, rows,
                      [colours](QRgb& out, const uint8_t* row, uint32_t i) { out = colours[row[i]]; });
        } else {
            const unsigned mask = (1u << bits) - 1;
            placeRows(to, src, srcStride, left, top, count, rows, [=](QRgb& out, const uint8_t* row, uint32_t i) {
                const uint32_t bit = i * uint32_t(bits);
                out = colours[(row[bit >> 3] >> (8 - bits - int(bit & 7))) & mask];
            });
        }
    } else if (s.colours == 1) {
        const int flip = s.inverted ? 255 : 0;
        placeRows(to, src, srcStride, left, top, count, rows, [=](QRgb& out, const uint8_t* row, uint32_t i) {
            const int v = eightBits(row + i * step, bytes, isSigned) ^ flip;
            out = qRgb(v, v, v);
        });
    } else if (!s.separate) {
        placeRows(to, src, srcStride, left, top, count, rows, [=](QRgb& out, const uint8_t* row, uint32_t i) {
            const uint8_t* p = row + i * step;
            out = qRgb(eightBits(p, bytes, isSigned), eightBits(p + bytes, bytes, isSigned),
                       eightBits(p + 2 * bytes, bytes, isSigned));
        });
    } else if (plane == 0) {
        placeRows(to, src, srcStride, left, top, count, rows, [=](QRgb& out, const uint8_t* row, uint32_t i) {
            out = qRgb(eightBits(row + i * step, bytes, isSigned), 0, 0);
        });
    } else {
        const int shift = plane == 1 ? 8 : 0;
        placeRows(to, src, srcStride, left, top, count, rows, [=](QRgb& out, const uint8_t* row, uint32_t i) {
            out |= QRgb(eightBits(row + i * step, bytes, isSigned)) << shift;
        });
    }
}

// a * b, or the greatest value where that does not fit.
uint64_t times(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// What reading a picture takes besides the picture: the largest block of
// decoded samples held at once, all the samples decoded, and libtiff's
// tables of where the blocks read lie in the file.
struct Work {
    uint64_t first = 0;  // decoded of the first strip or tile
    uint64_t block = 0;
    uint64_t decoded = 0;
    uint64_t tables = 0;
    uint64_t lastRead = 0;  // the blocks read are those before it
};

// What libtiff's tables take (an offset and a byte count of 8 bytes each a
// block) when the blocks before `lastRead` are read: loaded whole, every
// block's; loaded as the blocks are read, a file of fewer than 2^20 blocks
// has all of them made at the first block, a larger one has them grown to
// twice the last block read (at least 2^20), never beyond its blocks.
uint64_t tablesOf(uint64_t blocks, uint64_t lastRead) {
    const uint64_t many = uint64_t(1) << 20;
    const uint64_t entries = blocks < many ? blocks : std::min(blocks, 2 * std::max(lastRead, many / 2));
    return entries * 16;
}

// The work of reading with the decoder here (`samples`) or through the RGBA
// interface (none).
Work workOf(TIFF* tif, const std::optional<Samples>& samples, uint32_t width, uint32_t height) {
    uint16_t planar = PLANARCONFIG_CONTIG, perPixel = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    const bool separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
    // Planes read: the colours here; up to four (colours and alpha) there.
    const uint64_t planes = !separate ? 1 : samples ? uint64_t(samples->colours) : std::min<uint64_t>(perPixel, 4);
    Work w;
    // The planes are read in their order, the first `planes` of them.
    const uint64_t blocks = blocksOf(tif);
    const uint64_t perPlane = planar == PLANARCONFIG_SEPARATE ? blocks / std::max<uint16_t>(perPixel, 1) : blocks;
    w.lastRead = std::min(blocks, perPlane * planes);
    w.tables = tablesOf(blocks, w.lastRead);
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0) return w;
        const uint64_t across = (uint64_t(width) + tileWidth - 1) / tileWidth;
        const uint64_t down = (uint64_t(height) + tileHeight - 1) / tileHeight;
        if (samples) {
            const uint64_t rowBytes = uint64_t(TIFFTileRowSize64(tif));
            // Only the rows of a tile that lie in the picture are decoded (a
            // tile may reach far beyond a small picture).
            w.first = times(rowBytes, std::min(tileHeight, height));
            w.decoded = times(times(rowBytes, across * height), planes);
        } else {
            w.first = uint64_t(TIFFTileSize64(tif));
            w.decoded = times(times(w.first, across * down), planes);
        }
    } else if (samples) {
        w.first = uint64_t(TIFFScanlineSize64(tif));
        w.decoded = times(w.first, uint64_t(height) * planes);
    } else {
        // Whole strips (libtiff holds no more rows of one than the picture has).
        w.first = uint64_t(TIFFStripSize64(tif));
        w.decoded = times(uint64_t(TIFFVStripSize64(tif, height)), planes);
    }
    // The decoder here holds one block; the RGBA interface one of each plane.
    w.block = samples ? w.first : times(w.first, planes);
    return w;
}

// Refuses a picture whose strips or tiles take more to decode than the
// picture they make warrants, whatever the file claims: a block held at once
// may take half the picture's size and 32 MiB more, all the samples decoded
// sixteen times the picture and 64 MiB more (a row of 65535 samples a pixel,
// or a small picture in one huge tile, is refused before anything of it is
// allocated). The tables of the blocks read and the block held together may
// take half the picture's size and 56 MiB more: a picture stored in blocks of
// a pixel or two is refused before its tables are loaded.
void checkWorkFits(const Work& w, uint32_t width, uint32_t height) {
    const uint64_t picture = uint64_t(width) * height * 4;
    if (w.block > (uint64_t(32) << 20) + picture / 2 || w.decoded > (uint64_t(64) << 20) + picture * 16)
        fail(QStringLiteral("the TIFF strips or tiles are too large for its picture of %1 by %2 pixels")
                 .arg(width)
                 .arg(height));
    if (w.block + w.tables > (uint64_t(56) << 20) + picture / 2)
        fail(QStringLiteral("the TIFF is stored in too many strips or tiles for its picture of %1 by %2 pixels")
                 .arg(width)
                 .arg(height));
}

// The compressed bytes of blocks (strips or tiles) as the decoder here reads
// them, handed to libtiff's decoders from its own buffers: libtiff would read
// each block's whole byte count from the file, each time, into a buffer of
// its own, which blocks that all claim the same megabyte made gigabytes.
// Blocks that lie one after the other are taken from a window of the file
// read as it goes, a block that lies elsewhere is read by itself (and kept
// for a block that takes the same bytes), and bytes held in memory are used
// where they are. The windows start further on each time, so together they
// read the file at most twice; a block read by itself reads no more than its
// decoder may need (see BlockReader).
class BlockBytes {
public:
    BlockBytes(const Source& source, bool bitsReversed)
        : source_(source),
          size_(source.size()),
          // libtiff reverses the bits of reversed bytes where they lie, and
          // back: bytes held in memory are not the reader's to change.
          memory_(bitsReversed ? nullptr : source.memory()) {}
    uint64_t size() const { return size_; }
    // The `n` bytes (at least 1) from `offset`, which the caller has found
    // inside the file; valid until the next call.
    uint8_t* get(uint64_t offset, size_t n) {
        if (memory_) return const_cast<uint8_t*>(memory_) + offset;
        if (offset >= windowAt_ && offset - windowAt_ + n <= window_.size()) return window_.data() + (offset - windowAt_);
        if (offset >= aloneAt_ && offset - aloneAt_ + n <= alone_.size()) return alone_.data() + (offset - aloneAt_);
        if (n <= kWindow / 2 && (window_.empty() || offset >= windowAt_)) {
            fill(window_, windowAt_, offset, std::max<uint64_t>(n, std::min<uint64_t>(kWindow, size_ - offset)));
            return window_.data();
        }
        fill(alone_, aloneAt_, offset, n);
        return alone_.data();
    }

private:
    static constexpr size_t kWindow = size_t(1) << 18;
    void fill(std::vector<uint8_t>& to, uint64_t& at, uint64_t offset, uint64_t n) {
        to.clear();
        try {
            to.resize(size_t(n));
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("not enough memory to read the picture"));
        }
        if (source_.readAt(offset, to.data(), to.size()) != to.size()) {
            to.clear();
            cannotHold();
        }
        at = offset;
    }
    const Source& source_;
    const uint64_t size_;
    const uint8_t* memory_;
    std::vector<uint8_t> window_, alone_;
    uint64_t windowAt_ = 0, aloneAt_ = 0;
};

// Decodes strips or tiles for the decoder here: the first `size` bytes of a
// block decoded (the rows of it that are wanted). In codings whose decoders
// read their data from its start and fail where it ends too soon (none,
// LZW, Deflate, PackBits, Zstandard, LZMA), a block's decoder is handed no
// more of its bytes than an encoder makes of the decoded size at worst, with
// room to spare (twice it and a little more; exactly it uncompressed): a
// byte count of a megabyte for a tile of one pixel reads a few bytes. A block
// that fails so, or any other, is read and decoded by libtiff as it stands.
class BlockReader {
public:
    BlockReader(TIFF* tif, Memory& m, const Source& source, const Samples& s)
        : tif_(tif), m_(m), tiled_(TIFFIsTiled(tif)), bytes_(source, bitsReversed(tif)) {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        plain_ = compression == COMPRESSION_NONE;
        switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_ZSTD: slack_ = 64; break;
        case COMPRESSION_LZMA: slack_ = 4096; break;  // its stream's headers and index
        default: slack_ = -1; break;
        }
        swapped_ = s.bytes == 2 && TIFFIsByteSwapped(tif);
        whole_ = uint64_t(tiled_ ? TIFFTileSize64(tif) : TIFFStripSize64(tif));
    }
    // Whether blocks are handed their bytes here (else libtiff reads them).
    bool own() const { return slack_ >= 0; }
    bool read(uint32_t index, uint8_t* out, uint64_t size) {
        // A fault that libtiff has already told of stands.
        if (m_.message[0]) return false;
        if (own()) {
            int error = 0;
            const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, index, &error);
            const uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(tif_, index, &error);
            const uint64_t most = plain_ ? size : size * 2 + uint64_t(slack_);
            const uint64_t n = std::min(count, most);
            // A block that reaches beyond the file, an uncompressed one that
            // claims fewer bytes than its pixels take, and one that libtiff
            // refuses stay libtiff's to read or refuse as before.
            if (!error && n > 0 && offset < bytes_.size() && count <= bytes_.size() - offset && (!plain_ || count >= size) &&
                !libtiffRefuses(count)) {
                if (TIFFReadFromUserBuffer(tif_, index, bytes_.get(offset, size_t(n)), tmsize_t(n), out, tmsize_t(size)) &&
                    !m_.message[0])
                    return true;
                m_.message[0] = '\0';
            }
        }
        if (plain_ && tiled_) return readPlain(index, out, size);
        return (tiled_ ? TIFFReadEncodedTile(tif_, index, out, tmsize_t(size))
                       : TIFFReadEncodedStrip(tif_, index, out, tmsize_t(size))) >= 0;
    }

private:
    // libtiff refuses a block that claims more than 1 MiB and more than ten
    // times its whole decoded size and 4 KiB, where it reads the block whole
    // (a strip of less than 10 MiB, a tile not read as stored): such a block
    // stays libtiff's to refuse.
    bool libtiffRefuses(uint64_t count) const {
        const uint64_t mib = uint64_t(1) << 20;
        if (plain_ && tiled_) return false;
        return count > mib && (count - 4096) / 10 > whole_ && (tiled_ || count < 10 * mib);
    }
    // An uncompressed tile read as stored, only as far as the wanted rows
    // reach (libtiff would first read it whole), as libtiff hands
    // decoded samples on: bits in their usual order, 16-bit samples in the
    // machine's byte order.
    bool readPlain(uint32_t index, uint8_t* out, uint64_t size) {
        const tmsize_t n = tmsize_t(size);
        if (TIFFReadRawTile(tif_, index, out, n) != n) return false;
        if (bitsReversed(tif_)) TIFFReverseBits(out, n);
        if (swapped_) TIFFSwabArrayOfShort(reinterpret_cast<uint16_t*>(out), n / 2);
        return true;
    }
    TIFF* tif_;
    Memory& m_;
    const bool tiled_;
    BlockBytes bytes_;
    bool plain_ = false, swapped_ = false;
    int slack_ = -1;
    uint64_t whole_ = 0;  // bytes of a whole strip or tile decoded
};

// Reads a picture of plain samples (or a palette's indices) a tile at a time
// (the rows of it that lie in the picture), or strips a few at a time, or a
// strip larger than a few megabytes (or of a coding whose blocks libtiff
// reads) a row at a time into a band of rows. The picture is made once the
// first tile or rows have decoded, so that data that is no data of its
// coding is refused before then; planes of extra samples are not read.
Picture readSamples(TIFF* tif, Memory& m, const Source& source, const Samples& s, const Placement& place) {
    const uint32_t width = place.width, height = place.height;
    Picture pic;
    Target to{nullptr, 0, place};
    const auto made = [&] {
        if (!pic.isEmpty()) return;
        pic = newPicture(int(place.shownWidth()), int(place.shownHeight()), PictureDepth::Bits24);
        to.pixels = pic.row24(0);
        to.stride = size_t(pic.image().bytesPerLine()) / sizeof(QRgb);
    };
    const int planes = s.separate ? s.colours : 1;
    BlockReader blocks(tif, m, source, s);
    // Rows held at once for a band: about this many bytes of them.
    constexpr uint64_t kBandBytes = uint64_t(4) << 20;
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        const uint64_t tileBytes = TIFFTileSize64(tif), rowBytes = TIFFTileRowSize64(tif);
        if (tileWidth == 0 || tileHeight == 0 || rowBytes < s.rowBytes(tileWidth) || tileBytes < rowBytes * tileHeight ||
            tileBytes > uint64_t(INT64_MAX))
            cannotRead(m);
        const ZeroedBuffer tile(rowBytes * std::min(tileHeight, height));
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t top = 0; top < height; top += tileHeight)
                for (uint32_t left = 0; left < width; left += tileWidth) {
                    const uint32_t index = TIFFComputeTile(tif, left, top, 0, uint16_t(plane));
                    const uint32_t rows = std::min(tileHeight, height - top), columns = std::min(tileWidth, width - left);
                    if (!blocks.read(index, tile.get(), rowBytes * rows) || m.message[0]) cannotRead(m);
                    made();
                    putRows(to, s, tile.get(), size_t(rowBytes), left, top, columns, rows, plane);
                }
        return pic;
    }
    const uint64_t lineBytes = TIFFScanlineSize64(tif);
    if (lineBytes < s.rowBytes(width) || lineBytes == 0) cannotRead(m);
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const uint32_t stripRows = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint64_t stripBytes = lineBytes * stripRows;
    if (blocks.own() && stripBytes <= kBandBytes) {
        // Whole strips, as many together as make a band of some rows.
        const uint32_t strips = uint32_t(std::max<uint64_t>(1, std::min<uint64_t>((32 + stripRows - 1) / stripRows,
                                                                                      kBandBytes / stripBytes)));
        const uint32_t bandRows = uint32_t(std::min<uint64_t>(uint64_t(strips) * stripRows, height));
        const ZeroedBuffer band(lineBytes * bandRows);
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t top = 0; top < height; top += bandRows) {
                const uint32_t rows = std::min(bandRows, height - top);
                for (uint32_t r = 0; r < rows; r += stripRows) {
                    const uint32_t index = TIFFComputeStrip(tif, top + r, uint16_t(plane));
                    const uint32_t n = std::min(stripRows, rows - r);
                    if (!blocks.read(index, band.get() + r * lineBytes, lineBytes * n) || m.message[0]) cannotRead(m);
                    made();
                }
                putRows(to, s, band.get(), size_t(lineBytes), 0, top, width, rows, plane);
            }
        return pic;
    }
    const uint32_t bandRows = uint32_t(std::clamp<uint64_t>(kBandBytes / lineBytes, 1, 32));
    const ZeroedBuffer band(lineBytes * bandRows);
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t top = 0; top < height; top += bandRows) {
            const uint32_t rows = std::min(bandRows, height - top);
            for (uint32_t r = 0; r < rows; ++r) {
                if (TIFFReadScanline(tif, band.get() + r * lineBytes, top + r, uint16_t(plane)) < 0 || m.message[0])
                    cannotRead(m);
                made();
            }
            putRows(to, s, band.get(), size_t(lineBytes), 0, top, width, rows, plane);
        }
    return pic;
}

// Decodes the start of the first strip or tile, as much of it as the read
// will take at once (`size`), for a coding whose file does not bound the
// picture: a picture whose data does not decode is refused before it is made.
void checkFirstBlockDecodes(TIFF* tif, const Memory& m, uint64_t size) {
    const bool tiled = TIFFIsTiled(tif);
    if (size == 0 || size > uint64_t(INT64_MAX)) cannotRead(m);
    const ZeroedBuffer block(size);
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, 0, block.get(), tmsize_t(size))
                               : TIFFReadEncodedStrip(tif, 0, block.get(), tmsize_t(size));
    if (got < 0 || m.message[0]) cannotRead(m);
}

// Puts the pixels of a raster in stored order (`place.width` by
// `place.height`, rows back to back) where they show, in place: each cycle of
// the exchange is followed once, with one bit a pixel to mark those moved.
void placeInPlace(uint32_t* pixels, const Placement& place) {
    const size_t count = size_t(place.width) * place.height, stride = place.shownWidth();
    std::vector<bool> moved(count, false);
    for (size_t start = 0; start < count; ++start) {
        if (moved[start]) continue;
        uint32_t carried = pixels[start];
        size_t from = start;
        do {
            const size_t to = place.at(uint32_t(from % place.width), uint32_t(from / place.width), stride);
            std::swap(carried, pixels[to]);
            moved[to] = true;
            from = to;
        } while (from != start);
    }
}

// A TIFFRGBAImage that ends itself.
struct RgbaImage {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&img);
    }
};

// Reads a picture whose rows and columns are exchanged through the RGBA
// interface a band of stored rows at a time (whole strips, or whole rows of
// tiles, as the interface reads them), each band's pixels put where they
// show. Returns false, having read nothing, where a band of one strip or
// row of tiles would take more than a few megabytes.
bool readTurnedInBands(TIFF* tif, Memory& m, const Placement& place, Picture& pic) {
    constexpr uint64_t kBandBytes = uint64_t(8) << 20;
    const uint32_t width = place.width, height = place.height;
    uint32_t blockRows = height;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockRows);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockRows);
    blockRows = std::clamp<uint32_t>(blockRows, 1, height);
    const uint64_t rowBytes = uint64_t(width) * 4;
    if (rowBytes * blockRows > kBandBytes) return false;
    const uint32_t bandRows = uint32_t(std::min<uint64_t>(
        height, uint64_t(blockRows) * std::clamp<uint64_t>(kBandBytes / (rowBytes * blockRows), 1, (32 + blockRows - 1) / blockRows)));
    RgbaImage image;
    char problem[1024] = {};
    if (!TIFFRGBAImageBegin(&image.img, tif, 1, problem)) {
        if (!m.message[0]) {
            const size_t n = std::min(sizeof m.message - 1, std::strlen(problem));
            std::memcpy(m.message, problem, n);
            m.message[n] = '\0';
        }
        cannotRead(m);
    }
    image.begun = true;
    // The stored order: libtiff asked for the file's own orientation makes
    // no change.
    image.img.req_orientation = uint16_t(place.orientation);
    std::vector<uint32_t> band(size_t(width) * bandRows);
    const Target to{pic.row24(0), size_t(pic.image().bytesPerLine()) / sizeof(QRgb), place};
    for (uint32_t top = 0; top < height; top += bandRows) {
        const uint32_t rows = std::min(bandRows, height - top);
        image.img.row_offset = int(top);
        image.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&image.img, band.data(), width, rows) || m.message[0]) cannotRead(m);
        placeRows(to, reinterpret_cast<const uint8_t*>(band.data()), size_t(rowBytes), 0, top, width, rows,
                  [](QRgb& out, const uint8_t* row, uint32_t i) {
                      uint32_t v;
                      std::memcpy(&v, row + size_t(i) * 4, 4);
                      out = qRgb(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)));
                  });
    }
    return true;
}

}  // namespace

Picture readTiff(const Source& source, const ReadLimits& limits) {
    Memory m;
    m.source = &source;
    m.size = source.size();
    const uint64_t size = m.size;
    // Plain tiles from a file are read into this buffer of exactly one tile
    // (it outlives the handle; see below).
    std::optional<ZeroedBuffer> rawTile;
    // Opened first with the tables of strip or tile offsets and byte counts
    // left in the file, each entry loaded as its block is read (libtiff would
    // load every table whole at once, whatever it claims: many planes that
    // are not read, or blocks of a pixel); a file of few blocks is opened
    // again with its tables loaded whole, as before (libtiff then mends some
    // broken byte counts of plain strips as it loads them).
    const tmsize_t maxAlloc = tmsize_t(std::min<int64_t>(limits.maxPixels * 4 + (int64_t(16) << 20), int64_t(1) << 31));
    Handle tif(m, "rO", maxAlloc);
    if (tif.get() && blocksOf(tif.get()) <= kWholeTables) tif.open(m, "r", maxAlloc);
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
    const std::optional<Samples> samples = plainSamples(tif.get());
    char problem[1024] = {};
    if (!samples && !TIFFRGBAImageOK(tif.get(), problem))
        fail(QStringLiteral("this kind of TIFF picture is not supported (%1)").arg(QString::fromLatin1(problem)));
    const bool bounded = checkTiffHolds(tif.get(), width, height, size);
    Work work = workOf(tif.get(), samples, width, height);
    if (!bounded) {
        // The decoders of these codings hold a whole strip or tile decoded.
        const uint64_t whole = uint64_t(TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get()));
        work.block = std::max(work.block, whole);
    }
    checkWorkFits(work, width, height);
    // Tables loaded as the blocks are read grow in steps, each step holding
    // the old tables and the new ones at once (half as much again as the
    // tables themselves); asked first for the last block to be read, libtiff
    // makes them at their full size in one step.
    if (blocksOf(tif.get()) > kWholeTables && work.lastRead > 0)
        TIFFGetStrileOffset(tif.get(), uint32_t(work.lastRead - 1));
    checkJbigHeader(tif.get(), source, width, height);
    checkWebpHeaders(tif.get(), source, width, height);
    // The decoder here makes the picture only once the first row or tile has
    // decoded; the RGBA interface makes none, so the picture is made here
    // after the first strip or tile has decoded.
    if (!bounded && !samples) checkFirstBlockDecodes(tif.get(), m, work.first);
    const Placement place = placementOf(tif.get(), width, height);
    if (samples) return readSamples(tif.get(), m, source, *samples, place);

    // Read as it goes, libtiff keeps a plain tile in a buffer that it rounds
    // up to whole KiB, while its RGBA interface wants that buffer to be
    // exactly one tile: it gets one of that size.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tif.get()) && compression == COMPRESSION_NONE && !source.memory()) {
        const tmsize_t tileBytes = TIFFTileSize(tif.get());
        if (tileBytes <= 0) cannotRead(m);
        rawTile.emplace(uint64_t(tileBytes));
        TIFFReadBufferSetup(tif.get(), rawTile->get(), tileBytes);
    }
    Picture pic = newPicture(int(place.shownWidth()), int(place.shownHeight()), PictureDepth::Bits24);
    if (place.transposed() && readTurnedInBands(tif.get(), m, place, pic)) return pic;
    // The RGBA raster is written straight into the picture's rows, which lie
    // back to back (4 bytes per pixel). Orientations that mirror the picture
    // or turn it upside down are libtiff's to make; where rows and columns
    // are exchanged, the raster is read as stored (libtiff asked for the
    // file's own orientation makes no change) and its pixels are then moved
    // where they show.
    std::vector<uint32_t> separate;
    uint32_t* raster = reinterpret_cast<uint32_t*>(pic.row24(0));
    const bool contiguous = pic.image().bytesPerLine() == qsizetype(pic.width()) * 4;
    if (!contiguous) {
        separate.resize(size_t(width) * height);
        raster = separate.data();
    }
    const int asked = place.transposed() ? place.orientation : ORIENTATION_TOPLEFT;
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, asked, 1) || m.message[0]) cannotRead(m);
    if (place.transposed()) placeInPlace(raster, place);
    const uint32_t shownWidth = place.shownWidth();
    for (uint32_t y = 0; y < place.shownHeight(); ++y) {
        QRgb* row = pic.row24(int(y));
        const uint32_t* src = contiguous ? reinterpret_cast<const uint32_t*>(row) : raster + size_t(y) * shownWidth;
        for (uint32_t x = 0; x < shownWidth; ++x) {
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
