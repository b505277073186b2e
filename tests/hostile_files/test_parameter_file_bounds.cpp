// Parameter files that are no proper parameter files: a FIFO, a device, a
// folder, a file of NULs, one endless line. Each is refused at once with its
// message, and no read grows with the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "child_run.h"
#include "file_watch.h"
#include "parameter_file.h"
#include "scripted_platform.h"

namespace volmar::viewer {
namespace {

using volmar::testing::mountSmallFilesystem;
using volmar::testing::OpenWatch;
using volmar::testing::runInChild;

// Well beyond what reading a parameter file needs, far below what keeping a
// 64 MB line (or reading a device into memory) takes.
constexpr int64_t kFlatKiB = 16 * 1024;

// The 34 lines of a drawn window's file, without their ends.
std::vector<std::string> validLines() {
    FractalParams rec{};
    rec.formulaFile = "/opt/volmaris/formula01.fll";
    rec.renderFile = "/opt/volmaris/render02.rll";
    rec.formulaDescription = "z^2+c ";
    rec.renderDescription = "none ";
    rec.magnification = 2.5;
    rec.Maxit = 150;
    rec.Bailout = 4;
    const std::string text = parameterFileText(rec, QLocale::c());
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// What a load gives: its outcome, then every message, one a line.
std::string loadInChild(const QString& path, FractalParams& rec) {
    ScriptedPlatform::install();
    RecordTexts texts;
    const ParameterLoadResult result = loadParameterFile(path, rec, texts, QLocale::c());
    std::string out = std::to_string(int(result.outcome));
    for (const ShownMessage& m : ScriptedPlatform::messages) out += "\n" + m.text;
    return out;
}

std::string expected(ParameterLoad outcome, const std::string& message) {
    return std::to_string(int(outcome)) + "\n" + message;
}

class ParameterFileBounds : public ::testing::Test {
protected:
    QString write(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(qint64(bytes.size()), f.write(bytes.data(), qint64(bytes.size())));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ParameterFileBounds, OnlyARegularFileIsOpened) {
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("waiting.lmr"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.lmr")));
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("folder.lmr"))}) {
        SCOPED_TRACE(path.toStdString());
        // Not even opened (the device is left unwatched: others may open it).
        const bool ours = path.startsWith(dir.path());
        OpenWatch watch(path.toStdString());
        ASSERT_TRUE(!ours || watch.watching());
        const auto run = runInChild([&] {
            FractalParams rec{};
            rec.Maxit = 77;
            std::string out = loadInChild(path, rec);
            if (rec.Maxit != 77 || rec.formulaFile) out += "\nthe record changed";
            return out;
        });
        EXPECT_TRUE(run.finished) << "the load did not end";
        if (!run.finished) continue;
        EXPECT_EQ(expected(ParameterLoad::CannotOpen,
                           "Cannot open the parameter file " + path.toStdString() + ": not a regular file"),
                  run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
        if (ours) {
            EXPECT_FALSE(watch.opened()) << "the file was opened";
        }
    }
}

TEST_F(ParameterFileBounds, AnEndlessLineIsReadNoFurtherThanTheBound) {
    ASSERT_TRUE(dir.isValid());
    const size_t k64MB = size_t(64) << 20;
    // A regular file of NULs (sparse: it takes no room on disk): one endless line.
    const QString nuls = dir.filePath(QStringLiteral("nuls.lmr"));
    {
        QFile f(nuls);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(k64MB)));
    }
    std::vector<std::string> lines = validLines();
    const QString oneLine = write(QStringLiteral("one-line.lmr"), std::string(k64MB, 'x'));
    // A value line (the magnification) of 64 MB of digits after nine good lines.
    std::vector<std::string> longValue(lines.begin(), lines.begin() + 9);
    longValue.push_back(std::string(k64MB, '7'));
    const QString value = write(QStringLiteral("long-value.lmr"), joined(longValue));
    for (const QString& path : {nuls, oneLine, value}) {
        SCOPED_TRACE(path.toStdString());
        const auto run = runInChild([&] {
            FractalParams rec{};
            rec.magnification = 3.0;
            std::string out = loadInChild(path, rec);
            if (rec.magnification != 3.0) out += "\nthe magnification changed";
            return out;
        });
        EXPECT_TRUE(run.finished) << "the load did not end";
        if (!run.finished) continue;
        EXPECT_EQ(expected(ParameterLoad::ReadError, "Error reading parameter file"), run.text);
        EXPECT_LT(run.peakGrowthKiB, kFlatKiB);
    }
}

// Lines much longer than any valid one still read up to the bound: a text is
// cut to 99 characters, blanks around a number are dropped. One character
// more fails, after a text line's cut text was taken.
TEST_F(ParameterFileBounds, LinesUpToTheBoundStillRead) {
    ASSERT_TRUE(dir.isValid());
    ScriptedPlatform::install();
    const std::string path99 = "/opt/" + std::string(94, 'p');
    const struct {
        const char* name;
        int line;  // 1: the formula file, 10: the magnification
        size_t length;
        ParameterLoad outcome;
    } cases[] = {
        {"text of 4096", 1, 4096, ParameterLoad::Loaded},
        {"text of 4097", 1, 4097, ParameterLoad::ReadError},
        {"number of 4096", 10, 4096, ParameterLoad::Loaded},
        {"number of 4097", 10, 4097, ParameterLoad::ReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform::reset();
        std::vector<std::string> lines = validLines();
        if (c.line == 1)
            lines[0] = path99 + std::string(c.length - path99.size(), 'q');
        else
            lines[9] = "2.5" + std::string(c.length - 3, ' ');
        const QString path = write(QStringLiteral("long.lmr"), joined(lines));
        FractalParams rec{};
        rec.magnification = 3.0;
        RecordTexts texts;
        EXPECT_EQ(c.outcome, loadParameterFile(path, rec, texts, QLocale::c()).outcome);
        const bool loaded = c.outcome == ParameterLoad::Loaded;
        std::vector<std::string> messages;
        for (const ShownMessage& m : ScriptedPlatform::messages) messages.push_back(m.text);
        EXPECT_EQ(loaded ? std::vector<std::string>{} : std::vector<std::string>{"Error reading parameter file"},
                  messages);
        ASSERT_NE(nullptr, rec.formulaFile);
        EXPECT_EQ(c.line == 1 ? path99 : lines[0], std::string(rec.formulaFile));
        // A failure at line 1 or 10 leaves the magnification as it was.
        EXPECT_EQ(loaded ? 2.5 : 3.0, rec.magnification);
    }
}

TEST_F(ParameterFileBounds, OnlyARegularFileIsWritten) {
    ASSERT_TRUE(dir.isValid());
    // The parameter file is written in the current folder, under the image's
    // name: a FIFO or a folder of that name is refused, never waited on, and
    // before anything is written.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("waiting.lmr"))).constData(), 0600));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.lmr")));
    ASSERT_EQ(0, ::symlink("waiting.lmr", QFile::encodeName(dir.filePath(QStringLiteral("to-fifo.lmr"))).constData()));
    for (const char* image : {"waiting.png", "folder.png", "to-fifo.png"}) {
        SCOPED_TRACE(image);
        OpenWatch watch(dir.filePath(QStringLiteral("waiting.lmr")).toStdString());
        ASSERT_TRUE(watch.watching());
        const auto run = runInChild([&] {
            ScriptedPlatform::install();
            QDir::setCurrent(dir.path());
            // Refused before a byte is written: under a file size limit of 0
            // any write would fail as "File too large".
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit nothing{0, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &nothing) != 0) return std::string("no limit");
            FractalParams rec{};
            rec.formulaFile = "formula01.fll";
            std::string out = std::to_string(int(saveParameterFile(QString::fromLatin1(image), rec, QLocale::c())));
            for (const ShownMessage& m : ScriptedPlatform::messages) out += "\n" + m.text;
            return out;
        });
        ASSERT_TRUE(run.finished) << "the save did not end";
        const std::string name = std::string(image).substr(0, std::strlen(image) - 3) + "lmr";
        EXPECT_EQ(std::to_string(int(ParameterSave::Failed)) + "\nCannot write the parameter file " + name +
                      ": not a regular file",
                  run.text);
        EXPECT_FALSE(watch.opened()) << "the FIFO was opened";
        struct stat st {};
        ASSERT_EQ(0, ::lstat(QFile::encodeName(dir.filePath(QStringLiteral("waiting.lmr"))).constData(), &st));
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        ASSERT_EQ(0, ::lstat(QFile::encodeName(dir.filePath(QStringLiteral("to-fifo.lmr"))).constData(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(3, QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
    }
}

// A parameter file that cannot be written whole leaves the one that was there
// as it was, and nothing beside it: on a full disk (a small file system of its
// own, where mounting one is allowed) and where every write beyond a few
// bytes fails (a file size limit: the same failure, without mounting).
TEST_F(ParameterFileBounds, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(dir.isValid());
    FractalParams rec{};
    rec.formulaFile = "/opt/volmaris/formula01.fll";
    rec.renderFile = "/opt/volmaris/render02.rll";
    rec.Maxit = 150;
    const std::string old = joined(validLines());
    const struct {
        const char* name;
        bool fullDisk;
        std::string reason;
    } cases[] = {
        {"full disk", true, std::strerror(ENOSPC)},
        {"file size limit", false, std::strerror(EFBIG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.fullDisk ? "full" : "limited"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto run = runInChild([&]() -> std::string {
            ScriptedPlatform::install();
            if (c.fullDisk && !mountSmallFilesystem(folder.toStdString(), "16k")) return "unmounted";
            QDir::setCurrent(folder);
            {
                QFile f(QStringLiteral("spiral.lmr"));
                if (!f.open(QIODevice::WriteOnly) || f.write(old.data(), qint64(old.size())) != qint64(old.size()))
                    return "no old file";
            }
            if (c.fullDisk) {
                // Every block taken.
                QFile filler(QStringLiteral("filler"));
                if (!filler.open(QIODevice::WriteOnly)) return "no filler";
                const QByteArray block(1024, 'f');
                while (filler.write(block) == block.size() && filler.flush()) {
                }
            } else {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{64, 64};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
            }
            const QStringList before = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            std::string out = std::to_string(int(saveParameterFile(QStringLiteral("spiral.bmp"), rec, QLocale::c())));
            for (const ShownMessage& m : ScriptedPlatform::messages) out += "\n" + m.text;
            QFile f(QStringLiteral("spiral.lmr"));
            if (!f.open(QIODevice::ReadOnly) || f.readAll().toStdString() != old) out += "\nthe old file changed";
            if (QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) != before)
                out += "\nsomething was left";
            return out;
        });
        ASSERT_TRUE(run.finished);
        if (run.text == "unmounted") {
            std::cout << "[          ] " << c.name << ": no right to mount a small file system here, not run\n";
            continue;
        }
        EXPECT_EQ(std::to_string(int(ParameterSave::Failed)) + "\nCannot write the parameter file spiral.lmr: " + c.reason,
                  run.text);
    }
}

}  // namespace
}  // namespace volmar::viewer
