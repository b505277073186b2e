// PNG files through libpng. libpng's error callback jumps back to the set-up
// point of the function that drives the library (plain locals only), which
// then destroys the library's structures.
#include <cmath>
#include <cstring>
#include <vector>

#include <png.h>

#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

// Reads and writes PNG pictures by driving libpng through callbacks that work on memory and on a
// byte source. Reading checks the size in the header, lets libpng decode straight into the
// picture's rows, and turns the outcome into a failure only after libpng's structures are gone.
// Writing collects the encoded bytes in a vector and hands them over once the whole picture is
// done. The state of each run lives in a struct owned by the outer function, so a jump out of
// libpng skips none of its destructors. Gamma values count only when finite and from 0.01 to 100.
bool usableGamma(long double g) { return std::isfinite(double(g)) && g >= 0.01L && g <= 100.0L; }

// The error text, and the last warning, which often says more than the error.
struct PngMessage {
    char text[200];
    char warning[200];
};

void copyText(char (&to)[200], const char* text) {
    // strncpy adds no terminator when the text fills its 199 characters, so the last byte is set
    // separately.
    std::strncpy(to, text ? text : "", sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

void onError(png_structp png, png_const_charp text) {
    copyText(static_cast<PngMessage*>(png_get_error_ptr(png))->text, text);
    // libpng requires that an error callback does not return. The jump lands at the setjmp in
    // runRead or runWrite, with the text already stored for describe.
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp text) {
    copyText(static_cast<PngMessage*>(png_get_error_ptr(png))->warning, text);
}

QString describe(const PngMessage& m) {
    QString text = QString::fromLatin1(m.text);
    if (m.warning[0]) text += QStringLiteral(": ") + QString::fromLatin1(m.warning);
    return text;
}

enum class Outcome { Done, LibraryError, TooLarge, Truncated, NoMemory };

struct PngRead {
    PngMessage message{};
    const Source* source = nullptr;
    // pos stays at or below size, because readData moves it only after a full read.
    uint64_t size = 0;
    uint64_t pos = 0;
    const ImageSettings* settings = nullptr;
    const ReadLimits* limits = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t width = 0, height = 0;
    bool indexed = false, gray = false;
    QList<QRgb> palette;
    Picture picture;
    std::vector<png_bytep> rows;
};

void readData(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    // libpng asks for a chunk's header, its data and its check in turn.
    size_t got = 0;
    // Written as a subtraction, which cannot wrap while pos <= size; pos + n could.
    if (n <= r->size - r->pos) {
        // An exception must not travel through libpng's C frames, so it becomes a short read here.
        try {
            got = r->source->readAt(r->pos, out, n);
        } catch (const CodecError&) {
            got = 0;
        }
    }
    // Raised outside the try block, so the jump does not leave a handler with its exception still
    // alive. readPng compares this exact text to recognise a cut file, so both places must change
    // together.
    if (got < n) png_error(png, "the file is truncated");
    r->pos += n;
}

// Makes the picture and its row table (no libpng calls here).
bool makeReadPicture(PngRead& r) {
    try {
        const int w = int(r.width), h = int(r.height);
        // Padding to 256 entries gives every possible index byte a colour, even when the file's
        // palette is shorter.
        if (r.indexed) {
            while (r.palette.size() < 256) r.palette.append(qRgb(0, 0, 0));
            r.picture = Picture(w, h, r.palette);
        } else {
            r.picture = r.gray ? Picture(w, h, grayPalette()) : Picture(w, h, PictureDepth::Bits24);
        }
        if (!r.picture.valid()) return false;
        r.rows.resize(size_t(h));
        // The table points into the picture's own pixels, so the picture must not be replaced
        // until libpng has read the last row.
        for (int y = 0; y < h; ++y)
            r.rows[size_t(y)] = r.picture.is8Bit() ? r.picture.row8(y) : reinterpret_cast<png_bytep>(r.picture.row24(y));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void takePalette(PngRead& r) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(r.png, r.info, &entries, &count) == 0) return;
    for (int i = 0; i < count && i < 256; ++i) r.palette.append(qRgb(entries[i].red, entries[i].green, entries[i].blue));
}

Outcome runRead(PngRead& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.message, onError, onWarning);
    if (!r.png) return Outcome::NoMemory;
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        png_destroy_read_struct(&r.png, nullptr, nullptr);
        return Outcome::NoMemory;
    }
    // Must precede the calls below that can raise an error. The clean-up reaches everything
    // through r, so it relies on no local changed after this point.
    if (setjmp(png_jmpbuf(r.png))) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return Outcome::LibraryError;
    }
    png_set_read_fn(r.png, &r, readData);
    // A side over the limit makes png_read_info raise an error, so it ends as LibraryError;
    // TooLarge covers the pixel count alone.
    png_set_user_limits(r.png, png_uint_32(r.limits->maxSide), png_uint_32(r.limits->maxSide));
    png_set_chunk_malloc_max(r.png, png_alloc_size_t(16) << 20);
    png_read_info(r.png, r.info);
    r.width = png_get_image_width(r.png, r.info);
    r.height = png_get_image_height(r.png, r.info);
    // The sides are widened first, as a 32-bit product could wrap and slip under the limit.
    if (int64_t(r.width) * int64_t(r.height) > r.limits->maxPixels) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return Outcome::TooLarge;
    }
    // The rows (interlaced or not) come out of Deflate: a file too small to
    // give them is refused before anything is allocated for them.
    if (!fileCanHold(uint64_t(r.height) * uint64_t(png_get_rowbytes(r.png, r.info)), r.size, ratio::kDeflate)) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return Outcome::Truncated;
    }
    // Read before any conversion is requested, so these describe the file's own format.
    const int type = png_get_color_type(r.png, r.info), depth = png_get_bit_depth(r.png, r.info);
    r.indexed = type == PNG_COLOR_TYPE_PALETTE;
    r.gray = !r.indexed && (type & PNG_COLOR_MASK_COLOR) == 0;
    if (depth == 16) png_set_scale_16(r.png);
    if (r.indexed) {
        // Packing only spreads pixels to one per byte and leaves the index alone. The grey
        // expansion below also scales: a 2-bit 2 becomes 170.
        if (depth < 8) png_set_packing(r.png);
    } else if (r.gray) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
        if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r.png);
    } else {
        // row24 needs four bytes a pixel. Alpha is dropped and a filler byte added, so files with
        // and without alpha both arrive as blue, green, red, 0xff.
        if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r.png);
        png_set_bgr(r.png);
        png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
    }
    double fileGamma = 0.0;
    const long double screen = r.settings->ScreenGamma;
    if (r.settings->GammaCorrectionOnRead && usableGamma(screen) && png_get_gAMA(r.png, r.info, &fileGamma) &&
        fileGamma > 0.0)
        png_set_gamma(r.png, double(screen), fileGamma);
    png_set_interlace_handling(r.png);
    // Fixes the conversions, so every png_set_ call for reading has to come before it.
    png_read_update_info(r.png, r.info);
    // Has to run before makeReadPicture, which gives the palette to the picture.
    if (r.indexed) takePalette(r);
    if (!makeReadPicture(r)) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return Outcome::NoMemory;
    }
    png_read_image(r.png, r.rows.data());
    // Reads on to the closing chunk, so a file cut after its last row still ends in readData's
    // error.
    png_read_end(r.png, nullptr);
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    return Outcome::Done;
}

