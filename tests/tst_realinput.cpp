/*
 * Drives both the built program and an in-process preview with X input from xdotool. It checks
 * what the window, its buttons, the progress timer and the news pane do with it. Blocking runs go
 * through runTool; liveXdotool keeps this process's event loop turning, so a menu, dialog or drag
 * that starts its own loop still gets the input. ShownPreview waits until the X server reports the
 * window at (40, 30), so mapToGlobal points match where xdotool clicks. PaneContent, PopupWatch,
 * DragWatch and openWindows capture what a load, menu or drop would change, so tests can assert
 * nothing did.
 */
#include "testsupport.h"

#include <QAction>
#include <QDialog>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QWindow>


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

// Blocking run through runTool with a 10-second default; callers read its ok flag and output.
ToolRun xdotool(const QStringList &arguments, int timeoutMs = 10000)
{
    return runTool(QStringLiteral("xdotool"), arguments, timeoutMs);
}

// xdotool while this process goes on handling events, as it does for a
// user: input that opens a menu or starts a drag meets its nested loop.
bool liveXdotool(const QStringList &arguments, int timeoutMs = 15000)
{
    // Blocks at most 5 seconds for the process to start.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    // qWaitFor processes events while it polls; on timeout the process is killed and reaped before
    // failing.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Success only for a normal exit with code 0; a crash or non-zero exit fails.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList pointArgs(const QPoint &global)
{
    // x and y as two separate arguments, the form xdotool's mousemove takes.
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
    // Clicks the centre of the widget's own rect.
    return clickOn(widget, widget->rect().center());
}

bool dragBy(const QPoint &globalStart, const QPoint &offset)
{
    const QString move = QStringLiteral("mousemove");
    const QString one = QStringLiteral("1");
    // One xdotool process moves to the start, presses, moves by offset and releases, so the four
    // events reach the server in that order.
    return xdotool(QStringList{move} + pointArgs(globalStart)
                   + QStringList{QStringLiteral("mousedown"), one, move} + pointArgs(globalStart + offset)
                   + QStringList{QStringLiteral("mouseup"), one})
        .ok;
}

// The X window's geometry as the X server has it; null when unknown.
QRect windowGeometry(const QString &windowId)
{
    // --shell prints KEY=VALUE lines; they are parsed into a map, and any key missing from the
    // output reads as 0.
    const ToolRun run = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    if (!run.ok)
        return QRect();
    QMap<QString, int> values;
    for (const QString &line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        // A line without '=' or with nothing before it is skipped.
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
    // False when either wait below fails; tests check it before using the window.
    bool ready = false;

    ShownPreview()
    {
        // Moved before showing, so the window is first mapped at (40, 30).
        window.move(40, 30);
        show();
        // Polls the X server, not Qt, so clicks computed from mapToGlobal land on the window where
        // the server has it.
        const auto mapped = [this] { return windowGeometry(windowIdOf(window)).topLeft() == QPoint(40, 30); };
        ready = QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor(mapped);
    }
};

const QString kNewsNotice = QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài");

// What a load into the news pane would change.
struct PaneContent
{
    QUrl url;
    QString text;
    QString html;

    // Captures URL, plain text and HTML of the main frame at construction; comparing two snapshots
    // shows whether anything was loaded.
    explicit PaneContent(QWebView *view)
        : url(view->page()->mainFrame()->url())
        , text(view->page()->mainFrame()->toPlainText())
        , html(view->page()->mainFrame()->toHtml())
    {
    }
    bool operator==(const PaneContent &other) const
    {
        return url == other.url && text == other.text && html == other.html;
    }
    // URL plus the first 60 characters of text, enough to name what replaced the content in a
    // failure message.
    QString describe() const { return url.toString() + QStringLiteral(": ") + text.left(60); }
};

// The pane's own pixels: the view paints over transparency, so neither the
// animated background nor the tool-tip window reaches this image.
QImage paneImage(QWebView *view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The pane once its thumbnails have been decoded and painted.
QImage settledPaneImage(QWebView *view)
{
    // Grabs every 60 ms, up to 50 times (about 3 seconds), until two grabs in a row are equal;
    // after the last try it returns the last grab even if still changing.
    QImage last = paneImage(view);
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(60);
        const QImage now = paneImage(view);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

// Visible top-level windows but tool tips: a context menu would be one.
QList<QWidget *> openWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Tool tips are excluded because the news notice is one and is expected to appear.
        if (widget->isVisible() && widget->windowType() != Qt::ToolTip)
            windows << widget;
    }
    return windows;
}

// Records every popup menu that opens while it runs and closes one that
// stays open for a second, so that a menu's own event loop cannot hold the
// test up.
struct PopupWatch
{
    QTimer timer;
    QStringList seen;
    QPointer<QWidget> open;
    int ticksOpen = 0;

    PopupWatch()
    {
        // Polls every 50 ms; QTimer events still run inside a menu's nested loop.
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *popup = QApplication::activePopupWidget();
            // A different popup (or its closing) resets the count and records the new popup's
            // action texts joined by '|'.
            if (popup != open) {
                open = popup;
                ticksOpen = 0;
                if (popup) {
                    QStringList entries;
                    for (QAction *action : popup->actions())
                        entries << action->text();
                    seen << entries.join(QLatin1Char('|'));
                }
            } else if (popup && ++ticksOpen >= 20) {
                popup->close();
            }
        });
        timer.start();
    }
};

