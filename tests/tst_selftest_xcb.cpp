/*
 * Runs the built program as a separate process on the X11 platform and judges it only by its exit
 * and the files it writes. One case runs the program's own verification and reads its JSON report,
 * which must hold exactly eight keys, a pass, a working window drag, no alpha changes and more
 * than 100 animated pixels. The other starts the program on an X server with a 2560×1600 screen at
 * 192 dpi, once under each Qt scaling variable. Both require the snapshot PNG to be exactly
 * 960×640.
 */
#include "testsupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

class SelfTestXcbTest : public QObject
{
    Q_OBJECT

private slots:
    void verifyPassesOnTheXServer();
    void screenshotKeepsItsPixelsOnADenseScreen_data();
    void screenshotKeepsItsPixelsOnADenseScreen();
};

void SelfTestXcbTest::verifyPassesOnTheXServer()
{
    // The platform check keeps this test from passing under another platform plugin.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    const ProgramRun run = runProgram({QStringLiteral("--verify")});
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));

    QFile file(run.path(QStringLiteral("verification.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(report.size(), 8);
    QCOMPARE(report.value("passed"), QJsonValue(true));
    QCOMPARE(report.value("window_drag"), QJsonValue(true));
    QCOMPARE(report.value("alpha_changes"), QJsonValue(0));
    QVERIFY(report.value("animated_pixels").toInt() > 100);
    QCOMPARE(QImage(run.path(QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png")), "PNG").size(), QSize(960, 640));
}

void SelfTestXcbTest::screenshotKeepsItsPixelsOnADenseScreen_data()
{
    QTest::addColumn<QString>("variable");
    // Each row name repeats the variable, so a failure names the variable that caused it.
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING") << QStringLiteral("QT_ENABLE_HIGHDPI_SCALING");
    QTest::newRow("QT_AUTO_SCREEN_SCALE_FACTOR") << QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR");
}

void SelfTestXcbTest::screenshotKeepsItsPixelsOnADenseScreen()
{
    QFETCH(QString, variable);

    // At 192 dpi, with scaling asked for, Qt would draw the window twice as
    // large: the program keeps one pixel a pixel.
    const ProgramRun run = runProgramOnXServer(QStringLiteral("-screen 0 2560x1600x24 -dpi 192"),
                                               {QStringLiteral("--snapshot")}, {{variable, QStringLiteral("1")}});
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    QCOMPARE(QImage(run.path(QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png")), "PNG").size(), QSize(960, 640));
}

PREVIEW_TEST_MAIN(SelfTestXcbTest)
#include "tst_selftest_xcb.moc"
