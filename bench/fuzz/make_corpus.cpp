// Writes the seed corpus of the reader fuzz targets (tests/imaging/corpus):
// tiny files of each kind, from the imaging writers, the hand-made sample
// builders of the tests, libtiff and Qt. Usage: make_corpus <corpus folder>.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <tiffio.h>

#include "image_io.h"
#include "sample_files.h"

using namespace volmar::imaging;
namespace s = volmar::imaging::samples;

// Set once by main before the first put, which builds each path from it; while it is still empty,
// "bmp" would resolve to "/bmp" at the top of the file system.
static QString root;

// Creates the folder when needed and replaces a file of the same name, so the program can be run
// again over an existing corpus. A failed open skips the write, and a failure or short write is
// only reported on stderr: the remaining seeds are still written and main still returns 0.
static void put(const char* folder, const char* name, const QByteArray& data) {
    QDir().mkpath(root + "/" + folder);
    QFile f(root + "/" + folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) std::fprintf(stderr, "cannot write %s\n", name);
}

// An encoder error is printed but does not stop the run; whatever the buffer then holds goes back
// to the caller, and put still writes it.
static QByteArray ours(const Picture& p, ImageFormat f, ImageSettings settings = {}) {
    QByteArray out;
    const QString error = encodeImage(p, f, out, settings);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return out;
}

// Saving to a buffer leaves no file name to take the type from, so the format has to be named.
static QByteArray qt(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <corpus folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    const Picture colour = s::colourPicture(8, 6);
    // The 16 here suits the 4-bit files made from this picture below, as 4 bits can index 2^4 = 16
    // entries; likewise the 2 of the next picture suits 1 bit.
    const Picture mapped = s::palettePicture(8, 6, 16);
    const Picture two = s::grayPicture(8, 6, 2);
    const Picture greys = s::grayPicture(8, 6, 256);

    put("bmp", "ok-24.bmp", ours(colour, ImageFormat::Bmp));
    put("bmp", "ok-8.bmp", ours(mapped, ImageFormat::Bmp));
    // The braces fill the builder's options by position and leave the rest at their defaults, so
    // reordering those fields would silently change these seeds.
    put("bmp", "ok-rle8.bmp", s::bmpFile(mapped, {8, false, true}));
    put("bmp", "ok-rle4.bmp", s::bmpFile(mapped, {4, true, true}));
    put("bmp", "ok-1bit.bmp", s::bmpFile(two, {1}));
    put("bmp", "ok-16.bmp", s::bmpFile(colour, {16}));
    put("bmp", "ok-32masks.bmp", s::bmpFile(colour, {32, true, false, true}));
    put("bmp", "ok-core.bmp", s::bmpFile(mapped, {8, false, false, false, true}));
    put("bmp", "ok-packed.dib", s::bmpFile(mapped, {4, false, false, false, false, true}));

    ImageSettings progressive;
    progressive.JPEGWriteProgressive = true;
    progressive.JPEGWriteQuality = 50;
    put("jpeg", "ok-baseline.jpg", ours(colour, ImageFormat::Jpeg));
    // Only this seed takes the changed settings; its neighbours keep the defaults, quality
    // included.
    put("jpeg", "ok-progressive.jpg", ours(colour, ImageFormat::Jpeg, progressive));
    put("jpeg", "ok-grey.jpg", ours(greys, ImageFormat::Jpeg));

    put("png", "ok-rgb.png", ours(colour, ImageFormat::Png));
    put("png", "ok-palette.png", ours(mapped, ImageFormat::Png));
    // convertToFormat fixes the pixel layout that Qt then stores, which gives three PNG kinds from
    // one picture.
    put("png", "ok-grey16.png", qt(colour.image().convertToFormat(QImage::Format_Grayscale16), "PNG"));
    put("png", "ok-rgba.png", qt(colour.image().convertToFormat(QImage::Format_ARGB32), "PNG"));
    put("png", "ok-mono.png", qt(colour.image().convertToFormat(QImage::Format_Mono), "PNG"));

    // Two separate settings objects, so that CMYK with its byte order and PackBits with white as
    // zero each stay confined to one seed.
    ImageSettings cmyk, packbits;
    cmyk.TIFFWriteCMYK = true;
    cmyk.TIFFWriteByteOrderM = true;
    packbits.TIFFWriteCompression = kTiffCompressionPackBits;
    packbits.TIFFWriteWhiteIsZero = true;
    put("tiff", "ok-rgb.tif", ours(colour, ImageFormat::Tiff));
    put("tiff", "ok-cmyk.tif", ours(colour, ImageFormat::Tiff, cmyk));
    put("tiff", "ok-packbits-grey.tif", ours(greys, ImageFormat::Tiff, packbits));
    put("tiff", "ok-bilevel.tif", ours(two, ImageFormat::Tiff));
    put("tiff", "ok-lzw-palette.tif", s::tiffFile(mapped, COMPRESSION_LZW, false));
    put("tiff", "ok-deflate-rgb.tif", s::tiffFile(colour, COMPRESSION_ADOBE_DEFLATE, true));

    put("tga", "ok-24.tga", ours(colour, ImageFormat::Tga));
    put("tga", "ok-mapped.tga", ours(mapped, ImageFormat::Tga));
    // The second argument is the TGA image type, where 9, 10 and 11 are the run-length forms of 1,
    // 2 and 3; the third is the bits per pixel.
    put("tga", "ok-rle24.tga", s::tgaFile(colour, 10, 24, true));
    put("tga", "ok-rle-grey.tga", s::tgaFile(greys, 11, 8, false));
    put("tga", "ok-rle-mapped.tga", s::tgaFile(mapped, 9, 8, true));
    put("tga", "ok-16.tga", s::tgaFile(colour, 2, 16, false));
    put("tga", "ok-32.tga", s::tgaFile(colour, 2, 32, true));

    put("pcx", "ok-mono.pcx", s::pcxFile(two, 1, true));
    put("pcx", "ok-16.pcx", s::pcxFile(mapped, 4, true));
    put("pcx", "ok-256.pcx", s::pcxFile(mapped, 8, true));
    put("pcx", "ok-24.pcx", s::pcxFile(colour, 24, true));
    put("pcx", "ok-24-plain.pcx", s::pcxFile(colour, 24, false));

    ImageSettings binary;
    binary.PXMWriteBinary = true;
    // The same picture and formats are written twice: default settings give the text kinds P1 to
    // P3, the binary flag P4 to P6.
    put("pnm", "ok-p1.pbm", ours(colour, ImageFormat::Pbm));
    put("pnm", "ok-p2.pgm", ours(colour, ImageFormat::Pgm));
    put("pnm", "ok-p3.ppm", ours(colour, ImageFormat::Ppm));
    put("pnm", "ok-p4.pbm", ours(colour, ImageFormat::Pbm, binary));
    put("pnm", "ok-p5.pgm", ours(colour, ImageFormat::Pgm, binary));
    put("pnm", "ok-p6.ppm", ours(colour, ImageFormat::Ppm, binary));
    // The length is explicit because the samples contain zero bytes, which would end a plain C
    // string: 27 bytes of header and 8 of samples make 35. A maximum of 1000 exceeds 255, so each
    // sample takes two bytes, high byte first: 0, 500, 1000 and 512.
    put("pnm", "ok-p5-16.pgm", QByteArray("P5\n# sixteen bits\n2 2\n1000\n\x00\x00\x01\xf4\x03\xe8\x02\x00", 35));
    return 0;
}
