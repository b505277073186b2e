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
    if (::fstat(fd, &st) != 0) {
        error = systemError(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular();
        ::close(fd);
        return false;
    }
    // Reading a regular file never waits; it goes on in the ordinary mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    size = int64_t(st.st_size);
    return true;
}

}  // namespace volmar::imaging
