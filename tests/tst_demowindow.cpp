#include "testsupport.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWebView>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// Records which objects the events of one type reached. Installed on the
// application before the window, it runs after the window's filter and so
// sees exactly the events that filter let through; installed on one object,
// it sees what that object received.
class EventLog : public QObject
{
public:
    explicit EventLog(QEvent::Type type) : m_type(type) {}

    QList<QObject *> receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            receivers << watched;
        return false;
    }

private:
    QEvent::Type m_type;
};

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Sends a mouse event at a screen position, as the self-test does.
void sendMouse(QObject *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint local = target->isWidgetType() ? static_cast<QWidget *>(target)->mapFromGlobal(global) : global;
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class DemoWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void framelessTranslucentTopLevel();
    void dragTable_data();
    void dragTable();
    void pressedPointStaysUnderThePointer();
    void filterGoesWithTheWindow();
};

void DemoWindowTest::framelessTranslucentTopLevel()
{
    DemoWindow window;
    QVERIFY(window.isWindow());
    QCOMPARE(window.parent(), nullptr);
    // Replaced, not combined: no title, system menu or other hints remain.
    QCOMPARE(window.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.metaObject(), &QMainWindow::staticMetaObject);
    QVERIFY(window.mask().isEmpty());
    QCOMPARE(window.minimumSize(), QSize(0, 0));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void DemoWindowTest::dragTable_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("draggingAfter");

    // name, drag in progress, event, target, button, buttons held;
    // then consumed, window moved by, delivered to the target, dragging after.
    const auto row = [](const char *name, bool dragging, QEvent::Type type, const char *target,
                        Qt::MouseButton button, Qt::MouseButtons buttons, bool consumed, QPoint moved,
                        bool delivered, bool draggingAfter) {
        QTest::newRow(name) << type << QString::fromLatin1(target) << button << buttons << dragging << consumed
                            << moved << delivered << draggingAfter;
    };
    const QEvent::Type press = QEvent::MouseButtonPress;
    const QEvent::Type release = QEvent::MouseButtonRelease;
    const QEvent::Type move = QEvent::MouseMove;
    const Qt::MouseButton left = Qt::LeftButton;
    const Qt::MouseButton right = Qt::RightButton;
    const Qt::MouseButton none = Qt::NoButton;
    const Qt::MouseButtons leftHeld = Qt::LeftButton;
    const Qt::MouseButtons rightHeld = Qt::RightButton;
    const Qt::MouseButtons noneHeld;
    const QPoint still;
    const QPoint by(30, 20);

    row("left press on the central widget", false, press, "central widget", left, leftHeld, true, still, false, true);
    row("left press on a label", false, press, "label", left, leftHeld, true, still, false, true);
    row("left press on the progress bar", false, press, "progress bar", left, leftHeld, true, still, false, true);
    row("left press on the window itself", false, press, "window", left, leftHeld, true, still, false, true);
    row("left press on a push button", false, press, "push button", left, leftHeld, false, still, true, false);
    row("left press on a radio button", false, press, "radio button", left, leftHeld, false, still, true, false);
    row("left press on the web view", false, press, "web view", left, leftHeld, false, still, true, false);
    row("left press inside the web view", false, press, "inside web view", left, leftHeld, false, still, true, false);
    row("left press in another window", false, press, "other window", left, leftHeld, false, still, true, false);
    row("left press on a non-widget", false, press, "non-widget", left, leftHeld, false, still, true, false);
    row("right press", false, press, "central widget", right, rightHeld, false, still, true, false);
    row("middle press", false, press, "central widget", Qt::MiddleButton, Qt::MiddleButton, false, still, true, false);
    row("left double click", false, QEvent::MouseButtonDblClick, "central widget", left, leftHeld, false, still, true,
        false);
    row("left-held move, idle", false, move, "central widget", none, leftHeld, false, still, true, false);

    // During a drag that a left press on the central widget started.
    row("press and move by (30, 20)", true, move, "central widget", none, leftHeld, true, by, false, true);
    row("left-held move over a label", true, move, "label", none, leftHeld, true, by, false, true);
    row("left-held move over a push button", true, move, "push button", none, leftHeld, true, by, false, true);
    // Qt passes a move without buttons only to widgets that track the mouse.
    row("move, no button held", true, move, "web view", none, noneHeld, false, still, true, false);
    row("move, only right held", true, move, "central widget", none, rightHeld, false, still, true, false);
    row("left release", true, release, "central widget", left, noneHeld, false, still, true, false);
    row("right release", true, release, "central widget", right, leftHeld, false, still, true, false);
    row("release on a push button", true, release, "push button", left, noneHeld, false, still, true, false);
    row("left-held move in another window", true, move, "other window", none, leftHeld, false, still, true, true);
    row("release in another window", true, release, "other window", left, noneHeld, false, still, true, true);
    row("left-held move of a non-widget", true, move, "non-widget", none, leftHeld, false, still, true, true);
    row("release of a non-widget", true, release, "non-widget", left, noneHeld, false, still, true, true);
    row("other event", true, QEvent::Enter, "central widget", none, noneHeld, false, still, true, true);
}

