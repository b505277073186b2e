#include "regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace volmar::imaging {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString notRegular() { return QStringLiteral("not a regular file"); }

// Closes a descriptor that is not to be used, with the reason.
bool refuse(int fd, const QString& why, QString& error) {
    error = why;
    ::close(fd);
    return false;
}

// Hands a descriptor of a regular file, opened without waiting, to `file`:
// on a regular file no read or write waits, so it goes on in the ordinary mode.
bool adopt(int fd, QFile& file, QIODevice::OpenMode mode, QString& error) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace

bool openRegularFile(const QString& path, QFile& file, int64_t& size, QString& error) {
    size = 0;
    const QByteArray name = QFile::encodeName(path);
    // A look first, so that a device is not even opened; then the open itself
    // does not wait (O_NONBLOCK), and what was opened is looked at again, in
    // case the name was changed in between.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        error = systemError(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular();
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0) return refuse(fd, systemError(errno), error);
    if (!S_ISREG(st.st_mode)) return refuse(fd, notRegular(), error);
    if (!adopt(fd, file, QIODevice::ReadOnly, error)) return false;
    size = int64_t(st.st_size);
    return true;
}

bool createRegularFile(const QString& path, QFile& file, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegular();
        return false;
    }
    // O_NONBLOCK: a FIFO put there in between fails to open instead of
    // waiting for a reader. The file is emptied only once it is known to be a
    // regular file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == ENXIO ? notRegular() : systemError(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0) return refuse(fd, systemError(errno), error);
    if (!S_ISREG(st.st_mode)) return refuse(fd, notRegular(), error);
    if (::ftruncate(fd, 0) != 0) return refuse(fd, systemError(errno), error);
    return adopt(fd, file, QIODevice::WriteOnly, error);
}

}  // namespace volmar::imaging
