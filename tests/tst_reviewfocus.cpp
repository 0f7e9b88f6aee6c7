#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

namespace {

const char kDecoyTitle[] = "reviewfocus-decoy";

// The window that the window manager names active, empty when none is.
QString activeWindow()
{
    const ToolRun run = runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    return run.ok ? run.output.trimmed() : QString();
}

// The windows the window manager manages, numbered as xdotool numbers them.
QStringList managedWindows()
{
    const QString list =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}).output;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    QStringList windows;
    for (auto match = id.globalMatch(list); match.hasNext();)
        windows << QString::number(match.next().captured().toULongLong(nullptr, 16));
    return windows;
}

QStringList windowsOf(qint64 pid, bool mappedOnly)
{
    QStringList arguments{QStringLiteral("search")};
    if (mappedOnly)
        arguments << QStringLiteral("--onlyvisible");
    arguments << QStringLiteral("--pid") << QString::number(pid);
    return runTool(QStringLiteral("xdotool"), arguments).output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Asks the window manager to activate the window until it is the active one.
bool activate(const QString &window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        for (int i = 0; i < 20; ++i) {
            if (activeWindow() == window)
                return true;
            QTest::qWait(50);
        }
    }
    return false;
}

void stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished();
    }
}

} // namespace

class ReviewFocusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void activation_data();
    void activation();

private:
    QProcess m_windowManager;
    QProcess m_decoy;
    QString m_decoyWindow;
};

void ReviewFocusTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Without a window manager no window ever becomes active, and every
    // run would pass without proving anything.
    for (const char *tool : {"openbox", "xmessage", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is not installed: this suite needs openbox, xmessage, xdotool "
                                            "and xprop, and without a window manager it would prove nothing")
                                 .arg(QLatin1String(tool))));
    }

    // The decoy is mapped before openbox starts, which takes it in with the
    // windows already on the screen. Openbox names itself on the root window
    // early in its start-up, and a window mapped before that start-up ends
    // waits in openbox's queue until some other event arrives, which on this
    // quiet X server may be never.
    m_decoy.start(QStringLiteral("xmessage"),
                  {QStringLiteral("-title"), QLatin1String(kDecoyTitle), QStringLiteral("-geometry"),
                   QStringLiteral("+20+20"), QStringLiteral("decoy")});
    QVERIFY(m_decoy.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (m_decoyWindow.isEmpty() && m_decoy.state() == QProcess::Running && clock.elapsed() < 30000) {
        const ToolRun search = runTool(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^%1$").arg(QLatin1String(kDecoyTitle))});
        m_decoyWindow = search.output.trimmed().section(QLatin1Char('\n'), 0, 0);
        if (m_decoyWindow.isEmpty())
            m_decoy.waitForFinished(50);
    }
    QVERIFY2(!m_decoyWindow.isEmpty(), "the decoy window did not appear");

    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(m_windowManager.waitForStarted());
    bool managed = false;
    clock.restart();
    while (!managed && m_windowManager.state() == QProcess::Running && clock.elapsed() < 30000) {
        managed = managedWindows().contains(m_decoyWindow);
        if (!managed)
            m_windowManager.waitForFinished(50);
    }
    QVERIFY2(managed && m_windowManager.state() == QProcess::Running,
             qPrintable(QStringLiteral("openbox did not manage the decoy window: ") +
                        QString::fromLocal8Bit(m_windowManager.readAll())));
}

void ReviewFocusTest::cleanupTestCase()
{
    stop(&m_decoy);
    stop(&m_windowManager);
}

void ReviewFocusTest::activation_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("takesFocus");

    QTest::newRow("review") << QStringList{QStringLiteral("--keldocs-review")} << false;
    // Shows that a window that does take the focus is seen.
    QTest::newRow("interactive") << QStringList() << true;
}

// Another window holds the focus while the program runs; the active window
// is sampled every 50 ms or so for as long as the program runs.
void ReviewFocusTest::activation()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, takesFocus);

    QVERIFY2(activate(m_decoyWindow), "the window manager did not activate the decoy");

    QProcess program;
    ProgramRun run;
    QVERIFY(startProgram(&program, arguments, &run));
    const auto ending = qScopeGuard([&program] { stop(&program); });
    const qint64 pid = program.processId();

    QStringList others;
    QString taker;
    int samples = 0;
    bool mapped = false;
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < 60000) {
        const QString active = activeWindow();
        ++samples;
        if (active != m_decoyWindow) {
            others << (active.isEmpty() ? QStringLiteral("none") : active);
            if (windowsOf(pid, false).contains(active))
                taker = active;
        }
        if (!mapped)
            mapped = !windowsOf(pid, true).isEmpty();
        if (takesFocus && mapped && !taker.isEmpty())
            break;
        program.waitForFinished(50);
    }

    QVERIFY2(mapped, "the program's window was never mapped");
    if (takesFocus) {
        QVERIFY2(!taker.isEmpty(), qPrintable(QStringLiteral("the program's window never became active in %1 samples")
                                                  .arg(samples)));
        return;
    }

    const int foreign = others.size();
    others.removeDuplicates();
    QVERIFY2(foreign == 0, qPrintable(QStringLiteral("%1 of %2 samples saw another window active: %3")
                                          .arg(foreign)
                                          .arg(samples)
                                          .arg(others.join(QLatin1Char(' ')))));
    QVERIFY2(program.state() == QProcess::NotRunning, "the review did not end within 60 s");
    finishRun(&program, &run);
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    QVERIFY2(samples >= 10, qPrintable(QString::number(samples)));
    QCOMPARE(activeWindow(), m_decoyWindow);

    QFile report(run.path(QStringLiteral("keldocs-review/runtime.json")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(report.readAll()).object();
    QCOMPARE(written.value(QStringLiteral("frames")).toInt(), 24);
    QCOMPARE(written.value(QStringLiteral("background_animated")).toBool(), true);

    // The window refused the focus, not its painting: grabs hold the picture.
    const QImage frame(run.path(QStringLiteral("keldocs-review/frame-000.png")));
    QCOMPARE(frame.size(), QSize(960, 640));
    const double opaque = opaqueShare(frame);
    QVERIFY2(opaque > 0.5, qPrintable(QString::number(opaque)));
}

PREVIEW_TEST_MAIN(ReviewFocusTest)
#include "tst_reviewfocus.moc"