void DemoWindowTest::dragTable()
{
    QFETCH(QEvent::Type, type);
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(bool, dragging);
    QFETCH(bool, consumed);
    QFETCH(QPoint, moved);
    QFETCH(bool, delivered);
    QFETCH(bool, draggingAfter);

    EventLog passed(type);
    qApp->installEventFilter(&passed);
    PreviewWindow preview;
    preview.show();
    DemoWindow &window = preview.window;
    Ui_Updater &form = preview.form;
    window.move(100, 80);
    const QPoint start = window.pos();
    QDialog dialog(&window);
    auto *dialogLabel = new QLabel(QStringLiteral("Tùy chọn · Demo"), &dialog);
    auto *insideWebView = new QWidget(form.webView);

    const QMap<QString, QObject *> targets = {
        {QStringLiteral("central widget"), form.centralWidget},
        {QStringLiteral("label"), form.lblUpdateMsg1},
        {QStringLiteral("progress bar"), form.downloadProgress_Total},
        {QStringLiteral("window"), &window},
        {QStringLiteral("push button"), form.btnStartGame},
        {QStringLiteral("radio button"), form.rbtnResolution800},
        {QStringLiteral("web view"), form.webView},
        {QStringLiteral("inside web view"), insideWebView},
        {QStringLiteral("other window"), dialogLabel},
        {QStringLiteral("non-widget"), preview.progressTimer},
    };
    QObject *receiver = targets.value(target);
    QVERIFY(receiver);

    // A drag starts with a left press on bare background, as a user grabs
    // the window. Idle rows aim at the middle of their target: a button
    // ignores a press outside itself, and the press bubbles up to its parent.
    const QPoint background = window.mapToGlobal(QPoint(100, 300));
    auto *targetWidget = qobject_cast<QWidget *>(receiver);
    const bool ours = targetWidget && targetWidget->window() == &window;
    const QPoint pressed = dragging || !ours ? background : targetWidget->mapToGlobal(targetWidget->rect().center());
    if (dragging) {
        sendMouse(form.centralWidget, QEvent::MouseButtonPress, pressed, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(window.pos(), start);
    }

    EventLog received(type);
    receiver->installEventFilter(&received);
    passed.receivers.clear();
    const QPoint at = dragging ? pressed + QPoint(30, 20) : pressed;
    if (isMouseEvent(type)) {
        sendMouse(receiver, type, at, button, buttons);
    } else {
        QEvent event(type);
        QCoreApplication::sendEvent(receiver, &event);
    }
    receiver->removeEventFilter(&received);
    qApp->removeEventFilter(&passed);

    QCOMPARE(!passed.receivers.contains(receiver), consumed);
    QCOMPARE(window.pos() - start, moved);
    QCOMPARE(!received.receivers.isEmpty(), delivered);

    // A left-held move shows whether a drag is still going on.
    const QPoint before = window.pos();
    sendMouse(form.centralWidget, QEvent::MouseMove, pressed + QPoint(50, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), draggingAfter ? start + QPoint(50, 40) : before);
}

// The offset is taken at the press, so every move places the window
// relative to that press, not to the previous move.
void DemoWindowTest::pressedPointStaysUnderThePointer()
{
    PreviewWindow preview;
    preview.show();
    DemoWindow &window = preview.window;
    QWidget *central = preview.form.centralWidget;
    window.move(200, 150);
    const QPoint pressed(640, 40);
    const QPoint grabbed = window.mapToGlobal(pressed);

    sendMouse(central, QEvent::MouseButtonPress, grabbed, Qt::LeftButton, Qt::LeftButton);
    const QList<QPoint> path = {{30, 20}, {-45, 12}, {-200, -150}, {5, 5}};
    for (const QPoint &offset : path) {
        sendMouse(central, QEvent::MouseMove, grabbed + offset, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(window.pos(), QPoint(200, 150) + offset);
        QCOMPARE(window.mapToGlobal(pressed), grabbed + offset);
    }
    sendMouse(central, QEvent::MouseButtonRelease, grabbed + QPoint(5, 5), Qt::LeftButton, Qt::NoButton);

    // A new grab elsewhere starts from where the window now is.
    const QPoint regrabbed = window.mapToGlobal(QPoint(20, 600));
    sendMouse(central, QEvent::MouseButtonPress, regrabbed, Qt::LeftButton, Qt::LeftButton);
    sendMouse(central, QEvent::MouseMove, regrabbed + QPoint(-7, 9), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), QPoint(205, 155) + QPoint(-7, 9));
}

// Qt holds event filters through guarded pointers, so a filter that was not
// removed would be skipped silently; what must hold is that the application
// goes on delivering normally once the window is gone, even mid-drag.
void DemoWindowTest::filterGoesWithTheWindow()
{
    QWidget other;
    auto *label = new QLabel(QStringLiteral("Đồng ý"), &other);
    EventLog received(QEvent::MouseMove);
    label->installEventFilter(&received);

    auto *window = new DemoWindow;
    auto *central = new QWidget;
    window->setCentralWidget(central);
    window->resize(320, 200);
    window->show();
    const QPoint grabbed = central->mapToGlobal(QPoint(10, 10));
    sendMouse(central, QEvent::MouseButtonPress, grabbed, Qt::LeftButton, Qt::LeftButton);
    delete window;

    sendMouse(label, QEvent::MouseButtonPress, grabbed, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, grabbed + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(received.receivers, QList<QObject *>{label});
}

PREVIEW_TEST_MAIN(DemoWindowTest)
#include "tst_demowindow.moc"
