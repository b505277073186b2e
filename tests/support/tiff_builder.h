// A little-endian TIFF of one directory put together byte by byte, for the
// files that libtiff will not write: tiles of one pixel (its writer wants
// tiles of a multiple of 16), blocks whose entries point at the same bytes or
// claim more bytes than their data. The data are laid down first, in the
// order they are added; the directory and its arrays follow.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace volmar::testing {

class TiffBuilder {
public:
    static constexpr uint16_t kShort = 3, kLong = 4;

    // Lays down `bytes`; gives their offset in the file.
    uint32_t addData(const std::vector<uint8_t>& bytes) {
        const uint32_t at = uint32_t(8 + data_.size());
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return at;
    }
    uint32_t dataEnd() const { return uint32_t(8 + data_.size()); }

    void set(uint16_t tag, uint16_t type, std::vector<uint32_t> values) { entries_[tag] = {type, std::move(values)}; }
    void set(uint16_t tag, uint16_t type, uint32_t value) { set(tag, type, std::vector<uint32_t>{value}); }

    // The fields of a picture of `width` by `height` pixels in tiles of
    // `tileWidth` by `tileHeight` (0: strips of `tileHeight` rows) whose
    // blocks lie at `offsets` with `counts` bytes.
    void setLayout(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight, uint16_t photometric,
                   uint16_t samples, uint16_t bits, uint16_t compression, const std::vector<uint32_t>& offsets,
                   const std::vector<uint32_t>& counts) {
        set(256, kLong, width);
        set(257, kLong, height);
        set(258, kShort, std::vector<uint32_t>(samples, bits));
        set(259, kShort, compression);
        set(262, kShort, photometric);
        set(277, kShort, samples);
        if (tileWidth) {
            set(322, kLong, tileWidth);
            set(323, kLong, tileHeight);
            set(324, kLong, offsets);
            set(325, kLong, counts);
        } else {
            set(273, kLong, offsets);
            set(278, kLong, tileHeight);
            set(279, kLong, counts);
        }
    }

    std::string bytes() const {
        std::string out = "II*";
        out.push_back('\0');
        std::string arrays;
        const uint32_t ifdAt = uint32_t(8 + data_.size());
        const uint32_t arraysAt = ifdAt + 2 + 12 * uint32_t(entries_.size()) + 4;
        std::string ifd;
        put(ifd, uint32_t(entries_.size()), 2);
        for (const auto& [tag, entry] : entries_) {
            const int size = entry.type == kShort ? 2 : 4;
            put(ifd, tag, 2);
            put(ifd, entry.type, 2);
            put(ifd, uint32_t(entry.values.size()), 4);
            if (entry.values.size() * size <= 4) {
                std::string inline4;
                for (uint32_t v : entry.values) put(inline4, v, size);
                inline4.resize(4, '\0');
                ifd += inline4;
            } else {
                put(ifd, arraysAt + uint32_t(arrays.size()), 4);
                for (uint32_t v : entry.values) put(arrays, v, size);
                if (arrays.size() % 2) arrays.push_back('\0');
            }
        }
        put(ifd, 0, 4);
        put(out, ifdAt, 4);
        out.append(reinterpret_cast<const char*>(data_.data()), data_.size());
        return out + ifd + arrays;
    }

    // `raw` as a zlib stream, as TIFF's Deflate coding stores it.
    static std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> out(size);
        if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
        out.resize(size);
        return out;
    }

private:
    struct Entry {
        uint16_t type;
        std::vector<uint32_t> values;
    };
    static void put(std::string& to, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) to.push_back(char((v >> (8 * i)) & 255));
    }
    std::vector<uint8_t> data_;
    std::map<uint16_t, Entry> entries_;
};

}  // namespace volmar::testing