// Counts the drag events that Qt's drop path hands to a window.
struct DragWatch : QObject
{
    int enters = 0;
    int moves = 0;
    int drops = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Each comparison adds 1 only for its own event type.
        enters += event->type() == QEvent::DragEnter;
        moves += event->type() == QEvent::DragMove;
        drops += event->type() == QEvent::Drop;
        // Returns false so every drag event goes on to the window as usual.
        return false;
    }
};

// Gives the pane keyboard focus the way a user does: a real click below its
// last item, where no link lies.
bool focusPane(QWebView *view)
{
    // Two pixels above the bottom edge, centred; if a link lies there the function fails rather
    // than click it, since that click would be delegated.
    const QPoint belowTheItems(view->width() / 2, view->height() - 2);
    if (!view->page()->mainFrame()->hitTestContent(belowTheItems).linkUrl().isEmpty())
        return false;
    // Succeeds only when the click went out and the view then became the focus widget.
    return clickOn(view, belowTheItems)
        && QTest::qWaitFor([view] { return QApplication::focusWidget() == view; });
}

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
    void newsContextMenuLoadsNothing();
    void newsInputDelegatesOrDoesNothing_data();
    void newsInputDelegatesOrDoesNothing();
    void newsDroppedUrlLoadsNothing();
};

void RealInputTest::initTestCase()
{
    // Real input through xdotool needs the X11 platform plugin.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}).ok, "xdotool is needed to send real X input");
}

void RealInputTest::programFollowsRealDragAndExits()
{
    QProcess program;
    ProgramRun run;
    QVERIFY(startProgram(&program, {}, &run));

    // --sync waits, up to 30 seconds, for a visible window owned by the program's process.
    const ToolRun search = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(program.processId())},
                                   30000);
    QVERIFY(search.ok);
    // The first window id from the search output.
    const QString windowId = search.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    QVERIFY(!windowId.isEmpty());
    const ToolRun name = xdotool({QStringLiteral("getwindowname"), windowId});
    QVERIFY(name.ok);
    QCOMPARE(name.output.trimmed(), QStringLiteral("Velmora Dravon - Kestrine · Preview"));
    // The window is 960x640 once the server has mapped it.
    QTRY_COMPARE(windowGeometry(windowId).size(), QSize(960, 640));
    const QPoint before = windowGeometry(windowId).topLeft();

    // A drag from a background-only point moves the window by (30, 20).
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
    // Still running 300 ms after clicks that only change texts.
    QVERIFY(!program.waitForFinished(300));
    QVERIFY(clickAt(moved + exit.center()));
    QVERIFY(program.waitForFinished(10000));
    finishRun(&program, &run);
    // The run must end with exit code 0; run.outcome() describes it on failure.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
}

