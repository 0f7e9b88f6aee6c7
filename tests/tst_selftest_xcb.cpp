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
};

void SelfTestXcbTest::verifyPassesOnTheXServer()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    const ProgramRun run = runProgram({QStringLiteral("--verify")});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.errorOutput.constData());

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

PREVIEW_TEST_MAIN(SelfTestXcbTest)
#include "tst_selftest_xcb.moc"
