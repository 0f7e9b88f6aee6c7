#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A new temporary folder, or the end of the process. With TMPDIR naming
// nothing, Qt's temporary path is empty and a "valid" folder would land in
// the filesystem's root, or wherever else the process may write.
std::shared_ptr<QTemporaryDir> temporaryFolder()
{
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir())
        qFatal("no temporary folder: TMPDIR names no folder (\"%s\")", qgetenv("TMPDIR").constData());
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid())
        qFatal("no temporary folder under %s: %s", qPrintable(temporary), qPrintable(dir->errorString()));
    return dir;
}

// A folder that lives as long as the process; without one the isolation
// below would quietly fall back on the user's own folders.
QTemporaryDir &scratch()
{
    static const std::shared_ptr<QTemporaryDir> dir = temporaryFolder();
    return *dir;
}

// Whether the variable is one a desktop session sets to change how every Qt
// program looks or which platform theme it loads. Kept: the suites' own
// platform variables, which CTest sets, those that only show or stop on
// messages, which a developer sets to look inside a failing run, and the
// plugin paths of a Qt outside the system's.
bool isDesktopVariable(const QString &name)
{
    static const QStringList sessions{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XDG_SESSION_DESKTOP"),
                                      QStringLiteral("DESKTOP_SESSION"), QStringLiteral("GNOME_DESKTOP_SESSION_ID"),
                                      QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("KDE_SESSION_VERSION")};
    static const QStringList kept{QStringLiteral("QT_QPA_PLATFORM"),   QStringLiteral("QT_XCB_GL_INTEGRATION"),
                                  QStringLiteral("QT_LOGGING_RULES"),  QStringLiteral("QT_MESSAGE_PATTERN"),
                                  QStringLiteral("QT_DEBUG_PLUGINS"),  QStringLiteral("QT_FATAL_WARNINGS"),
                                  QStringLiteral("QT_PLUGIN_PATH"),    QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")};
    if (kept.contains(name))
        return false;
    return name.startsWith(QLatin1String("QT_")) || sessions.contains(name);
}

} // namespace

void prepareTestEnvironment()
{
    const QString root = scratch().path();
    const QString runtime = root + QStringLiteral("/runtime");
    const QString cache = root + QStringLiteral("/cache");
    const QString home = root + QStringLiteral("/home");
    const QString config = root + QStringLiteral("/config");
    for (const QString &folder : {runtime, cache, home, config}) {
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    // Nothing a suite or the program it starts writes lands in the user's
    // home or settings.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // The same fonts on every machine: only those of the packages the tests
    // install, so that fallbacks and glyph runs do not depend on what else a
    // desktop has.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(sourcePath(QStringLiteral("tests/support/fonts.conf"))));
    // A desktop's theme, style or scale would change every grab, and a GTK
    // theme stops the offscreen suites before they start.
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys()) {
        if (isDesktopVariable(name))
            qunsetenv(qPrintable(name));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every program a suite starts inherits the limit: a crash leaves a
    // core whose backtrace the failure message then holds.
    rlimit cores{};
    if (::getrlimit(RLIMIT_CORE, &cores) == 0) {
        cores.rlim_cur = cores.rlim_max;
        ::setrlimit(RLIMIT_CORE, &cores);
    }
}

void registerProgramFont()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/Res/UI_THORNVALE_NET/TAHOMABD.TTF"));
}

PreviewWindow::PreviewWindow()
    : progressTimer(assemblePreview(&window, &form, &savedSheets))
{
}

void PreviewWindow::show()
{
    window.show();
    QCoreApplication::processEvents();
}