struct PngWrite {
    PngMessage message{};
    const Picture* picture = nullptr;
    const ImageSettings* settings = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_color> palette;
    std::vector<uint8_t> bytes;
};

void writeData(png_structp png, png_bytep data, size_t n) {
    auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        w->bytes.insert(w->bytes.end(), data, data + n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Called after the handler has closed, for the same reason as in readData.
    if (!ok) png_error(png, "not enough memory");
}

// Has to exist although there is nothing to flush: given a null callback, libpng may fall back to
// its own, which treats the io pointer as a FILE.
void flushData(png_structp) {}

png_bytep writeRow(PngWrite& w, int y) {
    const Picture& p = *w.picture;
    // The casts only satisfy the types: libpng converts its own copy of the row, so the picture is
    // not changed.
    return p.is8Bit() ? const_cast<png_bytep>(p.row8(y)) : reinterpret_cast<png_bytep>(const_cast<QRgb*>(p.row24(y)));
}

bool runWrite(PngWrite& w) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.message, onError, onWarning);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        png_destroy_write_struct(&w.png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(w.png))) {
        png_destroy_write_struct(&w.png, &w.info);
        return false;
    }
    const Picture& p = *w.picture;
    png_set_write_fn(w.png, &w, writeData, flushData);
    png_set_IHDR(w.png, w.info, png_uint_32(p.width()), png_uint_32(p.height()), 8,
                 p.is8Bit() ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (p.is8Bit()) png_set_PLTE(w.png, w.info, w.palette.data(), int(w.palette.size()));
    const long double screen = w.settings->ScreenGamma;
    // A file stores the inverse of the screen's gamma: 2.2 is written as about 0.4545. Read back
    // with the same setting, the two multiply to 1 and ask for no correction.
    if (w.settings->PNGWriteGamma && usableGamma(screen)) png_set_gAMA(w.png, w.info, double(1.0L / screen));
    png_write_info(w.png, w.info);
    if (!p.is8Bit()) {
        // The file holds three bytes a pixel but the rows have four: libpng swaps blue and red and
        // drops the fourth. This follows png_write_info, which would otherwise meet the filler
        // request too early.
        png_set_bgr(w.png);
        png_set_filler(w.png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < p.height(); ++y) png_write_row(w.png, writeRow(w, y));
    png_write_end(w.png, nullptr);
    png_destroy_write_struct(&w.png, &w.info);
    return true;
}

}  // namespace

