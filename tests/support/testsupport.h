#pragma once

#include "app/startup.h"
#include "window/demowindow.h"
#include "window/ui_updater.h"

#include <QApplication>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class QProcess;
class QTimer;

// Gives the suite (and every program run it starts) its own runtime, cache,
// home and settings folders (QtWebKit's GStreamer writes a registry into the
// cache), the project's font configuration, none of a desktop's Qt
// settings, and the offscreen platform unless the suite was started on
// another one. Core files are on, as far as the machine allows, so that a
// program that crashes tells where. Ends the process when it has no
// temporary folder.
void prepareTestEnvironment();

// Registers the embedded bold face, as the program does before its window.
void registerProgramFont();

#define PREVIEW_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char *argv[])                                                                 \
    {                                                                                                \
        prepareTestEnvironment();                                                                    \
        QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);                          \
        QApplication app(argc, argv);                                                                \
        registerProgramFont();                                                                       \
        TestClass test;                                                                              \
        return QTest::qExec(&test, argc, argv);                                                      \
    }

// The window built the way the program builds it, not yet shown.
struct PreviewWindow
{
    DemoWindow window;
    Ui_Updater form;
    SavedSheets savedSheets;
    QTimer *progressTimer;

    PreviewWindow();
    // Shows the window and processes pending events once, as the program does.
    void show();
};

// One run of a short command-line tool: ok when it exited with 0 in time.
struct ToolRun
{
    bool ok = false;
    QString output; // its standard output, as printed
    QString errorOutput;
};

ToolRun runTool(const QString &tool, const QStringList &arguments, int timeoutMs = 20000);

// The strings of a JSON array, each once.
QSet<QString> stringSet(const QJsonValue &value);

// One run of the built program.
struct ProgramRun
{
    int exitCode = -1; // -1 when it crashed; above 128 a signal, where a shell ran it
    bool started = false;
    bool finished = false;
    // Why this machine could not make the run's set-up (a small disk, a size
    // limit), in the tools' words: the case is skipped.
    QString setupProblem;
    // What went wrong in a set-up that the test itself got wrong or could not
    // finish (a copy that failed, a status that holds no number, a limit
    // that cuts nothing, helpers that outlived the run), with the program's
    // result where it ran: the case fails.
    QString failure;
    QString folder; // the working directory it ran in
    QByteArray errorOutput;
    qint64 milliseconds = 0;
    std::shared_ptr<QTemporaryDir> keep;
    // The executable that ran, for a backtrace of its core.
    QString program = QStringLiteral(PREVIEW_BINARY);
    qint64 startedAt = 0; // seconds since the epoch
    // The size of the small disk the program ran on, which took its core
    // too; 0 for none.
    int diskKilobytes = 0;
    // Empty unless a signal ended the program: which one, and for a signal
    // that dumps a core, that the whole report (what it printed, the core,
    // the backtrace of every thread) went to standard error.
    QString crash;

    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }
    // The exit code, the crash if any, and the last lines the program
    // printed, for a failure message: short enough that QtTest, which cuts a
    // message at 1 KiB, shows it whole.
    QString outcome() const;
};

// Runs the program with the arguments in a fresh temporary folder (or in
// workingDirectory when given, a relative one taken from this process's
// current folder), with the test's platform and folders, plus the given
// environment changes; a variable mapped to a null QString is removed. A run
// that overstays its time is ended with every process it started.
ProgramRun runProgram(const QStringList &arguments, const QMap<QString, QString> &environment = {},
                      const QString &workingDirectory = QString(), int timeoutMs = 60000);

// Runs the program with the arguments in a fresh temporary folder on an X
// server of its own, started by xvfb-run with the given server arguments.
ProgramRun runProgramOnXServer(const QString &serverArguments, const QStringList &arguments,
                               const QMap<QString, QString> &environment = {});

// Runs the program with the arguments on a disk of the given size (at least
// 1 KiB), a tmpfs that is its working directory (and so holds the default
// review folder), filled first with a copy of seedFolder when one is given.
// Returns with folder holding a copy of what the disk held when the program
// ended. The disk needs a private mount namespace: where none can be made (a
// chroot, a container, user namespaces turned off) setupProblem holds the
// tools' words.
ProgramRun runProgramOnSmallDisk(const QStringList &arguments, int kilobytes, const QString &seedFolder = QString(),
                                 const QMap<QString, QString> &environment = {});

// Runs the program as runProgram does, in a fresh temporary folder, but with
// no file it writes allowed to grow past bytes (rounded down to 512-byte
// blocks, at least one): a write past the limit fails as on a full disk.
// Needs no privilege.
ProgramRun runProgramWithFileLimit(const QStringList &arguments, qint64 bytes,
                                   const QMap<QString, QString> &environment = {});

