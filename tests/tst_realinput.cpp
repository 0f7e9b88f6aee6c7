#include "testsupport.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>


// Real X input from xdotool, sent through the X server to the program and to
// windows of this process alike; Qt receives it as window-system events, not
// through QCoreApplication::sendEvent.
namespace {

const QString kRunning = QStringLiteral("Dừng Lại");
const QString kPaused = QStringLiteral("Chạy Lại");
const QString kWelcome1 = QStringLiteral("Chào mừng anh hùng bước vào giang hồ!");
const QString kWelcome2 = QStringLiteral("DEMO · Không khởi chạy game thật");

// A point of the window where only the background lies.
const QPoint kBackgroundPoint(150, 300);

struct ToolRun
{
    bool ok = false;
    QString output;
};

ToolRun xdotool(const QStringList &arguments, int timeoutMs = 10000)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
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

QStringList pointArgs(const QPoint &global)
{
    return {QString::number(global.x()), QString::number(global.y())};
}

// The X server handles XTEST input in order, so a button event after a
// motion lands where the motion went. (mousemove --sync would wait forever
// when the pointer is there already.)
bool clickAt(const QPoint &global)
{
    return xdotool(QStringList{QStringLiteral("mousemove")} + pointArgs(global)
                   + QStringList{QStringLiteral("click"), QStringLiteral("1")})
        .ok;
}

bool clickOn(QWidget *widget, const QPoint &local)
{
    return clickAt(widget->mapToGlobal(local));
}

bool clickOn(QWidget *widget)
{
    return clickOn(widget, widget->rect().center());
}

bool dragBy(const QPoint &globalStart, const QPoint &offset)
{
    const QString move = QStringLiteral("mousemove");
    const QString one = QStringLiteral("1");
    return xdotool(QStringList{move} + pointArgs(globalStart)
                   + QStringList{QStringLiteral("mousedown"), one, move} + pointArgs(globalStart + offset)
                   + QStringList{QStringLiteral("mouseup"), one})
        .ok;
}

// The X window's geometry as the X server has it; null when unknown.
QRect windowGeometry(const QString &windowId)
{
    const ToolRun run = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    if (!run.ok)
        return QRect();
    QMap<QString, int> values;
    for (const QString &line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

QString windowIdOf(const QWidget &window)
{
    return QString::number(window.winId());
}

QPoint linkCentre(QWebView *view, const QString &href)
{
    return view->page()
        ->mainFrame()
        ->findFirstElement(QStringLiteral("a[href=\"%1\"]").arg(href))
        .geometry()
        .center();
}

// A shown preview whose window the X server has mapped where Qt put it.
struct ShownPreview : PreviewWindow
{
    bool ready = false;

    ShownPreview()
    {
        window.move(40, 30);
        show();
        const auto mapped = [this] { return windowGeometry(windowIdOf(window)).topLeft() == QPoint(40, 30); };
        ready = QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor(mapped);
    }
};

} // namespace

class RealInputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programFollowsRealDragAndExits();
    void startStopPausesAndResumes();
    void startGameStopsTheUpdate();
    void noticeAfterRealClick_data();
    void noticeAfterRealClick();
    void windowButtons_data();
    void windowButtons();
    void dragMovesTheWindow();
    void optionsDialogBlocksTheWindow();
};

void RealInputTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}).ok, "xdotool is needed to send real X input");
}