Picture readPng(const Source& source, const ImageSettings& settings, const ReadLimits& limits) {
    // The size in the header chunk, checked before libpng allocates anything.
    uint8_t data[24] = {};
    const size_t size = source.readAt(0, data, sizeof data);
    auto be32 = [&](size_t at) { return uint32_t(data[at] << 24) | uint32_t(data[at + 1] << 16) | uint32_t(data[at + 2] << 8) | data[at + 3]; };
    // The name follows 8 signature bytes and a 4-byte length, which puts the width at 16 and the
    // height at 20. A zero side or another layout is left for libpng to report.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const uint32_t w = be32(16), h = be32(20);
        if (w > 0 && h > 0) checkSize(w, h, limits);
    }
    PngRead r;
    r.source = &source;
    r.size = source.size();
    r.settings = &settings;
    r.limits = &limits;
    switch (runRead(r)) {
    case Outcome::LibraryError:
        if (std::strcmp(r.message.text, "the file is truncated") == 0) truncated();
        fail(QStringLiteral("the PNG data cannot be read (%1)").arg(describe(r.message)));
    case Outcome::Truncated: cannotHold();
    case Outcome::TooLarge: checkSize(r.width, r.height, limits); fail(QStringLiteral("the picture is too large"));
    case Outcome::NoMemory:
        fail(QStringLiteral("not enough memory for a picture of %1 by %2 pixels").arg(r.width).arg(r.height));
    case Outcome::Done: break;
    }
    // The picture is a member, not a local, so it would be copied without the explicit move.
    return std::move(r.picture);
}

void writePng(const Picture& picture, const ImageSettings& settings, QByteArray& out) {
    PngWrite w;
    w.picture = &picture;
    w.settings = &settings;
    // Built before libpng starts, so growing the vector cannot throw while its structures are
    // alive. runWrite uses it only for 8-bit pictures.
    for (int i = 0; i < picture.paletteSize(); ++i) {
        const Colour c = picture.paletteColour(i);
        w.palette.push_back(png_color{png_byte(redOf(c)), png_byte(greenOf(c)), png_byte(blueOf(c))});
    }
    if (!runWrite(w)) fail(QStringLiteral("the PNG data cannot be written (%1)").arg(describe(w.message)));
    // Copies the bytes, since w and its vector end with this function.
    out = QByteArray(reinterpret_cast<const char*>(w.bytes.data()), qsizetype(w.bytes.size()));
}

}  // namespace volmar::imaging::codec