void RealInputTest::startStopPausesAndResumes()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    Ui_Updater &form = preview.form;
    QTimer *timer = preview.progressTimer;
    // Each timeout is counted so the progress position can be checked against it.
    QSignalSpy ticks(timer, &QTimer::timeout);
    const int start = shownPosition(form);
    QTRY_VERIFY(ticks.count() >= 2);

    QVERIFY(clickOn(form.btnStartStop));
    QTRY_COMPARE(form.btnStartStop->text(), kPaused);
    QVERIFY(!timer->isActive());
    const int paused = shownPosition(form);
    // Each tick moves the shown position by one: starting at 5 with 3 ticks, the paused value is
    // 8.
    QCOMPARE(paused, start + ticks.count());

    QVERIFY(clickOn(form.btnStartStop));
    QTRY_COMPARE(form.btnStartStop->text(), kRunning);
    QVERIFY(timer->isActive());
    // Counting starts afresh after the resume, so the position must equal the paused value plus
    // the new ticks.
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
    // Starting the game replaces both messages, stops the timer and shows a tool tip, while the
    // start/stop caption stays on its running text.
    QTRY_COMPARE(form.lblUpdateMsg1->text(), kWelcome1);
    QCOMPARE(form.lblUpdateMsg2->text(), kWelcome2);
    QVERIFY(!preview.progressTimer->isActive());
    QCOMPARE(form.btnStartStop->text(), kRunning);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"));

    const int stopped = shownPosition(form);
    // A click on start/stop after that restarts the timer, keeps the caption, continues from the
    // stopped position and replaces the welcome message.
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
    // Each row names the widget to click, a link href when the click targets a link inside the
    // pane, and the tool-tip text expected after it.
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

    // Buttons are clicked at their centre; the pane is clicked at the centre of the named link.
    QVERIFY(link.isEmpty() ? clickOn(widget) : clickOn(widget, linkCentre(preview.form.webView, link)));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    // linkClicked fires only for the link row; the page is unchanged and the timer keeps running
    // in every row.
    QCOMPARE(links.count(), link.isEmpty() ? 0 : 1);
    QCOMPARE(preview.form.webView->page()->mainFrame()->toHtml(), page);
    QVERIFY(preview.progressTimer->isActive());
}

void RealInputTest::windowButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("minimisedAfter");
    // btnExit hides the window; btnHide minimises it while it stays visible.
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
    // Qt and the X server agree on the window's position before the drag.
    QCOMPARE(windowGeometry(id).topLeft(), before);

    QVERIFY(dragBy(preview.window.mapToGlobal(kBackgroundPoint), QPoint(30, 20)));
    QTRY_COMPARE(preview.window.pos(), before + QPoint(30, 20));
    QTRY_COMPARE(windowGeometry(id).topLeft(), before + QPoint(30, 20));
    // Dragging the window does not stop the progress timer.
    QVERIFY(preview.progressTimer->isActive());
}

void RealInputTest::optionsDialogBlocksTheWindow()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    Ui_Updater &form = preview.form;

    struct Visit
    {
        // Defaults that fail the later checks if the poll never fills them in: not modal, no
        // dialogs counted, not closed by click, notice shown, empty caption.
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
    // Runs inside the dialog's loop once it is open, since the click that opens it is handled from
    // the event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog *dialog = preview.window.findChild<QDialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first because the qWait calls below process events and would let the timer fire
        // this handler again.
        poll.stop();
        visit.seen = true;
        visit.modal = QApplication::activeModalWidget() == dialog;
        (void)QTest::qWaitForWindowExposed(dialog);
        // The main window is blocked: these clicks must change nothing.
        clickOn(form.btnBatAuto);
        clickOn(form.btnStartStop);
        clickOn(form.btnOpenConfigDlg);
        QTest::qWait(300);
        // Only the first dialog should exist; a second would mean the blocked button opened
        // another.
        visit.dialogsWhileOpen = preview.window.findChildren<QDialog *>().size();
        visit.noticeWhileOpen = QToolTip::isVisible();
        visit.captionWhileOpen = form.btnStartStop->text();
        // Clicks the first push button found in the dialog; if that does not close it within 5
        // seconds, reject() ends its loop so the test can go on.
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
        // Rejects every dialog after the first, which ends their loops if the window was not
        // blocked.
        for (int i = 1; i < dialogs.size(); ++i)
            dialogs.at(i)->reject();
    });
    rescue.start();

    QVERIFY(clickOn(form.btnOpenConfigDlg));
    // Waits up to 15 seconds until the poll has run and no dialog is left.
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