void RealInputTest::programFollowsRealDragAndExits()
{
    QTemporaryDir folder;
    QProcess program;
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(PREVIEW_BINARY), QStringList());
    QVERIFY(program.waitForStarted(10000));

    const ToolRun search = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(program.processId())},
                                   30000);
    QVERIFY(search.ok);
    const QString windowId = search.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    QVERIFY(!windowId.isEmpty());
    const ToolRun name = xdotool({QStringLiteral("getwindowname"), windowId});
    QVERIFY(name.ok);
    QCOMPARE(name.output.trimmed(), QStringLiteral("Velmora Dravon - Kestrine · Preview"));
    QTRY_COMPARE(windowGeometry(windowId).size(), QSize(960, 640));
    const QPoint before = windowGeometry(windowId).topLeft();

    QVERIFY(dragBy(before + kBackgroundPoint, QPoint(30, 20)));
    QTRY_COMPARE(windowGeometry(windowId).topLeft(), before + QPoint(30, 20));

    // Where the form puts the buttons in the window.
    const QRect startStop(717, 527, 119, 31);
    const QRect startGame(401, 515, 163, 51);
    const QRect exit(846, 130, 29, 27);

    // Clicks that only change texts keep the program running; the exit
    // button ends it with 0.
    const QPoint moved = windowGeometry(windowId).topLeft();
    QVERIFY(clickAt(moved + startStop.center()));
    QVERIFY(clickAt(moved + startGame.center()));
    QVERIFY(!program.waitForFinished(300));
    QVERIFY(clickAt(moved + exit.center()));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void RealInputTest::startStopPausesAndResumes()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    Ui_Updater &form = preview.form;
    QTimer *timer = preview.progressTimer;
    QSignalSpy ticks(timer, &QTimer::timeout);
    const int start = shownPosition(form);
    QTRY_VERIFY(ticks.count() >= 2);

    QVERIFY(clickOn(form.btnStartStop));
    QTRY_COMPARE(form.btnStartStop->text(), kPaused);
    QVERIFY(!timer->isActive());
    const int paused = shownPosition(form);
    QCOMPARE(paused, start + ticks.count());

    QVERIFY(clickOn(form.btnStartStop));
    QTRY_COMPARE(form.btnStartStop->text(), kRunning);
    QVERIFY(timer->isActive());
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    QCOMPARE(shownPosition(form), paused + ticks.count());
}

void RealInputTest::startGameStopsTheUpdate()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    Ui_Updater &form = preview.form;
    QSignalSpy ticks(preview.progressTimer, &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= 2);

    QVERIFY(clickOn(form.btnStartGame));
    QTRY_COMPARE(form.lblUpdateMsg1->text(), kWelcome1);
    QCOMPARE(form.lblUpdateMsg2->text(), kWelcome2);
    QVERIFY(!preview.progressTimer->isActive());
    QCOMPARE(form.btnStartStop->text(), kRunning);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"));

    const int stopped = shownPosition(form);
    QVERIFY(clickOn(form.btnStartStop));
    QTRY_VERIFY(preview.progressTimer->isActive());
    QCOMPARE(form.btnStartStop->text(), kRunning);
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    QCOMPARE(shownPosition(form), stopped + ticks.count());
    QVERIFY(form.lblUpdateMsg1->text() != kWelcome1);
}

void RealInputTest::noticeAfterRealClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");
    QTest::newRow("btnBatAuto") << "btnBatAuto" << QString() << QStringLiteral("DEMO · Auto luyện công đã sẵn sàng");
    QTest::newRow("btnOpenAutoPK") << "btnOpenAutoPK" << QString() << QStringLiteral("DEMO · Auto PK đã sẵn sàng");
    QTest::newRow("news link") << "webView" << "demo:news2"
                               << QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài");
}

void RealInputTest::noticeAfterRealClick()
{
    QFETCH(QString, target);
    QFETCH(QString, link);
    QFETCH(QString, text);

    ShownPreview preview;
    QVERIFY(preview.ready);
    auto *widget = preview.form.centralWidget->findChild<QWidget *>(target);
    QVERIFY(widget);
    QSignalSpy links(preview.form.webView, &QWebView::linkClicked);
    const QString page = preview.form.webView->page()->mainFrame()->toHtml();

    QVERIFY(link.isEmpty() ? clickOn(widget) : clickOn(widget, linkCentre(preview.form.webView, link)));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    QCOMPARE(links.count(), link.isEmpty() ? 0 : 1);
    QCOMPARE(preview.form.webView->page()->mainFrame()->toHtml(), page);
    QVERIFY(preview.progressTimer->isActive());
}

