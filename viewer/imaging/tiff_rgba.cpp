#include "tiff_rgba.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace volmar::imaging::codec::tiff {

namespace {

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
    const uint64_t blocks = std::clamp<uint64_t>(kBandBytes / (rowBytes * blockRows), 1,
                                                 (rowsTogether(place) + blockRows - 1) / blockRows);
    const uint32_t bandRows = uint32_t(std::min<uint64_t>(height, uint64_t(blockRows) * blocks));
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
                  [](const uint8_t* row, uint32_t i) {
                      uint32_t v;
                      std::memcpy(&v, row + size_t(i) * 4, 4);
                      return qRgb(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)));
                  });
    }
    return true;
}

}  // namespace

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

void checkFirstBlockDecodes(TIFF* tif, const Memory& m, uint64_t size) {
    const bool tiled = TIFFIsTiled(tif);
    if (size == 0 || size > uint64_t(INT64_MAX)) cannotRead(m);
    const ZeroedBuffer block(size);
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, 0, block.get(), tmsize_t(size))
                               : TIFFReadEncodedStrip(tif, 0, block.get(), tmsize_t(size));
    if (got < 0 || m.message[0]) cannotRead(m);
}

Picture readRgba(TIFF* tif, Memory& m, const Source& source, const Placement& place,
                 std::optional<ZeroedBuffer>& rawTile) {
    const uint32_t width = place.width, height = place.height;
    // Read as it goes, libtiff keeps a plain tile in a buffer that it rounds
    // up to whole KiB, while its RGBA interface wants that buffer to be
    // exactly one tile: it gets one of that size.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tif) && compression == COMPRESSION_NONE && !source.memory()) {
        const tmsize_t tileBytes = TIFFTileSize(tif);
        if (tileBytes <= 0) cannotRead(m);
        rawTile.emplace(uint64_t(tileBytes));
        TIFFReadBufferSetup(tif, rawTile->get(), tileBytes);
    }
    Picture pic = newPicture(int(place.shownWidth()), int(place.shownHeight()), PictureDepth::Bits24);
    if (place.transposed() && readTurnedInBands(tif, m, place, pic)) return pic;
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
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster, asked, 1) || m.message[0]) cannotRead(m);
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

}  // namespace volmar::imaging::codec::tiff
