// Reading a picture file by name as the program does, in a child process:
// whether it reads as the picture the test made (or the refusal it gives),
// how many bytes of the file the reading took through read(2) and its kin,
// and the growth of the child's peak memory. And writing the files that the
// tests make, a tail of them left a hole of zeros where they are large.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bytes_read.h"
#include "child_run.h"
#include "image_io.h"

namespace volmar::testing {

// Writes `bytes` as the file at `path`, which then goes on to `size` bytes
// (where that is more) as a hole of zeros that takes no room on the disk.
inline bool writeFileBytes(const QString& path, const std::string& bytes, uint64_t size = 0) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return false;
    return size <= bytes.size() || f.resize(qint64(size));
}

struct NamedRead {
    ChildRun run;
    std::string text;       // "ok", "read wrong" or the refusal
    int64_t bytesRead = -1;  // of the file, while it was read
};

// Reads the file at `path` by its name in a child process and compares what
// it shows with `expected`.
inline NamedRead readByName(const QString& path, const imaging::Picture& expected,
                            const imaging::ReadLimits& limits = {}) {
    NamedRead r;
    r.run = runInChild([&] {
        const int64_t before = bytesReadSoFar();
        const imaging::ReadResult read = imaging::readImageFile(path, imaging::imageSettings(), limits);
        const int64_t bytes = bytesReadSoFar() - before;
        const std::string text = !read.ok()                         ? read.error.toStdString()
                                 : read.picture.samePixels(expected) ? std::string("ok")
                                                                     : std::string("read wrong");
        return std::to_string(bytes) + " " + text;
    });
    if (r.run.finished) {
        const size_t space = r.run.text.find(' ');
        r.bytesRead = std::atoll(r.run.text.c_str());
        r.text = space == std::string::npos ? std::string() : r.run.text.substr(space + 1);
    }
    return r;
}

// The refusal of the file at `path` as the reader words it.
inline std::string refusalOf(const QString& path, const std::string& why) {
    return "Cannot read the image file \"" + path.toStdString() + "\": " + why;
}

}  // namespace volmar::testing
