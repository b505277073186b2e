// libFuzzer target for one image reader (the format comes from the build):
// every input must give a picture or an error text, and a picture that was
// read must write again.
#include <cstddef>
#include <cstdint>

#include "image_io.h"

using namespace volmar::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ImageSettings settings;
    ReadLimits limits;
    limits.maxPixels = int64_t(1) << 22;  // 16 MiB of 24-bit picture at most
    const ReadResult r = decodeImage(data, size, ImageFormat::VOLMAR_FUZZ_FORMAT, settings, limits);
    if (r.ok() && (!r.picture.valid() || r.picture.isEmpty())) __builtin_trap();
    if (!r.ok() && !r.picture.isEmpty()) __builtin_trap();
    if (r.ok()) {
        QByteArray out;
        const ImageFormat again[] = {ImageFormat::Bmp, ImageFormat::Tga, ImageFormat::Png};
        const QString error = encodeImage(r.picture, again[size % 3], out, settings);
        if (!error.isEmpty()) __builtin_trap();
    }
    return 0;
}
