#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QProgressBar>

#include <cstdlib>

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
// program looks or which platform theme it loads; the suites' own platform
// variables, which CTest sets, stay.
bool isDesktopVariable(const QString &name)
{
    static const QStringList sessions{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XDG_SESSION_DESKTOP"),
                                      QStringLiteral("DESKTOP_SESSION"), QStringLiteral("GNOME_DESKTOP_SESSION_ID"),
                                      QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("KDE_SESSION_VERSION")};
    if (name == QLatin1String("QT_QPA_PLATFORM") || name == QLatin1String("QT_XCB_GL_INTEGRATION"))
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

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(run->folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // A program that never started must not pass for one still running.
    run->started = process.waitForStarted(10000);
    if (!run->started) {
        run->errorOutput = process.errorString().toLocal8Bit();
        return;
    }
    run->finished = process.waitForFinished(timeoutMs);
    run->milliseconds = clock.elapsed();
    if (!run->finished) {
        process.kill();
        process.waitForFinished();
    }
    run->exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run->errorOutput = process.readAllStandardError();
}

// Runs "launcher... /bin/sh -c script sh STATUS scriptArguments... PROGRAM
// arguments...". The script prepares the run, runs the program as "$@" and
// writes its exit code to the file STATUS once everything around it has
// worked, so that a set-up that failed is never read as the program's code:
// without that file the run's set-up was not made, and setupProblem says why.
void runWrapped(ProgramRun *run, const QStringList &launcher, const QString &script,
                const QStringList &scriptArguments, const QStringList &arguments,
                const QMap<QString, QString> &environment)
{
    const QString status = run->keep->filePath(QStringLiteral("status"));
    QFile::remove(status);
    const QStringList command = launcher +
                                QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), status} +
                                scriptArguments + QStringList{QStringLiteral(PREVIEW_BINARY)} + arguments;
    runCommand(run, command.first(), command.mid(1), environment, 60000);
    if (!run->finished)
        return;
    QFile file(status);
    if (file.open(QIODevice::ReadOnly)) {
        run->exitCode = file.readAll().trimmed().toInt();
        return;
    }
    run->exitCode = -1;
    const QString said = QString::fromLocal8Bit(run->errorOutput).trimmed();
    run->setupProblem = said.isEmpty() ? command.first() + QStringLiteral(" failed without a word") : said;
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

ProgramRun runProgramOnSmallDisk(const QStringList &arguments, int kilobytes, const QString &seedFolder,
                                 const QMap<QString, QString> &environment)
{
    // The disk is a tmpfs in a mount namespace of the run's own, gone with
    // it: what the program left there is copied out before it goes. MADE
    // marks that the disk stands, so that a failure before it can be tried
    // another way.
    static const QString script = QStringLiteral(
        "status=$1; made=$2; disk=$3; out=$4; seed=$5; size=$6; shift 6\n"
        "mount -t tmpfs -o size=\"$size\"k tmpfs \"$disk\" || exit\n"
        "if [ -n \"$seed\" ]; then cp -a \"$seed/.\" \"$disk/\" || exit; fi\n"
        "cd \"$disk\" || exit\n"
        ": > \"$made\" || exit\n"
        "\"$@\"\n"
        "code=$?\n"
        "cp -a \"$disk/.\" \"$out/\" || exit\n"
        "echo \"$code\" > \"$status\"\n");

    ProgramRun run = inFreshFolder();
    const QString made = run.keep->filePath(QStringLiteral("made"));
    const QString disk = run.keep->filePath(QStringLiteral("disk"));
    run.folder = run.keep->filePath(QStringLiteral("left"));
    QDir().mkpath(disk);
    QDir().mkpath(run.folder);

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
        runWrapped(&run, way, script,
                   {made, disk, run.folder, seedFolder, QString::number(kilobytes)}, arguments, environment);
        if (run.setupProblem.isEmpty())
            return run;
        if (QFileInfo::exists(made)) {
            run.setupProblem = QStringLiteral("what the disk held could not be copied out: ") + run.setupProblem;
            return run;
        }
        refusals << way.join(QLatin1Char(' ')) + QStringLiteral(" (") + run.setupProblem + QLatin1Char(')');
    }
    run.setupProblem = QStringLiteral("no private disk can be made here: ") + refusals.join(QStringLiteral("; "));
    return run;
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
    runWrapped(&run, {}, script, {QString::number(bytes / 512)}, arguments, environment);
    if (!run.setupProblem.isEmpty())
        run.setupProblem = QStringLiteral("the file size limit could not be set: ") + run.setupProblem;
    return run;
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
    return run;
}

QSet<QString> stringSet(const QJsonValue &value)
{
    QSet<QString> set;
    for (const QJsonValue &item : value.toArray())
        set.insert(item.toString());
    return set;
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

bool startProgram(QProcess *process, const QStringList &arguments, ProgramRun *run)
{
    *run = inFreshFolder();
    process->setWorkingDirectory(run->folder);
    process->start(QStringLiteral(PREVIEW_BINARY), arguments);
    run->started = process->waitForStarted();
    return run->started;
}
