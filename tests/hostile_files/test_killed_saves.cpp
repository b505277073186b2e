// Saves killed with SIGKILL part way: the file that was there stays whole or
// is whole new, and no half-written file is left beside it. The save runs in a
// child process, which stops at a chosen step of the replacement (or is killed
// from outside while it writes a large picture) and is killed there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "child_run.h"
#include "image_io.h"
#include "parameter_file.h"
#include "regular_file.h"
#include "sample_files.h"
#include "scripted_platform.h"

namespace volmar::imaging {
namespace {

using volmar::testing::runInChild;

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names in a folder, hidden ones included, sorted, one space apart.
std::string listing(const QString& folder) { return namesIn(folder).join(' ').toStdString(); }

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(bytes.size(), f.write(bytes));
}

// The files that the process `pid` holds open in `folder` (not the folder).
QStringList openIn(pid_t pid, const QString& folder) {
    QStringList held;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) return held;
    while (const dirent* e = ::readdir(d)) {
        char to[4096];
        const ssize_t n = ::readlink((fds + '/' + e->d_name).c_str(), to, sizeof to);
        if (n <= 0) continue;
        const QString target = QFile::decodeName(QByteArray(to, int(n)));
        if (target.startsWith(folder + '/')) held << target;
    }
    ::closedir(d);
    return held;
}

// The child's side of a stop: tells the parent the step is reached, then
// waits to be killed.
int g_stopAt = -1;
int g_tell = -1;
void stopAtStep(ReplaceStep step) {
    if (int(step) != g_stopAt) return;
    const char reached = 's';
    if (::write(g_tell, &reached, 1) != 1) ::_exit(3);
    for (;;) ::pause();
}

struct Killed {
    bool stopped = false;  // the save reached the step and was killed there
    QStringList held;      // what it held open in the folder when killed
};

