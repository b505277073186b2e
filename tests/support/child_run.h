// Runs a piece of work in a child process, for tests of reads that used to
// block for ever, fill the memory or kill the process: a work that does not
// end within the time limit is killed, so that such a fault fails its test
// instead of hanging the run (the limit guards against a hang; it measures no
// speed), a work that dies takes only the child with it (`ending` tells how),
// and the growth of the child's peak memory during the work is measured.
//
// The work runs after fork(): it must not use gtest assertions; it hands its
// findings back as a text.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace volmar::testing {

struct ChildRun {
    bool finished = false;       // false: the work was killed at the time limit, or died
    std::string text;            // what the work returned
    int64_t peakGrowthKiB = -1;  // growth of the peak resident memory during the work
    int signal = 0;              // the signal that ended the work, when one did
    bool timedOut = false;       // killed at the time limit
    // How the work ended, for a failure message: "finished", "died of signal 11
    // (Segmentation fault)", "did not end within the time limit", ...
    std::string ending() const {
        if (finished) return "finished";
        if (timedOut) return "did not end within the time limit";
        if (signal) return "died of signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
        return "ended without its findings";
    }
};

namespace detail {

// A "Vm...:" figure of /proc/self/status in KiB, -1 when there is none.
inline int64_t statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::stoll(line.substr(n));
    return -1;
}

inline void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace detail

// `before` (if any) runs in the child before the peak is taken: what it
// makes does not count as the work's. The time limit only stops a hang: the
// slowest work given here takes under 1.5 s in the sanitizer build, which a
// busy machine of two cores may make several times slower, and the limit
// stays ten times above that.
inline ChildRun runInChild(const std::function<std::string()>& work, int seconds = 60,
                           const std::function<void()>& before = {}) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (before) before();
        // The peak starts again from what is resident now (where it cannot
        // be reset, only growth beyond the old peak shows).
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const int64_t startPeak = detail::statusKiB("VmHWM:");
        const std::string text = work();
        const int64_t growth = detail::statusKiB("VmHWM:") - startPeak;
        detail::writeAll(fds[1], std::to_string(growth) + "\n" + text);
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) received.append(buffer, size_t(n));
        else open = false;
    }
    ::close(fds[0]);
    if (open) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.timedOut = open;
    if (!open && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.finished = !open && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (run.finished) {
        const size_t end = received.find('\n');
        if (end == std::string::npos) {
            run.finished = false;
            return run;
        }
        run.peakGrowthKiB = std::stoll(received.substr(0, end));
        run.text = received.substr(end + 1);
    }
    return run;
}

}  // namespace volmar::testing
