// JPEG files through libjpeg. libjpeg reports errors by a call that must not
// return: it jumps back to the set-up point of the one function that drives
// the library, whose locals are all plain, and which then cleans up.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "codecs.h"

namespace volmar::imaging::codec {

namespace {

constexpr int kMaxScans = 1000;  // progressive files with more scans are refused

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void errorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
    ++cinfo->err->num_warnings;
}

void outputMessage(j_common_ptr) {}

void installErrors(JpegError& e, jpeg_error_mgr*& slot) {
    slot = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = errorExit;
    e.mgr.emit_message = emitMessage;
    e.mgr.output_message = outputMessage;
    e.message[0] = '\0';
    e.truncated = false;
}

J_DCT_METHOD dctMethod(int setting) {
    switch (setting) {
    case kDctIntegerFast: return JDCT_IFAST;
    case kDctFloatingPoint: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
    }
}

struct ScanLimit {
    jpeg_progress_mgr mgr;
    JpegError* error;
};

void checkScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxScans);
        std::longjmp(e->jump, 1);
    }
}

enum class Outcome { Done, LibraryError, TooLarge, Truncated, NoMemory };

struct JpegRead {
    jpeg_decompress_struct cinfo;
    JpegError error;
    ScanLimit scans;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int dct = 0;
    const ReadLimits* limits = nullptr;
    Picture picture;
    std::vector<uint8_t> cmyk;
    bool gray = false;
    bool isCmyk = false;
    bool inverted = false;
};

// Makes the picture once the decoder knows its size (no libjpeg calls here).
bool makeReadPicture(JpegRead& r) {
    const int w = int(r.cinfo.output_width), h = int(r.cinfo.output_height);
    try {
        r.picture = r.gray ? Picture(w, h, grayPalette()) : Picture(w, h, PictureDepth::Bits24);
        if (r.isCmyk) r.cmyk.resize(size_t(w) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return r.picture.valid();
}

uint8_t* readRow(JpegRead& r, int y) {
    if (r.isCmyk) return r.cmyk.data();
    return r.gray ? r.picture.row8(y) : reinterpret_cast<uint8_t*>(r.picture.row24(y));
}

void finishCmykRow(JpegRead& r, int y) {
    QRgb* dst = r.picture.row24(y);
    const uint8_t* p = r.cmyk.data();
    for (int x = 0; x < r.picture.width(); ++x, p += 4) {
        int c = p[0], m = p[1], ye = p[2], k = p[3];
        if (!r.inverted) {
            c = 255 - c;
            m = 255 - m;
            ye = 255 - ye;
            k = 255 - k;
        }
        dst[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (ye * k + 127) / 255);
    }
}

Outcome runRead(JpegRead& r) {
    installErrors(r.error, r.cinfo.err);
    if (setjmp(r.error.jump)) {
        jpeg_destroy_decompress(&r.cinfo);
        return Outcome::LibraryError;
    }
    jpeg_create_decompress(&r.cinfo);
    r.scans.mgr.progress_monitor = checkScans;
    r.scans.error = &r.error;
    r.cinfo.progress = &r.scans.mgr;
    jpeg_mem_src(&r.cinfo, r.data, static_cast<unsigned long>(r.size));
    jpeg_read_header(&r.cinfo, TRUE);
    const int64_t w = r.cinfo.image_width, h = r.cinfo.image_height;
    if (w <= 0 || h <= 0 || w > r.limits->maxSide || h > r.limits->maxSide || w * h > r.limits->maxPixels) {
        jpeg_destroy_decompress(&r.cinfo);
        return Outcome::TooLarge;
    }
    // Huffman coding spends at least one bit on every MCU: fewer bytes than
    // that cannot hold the picture, so nothing is allocated for it.
    // (Arithmetic coding has no such floor: a few dozen bytes can hold the
    // largest picture allowed.)
    if (!r.cinfo.arith_code) {
        const uint64_t mcuWidth = uint64_t(r.cinfo.max_h_samp_factor) * DCTSIZE;
        const uint64_t mcus = (uint64_t(w) + mcuWidth - 1) / mcuWidth * uint64_t(r.cinfo.total_iMCU_rows);
        if (!fileCanHold(mcus, r.size, ratio::kJpegMcus)) {
            jpeg_destroy_decompress(&r.cinfo);
            return Outcome::Truncated;
        }
    }
    r.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<int64_t>(r.limits->maxPixels * 8 + (int64_t(64) << 20), int64_t(1) << 31));
    r.cinfo.dct_method = dctMethod(r.dct);
    r.gray = r.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    r.isCmyk = r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK;
    r.inverted = r.isCmyk && r.cinfo.saw_Adobe_marker;
    r.cinfo.out_color_space = r.gray ? JCS_GRAYSCALE : r.isCmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&r.cinfo);
    if (!makeReadPicture(r)) {
        jpeg_destroy_decompress(&r.cinfo);
        return Outcome::NoMemory;
    }
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        const int y = int(r.cinfo.output_scanline);
        JSAMPROW row = readRow(r, y);
        jpeg_read_scanlines(&r.cinfo, &row, 1);
        if (r.isCmyk) finishCmykRow(r, y);
    }
    jpeg_finish_decompress(&r.cinfo);
    jpeg_destroy_decompress(&r.cinfo);
    return Outcome::Done;
}