// Runs `save` in a child that stops at `step`, and kills it there.
Killed killAtStep(const std::function<void()>& save, ReplaceStep step, const QString& folder) {
    Killed out;
    int fds[2];
    if (::pipe(fds) != 0) return out;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return out;
    if (pid == 0) {
        ::close(fds[0]);
        g_stopAt = int(step);
        g_tell = fds[1];
        setReplaceStepHookForTests(stopAtStep);
        save();
        ::_exit(0);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char reached = 0;
    if (::poll(&p, 1, 20000) == 1 && ::read(fds[0], &reached, 1) == 1 && reached == 's') {
        out.stopped = true;
        out.held = openIn(pid, folder);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    return out;
}

const char* stepName(ReplaceStep s) {
    switch (s) {
    case ReplaceStep::Opened: return "opened";
    case ReplaceStep::Written: return "written";
    case ReplaceStep::Synced: return "synced";
    case ReplaceStep::Named: return "named";
    case ReplaceStep::Replaced: return "replaced";
    case ReplaceStep::FolderSynced: return "folder-synced";
    }
    return "?";
}

// The two kinds of file a save writes: a picture, and a parameter file (which
// goes into the current folder).
struct Kind {
    const char* name;
    QString file;  // the target's name in the folder
    QByteArray oldBytes, newBytes;
    // In the child: empty when it succeeded, else the failure's text as the
    // user gets it.
    std::function<std::string(const QString& folder)> save;
};

std::vector<Kind> kinds() {
    const Picture before = samples::colourPicture(30, 20), after = samples::colourPicture(64, 48);
    QByteArray oldPicture, newPicture;
    encodeImage(before, ImageFormat::Bmp, oldPicture);
    encodeImage(after, ImageFormat::Bmp, newPicture);
    FractalParams oldRec{}, newRec{};
    oldRec.formulaFile = newRec.formulaFile = "/opt/volmaris/formula01.fll";
    oldRec.Maxit = 150;
    newRec.Maxit = 4000;
    newRec.magnification = 1e-9;
    const std::string oldText = viewer::parameterFileText(oldRec, QLocale::c());
    const std::string newText = viewer::parameterFileText(newRec, QLocale::c());
    return {
        {"picture", QStringLiteral("spiral.bmp"), oldPicture, newPicture,
         [after](const QString& folder) {
             return writeImageFile(after, folder + QStringLiteral("/spiral.bmp")).toStdString();
         }},
        {"parameter file", QStringLiteral("spiral.lmr"), QByteArray::fromStdString(oldText),
         QByteArray::fromStdString(newText),
         [newRec](const QString& folder) {
             ScriptedPlatform::install();
             QDir::setCurrent(folder);
             if (viewer::saveParameterFile(QStringLiteral("spiral.bmp"), newRec, QLocale::c()) ==
                 viewer::ParameterSave::Written)
                 return std::string();
             return ScriptedPlatform::messages.empty() ? std::string("failed without a message")
                                                       : ScriptedPlatform::messages.back().text;
         }},
    };
}

// Killed at each step of the replacement, over an old file and where there
// was none: before the new file is whole and synced it has no name, so the
// folder is as it was; once it has taken the target's name the target is the
// new file. Only a kill between the two calls that name the file and rename
// it over an old one finds a second name: then the new file whole under its
// hidden name.
TEST(KilledSaves, AKilledSaveLeavesTheFolderAsItWasOrTheNewFileInPlace) {
    for (const Kind& kind : kinds())
        for (const bool oldFile : {true, false})
            for (const ReplaceStep step : {ReplaceStep::Opened, ReplaceStep::Written, ReplaceStep::Synced,
                                           ReplaceStep::Named, ReplaceStep::Replaced, ReplaceStep::FolderSynced}) {
                SCOPED_TRACE(std::string(kind.name) + (oldFile ? " over an old file" : " as a new file") +
                             ", killed once " + stepName(step));
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                const QString target = dir.filePath(kind.file);
                if (oldFile) {
                    ASSERT_NO_FATAL_FAILURE(putFile(target, kind.oldBytes));
                }
                const Killed killed = killAtStep([&] { kind.save(dir.path()); }, step, dir.path());
                ASSERT_TRUE(killed.stopped) << "the save never reached the step";
                const bool open = step == ReplaceStep::Opened || step == ReplaceStep::Written ||
                                  step == ReplaceStep::Synced;
                if (open) {
                    // Killed while it held the new file open, a file of no name.
                    ASSERT_EQ(1, killed.held.size()) << killed.held.join(' ').toStdString();
                    EXPECT_TRUE(killed.held[0].endsWith(QStringLiteral(" (deleted)")))
                        << "it held " << killed.held[0].toStdString();
                }
                const bool replaced = step == ReplaceStep::Replaced || step == ReplaceStep::FolderSynced ||
                                      (step == ReplaceStep::Named && !oldFile);
                const QStringList names = namesIn(dir.path());
                if (step == ReplaceStep::Named && oldFile) {
                    // The one moment that leaves a second name: the new file, whole.
                    ASSERT_EQ(2, names.size()) << listing(dir.path());
                    const QString other = names[0] == kind.file ? names[1] : names[0];
                    EXPECT_TRUE(other.startsWith('.' + kind.file + '.') && other.endsWith(QStringLiteral(".part")))
                        << other.toStdString();
                    EXPECT_EQ(kind.newBytes, contentsOf(dir.filePath(other)));
                    EXPECT_EQ(kind.oldBytes, contentsOf(target));
                    continue;
                }
                EXPECT_EQ(oldFile || replaced ? kind.file.toStdString() : std::string(), listing(dir.path()));
                if (oldFile || replaced) {
                    EXPECT_EQ(replaced ? kind.newBytes : kind.oldBytes, contentsOf(target));
                }
            }
}

// Killed from outside, with no stop, at moments while it writes a large
// picture (48 MB as BMP) over an old one: the old picture or the new one,
// whole, and nothing else.
TEST(KilledSaves, APictureSaveKilledWhileItWritesLeavesNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("large.bmp"));
    const Picture small = samples::colourPicture(30, 20);
    ASSERT_EQ(QString(), writeImageFile(small, target));
    const QByteArray old = contentsOf(target);
    Picture large(4000, 4000);
    large.fill(makeColour(10, 200, 30));
    int killedWhileOpen = 0;
    for (const int delayMs : {0, 2, 10, 40, 150}) {
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the new file was open");
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) ::_exit(writeImageFile(large, target).isEmpty() ? 0 : 1);
        // Until the child holds the new file open, or has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool open = false;
        int status = 0;
        pid_t ended = 0;
        while (!open && (ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            open = !openIn(pid, dir.path()).isEmpty();
            if (!open) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (ended == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            if (!openIn(pid, dir.path()).isEmpty()) ++killedWhileOpen;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_EQ("large.bmp", listing(dir.path()));
        const QByteArray now = contentsOf(target);
        if (now != old) {
            // The new picture, whole: every byte as it was encoded.
            const ReadResult back = readImageFile(target);
            ASSERT_TRUE(back.ok()) << back.error.toStdString();
            EXPECT_TRUE(back.picture.samePixels(large));
            // The next round starts from the small picture again.
            ASSERT_EQ(QString(), writeImageFile(small, target));
        }
    }
    // The moments are those of this machine; at least the first kill comes
    // while the new file is open (the picture takes far longer to write).
    EXPECT_GE(killedWhileOpen, 1);
}

// Where the file system makes no file without a name, the save writes under
// a hidden name: it still replaces only when whole, keeps the permissions,
// refuses special targets before it writes, and leaves nothing on a failure.
TEST(KilledSaves, TheHiddenNameWayKeepsTheSamePromises) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "hidden named new file");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("kept.bmp"));
        const Picture before = samples::colourPicture(30, 20), after = samples::colourPicture(64, 48);
        ASSERT_EQ(QString(), writeImageFile(before, target));
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadOther));
        const QString fifo = dir.filePath(QStringLiteral("waiting.bmp"));
        ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
        const auto run = runInChild([&] {
            setUnnamedTemporaryFilesForTests(unnamed);
            // Steps reached; a named file shows up in the folder from the first.
            static std::string steps;
            static QString folder;
            folder = dir.path();
            setReplaceStepHookForTests([](ReplaceStep s) {
                steps += stepName(s);
                steps += namesIn(folder).size() == 3 ? "+ " : " ";
            });
            std::string out;
            // Too large for the file size limit: only the old file stays.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
            out += writeImageFile(after, target).toStdString() + "\n";
            out += steps + "\n";
            steps.clear();
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            out += writeImageFile(after, fifo).toStdString() + "\n";
            out += steps + "\n";
            out += writeImageFile(after, target).toStdString() + "\n";
            out += steps + "\n";
            return out;
        });
        ASSERT_TRUE(run.finished);
        const std::string hidden = unnamed ? " " : "+ ";
        EXPECT_EQ("Cannot write the image file \"" + target.toStdString() + "\": " + std::strerror(EFBIG) + "\n" +
                      "opened" + hidden + "\n" +
                      "Cannot write the image file \"" + fifo.toStdString() + "\": not a regular file\n" +
                      "\n" +
                      "\n" +
                      "opened" + hidden + "written" + hidden + "synced" + hidden + "named+ replaced folder-synced \n",
                  run.text);
        EXPECT_EQ("kept.bmp waiting.bmp", listing(dir.path()));
        EXPECT_TRUE(readImageFile(target).picture.samePixels(after));
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther,
                  QFile::permissions(target) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
}

