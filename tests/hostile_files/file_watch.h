// Helpers of the tests of special files and full disks.
//
// OpenWatch tells whether anyone opened a file or folder since it was set up
// (an inotify watch for IN_OPEN; the watch sees opens by child processes
// too). mountSmallFilesystem makes a folder a small file system of its own,
// private to the calling process (a child of the test: the mount goes away
// with it); it needs the right to mount, and returns false without it.
#pragma once

#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace volmar::testing {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }
    // True when an open was seen since the watch was set up.
    bool opened() {
        alignas(inotify_event) char buffer[4096];
        bool seen = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->mask & IN_OPEN) seen = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return seen;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};

// A tmpfs of `size` (a mount option such as "64k") over `folder`, in a mount
// namespace of the calling process's own. `readOnly` mounts it read only.
inline bool mountSmallFilesystem(const std::string& folder, const std::string& size, bool readOnly = false) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + size;
    return ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
}

}  // namespace volmar::testing
