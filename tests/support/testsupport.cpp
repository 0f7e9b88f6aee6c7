#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QProgressBar>

#include <cstdlib>

#include <unistd.h>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void prepareTestEnvironment()
{
    const QString root = scratch().path();
    const QString runtime = root + QStringLiteral("/runtime");
    const QString cache = root + QStringLiteral("/cache");
    const QString home = root + QStringLiteral("/home");
    const QString config = root + QStringLiteral("/config");
    for (const QString &folder : {runtime, cache, home, config})
        QDir().mkpath(folder);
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
    run.keep = std::make_shared<QTemporaryDir>();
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
    run->finished = process.waitForFinished(timeoutMs);
    run->milliseconds = clock.elapsed();
    if (!run->finished) {
        process.kill();
        process.waitForFinished();
    }
    run->exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run->errorOutput = process.readAllStandardError();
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
    // it: what the program left there is copied out before it goes.
    static const QString script = QStringLiteral(
        "disk=$1; out=$2; seed=$3; size=$4; shift 4\n"
        "mount -t tmpfs -o size=\"$size\"k tmpfs \"$disk\" || exit 125\n"
        "if [ -n \"$seed\" ]; then cp -a \"$seed/.\" \"$disk/\" || exit 125; fi\n"
        "cd \"$disk\" || exit 125\n"
        "\"$@\"\n"
        "code=$?\n"
        "cp -a \"$disk/.\" \"$out/\"\n"
        "exit $code\n");

    ProgramRun run = inFreshFolder();
    const QString disk = run.keep->filePath(QStringLiteral("disk"));
    run.folder = run.keep->filePath(QStringLiteral("left"));
    QDir().mkpath(disk);
    QDir().mkpath(run.folder);

    // Root mounts in a plain mount namespace; anyone else maps themselves to
    // root in a user namespace first.
    QStringList unshare;
    if (::geteuid() != 0)
        unshare << QStringLiteral("--map-root-user");
    unshare << QStringLiteral("--mount") << QStringLiteral("/bin/sh") << QStringLiteral("-c") << script
            << QStringLiteral("sh") << disk << run.folder << seedFolder << QString::number(kilobytes)
            << QStringLiteral(PREVIEW_BINARY) << arguments;
    runCommand(&run, QStringLiteral("unshare"), unshare, environment, 60000);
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
    return process->waitForStarted();
}