// What a save in a child sees at its steps, for a hook that takes no
// captures: the steps reached, one space after each, and what the hook does.
struct StepWatch {
    std::string steps;
    QByteArray target;    // the target's path
    int special = -1;     // >= 0: the special file put at the target once the new file is synced
    QByteArray expected;  // the bytes that the target must hold once the folder is synced
    QString folder;
};
StepWatch g_watch;

// Special files that can come to the target's name while a save writes.
struct SpecialCase {
    const char* name;
    mode_t type;
};
const SpecialCase kSpecials[] = {{"a FIFO", S_IFIFO}, {"a folder", S_IFDIR}, {"a symbolic link", S_IFLNK}};
constexpr char kLinkTarget[] = "elsewhere.txt";

bool putSpecial(int special, const char* path) {
    switch (special) {
    case 0: return ::mkfifo(path, 0600) == 0;
    case 1: return ::mkdir(path, 0700) == 0;
    case 2: return ::symlink(kLinkTarget, path) == 0;
    }
    return false;
}

void watchSteps(ReplaceStep s) {
    g_watch.steps += stepName(s);
    if (s == ReplaceStep::Synced && g_watch.special >= 0) {
        // Whatever was at the name goes, and a special file takes its place.
        ::unlink(g_watch.target.constData());
        if (!putSpecial(g_watch.special, g_watch.target.constData())) g_watch.steps += "(no special file)";
    }
    if (s == ReplaceStep::FolderSynced) {
        const bool newInPlace = contentsOf(QFile::decodeName(g_watch.target)) == g_watch.expected;
        g_watch.steps += newInPlace && namesIn(g_watch.folder).size() == 1 ? "(new file in place, alone)"
                                                                           : "(new file not in place)";
    }
    g_watch.steps += ' ';
}