void RealInputTest::windowButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("minimisedAfter");
    QTest::newRow("btnExit closes") << "btnExit" << false << false;
    QTest::newRow("btnHide minimises") << "btnHide" << true << true;
}

void RealInputTest::windowButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, visibleAfter);
    QFETCH(bool, minimisedAfter);

    ShownPreview preview;
    QVERIFY(preview.ready);
    auto *widget = preview.form.centralWidget->findChild<QPushButton *>(button);
    QVERIFY(widget);
    QVERIFY(clickOn(widget));
    QTRY_COMPARE(preview.window.isVisible(), visibleAfter);
    QTRY_COMPARE(preview.window.isMinimized(), minimisedAfter);
}

void RealInputTest::dragMovesTheWindow()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    const QString id = windowIdOf(preview.window);
    const QPoint before = preview.window.pos();
    QCOMPARE(windowGeometry(id).topLeft(), before);

    QVERIFY(dragBy(preview.window.mapToGlobal(kBackgroundPoint), QPoint(30, 20)));
    QTRY_COMPARE(preview.window.pos(), before + QPoint(30, 20));
    QTRY_COMPARE(windowGeometry(id).topLeft(), before + QPoint(30, 20));
    QVERIFY(preview.progressTimer->isActive());
}

void RealInputTest::optionsDialogBlocksTheWindow()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    Ui_Updater &form = preview.form;

    struct Visit
    {
        bool seen = false;
        bool modal = false;
        int dialogsWhileOpen = 0;
        bool closedByClick = false;
        bool noticeWhileOpen = true;
        QString captionWhileOpen;
    } visit;

    // The real click reaches the program later, from the event loop; the
    // poll runs inside the dialog's own loop once it is open.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog *dialog = preview.window.findChild<QDialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        visit.seen = true;
        visit.modal = QApplication::activeModalWidget() == dialog;
        (void)QTest::qWaitForWindowExposed(dialog);
        // The main window is blocked: these clicks must change nothing.
        clickOn(form.btnBatAuto);
        clickOn(form.btnStartStop);
        clickOn(form.btnOpenConfigDlg);
        QTest::qWait(300);
        visit.dialogsWhileOpen = preview.window.findChildren<QDialog *>().size();
        visit.noticeWhileOpen = QToolTip::isVisible();
        visit.captionWhileOpen = form.btnStartStop->text();
        if (auto *accept = dialog->findChild<QPushButton *>())
            clickOn(accept);
        visit.closedByClick = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    // Should the window not be blocked, the click on btnOpenConfigDlg opens
    // a second dialog, whose loop would never end.
    QTimer rescue;
    rescue.setInterval(500);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        const QList<QDialog *> dialogs = preview.window.findChildren<QDialog *>();
        for (int i = 1; i < dialogs.size(); ++i)
            dialogs.at(i)->reject();
    });
    rescue.start();

    QVERIFY(clickOn(form.btnOpenConfigDlg));
    QTRY_VERIFY_WITH_TIMEOUT(visit.seen && preview.window.findChildren<QDialog *>().isEmpty(), 15000);
    QVERIFY(visit.modal);
    QCOMPARE(visit.dialogsWhileOpen, 1);
    QVERIFY(!visit.noticeWhileOpen);
    QCOMPARE(visit.captionWhileOpen, kRunning);
    QVERIFY(visit.closedByClick);
    QVERIFY(preview.progressTimer->isActive());

    // Unblocked again once the dialog is gone.
    QVERIFY(clickOn(form.btnStartStop));
    QTRY_COMPARE(form.btnStartStop->text(), kPaused);
}

PREVIEW_TEST_MAIN(RealInputTest)
#include "tst_realinput.moc"
