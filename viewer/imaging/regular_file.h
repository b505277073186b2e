// Opening a file that a user named, for reading: only a regular file is
// opened. A FIFO, a device or a folder is refused at once, without waiting on
// it (a FIFO without a writer would block an ordinary open for ever, and a
// device such as /dev/zero never ends).
#pragma once

#include <cstdint>

#include <QFile>
#include <QString>

namespace volmar::imaging {

// Opens `path` into `file` (read only) when it names a regular file, and sets
// `size` to its length. Otherwise returns false with the reason in `error`:
// the system's text for a file that cannot be opened, or "not a regular file".
bool openRegularFile(const QString& path, QFile& file, int64_t& size, QString& error);

// Opens `path` into `file` for writing, created or emptied, when it is a
// regular file or does not exist yet. A FIFO, a device or a folder of that
// name is refused at once with "not a regular file", without waiting on it.
bool createRegularFile(const QString& path, QFile& file, QString& error);

}  // namespace volmar::imaging