void RealInputTest::newsContextMenuLoadsNothing()
{
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    ShownPreview preview;
    QVERIFY(preview.ready);
    QWebView *view = preview.form.webView;
    QSignalSpy links(view, &QWebView::linkClicked);
    QSignalSpy loads(view->page(), &QWebPage::loadStarted);
    const PaneContent before(view);
    const QList<QWidget *> windowsBefore = openWindows();

    const QPoint rightClick = view->mapToGlobal(linkCentre(view, QStringLiteral("demo:news2")));
    // Where the first entry of a menu opened there would lie.
    const QPoint firstEntry = rightClick + QPoint(12, 10);
    QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + pointArgs(rightClick)).ok);
    // Reference image of the pane with the pointer already over the link, once painting has
    // settled.
    const QImage hovered = settledPaneImage(view);

    PopupWatch popups;
    // Right click, half a second for a menu to appear, then a left click where its first entry
    // would lie.
    const QStringList rightThenLeft = QStringList{QStringLiteral("click"), QStringLiteral("3"), QStringLiteral("sleep"),
                                                  QStringLiteral("0.5"), QStringLiteral("mousemove")}
                                      + pointArgs(firstEntry) + QStringList{QStringLiteral("click"), QStringLiteral("1")};
    QVERIFY(liveXdotool(rightThenLeft));
    QTest::qWait(300);

    QCOMPARE(loads.count(), 0);
    QVERIFY2(PaneContent(view) == before, qPrintable(PaneContent(view).describe()));
    QVERIFY2(popups.seen.isEmpty(), qPrintable(popups.seen.join(QStringLiteral(" / "))));
    // No popup was seen and no other window opened.
    QCOMPARE(openWindows(), windowsBefore);
    // The left click met the link itself.
    QTRY_COMPARE(links.count(), 1);
    QCOMPARE(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("demo:news2")));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), kNewsNotice);
    // The pane looks exactly as it did while hovered; changedArea is expected to give an empty
    // rect.
    QCOMPARE(changedArea(hovered, settledPaneImage(view)), QRect());
}

// Each input either hands a link to the program (delegated: its URL) or does
// nothing at all (delegated empty); none loads anything into the pane.
void RealInputTest::newsInputDelegatesOrDoesNothing_data()
{
    // pointAt is the href the pointer rests on, or empty for the background point; input is the
    // xdotool arguments; delegated is the URL expected from linkClicked, or empty when nothing
    // should happen.
    QTest::addColumn<QString>("pointAt");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("delegated");

    const QString news3 = QStringLiteral("demo:news3");
    // Holds the modifier down across a left click.
    const auto with = [](const QString &modifier) {
        return QStringList{QStringLiteral("keydown"), modifier, QStringLiteral("click"), QStringLiteral("1"),
                           QStringLiteral("keyup"), modifier};
    };
    // Space-separated key names become consecutive key arguments, pressed in that order.
    const auto keys = [](const QString &sequence) {
        return QStringList{QStringLiteral("key")} + sequence.split(QLatin1Char(' '));
    };
    QTest::newRow("middle click") << news3 << QStringList{QStringLiteral("click"), QStringLiteral("2")} << news3;
    QTest::newRow("ctrl click") << news3 << with(QStringLiteral("ctrl")) << news3;
    QTest::newRow("shift click") << news3 << with(QStringLiteral("shift")) << news3;
    QTest::newRow("alt click") << news3 << with(QStringLiteral("alt")) << news3;
    QTest::newRow("Tab, Return") << QString() << keys(QStringLiteral("Tab Return")) << QStringLiteral("demo:news1");
    QTest::newRow("Backspace") << QString() << keys(QStringLiteral("BackSpace")) << QString();
    QTest::newRow("Shift+Backspace") << QString() << keys(QStringLiteral("shift+BackSpace")) << QString();
    QTest::newRow("Alt+Left") << QString() << keys(QStringLiteral("alt+Left")) << QString();
    QTest::newRow("Alt+Right") << QString() << keys(QStringLiteral("alt+Right")) << QString();
    QTest::newRow("F5") << QString() << keys(QStringLiteral("F5")) << QString();
    QTest::newRow("Back key") << QString() << keys(QStringLiteral("XF86Back")) << QString();
    QTest::newRow("Forward key") << QString() << keys(QStringLiteral("XF86Forward")) << QString();
    // Qt's Key_Refresh, XF86Refresh, has no keycode in the server's keymap:
    // xdotool binds a spare one for the key and unbinds it afterwards, and
    // the delay keeps the binding until Qt has read the key.
    QTest::newRow("Refresh key") << QString()
                                 << QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("400"),
                                                QStringLiteral("XF86Refresh")}
                                 << QString();
    QTest::newRow("Menu key") << QString() << keys(QStringLiteral("Menu")) << QString();
    QTest::newRow("Shift+F10") << QString() << keys(QStringLiteral("shift+F10")) << QString();
    QTest::newRow("Tab, Menu key, Down, Return")
        << QString() << keys(QStringLiteral("Tab Menu Down Return")) << QStringLiteral("demo:news1");
}

