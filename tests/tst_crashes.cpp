#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cstdio>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Why this machine gives the tests no core file to read, or nothing.
QString whyNoCores()
{
    const QString pattern = corePattern();
    if (pattern.startsWith(QLatin1Char('|')))
        return QStringLiteral("this machine hands core files to a program (kernel.core_pattern is %1), not to a "
                              "file the tests can read")
            .arg(pattern);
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
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("coreCut");

    // A row of a suite of the tests' own whose program crashes, started the
    // ways the test support starts the preview: directly, under a shell (as
    // on a small disk, with a file limit or a write fault), and on a disk
    // too small for its core. And a whole suite that crashes itself, as
    // CTest runs it. The program prints 5 KiB before it crashes.
    QTest::newRow("program run directly") << QStringLiteral("directly") << false;
    QTest::newRow("program run under a shell") << QStringLiteral("under a shell") << false;
    QTest::newRow("program on a disk too small for its core") << QStringLiteral("on a small disk") << true;
    QTest::newRow("suite") << QString() << false;
}

// What a crash leaves in a suite's output, read as CTest shows it: the
// backtrace whole, beside a failure message that QtTest shows whole.
void CrashesTest::crashTellsWhereItWas()
{
    QFETCH(QString, row);
    QFETCH(bool, coreCut);

    const QString why = whyNoCores();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty(),
             "gdb is missing: ./dev test installs it");

    const bool wholeSuite = row.isEmpty();
    QStringList command{sourcePath(QStringLiteral("tests/support/run-suite"))};
    if (wholeSuite)
        command << QStringLiteral(CRASHING_PROGRAM);
    else
        command << QStringLiteral(CRASH_REPORT_SUITE) << QStringLiteral("programCrashes:") + row;
    QTemporaryDir folder;
    QProcess suite;
    suite.setWorkingDirectory(folder.path());
    suite.setProcessChannelMode(QProcess::MergedChannels);
    suite.start(QStringLiteral("/bin/sh"), command);
    QVERIFY2(suite.waitForFinished(300000), "the suite did not end");
    QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromLocal8Bit(suite.readAll());
    const auto showOnFailure = qScopeGuard([&output] {
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "What the suite printed:\n%s\n(end of what the suite printed)\n", qPrintable(output));
    });

    const QRegularExpression skipped(QStringLiteral("^SKIP   : \\S+ (.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch skip = skipped.match(output);
    if (skip.hasMatch())
        QSKIP(qPrintable(skip.captured(1)));
    // A crashed suite's code is the signal's, as a shell shows it; a suite
    // with one failed row ends with 1.
    QVERIFY2(suite.exitCode() == (wholeSuite ? 128 + SIGSEGV : 1),
             qPrintable(QStringLiteral("the suite ended with %1 (its output follows on standard error)")
                            .arg(suite.exitCode())));
    QVERIFY2(output.contains(QStringLiteral("ended by signal 11")), "no word of the signal");
    QVERIFY2(output.contains(QStringLiteral("\ncore: ")), "no core named");
    if (coreCut) {
        QVERIFY2(output.contains(QStringLiteral("the core was cut")), "nothing says the core was cut");
    } else {
        // The frame of the helper's own function, named from its symbols,
        // and a header for each thread.
        QVERIFY2(output.contains(QStringLiteral(" crashingProgramFaults () at ")), "no frame of the crashing function");
        QVERIFY2(output.contains(QRegularExpression(QStringLiteral("^Thread 1 \\("),
                                                    QRegularExpression::MultilineOption)),
                 "no thread's header");
    }
    if (wholeSuite)
        return;

    // QtTest cuts "'statement' returned FALSE. (message)" at 1023 bytes:
    // whole, it holds the program's last line and ends with the parenthesis.
    const QRegularExpression failed(QStringLiteral("^FAIL!  : \\S+\\(%1\\) (.*?)\\n   Loc: \\[")
                                        .arg(QRegularExpression::escape(row)),
                                    QRegularExpression::MultilineOption
                                        | QRegularExpression::DotMatchesEverythingOption);
    const QString message = failed.match(output).captured(1);
    QVERIFY2(!message.isEmpty(), "no failure message");
    QVERIFY2(message.toUtf8().size() < 1023 && message.endsWith(QLatin1Char(')')),
             qPrintable(QStringLiteral("the failure message was cut: %1 bytes").arg(message.toUtf8().size())));
    QVERIFY2(message.contains(QStringLiteral("\ncrashingprogram: the last line before the crash")),
             "the failure message lacks the program's last line");
    QVERIFY2(message.contains(QStringLiteral("backtrace, is above on standard error")),
             "the failure message does not point at the backtrace");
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
    const ProgramRun run = runHelperProgram(program, arguments, HelperWay::Directly, environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.outcome()));
    const QByteArray recorded = readAll(log);
    QVERIFY2(recorded.isEmpty() != waits, recorded.isEmpty() ? "no wait was recorded" : recorded.constData());
}

PREVIEW_TEST_MAIN(CrashesTest)

#include "tst_crashes.moc"
