// A suite of the tests' own whose rows start a program that crashes, the
// ways the test support starts the preview, and check its exit code as
// every row does. What it prints is what a suite whose program crashed
// leaves in CTest's output.

#include "testsupport.h"

Q_DECLARE_METATYPE(HelperWay)

class CrashReportSuite : public QObject
{
    Q_OBJECT

private slots:
    void programCrashes_data()
    {
        QTest::addColumn<HelperWay>("way");
        QTest::newRow("directly") << HelperWay::Directly;
        QTest::newRow("under a shell") << HelperWay::UnderAShell;
        QTest::newRow("on a small disk") << HelperWay::OnASmallDisk;
    }

    void programCrashes()
    {
        QFETCH(HelperWay, way);
        const ProgramRun run = runHelperProgram(QStringLiteral(CRASHING_PROGRAM), {}, way);
        REQUIRE_SET_UP(run);
        QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    }
};

PREVIEW_TEST_MAIN(CrashReportSuite)

#include "crashreportsuite.moc"