struct JpegWrite {
    jpeg_compress_struct cinfo;
    JpegError error;
    const Picture* picture = nullptr;
    const ImageSettings* settings = nullptr;
    bool gray = false;
    std::vector<uint8_t> grayRow;
    uint8_t grayOf[256] = {};
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
};

uint8_t* writeRow(JpegWrite& w, int y) {
    const Picture& p = *w.picture;
    if (!w.gray) return reinterpret_cast<uint8_t*>(const_cast<QRgb*>(p.row24(y)));
    const uchar* src = p.row8(y);
    for (int x = 0; x < p.width(); ++x) w.grayRow[size_t(x)] = w.grayOf[src[x]];
    return w.grayRow.data();
}

bool runWrite(JpegWrite& w) {
    installErrors(w.error, w.cinfo.err);
    if (setjmp(w.error.jump)) {
        jpeg_destroy_compress(&w.cinfo);
        return false;
    }
    jpeg_create_compress(&w.cinfo);
    jpeg_mem_dest(&w.cinfo, &w.buffer, &w.bufferSize);
    w.cinfo.image_width = JDIMENSION(w.picture->width());
    w.cinfo.image_height = JDIMENSION(w.picture->height());
    w.cinfo.input_components = w.gray ? 1 : 4;
    w.cinfo.in_color_space = w.gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&w.cinfo);
    jpeg_set_quality(&w.cinfo, w.settings->JPEGWriteQuality, TRUE);
    w.cinfo.dct_method = dctMethod(w.settings->JPEGWriteDCTMethod);
    if (w.settings->JPEGWriteProgressive) jpeg_simple_progression(&w.cinfo);
    jpeg_start_compress(&w.cinfo, TRUE);
    while (w.cinfo.next_scanline < w.cinfo.image_height) {
        JSAMPROW row = writeRow(w, int(w.cinfo.next_scanline));
        jpeg_write_scanlines(&w.cinfo, &row, 1);
    }
    jpeg_finish_compress(&w.cinfo);
    jpeg_destroy_compress(&w.cinfo);
    return true;
}

}  // namespace

Picture readJpeg(const uint8_t* data, size_t size, const ImageSettings& settings, const ReadLimits& limits) {
    JpegRead r;
    r.data = data;
    r.size = size;
    r.dct = settings.JPEGReadDCTMethod;
    r.limits = &limits;
    switch (runRead(r)) {
    case Outcome::LibraryError:
        fail(QStringLiteral("the JPEG data cannot be read (%1)").arg(QString::fromLatin1(r.error.message)));
    case Outcome::Truncated: cannotHold();
    case Outcome::TooLarge: checkSize(r.cinfo.image_width, r.cinfo.image_height, limits); fail(QStringLiteral("the picture is too large"));
    case Outcome::NoMemory:
        fail(QStringLiteral("not enough memory for a picture of %1 by %2 pixels").arg(r.cinfo.output_width).arg(r.cinfo.output_height));
    case Outcome::Done: break;
    }
    if (r.error.truncated) truncated();
    return std::move(r.picture);
}

void writeJpeg(const Picture& picture, const ImageSettings& settings, QByteArray& out) {
    JpegWrite w;
    w.gray = picture.is8Bit() && picture.hasGrayPalette();
    const Picture source = w.gray ? picture : picture.toDepth24();
    if (!source.valid()) fail(QStringLiteral("not enough memory to write the picture"));
    w.picture = &source;
    w.settings = &settings;
    if (w.gray) {
        w.grayRow.resize(size_t(picture.width()));
        for (int i = 0; i < 256; ++i) w.grayOf[i] = uint8_t(redOf(picture.paletteColour(i)));
    }
    const bool ok = runWrite(w);
    if (ok) out = QByteArray(reinterpret_cast<const char*>(w.buffer), qsizetype(w.bufferSize));
    std::free(w.buffer);
    if (!ok) fail(QStringLiteral("the JPEG data cannot be written (%1)").arg(QString::fromLatin1(w.error.message)));
}

}  // namespace volmar::imaging::codec
