// Pieces shared by the benchmarks that time the imaging layer beside
// ImageMagick: figures as medians with their spread, ratios of runs taken in
// pairs, the verdicts, and one ImageMagick run on one thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

namespace volmar::bench {

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- Figures: median with spread, ratios by pairs, the verdict ----------------------------------------

struct Figure {
    double median = 0;
    double spread = 0;  // larger distance of a quartile from the median, relative to it
    bool valid = false;
};

inline double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t lo = size_t(std::floor(at)), hi = size_t(std::ceil(at));
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

inline Figure figureOf(const std::vector<double>& runs) {
    Figure f;
    if (runs.empty()) return f;
    f.median = quantile(runs, 0.5);
    f.valid = f.median > 0;
    if (f.valid)
        f.spread = std::max(std::fabs(quantile(runs, 0.25) - f.median), std::fabs(quantile(runs, 0.75) - f.median)) / f.median;
    return f;
}

// "ahead" or "behind" only when the ratio is farther from 1 than both its
// spread and 5 %.
inline const char* verdict(const Figure& ratio) {
    if (!ratio.valid) return "";
    const double off = std::fabs(ratio.median - 1.0);
    if (off > std::max(ratio.spread * ratio.median, 0.05)) return ratio.median < 1.0 ? "ahead" : "behind";
    return "level within noise";
}

// Against a mark (a time, or a ratio not to be passed): "reached" or "not
// reached" only when the figure is farther from the mark than both its
// spread and 5 % of the mark.
inline const char* markVerdict(const Figure& f, double mark) {
    if (!f.valid) return "";
    const double off = f.median - mark;
    if (std::fabs(off) <= std::max(f.spread * f.median, 0.05 * mark)) return "at the mark within noise";
    return off < 0 ? "reached" : "not reached";
}

// ---- ImageMagick ------------------------------------------------------------------------------------

inline std::string findConvert(const std::string& wanted) {
    std::vector<std::string> names;
    if (!wanted.empty()) names.push_back(wanted);
    else names = {"convert-im6.q16", "magick", "convert"};
    for (const std::string& n : names) {
        const std::string probe = n + " -version 2>/dev/null | grep -q ImageMagick";
        if (std::system(probe.c_str()) == 0) return n;
    }
    return {};
}

// A policy that lets ImageMagick keep the largest picture in memory (the
// distribution's policy sends pictures above 256 MiB to a disk cache, which
// would slow it down, and refuses a blur of them): the folder of that
// policy.xml, made once.
inline std::string policyFolder() {
    static QTemporaryDir folder;
    static bool written = false;
    if (!written && folder.isValid()) {
        QFile f(folder.filePath(QStringLiteral("policy.xml")));
        if (f.open(QIODevice::WriteOnly))
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policymap>\n"
                    "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                    "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                    "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                    "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n</policymap>\n");
        written = true;
    }
    return folder.path().toStdString();
}

// Runs `a` and `b` in turn, `a` first in even runs and `b` first in odd
// ones, so that neither always has the machine as the other left it.
template <class A, class B>
void inTurn(int run, A&& a, B&& b) {
    if (run % 2 == 0) {
        a();
        b();
    } else {
        b();
        a();
    }
}

// A file name as one word of the shell, whatever characters it holds.
inline std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Seconds of one ImageMagick run reading `input`, doing `operation` (maybe
// empty) and writing nothing; negative when it failed.
inline double runConvert(const std::string& convert, const std::string& input, const std::string& operation) {
    const std::string command = "MAGICK_THREAD_LIMIT=1 MAGICK_CONFIGURE_PATH=" + policyFolder() + " " + convert + " -limit thread 1 " + shellWord(input) + " " + operation +
                                " null: >/dev/null 2>&1";
    const double t0 = now();
    const int status = std::system(command.c_str());
    const double seconds = now() - t0;
    return status == 0 ? seconds : -1.0;
}

}  // namespace volmar::bench