namespace {

// A run in a fresh temporary folder, which lives as long as the run.
ProgramRun inFreshFolder()
{
    ProgramRun run;
    run.keep = temporaryFolder();
    run.folder = run.keep->path();
    return run;
}

// A process that leads a process group of its own, so that a run that
// overstays can be ended with everything it started: a shell's or
// xvfb-run's children would outlive their parent, and on a small disk keep
// its mount namespace alive.
class GroupLeader : public QProcess
{
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// Waits up to timeoutMs until no process of the group is left; false when
// one still is. Xvfb, which xvfb-run kills without waiting, and a helper
// that a program started may outlive the leader.
bool groupEnded(qint64 group, int timeoutMs)
{
    // Group 0 would be the caller's own.
    if (group <= 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (::kill(-pid_t(group), 0) == 0) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Kills the leader's whole group and waits until none of it is left.
void endGroup(GroupLeader *leader, qint64 group)
{
    if (group <= 0)
        return;
    ::kill(-pid_t(group), SIGKILL);
    leader->waitForFinished();
    groupEnded(group, 10000);
}

// Signals whose default action dumps a core.
bool dumpsCore(int signal)
{
    switch (signal) {
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

// Which signal ended the run's program, for a failure message. For a
// signal that dumps a core, the whole report goes to standard error at
// once: what the program printed and the backtrace of every thread in its
// core, or why there is none. In a failure message QtTest would cut it at
// 1 KiB, and it counts every message of its own against -maxwarnings.
QString crashReport(const ProgramRun &run, int signal, const QString &how)
{
    const QString ended = QStringLiteral("ended by signal %1 (%2)%3")
                              .arg(signal)
                              .arg(QString::fromLocal8Bit(::strsignal(signal)))
                              .arg(how);
    if (!dumpsCore(signal))
        return ended;
    // One pass, so that a "%1" in what the program printed stays as it is.
    QString report = QStringLiteral("\n%1 was %2, in %3.\nWhat it printed (%4 bytes):\n%5\n")
                         .arg(run.program, ended, run.folder, QString::number(run.errorOutput.size()),
                              QString::fromLocal8Bit(run.errorOutput));
    QProcess backtrace;
    backtrace.setProcessChannelMode(QProcess::MergedChannels);
    backtrace.start(QStringLiteral("/bin/sh"), {sourcePath(QStringLiteral("tests/support/backtrace")), run.program,
                                                run.folder, QString::number(run.startedAt)});
    if (backtrace.waitForFinished(240000)) {
        report += QStringLiteral("Where it was:\n") + QString::fromLocal8Bit(backtrace.readAll());
    } else {
        backtrace.kill();
        backtrace.waitForFinished();
        report += QStringLiteral("Its backtrace could not be had in time.\n");
    }
    const QString pattern = corePattern();
    if (run.diskKilobytes > 0 && !pattern.startsWith(QLatin1Char('/')) && !pattern.startsWith(QLatin1Char('|')))
        report += QStringLiteral("Its working folder was a disk of %1 KiB, which took its core too: "
                                 "kernel.core_pattern (%2) puts a core in the crashed program's working folder, and "
                                 "only a change to that setting of the machine's would put it elsewhere. A core "
                                 "larger than the room left there is cut.\n")
                      .arg(run.diskKilobytes)
                      .arg(pattern);
    report += QStringLiteral("(end of the report on %1)\n").arg(run.program);
    std::fputs(report.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return ended + QStringLiteral("; the whole report, with its backtrace, is above on standard error");
}

// The last lines of what a program printed, at most kLines of them and
// about kBytes, so that a failure message that holds them stays whole.
QString lastLines(const QByteArray &printed)
{
    constexpr int kLines = 6;
    constexpr int kBytes = 400;
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    if (lines.size() == 1 && lines.first().isEmpty())
        return QString();
    QByteArray kept;
    int shown = 0;
    while (shown < lines.size() && shown < kLines) {
        const QByteArray &line = lines.at(lines.size() - 1 - shown);
        if (shown > 0 && kept.size() + line.size() + 1 > kBytes)
            break;
        kept = shown == 0 ? line : line + '\n' + kept;
        ++shown;
    }
    if (kept.size() > kBytes) {
        // A line longer than all the room: its end, from a character's start.
        int from = kept.size() - kBytes;
        while (from < kept.size() && (uchar(kept.at(from)) & 0xc0) == 0x80)
            ++from;
        kept = "..." + kept.mid(from);
    }
    const QString text = QString::fromLocal8Bit(kept);
    if (shown == lines.size())
        return QStringLiteral("; it printed:\n") + text;
    return QStringLiteral("; the last %1 of the %2 lines it printed:\n").arg(shown).arg(lines.size()) + text;
}

// A shell shows a child that a signal ended as 128 and the signal.
QString crashSeenByShell(const ProgramRun &run, int status)
{
    if (status <= 128 || status > 128 + 64)
        return QString();
    return crashReport(run, status - 128, QStringLiteral(", as a shell reports it with %1").arg(status));
}

void runCommand(ProgramRun *run, const QString &program, const QStringList &arguments,
                const QMap<QString, QString> &environment, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }

    GroupLeader process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(run->folder);
    QElapsedTimer clock;
    clock.start();
    run->startedAt = QDateTime::currentSecsSinceEpoch();
    process.start(program, arguments);
    // A program that never started must not pass for one still running.
    run->started = process.waitForStarted(10000);
    if (!run->started) {
        run->errorOutput = process.errorString().toLocal8Bit();
        return;
    }
    // Qt forgets the process's id once it has ended.
    const qint64 group = process.processId();
    run->finished = process.waitForFinished(timeoutMs);
    run->milliseconds = clock.elapsed();
    if (!run->finished)
        endGroup(&process, group);
    else if (!groupEnded(group, 30000)) {
        // What the run left (a mount, a file) is read only once everything
        // that could still change it has ended.
        endGroup(&process, group);
        run->failure = QStringLiteral("processes that %1 started were still running 30 s after it ended: "
                                      "they were killed")
                           .arg(program);
    }
    run->exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run->errorOutput = process.readAllStandardError();
    // A run that overstayed was killed here, and says so elsewhere.
    if (run->finished)
        run->crash = process.exitStatus() == QProcess::CrashExit ? crashReport(*run, process.exitCode(), QString())
                                                                  : crashSeenByShell(*run, run->exitCode);
}

// Runs "launcher... /bin/sh -c script sh STATUS scriptArguments... command...".
// The script prepares the run and runs the command, which starts the
// program, as "$@".
// It writes the file STATUS once the set-up stands: the program's exit code
// when everything around it worked, otherwise what went wrong, so that a
// set-up that failed is never read as the program's code. Without that file
// this machine could not make the set-up, and setupProblem says why; with
// anything but a number in it, failure does.
void runWrapped(ProgramRun *run, const QStringList &launcher, const QString &script,
                const QStringList &scriptArguments, const QStringList &program,
                const QMap<QString, QString> &environment)
{
    const QString status = run->keep->filePath(QStringLiteral("status"));
    QFile::remove(status);
    const QStringList command = launcher +
                                QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), status} +
                                scriptArguments + program;
    runCommand(run, command.first(), command.mid(1), environment, 60000);
    if (!run->finished)
        return;
    const QString said = QString::fromLocal8Bit(run->errorOutput).trimmed();
    run->exitCode = -1;
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly)) {
        run->setupProblem = said.isEmpty() ? command.first() + QStringLiteral(" failed without a word") : said;
        return;
    }
    const QByteArray written = file.readAll().trimmed();
    bool isNumber = false;
    const int code = written.toInt(&isNumber);
    if (isNumber) {
        run->exitCode = code;
        run->crash = crashSeenByShell(*run, code);
        return;
    }
    run->failure = (written.isEmpty() ? QStringLiteral("the run's status file holds no number")
                                      : QString::fromLocal8Bit(written))
                   + QStringLiteral("; printed: ") + said;
}

QStringList programCommand(const QStringList &arguments)
{
    return QStringList{QStringLiteral(PREVIEW_BINARY)} + arguments;
}

} // namespace

ProgramRun runProgram(const QStringList &arguments, const QMap<QString, QString> &environment,
                      const QString &workingDirectory, int timeoutMs)
{
    ProgramRun run;
    if (workingDirectory.isEmpty())
        run = inFreshFolder();
    else
        run.folder = workingDirectory;
    runCommand(&run, QStringLiteral(PREVIEW_BINARY), arguments, environment, timeoutMs);
    return run;
}

ProgramRun runProgramOnXServer(const QString &serverArguments, const QStringList &arguments,
                               const QMap<QString, QString> &environment)
{
    ProgramRun run = inFreshFolder();
    runCommand(&run, QStringLiteral("xvfb-run"),
               QStringList{QStringLiteral("-a"), QStringLiteral("-s"), serverArguments, QStringLiteral(PREVIEW_BINARY)}
                   + arguments,
               environment, 60000);
    return run;
}

namespace {

// Runs the command on a disk of the given size, as runProgramOnSmallDisk
// runs the program.
ProgramRun runOnSmallDisk(const QString &executable, const QStringList &command, int kilobytes,
                          const QString &seedFolder, const QMap<QString, QString> &environment)
{
    // The disk is a tmpfs in a mount namespace of the run's own, gone with
    // it: what the program left there is copied out before it goes. Only a
    // disk that was never made is this machine's doing, and may be tried
    // another way; what fails once it stands is the test's.
    static const QString script = QStringLiteral(
        "status=$1; disk=$2; out=$3; seed=$4; size=$5; shift 5\n"
        "mount -t tmpfs -o size=\"$size\"k tmpfs \"$disk\" || exit\n"
        "if [ -n \"$seed\" ] && ! cp -a \"$seed/.\" \"$disk/\"; then\n"
        "    echo \"the seed folder $seed could not be copied onto the disk\" > \"$status\"; exit\n"
        "fi\n"
        "cd \"$disk\" || { echo \"the disk could not be entered\" > \"$status\"; exit; }\n"
        "\"$@\"\n"
        "code=$?\n"
        "if ! cp -a \"$disk/.\" \"$out/\"; then\n"
        "    echo \"what the disk held could not be copied out; the program ended with $code\" > \"$status\"; exit\n"
        "fi\n"
        "echo \"$code\" > \"$status\"\n");

    ProgramRun run = inFreshFolder();
    run.program = executable;
    run.diskKilobytes = kilobytes;
    const QString disk = run.keep->filePath(QStringLiteral("disk"));
    run.folder = run.keep->filePath(QStringLiteral("left"));
    QDir().mkpath(disk);
    QDir().mkpath(run.folder);
    // A size of 0 would be a tmpfs without any limit.
    if (kilobytes < 1) {
        run.failure = QStringLiteral("a disk of %1 KiB is less than 1 KiB").arg(kilobytes);
        return run;
    }

    // Root may mount in a mount namespace of its own. Where that is refused
    // (no CAP_SYS_ADMIN, as in most containers) and for anyone else, a user
    // namespace with root mapped may still mount a tmpfs. unshare makes the
    // new namespace's mounts private either way, or fails: no mount ever
    // reaches the machine's own tree. A chroot allows neither.
    QList<QStringList> ways;
    if (::geteuid() == 0)
        ways << QStringList{QStringLiteral("unshare"), QStringLiteral("--mount")};
    ways << QStringList{QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                        QStringLiteral("--mount")};
    QStringList refusals;
    for (const QStringList &way : qAsConst(ways)) {
        run.setupProblem.clear();
        runWrapped(&run, way, script, {disk, run.folder, seedFolder, QString::number(kilobytes)}, command,
                   environment);
        if (run.setupProblem.isEmpty())
            return run;
        refusals << way.join(QLatin1Char(' ')) + QStringLiteral(" (") + run.setupProblem + QLatin1Char(')');
    }
    run.setupProblem = QStringLiteral("no private disk can be made here: ") + refusals.join(QStringLiteral("; "));
    return run;
}

} // namespace

ProgramRun runProgramOnSmallDisk(const QStringList &arguments, int kilobytes, const QString &seedFolder,
                                 const QMap<QString, QString> &environment)
{
    return runOnSmallDisk(QStringLiteral(PREVIEW_BINARY), programCommand(arguments), kilobytes, seedFolder,
                          environment);
}

ProgramRun runProgramWithFileLimit(const QStringList &arguments, qint64 bytes,
                                   const QMap<QString, QString> &environment)
{
    // An ignored SIGXFSZ stays ignored through exec, so a write past the
    // limit fails with EFBIG, as on a full disk, instead of killing the
    // program. POSIX counts the limit in 512-byte blocks.
    static const QString script = QStringLiteral(
        "status=$1; blocks=$2; shift 2\n"
        "trap '' XFSZ || exit\n"
        "ulimit -f \"$blocks\" || exit\n"
        "\"$@\"\n"
        "echo $? > \"$status\"\n");

    ProgramRun run = inFreshFolder();
    run.folder = run.keep->filePath(QStringLiteral("work"));
    QDir().mkpath(run.folder);
    const qint64 blocks = bytes / 512;
    if (blocks < 1) {
        run.failure = QStringLiteral("a limit of %1 bytes is less than one 512-byte block: it leaves no room for "
                                     "any file, the run's status included")
                          .arg(bytes);
        return run;
    }
    runWrapped(&run, {}, script, {QString::number(blocks)}, programCommand(arguments), environment);
    if (!run.setupProblem.isEmpty())
        run.setupProblem = QStringLiteral("the file size limit could not be set: ") + run.setupProblem;
    return run;
}

ProgramRun runProgramWithFault(const QStringList &arguments, const WriteFault &fault,
                               const QMap<QString, QString> &environment, const QString &workingDirectory,
                               const QStringList &launcher)
{
    // The library goes into the program alone: the shell around it reads
    // the exit status, a killed program's too.
    static const QString script = QStringLiteral(
        "status=$1; library=$2; shift 2\n"
        "LD_PRELOAD=$library \"$@\"\n"
        "echo $? > \"$status\"\n");
    static const QStringList actions{QStringLiteral("full"), QStringLiteral("kill"), QStringLiteral("close"),
                                     QStringLiteral("take"), QStringLiteral("claim"), QStringLiteral("none")};

    ProgramRun run = inFreshFolder();
    run.folder = workingDirectory.isEmpty() ? run.keep->filePath(QStringLiteral("work")) : workingDirectory;
    QDir().mkpath(run.folder);
    // The program marks that the fault struck, and may run as another user.
    const QString marks = run.keep->filePath(QStringLiteral("marks"));
    const QString marker = marks + QStringLiteral("/struck");
    const QString linksMarker = marks + QStringLiteral("/link-refused");
    QDir().mkpath(marks);
    QFile::setPermissions(run.keep->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QFile::setPermissions(marks, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);

    QMap<QString, QString> faulty = environment;
    faulty.insert(QStringLiteral("WRITE_FAULT_ACTION"), actions.at(fault.action));
    faulty.insert(QStringLiteral("WRITE_FAULT_NAME"), fault.name);
    faulty.insert(QStringLiteral("WRITE_FAULT_BYTES"), QString::number(fault.bytes));
    faulty.insert(QStringLiteral("WRITE_FAULT_MARKER"), marker);
    faulty.insert(QStringLiteral("WRITE_FAULT_LINKS"), fault.linksRefused ? QStringLiteral("refused") : QString());
    faulty.insert(QStringLiteral("WRITE_FAULT_LINKS_MARKER"), linksMarker);
    faulty.insert(QStringLiteral("WRITE_FAULT_EXACT"), fault.exactName ? QStringLiteral("1") : QString());
    faulty.insert(QStringLiteral("ASAN_OPTIONS"),
                  preloading(QStringLiteral(WRITE_FAULTS_LIBRARY)).value(QStringLiteral("ASAN_OPTIONS")));
    runWrapped(&run, {}, script, {QStringLiteral(WRITE_FAULTS_LIBRARY)}, launcher + programCommand(arguments),
               faulty);
    // Nothing here needs what a machine may refuse: a run without a status
    // is the test's own fault.
    if (!run.setupProblem.isEmpty()) {
        run.failure = QStringLiteral("the run's status was never written: ") + run.setupProblem;
        run.setupProblem.clear();
    }
    if (!run.failure.isEmpty() || !run.finished)
        return run;
    const bool needsStrike = fault.action != WriteFault::None && fault.mustStrike;
    if (run.errorOutput.contains("cannot be preloaded"))
        run.failure = QStringLiteral("the write-fault library was not loaded: ") + run.outcome();
    else if (!needsStrike && fault.linksRefused && !QFileInfo::exists(linksMarker))
        run.failure = QStringLiteral("no hard link from or onto %1 was ever refused; ").arg(fault.name) + run.outcome();
    else if (needsStrike && !QFileInfo::exists(marker))
        run.failure = QStringLiteral("the fault never struck: %1 was never written as the fault needs; ")
                          .arg(fault.name)
                      + run.outcome();
    return run;
}

QString corePattern()
{
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    return pattern.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(pattern.readAll().trimmed()) : QString();
}

ToolRun runTool(const QString &tool, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(tool, arguments);
    ToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList entries(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString decoded = QFile::decodeName(name);
        if (QFile::encodeName(decoded) == name) {
            names << decoded;
            continue;
        }
        QString escaped;
        for (const char c : name) {
            const uchar byte = uchar(c);
            escaped += byte < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
        names << escaped;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QSet<QString> stringSet(const QJsonValue &value)
{
    QSet<QString> set;
    for (const QJsonValue &item : value.toArray())
        set.insert(item.toString());
    return set;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(PREVIEW_SOURCE_DIR) + QLatin1Char('/') + relative;
}

double opaqueShare(const QImage &image)
{
    int opaque = 0;
    int samples = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            opaque += qAlpha(image.pixel(x, y)) == 255;
            ++samples;
        }
    }
    return samples ? double(opaque) / samples : 0.0;
}

QString incompletePng(const QString &path, const QSize &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open ") + path;
    const QByteArray bytes = file.readAll();
    static const QByteArray end = QByteArray::fromHex("0000000049454e44ae426082");
    if (!bytes.endsWith(end))
        return path + QStringLiteral(": %1 bytes without the closing chunk").arg(bytes.size());
    if (QImage::fromData(bytes, "PNG").size() != size)
        return path + QStringLiteral(": not %1 x %2").arg(size.width()).arg(size.height());
    return QString();
}

QString cutFiles(const QString &folder)
{
    static const QRegularExpression written(QStringLiteral(
        "^(VELMORA_KESTRINE_demo_ver_\\d+\\.png|animation_frame_b\\.png|verification\\.json|frame-\\d{3}\\.png|"
        "snapshot\\.png|window-icon\\.png|runtime\\.json)$"));
    for (const QString &name : entries(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.startsWith(QLatin1Char('.'))) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot > 1 && written.match(name.mid(1, dot - 1)).hasMatch())
                continue;
            return QStringLiteral("left behind: ") + name;
        }
        if (!written.match(name).hasMatch())
            return QStringLiteral("left behind: ") + name;
        if (name.endsWith(QLatin1String(".png"))) {
            const QString problem =
                incompletePng(path, name == QLatin1String("window-icon.png") ? QSize(64, 64) : QSize(960, 640));
            if (!problem.isEmpty())
                return problem;
            continue;
        }
        QFile file(path);
        QJsonParseError error;
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot open ") + path;
        if (!QJsonDocument::fromJson(file.readAll(), &error).isObject())
            return path + QStringLiteral(": ") + error.errorString();
    }
    return QString();
}

bool makeLink(const QString &target, const QString &link, bool hard)
{
    if (!hard)
        return QFile::link(target, link);
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

int shownPosition(const Ui_Updater &form)
{
    const int total = form.downloadProgress_Total->value();
    const int current = form.downloadProgress_Current->value();
    for (int a = 0; a < 200; ++a) {
        if (a / 2 == total && (7 * a) % 101 == current)
            return a;
    }
    return -1;
}

QRect changedArea(const QImage &a, const QImage &b, const QRect &area)
{
    const QRect scan = area.isNull() ? a.rect() : area;
    QRect changed;
    for (int y = scan.top(); y <= scan.bottom(); ++y) {
        for (int x = scan.left(); x <= scan.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

bool startProgram(QProcess *process, const QStringList &arguments, ProgramRun *run,
                  const QString &workingDirectory)
{
    if (workingDirectory.isEmpty()) {
        *run = inFreshFolder();
    } else {
        *run = ProgramRun();
        run->folder = workingDirectory;
    }
    process->setWorkingDirectory(run->folder);
    run->startedAt = QDateTime::currentSecsSinceEpoch();
    process->start(run->program, arguments);
    run->started = process->waitForStarted();
    return run->started;
}

void finishRun(QProcess *process, ProgramRun *run)
{
    run->finished = process->state() == QProcess::NotRunning;
    const bool crashed = run->finished && process->exitStatus() == QProcess::CrashExit;
    run->exitCode = run->finished && !crashed ? process->exitCode() : -1;
    run->errorOutput = process->readAllStandardError();
    run->crash = crashed ? crashReport(*run, process->exitCode(), QString()) : QString();
}

ProgramRun runHelperProgram(const QString &executable, const QStringList &arguments, HelperWay way,
                            const QMap<QString, QString> &environment)
{
    const QStringList command = QStringList{executable} + arguments;
    if (way == HelperWay::OnASmallDisk)
        return runOnSmallDisk(executable, command, 32, QString(), environment);
    ProgramRun run = inFreshFolder();
    run.program = executable;
    if (way == HelperWay::Directly) {
        runCommand(&run, executable, arguments, environment, 60000);
        return run;
    }
    static const QString script = QStringLiteral("status=$1; shift\n\"$@\"\necho $? > \"$status\"\n");
    runWrapped(&run, {}, script, {}, command, environment);
    return run;
}

QString ProgramRun::outcome() const
{
    QString text = QStringLiteral("exit code %1").arg(exitCode);
    if (started && !finished)
        text += QStringLiteral(", it overstayed its time and was ended");
    if (!crash.isEmpty())
        text += QStringLiteral(", ") + crash;
    return text + lastLines(errorOutput);
}

QMap<QString, QString> preloading(const QString &library)
{
    // AddressSanitizer wants its runtime first in the list of libraries.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    return {{QStringLiteral("LD_PRELOAD"), library},
            {QStringLiteral("ASAN_OPTIONS"), (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':'))
                                                 + QStringLiteral("verify_asan_link_order=0")}};
}