// One fault in the writing of one file, brought about by a library of the
// tests' own that is preloaded into the program. It reaches the file and
// any hidden file written for it (".name." and more).
struct WriteFault
{
    enum Action {
        Full, // the write that takes the file past bytes is cut short there, and later ones fail with ENOSPC
        Kill, // that write is cut short there, and the program is killed with SIGKILL
        FailedClose, // every byte is written, and closing the file fails with EIO
        NameTaken, // a file takes the name just before the program claims it (a link, or an exclusive create)
        KilledOnceClaimed, // the program is killed with SIGKILL once it has created the name exclusively
        None, // nothing but what linksRefused brings
    };
    Action action;
    QString name; // the file's last path component, in any folder
    qint64 bytes = 0; // for Full and Kill
    // Hard links from or onto the name fail with EPERM, as on FAT and exFAT.
    bool linksRefused = false;
    // The name itself only, never a hidden file written for it.
    bool exactName = false;
    // False for a fault that must never come: the run then needs no strike
    // to count, only the library's evidence that it was there (for
    // linksRefused, a refused link).
    bool mustStrike = true;
};

Q_DECLARE_METATYPE(WriteFault)

// Runs the program as runProgram does, in workingDirectory (a fresh
// temporary folder when empty), with the fault. A launcher given (setpriv,
// say) starts the program in its turn. A killed program's exitCode is 128
// and the signal, as a shell shows it. Needs no privilege. failure says why
// when the library could not be preloaded or the fault never struck (for
// None, or a fault that must never strike, the refused link where links
// are refused): a case that never reached its file proves nothing.
ProgramRun runProgramWithFault(const QStringList &arguments, const WriteFault &fault,
                               const QMap<QString, QString> &environment = {},
                               const QString &workingDirectory = QString(), const QStringList &launcher = {});

enum class HelperWay {
    Directly, // as runProgram starts the preview
    UnderAShell, // as the child of a shell that reports its status, as the wrapped runs do
    OnASmallDisk, // on a disk of 32 KiB, as runProgramOnSmallDisk, too small for a core
};

// Runs one of the tests' own programs, in a fresh temporary folder, the way
// given. On a small disk, setupProblem says where none can be made.
ProgramRun runHelperProgram(const QString &executable, const QStringList &arguments, HelperWay way,
                            const QMap<QString, QString> &environment = {});

// What the kernel's core_pattern says, trimmed; empty when unreadable.
QString corePattern();

// The environment changes that preload the library into a program, under a
// sanitizer build too (whose runtime wants to come first).
QMap<QString, QString> preloading(const QString &library);

// Fails the case when the run's set-up went wrong by the test's own doing,
// and skips it, with the reason, when this machine cannot make it.
#define REQUIRE_SET_UP(run)                                                                                            \
    do {                                                                                                               \
        if (!(run).failure.isEmpty())                                                                                  \
            QFAIL(qPrintable((run).failure));                                                                          \
        if (!(run).setupProblem.isEmpty())                                                                             \
            QSKIP(qPrintable((run).setupProblem));                                                                     \
    } while (false)

// The entries of the folder, sorted, without "." and "..". A name whose
// bytes Qt cannot hold shows its bytes above 0x7f as \xNN, so that it reads
// apart from the name that Qt would make of it. Empty when the folder cannot
// be read.
QStringList entries(const QString &folder);

QString sourcePath(const QString &relative);

QStringList sorted(QStringList list);

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);

// Writes the bytes as a new file, or over the file there; true when all of
// them were written.
bool writeFile(const QString &path, const QByteArray &bytes);

// The share of the image's pixels, sampled every 4 pixels each way, that
// are fully opaque: most of a grab of the window is.
double opaqueShare(const QImage &image);

// Empty when the file is a PNG written to its very end that decodes to an
// image of the size; otherwise what is wrong with it.
QString incompletePng(const QString &path, const QSize &size);

// Empty when every entry of the folder whose name the program writes is
// whole: a PNG as incompletePng wants it (64 x 64 for window-icon.png,
// 960 x 640 for the others), a JSON file that parses as an object. Hidden
// entries (".name." and more) are what a killed run may leave, and count as
// nothing. Otherwise what is cut, or what else is there.
QString cutFiles(const QString &folder);

// Makes link a link to target, symbolic or hard.
bool makeLink(const QString &target, const QString &link, bool hard);

// The position in the update cycle that the two progress bars show, while it
// is downloading or earlier (a below 200); -1 past that.
int shownPosition(const Ui_Updater &form);

// The smallest rectangle that holds every pixel in which the two images
// differ, looking only inside area (the whole image when area is null).
QRect changedArea(const QImage &a, const QImage &b, const QRect &area = QRect());

// Starts the program as runProgram does, in workingDirectory (a fresh
// temporary folder when empty), and returns without waiting: the caller
// waits for process and reads its results. Sets run->folder, run->keep and
// run->started; false when it did not start.
bool startProgram(QProcess *process, const QStringList &arguments, ProgramRun *run,
                  const QString &workingDirectory = QString());

// For a program that startProgram started and that has finished: fills in
// what runProgram gives (exitCode, finished, errorOutput, crash), and
// reports a crash as runProgram does.
void finishRun(QProcess *process, ProgramRun *run);
