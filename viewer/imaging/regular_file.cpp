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

bool g_unnamedTemporaryFiles = true;
void (*g_replaceStepHook)(ReplaceStep) = nullptr;

void reached(ReplaceStep step) {
    if (g_replaceStepHook) g_replaceStepHook(step);
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Where a save writes: the target's folder (open, for the names made in it
// and for syncing it), the target's name in it, and what the target was.
struct SaveSite {
    int folder = -1;
    QByteArray base;
    bool exists = false;
    struct stat old {};
};

// A hidden name beside the target, different at every call.
QByteArray temporaryName(const QByteArray& base) {
    return '.' + base.left(200) + '.' + QByteArray::number(qulonglong(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

// Fills the open file `fd` with the bytes and makes them durable; an existing
// target's permissions are taken over. 0, or the system's reason.
int fill(int fd, const SaveSite& site, const char* bytes, size_t size) {
    if (site.exists) ::fchmod(fd, site.old.st_mode & 07777);
    int code = 0;
    if (!writeAll(fd, bytes, size, code)) return code;
    reached(ReplaceStep::Written);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    reached(ReplaceStep::Synced);
    return 0;
}

// True when a special file was put at the target's name meanwhile: it is not
// replaced. `present` tells whether anything is there.
bool specialAtTarget(const SaveSite& site, bool& present) {
    struct stat now {};
    present = ::fstatat(site.folder, site.base.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    return present && !S_ISREG(now.st_mode);
}

enum class Outcome { Done, Failed, Unsupported };

// Gives the unnamed file `fd` the name `name` in the folder: directly where
// the system allows it for the file's owner, else through its entry in /proc.
int linkUnnamed(int fd, int folder, const QByteArray& name) {
    if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// The save through a file without a name (O_TMPFILE): until it is whole and
// synced it has no name, so a save that is killed before leaves the folder as
// it was. Unsupported where the file system makes no such file, or where it
// cannot be given a name (no /proc and no right to link it directly).
Outcome saveUnnamed(const SaveSite& site, const char* bytes, size_t size, QString& error) {
    Descriptor file(::openat(site.folder, ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Outcome::Unsupported;
        error = systemError(errno);
        return Outcome::Failed;
    }
    reached(ReplaceStep::Opened);
    if (const int code = fill(file.fd, site, bytes, size)) {
        error = systemError(code);
        return Outcome::Failed;
    }
    bool present = false;
    if (specialAtTarget(site, present)) {
        error = notRegular();
        return Outcome::Failed;
    }
    // Nothing at the name: the file takes it at once, and nothing can be left
    // over. (Should something come there meanwhile, the link fails and the
    // file goes in by rename as below.)
    if (!present) {
        const int code = linkUnnamed(file.fd, site.folder, site.base);
        if (code == 0) {
            reached(ReplaceStep::Named);
            reached(ReplaceStep::Replaced);
            return Outcome::Done;
        }
        if (code == ENOENT) return Outcome::Unsupported;
        if (code != EEXIST) {
            error = systemError(code);
            return Outcome::Failed;
        }
    }
    // A name cannot be taken over by a link, only by a rename: the file gets
    // a hidden name of its own and is renamed over the target at once. This
    // is the one moment at which a killed save leaves a file behind: between
    // the link and the rename, two calls apart; that file is whole.
    QByteArray temporary;
    int code = EEXIST;
    for (int attempt = 0; code == EEXIST && attempt < 100; ++attempt) {
        temporary = temporaryName(site.base);
        code = linkUnnamed(file.fd, site.folder, temporary);
    }
    if (code == ENOENT) return Outcome::Unsupported;
    if (code != 0) {
        error = systemError(code);
        return Outcome::Failed;
    }
    reached(ReplaceStep::Named);
    if (::renameat(site.folder, temporary.constData(), site.folder, site.base.constData()) != 0) {
        error = systemError(errno);
        ::unlinkat(site.folder, temporary.constData(), 0);
        return Outcome::Failed;
    }
    reached(ReplaceStep::Replaced);
    return Outcome::Done;
}

// The save through a named hidden file beside the target, for file systems
// that make no unnamed files. A save killed while it writes leaves that file.
bool saveNamed(const SaveSite& site, const char* bytes, size_t size, QString& error) {
    // A new name, taken only if nothing has it (O_EXCL): the permissions of a
    // new file follow the umask as for any new file.
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryName(site.base);
        fd = ::openat(site.folder, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = systemError(errno);
            return false;
        }
    }
    if (fd < 0) {
        error = systemError(EEXIST);
        return false;
    }
    reached(ReplaceStep::Opened);
    auto discard = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(site.folder, temporary.constData(), 0);
        error = code == 0 ? notRegular() : systemError(code);
        return false;
    };
    if (const int code = fill(fd, site, bytes, size)) return discard(code);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return discard(errno);
    bool present = false;
    if (specialAtTarget(site, present)) return discard(0);
    reached(ReplaceStep::Named);
    if (::renameat(site.folder, temporary.constData(), site.folder, site.base.constData()) != 0) return discard(errno);
    reached(ReplaceStep::Replaced);
    return true;
}

}  // namespace

void setUnnamedTemporaryFilesForTests(bool allowed) { g_unnamedTemporaryFiles = allowed; }

void setReplaceStepHookForTests(void (*hook)(ReplaceStep)) { g_replaceStepHook = hook; }

bool replaceRegularFile(const QString& path, const char* bytes, size_t size, QString& error) {
    SaveSite site;
    const QByteArray target = saveTarget(QFile::encodeName(path), site.exists, site.old, error);
    if (target.isEmpty()) return false;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    site.base = slash < 0 ? target : target.mid(slash + 1);
    Descriptor folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.fd < 0) {
        error = systemError(errno);
        return false;
    }
    site.folder = folderFd.fd;
    Outcome outcome = g_unnamedTemporaryFiles ? saveUnnamed(site, bytes, size, error) : Outcome::Unsupported;
    if (outcome == Outcome::Unsupported) outcome = saveNamed(site, bytes, size, error) ? Outcome::Done : Outcome::Failed;
    if (outcome != Outcome::Done) return false;
    // The new name made durable too. The file is in place by now, so a
    // folder that cannot be synced is no failure of the save.
    if (::fsync(site.folder) == 0) reached(ReplaceStep::FolderSynced);
    return true;
}

}  // namespace volmar::imaging
