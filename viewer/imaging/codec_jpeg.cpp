// JPEG files through libjpeg. libjpeg reports errors by a call that must not
// return: it jumps back to the set-up point of the one function that drives
// the library, whose locals are all plain, and which then cleans up.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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
    // The data ended early: at the end of the file, or at a marker in the
    // middle of a scan (a file cut and closed with an end marker).
    if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER) e->truncated = true;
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

// Hands libjpeg a file's bytes a block at a time.
struct FileInput {
    jpeg_source_mgr mgr;
    const Source* source = nullptr;
    uint64_t pos = 0;
    std::vector<JOCTET> block;
};

void initInput(j_decompress_ptr) {}
void termInput(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* in = reinterpret_cast<FileInput*>(cinfo->src);
    size_t got = 0;
    try {
        got = in->source->readAt(in->pos, in->block.data(), in->block.size());
    } catch (const CodecError&) {
        got = 0;
    }
    if (got == 0) {
        // The end of the data: an end marker is made up, and the reader is
        // told (as libjpeg's own sources do).
        WARNMS(cinfo, JWRN_JPEG_EOF);
        static const JOCTET end[2] = {0xFF, JPEG_EOI};
        in->mgr.next_input_byte = end;
        in->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    in->pos += got;
    in->mgr.next_input_byte = in->block.data();
    in->mgr.bytes_in_buffer = got;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* in = reinterpret_cast<FileInput*>(cinfo->src);
    const size_t n = size_t(count);
    if (n <= in->mgr.bytes_in_buffer) {
        in->mgr.next_input_byte += n;
        in->mgr.bytes_in_buffer -= n;
        return;
    }
    in->pos += n - in->mgr.bytes_in_buffer;
    in->mgr.bytes_in_buffer = 0;
}

struct JpegRead {
    jpeg_decompress_struct cinfo;
    JpegError error;
    ScanLimit scans;
    FileInput input;
    const Source* source = nullptr;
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

// The bytes of entropy-coded data in all scans of the file, counted as far as
// `enough`: the data after each start-of-scan segment up to the next marker
// that is not a restart marker (stuffed zero bytes included). The other
// segments are stepped over by their lengths. Where the structure breaks down
// the count ends; libjpeg then says what is wrong.
uint64_t scanDataBytes(const Source& source, uint64_t enough) {
    ByteReader in(source);
    uint64_t total = 0;
    try {
        if (in.remaining() < 2 || in.u8() != 0xFF || in.u8() != 0xD8) return 0;
        for (;;) {
            // The next marker: fill bytes before it are stepped over.
            uint8_t m = in.u8();
            while (m != 0xFF) m = in.u8();
            while (m == 0xFF) m = in.u8();
            if (m == 0xD9) break;  // end of image
            if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;  // no segment
            const uint8_t* l = in.take(2);
            const unsigned length = unsigned(l[0] << 8 | l[1]);
            if (length < 2) break;
            in.skip(length - 2u);
            if (m != 0xDA) continue;
            // Coded data up to a marker other than a restart marker.
            for (;;) {
                if (in.atEnd()) return total;
                const size_t n = size_t(std::min<uint64_t>(in.remaining(), uint64_t(1) << 16));
                const uint64_t at = in.pos();
                const uint8_t* p = in.take(n);
                size_t i = 0;
                bool ended = false;
                while (i < n) {
                    const void* ff = std::memchr(p + i, 0xFF, n - i);
                    if (!ff) {
                        i = n;
                        break;
                    }
                    i = size_t(static_cast<const uint8_t*>(ff) - p);
                    if (i + 1 >= n) {
                        if (in.atEnd()) i = n;  // the file ends on it
                        break;                  // else it is looked at again with what follows
                    }
                    const uint8_t next = p[i + 1];
                    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                        i += 2;
                        continue;
                    }
                    ended = true;
                    break;
                }
                total += i;
                if (total >= enough) return total;
                in.seek(at + i);
                if (ended) break;
            }
        }
    } catch (const CodecError&) {
        // the file ends: what was counted stands
    }
    return total;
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
    if (r.source->memory()) {
        jpeg_mem_src(&r.cinfo, r.source->memory(), static_cast<unsigned long>(r.source->size()));
    } else {
        r.input.mgr.init_source = initInput;
        r.input.mgr.fill_input_buffer = fillInput;
        r.input.mgr.skip_input_data = skipInput;
        r.input.mgr.resync_to_restart = jpeg_resync_to_restart;
        r.input.mgr.term_source = termInput;
        r.input.mgr.next_input_byte = nullptr;
        r.input.mgr.bytes_in_buffer = 0;
        r.cinfo.src = &r.input.mgr;
    }
    jpeg_read_header(&r.cinfo, TRUE);
    const int64_t w = r.cinfo.image_width, h = r.cinfo.image_height;
    if (w <= 0 || h <= 0 || w > r.limits->maxSide || h > r.limits->maxSide || w * h > r.limits->maxPixels) {
        jpeg_destroy_decompress(&r.cinfo);
        return Outcome::TooLarge;
    }
    // Huffman coding spends at least one bit on every MCU (a progressive
    // file, in the scan of its DC values): fewer bytes of coded scan data
    // than that cannot hold the picture, so nothing is allocated for it.
    // Comments and application data hold no pixels and do not count.
    // (Arithmetic coding has no such floor: a few dozen bytes can hold the
    // largest picture allowed; the picture limits alone bound it.)
    if (!r.cinfo.arith_code) {
        const uint64_t mcuWidth = uint64_t(r.cinfo.max_h_samp_factor) * DCTSIZE;
        const uint64_t mcus = (uint64_t(w) + mcuWidth - 1) / mcuWidth * uint64_t(r.cinfo.total_iMCU_rows);
        const uint64_t needed = (mcus + ratio::kJpegMcus.perStep - 1) / ratio::kJpegMcus.perStep;
        if (!fileCanHold(mcus, scanDataBytes(*r.source, needed), ratio::kJpegMcus)) {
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

Picture readJpeg(const Source& source, const ImageSettings& settings, const ReadLimits& limits) {
    JpegRead r;
    r.source = &source;
    if (!source.memory()) {
        r.input.source = &source;
        r.input.block.resize(size_t(1) << 16);
    }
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
