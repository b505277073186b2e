#include "regular_file.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

namespace {

// Writes all of `size` bytes, or gives the system's reason.
bool writeAll(int fd, const char* bytes, size_t size, int& code) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, std::min<size_t>(size, size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = EIO;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// The file that a save replaces: the path itself, or where a symbolic link
// leads. Empty, with the reason, when that is no regular file or cannot be
// told; `exists` says whether there is one already.
QByteArray saveTarget(const QByteArray& name, bool& exists, struct stat& st, QString& error) {
    exists = false;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT) return name;
        error = systemError(errno);
        return {};
    }
    QByteArray target = name;
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(name.constData(), nullptr);
        if (!real) {
            error = errno == ENOENT ? notRegular() : systemError(errno);
            return {};
        }
        target = QByteArray(real);
        std::free(real);
        if (::lstat(target.constData(), &st) != 0) {
            error = systemError(errno);
            return {};
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular();
        return {};
    }
    exists = true;
    return target;
}

}  // namespace

bool replaceRegularFile(const QString& path, const char* bytes, size_t size, QString& error) {
    bool exists = false;
    struct stat old {};
    const QByteArray target = saveTarget(QFile::encodeName(path), exists, old, error);
    if (target.isEmpty()) return false;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    // A new name beside the target, taken only if nothing has it (O_EXCL):
    // the permissions of a new file follow the umask as for any new file.
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = folder + '.' + base.left(200) + '.' + QByteArray::number(qulonglong(::getpid())) + '-' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = systemError(errno);
            return false;
        }
    }
    if (fd < 0) {
        error = systemError(EEXIST);
        return false;
    }
    auto discard = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        error = code == 0 ? notRegular() : systemError(code);
        return false;
    };
    if (exists) ::fchmod(fd, old.st_mode & 07777);  // an existing file keeps its permissions
    int code = 0;
    if (!writeAll(fd, bytes, size, code)) return discard(code);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return discard(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return discard(errno);
    // A special file put at the name meanwhile is not replaced.
    struct stat now {};
    if (::lstat(target.constData(), &now) == 0 && !S_ISREG(now.st_mode)) return discard(0);
    if (::rename(temporary.constData(), target.constData()) != 0) return discard(errno);
    return true;
}

}  // namespace volmar::imaging