void RealInputTest::newsInputDelegatesOrDoesNothing()
{
    QFETCH(QString, pointAt);
    QFETCH(QStringList, input);
    QFETCH(QString, delegated);

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    ShownPreview preview;
    QVERIFY(preview.ready);
    QWebView *view = preview.form.webView;
    // The pane takes keyboard focus first, so the key rows reach the view.
    QVERIFY(focusPane(view));
    QSignalSpy links(view, &QWebView::linkClicked);
    QSignalSpy loads(view->page(), &QWebPage::loadStarted);
    const PaneContent before(view);
    const QList<QWidget *> windowsBefore = openWindows();

    const QPoint pointer = pointAt.isEmpty() ? preview.window.mapToGlobal(kBackgroundPoint)
                                             : view->mapToGlobal(linkCentre(view, pointAt));
    PopupWatch popups;
    // One live xdotool run moves the pointer and then sends the row's input, with the event loop
    // turning for any menu it might open.
    QVERIFY(liveXdotool(QStringList{QStringLiteral("mousemove")} + pointArgs(pointer) + input));
    // Half a second for any load, menu or signal to show up before the checks.
    QTest::qWait(500);
    QCOMPARE(loads.count(), 0);
    QVERIFY2(PaneContent(view) == before, qPrintable(PaneContent(view).describe()));
    QVERIFY2(popups.seen.isEmpty(), qPrintable(popups.seen.join(QStringLiteral(" / "))));
    QCOMPARE(openWindows(), windowsBefore);
    // Empty delegated: no signal and no notice; otherwise exactly one signal with that URL and the
    // news notice.
    if (delegated.isEmpty()) {
        QCOMPARE(links.count(), 0);
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links.at(0).at(0).toUrl(), QUrl(delegated));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), kNewsNotice);
    }
}

void RealInputTest::newsDroppedUrlLoadsNothing()
{
    ShownPreview preview;
    QVERIFY(preview.ready);
    QWebView *view = preview.form.webView;
    QSignalSpy loads(view->page(), &QWebPage::loadStarted);
    const PaneContent before(view);
    DragWatch watch;
    // Qt delivers drag events to the window's QWindow, so the filter goes there.
    preview.window.windowHandle()->installEventFilter(&watch);

    // The button goes down outside the window, where no client takes it;
    // the drag's pointer grab then gets the moves and the release.
    const QPoint outside = preview.window.frameGeometry().bottomRight() + QPoint(100, 100);
    QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + pointArgs(outside)
                    + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")})
                .ok);
    const QPoint target = view->mapToGlobal(linkCentre(view, QStringLiteral("demo:news2")));
    QProcess input;
    // The first sleep gives drag->exec below time to start; the pointer then moves to 20 pixels
    // left of the link, onto the link, and releases.
    input.start(QStringLiteral("xdotool"),
                QStringList{QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("mousemove")}
                    + pointArgs(target - QPoint(20, 0))
                    + QStringList{QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove")}
                    + pointArgs(target)
                    + QStringList{QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mouseup"),
                                  QStringLiteral("1")});
    QVERIFY(input.waitForStarted(5000));
    QTimer rescue;
    rescue.setSingleShot(true);
    // Cancels the drag after 15 seconds so exec cannot block the test for good.
    QObject::connect(&rescue, &QTimer::timeout, [] { QDrag::cancel(); });
    rescue.start(15000);

    auto *data = new QMimeData;
    // The dragged data is a data: URL that would put a page in the pane if it were loaded.
    data->setUrls({QUrl(QStringLiteral("data:text/html,dropped"))});
    // Qt deletes the drag once it is over.
    auto *drag = new QDrag(&preview.window);
    drag->setMimeData(data);
    // Blocks in the drag's own loop until the button is released; the action returned tells
    // whether anything accepted the drop.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    // The input process must have finished its whole sequence with exit code 0.
    QTRY_COMPARE_WITH_TIMEOUT(input.state(), QProcess::NotRunning, 10000);
    QCOMPARE(input.exitCode(), 0);
    QTest::qWait(300);

    QCOMPARE(loads.count(), 0);
    QVERIFY2(PaneContent(view) == before, qPrintable(PaneContent(view).describe()));
    // The drag did reach the window through Qt's drop path, and nothing in
    // it took the drop.
    QVERIFY(watch.enters > 0);
    QVERIFY(watch.moves > 0);
    QCOMPARE(action, Qt::IgnoreAction);
}

PREVIEW_TEST_MAIN(RealInputTest)
#include "tst_realinput.moc"