// Runs the save of `kind` into `folder` in a child, the new file written in
// the way chosen, with its steps watched as `watch` says. Gives the steps
// reached, a line end, and the failure's text (nothing when it saved).
volmar::testing::ChildRun watchedSave(const Kind& kind, bool unnamed, const QString& folder, const StepWatch& watch) {
    return runInChild(
        [&] {
            setUnnamedTemporaryFilesForTests(unnamed);
            g_watch = watch;
            setReplaceStepHookForTests(watchSteps);
            const std::string error = kind.save(folder);
            return g_watch.steps + "\n" + error;
        },
        60);
}

// Both ways of writing the new file: without a name until it is whole, and
// under a hidden name from the start.
const bool kUnnamedWays[] = {true, false};
const char* wayName(bool unnamed) { return unnamed ? "unnamed new file" : "hidden named new file"; }

// A special file put at the target's name after the save looked at the
// target first, while the new file is written: the save looks again before
// the new file takes the name, refuses with "not a regular file", leaves the
// special file as it is and leaves nothing of its own behind. Over an old
// file that was then put aside, and where there was none, for a picture and a
// parameter file, in both ways.
TEST(KilledSaves, ASpecialFilePutAtTheNameMeanwhileIsRefusedAndKept) {
    for (const Kind& kind : kinds())
        for (const bool unnamed : kUnnamedWays)
            for (const bool oldFile : {true, false})
                for (int special = 0; special < int(std::size(kSpecials)); ++special) {
                    SCOPED_TRACE(std::string(kind.name) + ", " + wayName(unnamed) +
                                 (oldFile ? ", over an old file" : ", as a new file") + ", " +
                                 kSpecials[special].name + " put at the name");
                    QTemporaryDir dir;
                    ASSERT_TRUE(dir.isValid());
                    const QString target = dir.filePath(kind.file);
                    ASSERT_NO_FATAL_FAILURE(putFile(dir.filePath(kLinkTarget), "kept"));
                    if (oldFile) {
                        ASSERT_NO_FATAL_FAILURE(putFile(target, kind.oldBytes));
                    }
                    StepWatch watch;
                    watch.target = QFile::encodeName(target);
                    watch.special = special;
                    const auto run = watchedSave(kind, unnamed, dir.path(), watch);
                    ASSERT_TRUE(run.finished) << run.ending();
                    const size_t end = run.text.find('\n');
                    ASSERT_NE(std::string::npos, end) << run.text;
                    EXPECT_EQ("opened written synced ", run.text.substr(0, end));
                    const QString error = QString::fromStdString(run.text.substr(end + 1));
                    EXPECT_TRUE(error.endsWith(QStringLiteral(": not a regular file"))) << error.toStdString();
                    EXPECT_EQ(std::string(kLinkTarget) + ' ' + kind.file.toStdString(), listing(dir.path()));
                    struct stat st {};
                    ASSERT_EQ(0, ::lstat(QFile::encodeName(target).constData(), &st));
                    EXPECT_EQ(kSpecials[special].type, st.st_mode & S_IFMT);
                    EXPECT_EQ("kept", contentsOf(dir.filePath(kLinkTarget)));
                    if (kSpecials[special].type == S_IFDIR) {
                        EXPECT_TRUE(namesIn(target).isEmpty());
                    }
                }
}

// A save syncs the folder once the new file has taken the target's name, so
// that the name survives a crash, and before it reports success: over an old
// file and where there was none, for a picture and a parameter file, in both
// ways.
TEST(KilledSaves, TheFolderIsSyncedAfterTheNewFileTookTheNameBeforeTheSaveReturns) {
    for (const Kind& kind : kinds())
        for (const bool unnamed : kUnnamedWays)
            for (const bool oldFile : {true, false}) {
                SCOPED_TRACE(std::string(kind.name) + ", " + wayName(unnamed) +
                             (oldFile ? ", over an old file" : ", as a new file"));
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                const QString target = dir.filePath(kind.file);
                if (oldFile) {
                    ASSERT_NO_FATAL_FAILURE(putFile(target, kind.oldBytes));
                }
                StepWatch watch;
                watch.target = QFile::encodeName(target);
                watch.expected = kind.newBytes;
                watch.folder = dir.path();
                const auto run = watchedSave(kind, unnamed, dir.path(), watch);
                ASSERT_TRUE(run.finished) << run.ending();
                // Nothing after the line end: the save reported no failure.
                EXPECT_EQ("opened written synced named replaced folder-synced(new file in place, alone) \n", run.text);
                EXPECT_EQ(kind.newBytes, contentsOf(target));
            }
}

}  // namespace
}  // namespace volmar::imaging
