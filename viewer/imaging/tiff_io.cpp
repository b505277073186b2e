/*
 * Lets libtiff read and write through a Memory record instead of a file of its own. Handle::open
 * passes that record to libtiff together with the callbacks, which get it back as their handle and
 * share its one position and size. The first fault that libtiff tells is kept in the record too,
 * where why and cannotRead find it after a call has failed. The record must therefore outlive the
 * handle opened on it.
 */
#include "tiff_io.h"

#include "tiff_file_map.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace volmar::imaging::codec::tiff {

namespace {

Memory* mem(thandle_t h) { return static_cast<Memory*>(h); }

// A CodecError ends here as -1, since an exception must not pass through libtiff's C code. The
// position moves only by the bytes that were really read.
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
        // Writing may start beyond the end after a seek: with 8 bytes held and the position at
        // 100, writing 4 grows the vector to 104 and leaves zeros in 8 to 99.
        if (end > m->out->size()) m->out->resize(size_t(end));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m->out->data() + m->pos, buf, size_t(n));
    m->pos = end;
    // Going back to overwrite earlier bytes leaves the size as it was.
    m->size = std::max<uint64_t>(m->size, end);
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    Memory* m = mem(h);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(m->pos);
    else if (whence == SEEK_END) base = int64_t(m->size);
    // A backward step arrives as a wrapped unsigned offset; the cast makes it negative again.
    const int64_t to = base + int64_t(off);
    // A reader may stand at the end but not beyond it; a writer may go further, and writeProc
    // fills the gap.
    if (to < 0 || (!m->out && uint64_t(to) > m->size)) return toff_t(-1);
    m->pos = uint64_t(to);
    return m->pos;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return mem(h)->size; }
// Bytes held in memory are handed to libtiff as a mapped file, and so is a
// file's map, which reads each piece of the file as it is first touched.
int mapProc(thandle_t h, void** base, toff_t* size) {
    Memory* m = mem(h);
    // On 0 libtiff does without a mapping and calls readProc.
    if (!m->source) return 0;
    if (m->map) *base = m->map->base();
    else if (m->source->memory()) *base = const_cast<uint8_t*>(m->source->memory());
    else return 0;
    *size = m->size;
    return 1;
}
void unmapProc(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    Memory* m = static_cast<Memory*>(user);
    // Later messages are dropped until the text is cleared, as Handle::open does.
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
    // A result other than 0 keeps libtiff from calling its global handler as well.
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

void Handle::open(Memory& m, const char* mode, tmsize_t maxAlloc) {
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
    m_ = &m;
    m.tif = tif_;
}

QString why(const Memory& m, const char* fallback) {
    return QString::fromLatin1(m.message[0] ? m.message : fallback);
}

[[noreturn]] void cannotRead(const Memory& m) {
    const bool mapped = m.map || (m.source && m.source->memory());
    if (!m.message[0] && mapped && m.tif && TIFFIsTiled(m.tif) && blocksOf(m.tif) <= kWholeTables)
        for (uint32_t tile = 0; tile < blocksOf(m.tif); ++tile) {
            int error = 0;
            const uint64_t offset = TIFFGetStrileOffsetWithErr(m.tif, tile, &error);
            const uint64_t count = error ? 0 : TIFFGetStrileByteCountWithErr(m.tif, tile, &error);
            // In a file of 1000 bytes, a tile of 300 at 900 has 100 left and is reported. An
            // offset of 1200 counts as 1000, leaving 0; without the min the subtraction would wrap
            // to a huge number.
            if (error || count <= m.size - std::min(offset, m.size)) continue;
            fail(QStringLiteral("the TIFF data cannot be read (TIFFFillTile: Read error on tile %1; got %2 bytes, "
                                "expected %3)")
                     .arg(tile)
                     .arg(m.size - std::min(offset, m.size))
                     .arg(count));
        }
    fail(QStringLiteral("the TIFF data cannot be read (%1)").arg(why(m, "broken image data")));
}

uint32_t blocksOf(TIFF* tif) { return TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif); }

bool bitsReversed(TIFF* tif) {
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    return fillOrder == FILLORDER_LSB2MSB;
}

// A product that has reached the greatest value stays there when multiplied again by anything but
// 0, so workOf can nest these calls.
uint64_t times(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

}  // namespace volmar::imaging::codec::tiff
