#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Why this machine gives the tests no core file to read, or nothing.
QString whyNoCores()
{
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (pattern.open(QIODevice::ReadOnly)) {
        const QByteArray text = pattern.readAll().trimmed();
        if (text.startsWith('|'))
            return QStringLiteral("this machine hands core files to a program (kernel.core_pattern is %1), not to a "
                                  "file the tests can read")
                .arg(QString::fromLocal8Bit(text));
    }
    rlimit cores{};
    if (::getrlimit(RLIMIT_CORE, &cores) == 0 && cores.rlim_max == 0)
        return QStringLiteral("core files are off here: the hard limit of their size is 0");
    return QString();
}

} // namespace

class CrashesTest : public QObject
{
    Q_OBJECT

private slots:
    void crashTellsWhereItWas_data();
    void crashTellsWhereItWas();
    void mainThreadNeverWaitsOnImageWork_data();
    void mainThreadNeverWaitsOnImageWork();
};

void CrashesTest::crashTellsWhereItWas_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("exitCode");

    // A run that the test support started, as runProgram starts the preview
    // and as the wrapped runs (a small disk, a file limit, a write fault)
    // start it under a shell; and a whole suite, as CTest runs it.
    QTest::newRow("program run directly") << QStringLiteral("direct") << -1;
    QTest::newRow("program run under a shell") << QStringLiteral("shell") << 128 + SIGSEGV;
    QTest::newRow("suite") << QStringLiteral("suite") << 128 + SIGSEGV;
}

void CrashesTest::crashTellsWhereItWas()
{
    QFETCH(QString, way);
    QFETCH(int, exitCode);

    const QString why = whyNoCores();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty(),
             "gdb is missing: ./dev test installs it");

    const QString helper = QStringLiteral(CRASHING_PROGRAM);
    QString message;
    int code = 0;
    if (way == QLatin1String("suite")) {
        QTemporaryDir folder;
        QProcess suite;
        suite.setWorkingDirectory(folder.path());
        suite.setProcessChannelMode(QProcess::MergedChannels);
        suite.start(QStringLiteral("/bin/sh"), {sourcePath(QStringLiteral("tests/support/run-suite")), helper});
        QVERIFY2(suite.waitForFinished(300000), "run-suite did not end");
        QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
        code = suite.exitCode();
        message = QString::fromLocal8Bit(suite.readAll());
    } else {
        const ProgramRun run = runHelperProgram(helper, {}, way == QLatin1String("shell"));
        REQUIRE_SET_UP(run);
        QVERIFY2(run.finished, qPrintable(run.outcome()));
        code = run.exitCode;
        message = run.outcome();
    }
    QVERIFY2(code == exitCode, qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("ended by signal 11")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("core: ")), qPrintable(message));
    // The frame of the helper's own function, named from its symbols.
    QVERIFY2(message.contains(QStringLiteral(" crashingProgramFaults () at ")), qPrintable(message));
}

void CrashesTest::mainThreadNeverWaitsOnImageWork_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waits");

    // Qt splits a large conversion or scaling over its thread pool and lets
    // the caller wait on a semaphore, whose release can write into the
    // caller's stack after the caller went on: "stack smashing detected".
    // The preview does such work where Qt does it in one piece. The first
    // row shows that the record sees such a wait at all.
    const QString preview = QStringLiteral(PREVIEW_BINARY);
    QTest::newRow("a program that converts a large image") << QStringLiteral(SPLIT_IMAGE_WORK_PROGRAM)
                                                           << QStringList() << true;
    QTest::newRow("snapshot") << preview << QStringList{QStringLiteral("--snapshot")} << false;
    QTest::newRow("verify") << preview << QStringList{QStringLiteral("--verify")} << false;
    QTest::newRow("review") << preview << QStringList{QStringLiteral("--keldocs-review")} << false;
}

void CrashesTest::mainThreadNeverWaitsOnImageWork()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, waits);

    QTemporaryDir marks;
    const QString log = marks.filePath(QStringLiteral("waits"));
    QMap<QString, QString> environment = preloading(QStringLiteral(GUI_WAITS_LIBRARY));
    environment.insert(QStringLiteral("GUI_WAITS_LOG"), log);
    const ProgramRun run = runHelperProgram(program, arguments, false, environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.outcome()));
    const QByteArray recorded = readAll(log);
    QVERIFY2(recorded.isEmpty() != waits, recorded.isEmpty() ? "no wait was recorded" : recorded.constData());
}

PREVIEW_TEST_MAIN(CrashesTest)

#include "tst_crashes.moc"
