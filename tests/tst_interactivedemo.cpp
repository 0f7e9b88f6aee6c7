/*
 * Tests what the interactive demo does to the updater form: button sheets, cursors and tips,
 * tooltip notices and their timing, news links, the options dialog, and the exit and hide buttons.
 * Two set-ups are used. DemoForm stops after setupInteractiveDemo, while PreviewWindow is the full
 * start-up, which also saves each button's form sheet in savedSheets. formSheets builds a fresh
 * form that nothing else touches, as the reference for sheets. Event filters reach into the
 * start-up at chosen moments, and dialog tests arm a zero-delay timer before the click because the
 * modal dialog runs its own event loop.
 */
#include "testsupport.h"

#include "background/animatedframe.h"
#include "window/interactivedemo.h"

#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <functional>
#include <memory>

namespace {

// The accent passed to setupInteractiveDemo; the fallback sheets below use the same colour for
// hover borders and checked indicators.
const QString kAccent = QStringLiteral("#e95263");
// Expected tip of every visible push button; radio buttons get none.
const QString kButtonTip = QStringLiteral("Nhấn để trải nghiệm mô phỏng giao diện");
const QString kNewsNotice = QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài");

// Sheets that the demo set-up gives visible buttons in place of the form's own; the start button
// has its own gradient sheet.
const QString kFallbackStartGameSheet = QStringLiteral(
    "QPushButton{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #f5d88e,stop:.48 #d7a74f,"
    "stop:1 #9e6c25);color:#24180d;border:1px solid #f1d393;font:bold 16px Tahoma;padding:2px;} "
    "QPushButton:hover{background:#ffe6a3;border:2px solid #fff0c0;} "
    "QPushButton:pressed{background:#aa7432;padding-top:5px;} "
    "QPushButton:disabled{background:#635641;color:#a69a80;}");
const QString kFallbackButtonSheet = QStringLiteral(
    "QPushButton{background:#182323;color:#f4dfb3;border:1px solid #9e8252;font:bold 11px Tahoma;} "
    "QPushButton:hover{background:#465044;border:1px solid #e95263;color:white;} "
    "QPushButton:pressed{background:#0b1417;padding-top:3px;}");
const QString kFallbackRadioSheet = QStringLiteral(
    "QRadioButton{color:#e0d4b8;background:transparent;font:10px Tahoma;spacing:5px;} "
    "QRadioButton::indicator{width:11px;height:11px;border:1px solid #a88b52;border-radius:6px;"
    "background:#142020;} "
    "QRadioButton::indicator:checked{background:#e95263;} "
    "QRadioButton:hover{color:white;}");

// HiddenButton marks lblCurrentProcess and lblTotalProcess, push buttons that stay hidden and get
// neither cursor nor tip.
enum ButtonKind { PushButton, RadioButton, HiddenButton };

// The form's own sheet of every button, from a form that nothing else touched.
QMap<QString, QString> formSheets()
{
    // This window gets only setupUi, no background and no demo set-up, so the sheets are the
    // form's own.
    DemoWindow window;
    Ui_Updater form;
    form.setupUi(&window);
    QMap<QString, QString> sheets;
    // Keyed by object name; should two buttons share a name, the later one found wins.
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        sheets.insert(button->objectName(), button->styleSheet());
    return sheets;
}

// The form after the demo's set-up, before the start-up's later steps.
struct DemoForm
{
    DemoWindow window;
    Ui_Updater form;

    DemoForm()
    {
        // The form's widgets must exist before the background is put on centralWidget, and both
        // before the demo set-up changes the buttons.
        form.setupUi(&window);
        installAnimatedBackground(form.centralWidget);
        setupInteractiveDemo(&window, &form, kAccent);
    }
};

// Clears one button's form sheet at the moment the start-up installs the
// background on the central widget, which is after the form got its sheets
// and before the start-up saves them.
class SheetClearer : public QObject
{
public:
    explicit SheetClearer(const QString &buttonName)
        : m_buttonName(buttonName)
    {
        // An application-wide filter sees events of objects that the start-up creates inside the
        // PreviewWindow constructor.
        qApp->installEventFilter(this);
    }
    ~SheetClearer() override { qApp->removeEventFilter(this); }

    // Becomes true at most once, when the first button is cleared; the test checks it to prove the
    // filter fired.
    bool cleared = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Putting the background on the central widget adds a child to it, so ChildAdded there
        // marks the moment.
        if (!cleared && event->type() == QEvent::ChildAdded
            && watched->objectName() == QLatin1String("centralWidget")) {
            auto *button = watched->findChild<QAbstractButton *>(m_buttonName);
            // Requiring a non-empty sheet means the button must already have its form sheet, so
            // nothing is cleared before setupUi has run.
            if (button && !button->styleSheet().isEmpty()) {
                button->setStyleSheet(QString());
                cleared = true;
            }
        }
        // Returning false lets every event reach its target, so the start-up proceeds as usual.
        return false;
    }

private:
    QString m_buttonName;
};

QWidget *anchorOf(const Ui_Updater &form, const QString &name)
{
    // Searches recursively below the central widget and returns null if no widget has the name.
    return form.centralWidget->findChild<QWidget *>(name);
}

QLabel *toolTipLabel(const QWidget &window)
{
    // Looks for Qt's tooltip label among the window's descendants; null when no tip has been shown
    // for this window.
    return window.findChild<QLabel *>(QStringLiteral("qtooltip_label"));
}

void sendMouseMove(QWidget *target, const QPoint &local)
{
    // The move carries no buttons and is sent straight to the widget, so no real pointer is
    // needed; the global position is derived from the local one.
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

QPoint linkCentre(QWebView *view, const QString &href)
{
    // Matches the first anchor whose href equals the given text exactly; the caller checks that
    // the centre lies inside the view.
    const QWebElement link =
        view->page()->mainFrame()->findFirstElement(QStringLiteral("a[href=\"%1\"]").arg(href));
    return link.geometry().center();
}

// What a test saw of the options dialog while it was open.
struct DialogVisit
{
    bool seen = false;
    bool closedByAction = false;
    QString title;
    QWidget *parent = nullptr;
    bool modal = false;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
    QString styleSheet;
    bool verticalLayout = false;
    QStringList classes;
    QStringList texts;
    // One entry per layout widget, in layout order; for example a label gives -1 and a checked box
    // gives 1.
    QList<int> checked; // -1 where the widget is no check box
    // True when both main-window timers fired at least twice while the dialog was open.
    bool timersServed = false;
    int progressTicks = 0;
    // Both positions stay -1 unless the visit's callback records them.
    int positionBefore = -1;
    int positionAfter = -1;
};

// Every file and folder below the folder, as paths relative to it.
QStringList entriesBelow(const QString &folder)
{
    QStringList found;
    // Hidden and system entries are included so that dot-files written to a settings folder are
    // noticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Sorted so that two listings compare equal whatever order the file system returns.
    found.sort();
    return found;
}

QDialog *openDialog()
{
    // Returns the first visible dialog among the top-level widgets, or null when none is open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Arms a timer that fires inside the event loop of the dialog that the next
// click opens: it records the dialog, runs whileOpen (which is to close it)
// and, should the dialog still be open, rejects it so that the test goes on.
void visitOptionsDialog(DialogVisit *visit, const std::function<void(QDialog *)> &whileOpen)
{
    // A zero-delay timer fires on the next pass of whichever event loop is running. After the
    // click that is the dialog's own exec loop, so the lambda sees the dialog open. If no dialog
    // is found, seen stays false.
    QTimer::singleShot(0, [visit, whileOpen] {
        QDialog *dialog = openDialog();
        if (!dialog)
            return;
        visit->seen = true;
        visit->title = dialog->windowTitle();
        visit->parent = dialog->parentWidget();
        // Needs both: a modal flag alone does not prove the dialog is the one blocking input.
        visit->modal = dialog->isModal() && QApplication::activeModalWidget() == dialog;
        visit->modality = dialog->windowModality();
        visit->flags = dialog->windowFlags();
        visit->styleSheet = dialog->styleSheet();
        auto *layout = qobject_cast<QVBoxLayout *>(dialog->layout());
        visit->verticalLayout = layout != nullptr;
        for (int i = 0; layout && i < layout->count(); ++i) {
            // Spacers and nested layouts have no widget and are skipped, so classes, texts and
            // checked only describe widgets.
            QWidget *widget = layout->itemAt(i)->widget();
            if (!widget)
                continue;
            visit->classes << QString::fromLatin1(widget->metaObject()->className());
            if (auto *label = qobject_cast<QLabel *>(widget))
                visit->texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                visit->texts << button->text();
            auto *box = qobject_cast<QCheckBox *>(widget);
            visit->checked << (box ? int(box->isChecked()) : -1);
        }
        whileOpen(dialog);
        // Recorded before the fallback below, so it tells whether whileOpen itself closed the
        // dialog.
        visit->closedByAction = !dialog->isVisible();
        // Rejecting ends the dialog's exec loop; without it a failed close would leave the test
        // blocked in the click.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class InteractiveDemoTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonsAfterDemoSetUp_data();
    void buttonsAfterDemoSetUp();
    void buttonsAfterStartUp_data();
    void buttonsAfterStartUp();
    void emptySavedSheetKeepsTheFallback_data();
    void emptySavedSheetKeepsTheFallback();
    void demoSetUpTitleAndFirstState();
    void startUpWithoutProgressTimer();
    void noticeAboveItsAnchor_data();
    void noticeAboveItsAnchor();
    void noticeCoversTheWindowForTwoAndAHalfSeconds();
    void newsLinkShowsOnlyTheNewsNotice_data();
    void newsLinkShowsOnlyTheNewsNotice();
    void optionsDialog_data();
    void optionsDialog();
    void exitButtonEndsTheRun();
    void hideButtonMinimises();
};

namespace {

// Shared by two tests: seven push buttons, two radio buttons and the two hidden buttons, which get
// an empty fallback.
void addButtonRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fallbackSheet");

    QTest::newRow("btnStartGame") << "btnStartGame" << int(PushButton) << kFallbackStartGameSheet;
    for (const char *name : {"btnStartStop", "btnExit", "btnHide", "btnBatAuto", "btnOpenConfigDlg",
                             "btnOpenAutoPK"})
        QTest::newRow(name) << QString::fromLatin1(name) << int(PushButton) << kFallbackButtonSheet;
    for (const char *name : {"rbtnResolution1024", "rbtnResolution800"})
        QTest::newRow(name) << QString::fromLatin1(name) << int(RadioButton) << kFallbackRadioSheet;
    for (const char *name : {"lblCurrentProcess", "lblTotalProcess"})
        QTest::newRow(name) << QString::fromLatin1(name) << int(HiddenButton) << QString();
}

// What the demo gives a visible button besides its sheet, and what it leaves
// the two hidden push buttons.
void verifyCursorAndTip(QAbstractButton *button, int kind)
{
    if (kind == HiddenButton) {
        QVERIFY(button->isHidden());
        // WA_SetCursor is set only when a widget's cursor is set explicitly, so false means the
        // demo gave no pointing cursor.
        QVERIFY(!button->testAttribute(Qt::WA_SetCursor));
        QVERIFY(button->toolTip().isEmpty());
        return;
    }
    // isVisibleTo checks against the window, so it holds for a DemoForm that is never shown.
    QVERIFY(button->isVisibleTo(button->window()));
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->toolTip(), kind == PushButton ? kButtonTip : QString());
}

} // namespace

void InteractiveDemoTest::buttonsAfterDemoSetUp_data()
{
    addButtonRows();
}

void InteractiveDemoTest::buttonsAfterDemoSetUp()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, fallbackSheet);

    DemoForm demo;
    auto *button = demo.window.findChild<QAbstractButton *>(name);
    QVERIFY(button);
    // Hidden buttons keep the form's own sheet; every visible button must carry its fallback
    // sheet.
    QCOMPARE(button->styleSheet(), kind == HiddenButton ? formSheets().value(name) : fallbackSheet);
    verifyCursorAndTip(button, kind);
}

void InteractiveDemoTest::buttonsAfterStartUp_data()
{
    addButtonRows();
}

void InteractiveDemoTest::buttonsAfterStartUp()
{
    QFETCH(QString, name);
    QFETCH(int, kind);

    PreviewWindow preview;
    preview.show();
    auto *button = preview.window.findChild<QAbstractButton *>(name);
    QVERIFY(button);
    const QString formSheet = formSheets().value(name);
    // A non-empty form sheet makes the comparisons below able to tell it apart from a fallback.
    QVERIFY(!formSheet.isEmpty());
    QCOMPARE(preview.savedSheets.value(button), formSheet);
    // 11 is every button in addButtonRows: seven push buttons, two radio buttons and the two
    // hidden ones.
    QCOMPARE(preview.savedSheets.size(), 11);
    // After the full start-up each button shows the form's sheet again instead of the demo's
    // fallback.
    QCOMPARE(button->styleSheet(), formSheet);
    verifyCursorAndTip(button, kind);
}

void InteractiveDemoTest::emptySavedSheetKeepsTheFallback_data()
{
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<QString>("fallbackSheet");
    QTest::newRow("btnStartGame") << "btnStartGame" << kFallbackStartGameSheet;
    QTest::newRow("btnBatAuto") << "btnBatAuto" << kFallbackButtonSheet;
    QTest::newRow("rbtnResolution800") << "rbtnResolution800" << kFallbackRadioSheet;
}

void InteractiveDemoTest::emptySavedSheetKeepsTheFallback()
{
    QFETCH(QString, cleared);
    QFETCH(QString, fallbackSheet);

    // The filter must be installed before PreviewWindow is built, since the background is put in
    // place during construction.
    auto clearer = std::make_unique<SheetClearer>(cleared);
    PreviewWindow preview;
    QVERIFY(clearer->cleared);
    // Removing the filter now keeps it from acting on any later event.
    clearer.reset();

    auto *button = preview.window.findChild<QAbstractButton *>(cleared);
    QVERIFY(preview.savedSheets.contains(button));
    // The start-up saved the cleared, empty sheet; the checks show that an empty saved sheet
    // leaves the fallback in place.
    QVERIFY(preview.savedSheets.value(button).isEmpty());
    QCOMPARE(button->styleSheet(), fallbackSheet);

    const QMap<QString, QString> sheets = formSheets();
    // Only the cleared button may differ from the form's sheets.
    for (QAbstractButton *other : preview.window.findChildren<QAbstractButton *>()) {
        if (other != button)
            QCOMPARE(other->styleSheet(), sheets.value(other->objectName()));
    }
}

void InteractiveDemoTest::demoSetUpTitleAndFirstState()
{
    DemoForm demo;
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("AutoUpdate - Interactive Design Demo"));
    // Direct children only, so timers belonging to the background frame are not counted.
    const QList<QTimer *> timers = demo.window.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    // The demo marks its progress timer with this dynamic property, which is how the start-up and
    // TimerTaker recognise it.
    QCOMPARE(timers.first()->property("keldocsDemoProgress"), QVariant(true));
    QVERIFY(timers.first()->isActive());
    QCOMPARE(demo.form.downloadProgress_Total->value(), 0);
    QCOMPARE(demo.form.downloadProgress_Current->value(), 0);
    QCOMPARE(demo.form.lblUpdateMsg1->text(), QStringLiteral("Đang kết nối máy chủ cập nhật…"));
    QCOMPARE(demo.form.lblUpdateMsg2->text(), QStringLiteral("Đang kiểm tra phiên bản client"));
    QVERIFY(demo.form.btnStartGame->isEnabled());
}

void InteractiveDemoTest::startUpWithoutProgressTimer()
{
    // Takes the progress timer out of the window's children as soon as it
    // is marked, so that the start-up finds no timer to toggle.
    struct TimerTaker : QObject
    {
        QTimer *taken = nullptr;
        // setProperty sends DynamicPropertyChange to the timer, so the filter sees it the moment
        // the timer is marked. setParent(nullptr) then removes it from the window's children
        // before the start-up searches them.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!taken && event->type() == QEvent::DynamicPropertyChange
                && watched->property("keldocsDemoProgress").toBool()) {
                taken = qobject_cast<QTimer *>(watched);
                watched->setParent(nullptr);
            }
            return false;
        }
    } taker;
    qApp->installEventFilter(&taker);
    auto preview = std::make_unique<PreviewWindow>();
    qApp->removeEventFilter(&taker);
    // With no parent left, the taken timer is owned here and deleted at the end of the test.
    std::unique_ptr<QTimer> orphan(taker.taken);
    QVERIFY(orphan);

    QCOMPARE(preview->progressTimer, nullptr);
    // The start button shows this text when the start-up found no timer to toggle.
    QCOMPARE(preview->form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    preview->show();
    // Stopping the orphan keeps the shown position fixed, so any change below can only come from
    // the click.
    orphan->stop();
    const int position = shownPosition(preview->form);
    // Neither the demo's restart nor a toggle answers the button.
    preview->form.btnStartStop->click();
    QCOMPARE(preview->form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    QVERIFY(!orphan->isActive());
    QCOMPARE(shownPosition(preview->form), position);
}

void InteractiveDemoTest::noticeAboveItsAnchor_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("text");

    // Each point is in the anchor's coordinates, 12 px above its top edge.
    QTest::newRow("btnStartGame") << "btnStartGame" << QPoint(81, -12)
                                  << QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại");
    QTest::newRow("btnBatAuto") << "btnBatAuto" << QPoint(57, -12)
                                << QStringLiteral("DEMO · Auto luyện công đã sẵn sàng");
    QTest::newRow("btnOpenAutoPK") << "btnOpenAutoPK" << QPoint(58, -12)
                                   << QStringLiteral("DEMO · Auto PK đã sẵn sàng");
    QTest::newRow("webView") << "webView" << QPoint(211, -12) << kNewsNotice;
}

void InteractiveDemoTest::noticeAboveItsAnchor()
{
    QFETCH(QString, anchor);
    QFETCH(QPoint, point);
    QFETCH(QString, text);

    PreviewWindow preview;
    QWidget *target = anchorOf(preview.form, anchor);
    QVERIFY(target);
    // Puts the point well inside the screen, so that Qt places the tip
    // beside it without pushing it back onto the screen.
    const QPoint pointOnScreen(200, 150);
    // Moves the window so that the anchor's point lands exactly on pointOnScreen.
    preview.window.move(pointOnScreen - target->mapTo(&preview.window, point));
    preview.show();
    // Activation would end a tip at once.
    QVERIFY(QTest::qWaitForWindowActive(&preview.window));
    QVERIFY(!QToolTip::isVisible());

    // Buttons are clicked; the news view gets a linkClicked signal emitted directly instead of a
    // real click.
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->click();
    else
        emit preview.form.webView->linkClicked(QUrl(QStringLiteral("demo:news2")));

    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    // Confirms the window really was placed where it was asked, so the tip position below is
    // measured from a known point.
    QCOMPARE(target->mapToGlobal(point), pointOnScreen);
    // A tip is created as a child of the widget it is shown for.
    QLabel *tip = toolTipLabel(preview.window);
    QVERIFY(tip);
    QCOMPARE(tip->parentWidget(), &preview.window);
    QVERIFY(tip->isVisible());
    // Qt shows the tip 2 pixels right of the point and one cursor height
    // (16 pixels here) below it.
    QCOMPARE(tip->pos(), pointOnScreen + QPoint(2, 16));
}

void InteractiveDemoTest::noticeCoversTheWindowForTwoAndAHalfSeconds()
{
    PreviewWindow preview;
    preview.window.move(0, 0);
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview.window));

    QElapsedTimer shown;
    shown.start();
    preview.form.btnBatAuto->click();
    QVERIFY(QToolTip::isVisible());
    // Timed when Qt hides the tip and drops it, not when a poll first sees
    // it gone.
    qint64 hidden = -1;
    {
        QObject watch;
        // The watch object scopes the connection to this block, so the lambda that writes hidden
        // stops being called once the block ends.
        QObject::connect(toolTipLabel(preview.window), &QObject::destroyed, &watch,
                         [&] { hidden = shown.elapsed(); });
        // Qt's own time for so short a text would be 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(hidden >= 0, 9000);
    }
    QVERIFY(!QToolTip::isVisible());
    // The tip's timer is coarse: Qt may move its expiry by 5 % of the interval,
    // counted from the expiry's whole millisecond, so a 2.5 s tip can end up to
    // 125.99 ms early, which elapsed() shows as 2374. Beyond that a timer is
    // only late, as on a busy machine: the upper bound admits all the lateness
    // it can and still fails a 3.5 s notice, which ends at 3324 ms at the
    // earliest. A 2 s notice ends by 2101 ms, unless held back over 270 ms.
    QVERIFY2(hidden >= 2374 && hidden < 3324, qPrintable(QString::number(hidden)));

    // Moves over the window keep the tip inside the window's rectangle and
    // end it outside; the edge pixel (959, 639) is still inside.
    preview.form.btnOpenAutoPK->click();
    QVERIFY(QToolTip::isVisible());
    sendMouseMove(&preview.window, QPoint(959, 639));
    QTest::qWait(400);
    QVERIFY(QToolTip::isVisible());
    // x = 960 is one pixel past the right edge of the 960 px wide window.
    sendMouseMove(&preview.window, QPoint(960, 639));
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1500);
}

void InteractiveDemoTest::newsLinkShowsOnlyTheNewsNotice_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("realClick");
    // The three demo links are clicked for real on the page; the other link does not exist there,
    // so it is emitted directly.
    QTest::newRow("click demo:news1") << "demo:news1" << true;
    QTest::newRow("click demo:news2") << "demo:news2" << true;
    QTest::newRow("click demo:news3") << "demo:news3" << true;
    QTest::newRow("any other link") << "https://example.invalid/page?x=1" << false;
}

void InteractiveDemoTest::newsLinkShowsOnlyTheNewsNotice()
{
    QFETCH(QString, link);
    QFETCH(bool, realClick);

    PreviewWindow preview;
    Ui_Updater &form = preview.form;
    preview.window.move(0, 0);
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview.window));
    QWebView *view = form.webView;
    QWebFrame *frame = view->page()->mainFrame();
    // The page and URL are kept to prove that a link click neither navigates nor rewrites the
    // view.
    const QString page = frame->toHtml();
    const QUrl url = frame->url();
    QSignalSpy links(view, &QWebView::linkClicked);

    if (realClick) {
        const QPoint centre = linkCentre(view, link);
        QVERIFY(view->rect().contains(centre));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        // QTRY waits because the view may report the click after mouseClick has returned.
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toUrl(), QUrl(link));
    } else {
        emit view->linkClicked(QUrl(link));
    }

    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), kNewsNotice);
    QCOMPARE(frame->toHtml(), page);
    QCOMPARE(frame->url(), url);
    // None of the other buttons' effects may appear: the timer still runs, the start text stays,
    // no welcome message, no minimising and no modal dialog.
    QVERIFY(preview.progressTimer->isActive());
    QCOMPARE(form.btnStartStop->text(), QStringLiteral("Dừng Lại"));
    QVERIFY(form.lblUpdateMsg1->text() != QStringLiteral("Chào mừng anh hùng bước vào giang hồ!"));
    QVERIFY(preview.window.isVisible());
    QVERIFY(!preview.window.isMinimized());
    QVERIFY(!qobject_cast<QDialog *>(QApplication::activeModalWidget()));
}

void InteractiveDemoTest::optionsDialog_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("Đồng ý") << "accept";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void InteractiveDemoTest::optionsDialog()
{
    QFETCH(QString, closeBy);

    PreviewWindow preview;
    Ui_Updater &form = preview.form;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview.window));
    auto *background = preview.window.findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame"));
    QVERIFY(background);
    // The first timer found below the background frame is taken as its animation timer.
    QTimer *backgroundTimer = background->findChild<QTimer *>();
    QVERIFY(backgroundTimer);

    // The suite's own home and settings folders: the dialog stores nothing.
    const QStringList settingsFolders{qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
    // Confirms the standard config location lies inside the suite's own XDG_CONFIG_HOME, so
    // listing that folder covers anything saved through it.
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).startsWith(settingsFolders.last()));
    QStringList settingsBefore;
    for (const QString &folder : settingsFolders)
        settingsBefore << entriesBelow(folder);

    DialogVisit first;
    visitOptionsDialog(&first, [&](QDialog *dialog) {
        // Runs inside the dialog's event loop, so the spies count ticks delivered while the dialog
        // is modal.
        QSignalSpy progress(preview.progressTimer, &QTimer::timeout);
        QSignalSpy animation(backgroundTimer, &QTimer::timeout);
        first.positionBefore = shownPosition(form);
        first.timersServed =
            QTest::qWaitFor([&] { return progress.count() >= 2 && animation.count() >= 2; }, 5000);
        first.progressTicks = progress.count();
        first.positionAfter = shownPosition(form);

        const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
        // Every box is flipped, so the second visit shows whether any state outlived the dialog.
        for (QCheckBox *box : boxes)
            box->setChecked(!box->isChecked());
        if (closeBy == QLatin1String("accept")) {
            // The dialog's only push button is its accept button, as the expected class list
            // shows.
            auto *accept = dialog->findChild<QPushButton *>();
            if (accept)
                QTest::mouseClick(accept, Qt::LeftButton);
        } else if (closeBy == QLatin1String("escape")) {
            // Escape goes to the focused widget, as a real key press would, falling back to the
            // dialog itself.
            QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            // What the title bar's close button asks of a window.
            dialog->close();
        }
    });
    // The click returns only once the dialog's exec loop has ended, after the armed timer has run.
    QTest::mouseClick(form.btnOpenConfigDlg, Qt::LeftButton);

    QVERIFY(first.seen);
    QVERIFY(first.closedByAction);
    QCOMPARE(first.title, QStringLiteral("Tùy chọn · Demo"));
    QCOMPARE(first.parent, &preview.window);
    QVERIFY(first.modal);
    QCOMPARE(first.modality, Qt::ApplicationModal);
    QVERIFY(!(first.flags & Qt::FramelessWindowHint));
    // Masking keeps the window type alone, so extra hint flags don't disturb the comparison.
    QCOMPARE(first.flags & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(first.styleSheet,
             QStringLiteral("QDialog{background:#182426;} QLabel,QCheckBox{color:#ecdbb2;padding:8px;} "
                            "QPushButton{padding:10px;background:#b98c42;color:#181a16;}"));
    QVERIFY(first.verticalLayout);
    const QStringList classes{QStringLiteral("QLabel"), QStringLiteral("QCheckBox"),
                              QStringLiteral("QCheckBox"), QStringLiteral("QLabel"),
                              QStringLiteral("QPushButton")};
    const QStringList texts{QStringLiteral("THIẾT LẬP TRÌNH DIỄN"),
                            QStringLiteral("Âm thanh giao diện"),
                            QStringLiteral("Tự động vào game sau cập nhật"),
                            QStringLiteral("Các tùy chọn chỉ minh họa, không ghi cấu hình game."),
                            QStringLiteral("Đồng ý")};
    const QList<int> initialStates{-1, 1, 0, -1, -1};
    QCOMPARE(first.classes, classes);
    QCOMPARE(first.texts, texts);
    QCOMPARE(first.checked, initialStates);

    // The main window's timers are served by the dialog's event loop.
    QVERIFY(first.timersServed);
    // Each progress tick moves the shown position by one, so nothing was skipped or paused while
    // the dialog was open.
    QCOMPARE(first.positionAfter, first.positionBefore + first.progressTicks);

    // Nothing of the dialog outlives the click, and nothing was taken over.
    QVERIFY(preview.window.findChildren<QDialog *>().isEmpty());
    QVERIFY(preview.progressTimer->isActive());
    QCOMPARE(form.btnStartStop->text(), QStringLiteral("Dừng Lại"));

    DialogVisit second;
    visitOptionsDialog(&second, [](QDialog *dialog) { dialog->accept(); });
    QTest::mouseClick(form.btnOpenConfigDlg, Qt::LeftButton);
    QVERIFY(second.seen);
    QCOMPARE(second.texts, texts);
    // The boxes open in their first states although the first visit flipped them, so no choice is
    // kept between openings.
    QCOMPARE(second.checked, initialStates);

    QStringList settingsAfter;
    for (const QString &folder : settingsFolders)
        settingsAfter << entriesBelow(folder);
    // Both folder listings unchanged means the dialog wrote no files or settings.
    QCOMPARE(settingsAfter, settingsBefore);
}

void InteractiveDemoTest::exitButtonEndsTheRun()
{
    PreviewWindow preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview.window));
    QVERIFY(preview.window.testAttribute(Qt::WA_QuitOnClose));

    // Qt quits on the last window only inside QApplication::exec.
    QTimer click;
    // The click is delivered from inside exec, because the quit on the last window closing only
    // happens there.
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout,
                     [&] { QTest::mouseClick(preview.form.btnExit, Qt::LeftButton); });
    click.start(0);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // Ends the loop with 99 after 10 s, so a button that fails to quit fails the comparison
    // instead of hanging the test.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(10000);

    // 0 is what exec returns when the application quits because its last window closed.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!preview.window.isVisible());
}

void InteractiveDemoTest::hideButtonMinimises()
{
    PreviewWindow preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview.window));
    QVERIFY(!preview.window.isMinimized());
    QTest::mouseClick(preview.form.btnHide, Qt::LeftButton);
    // QTRY waits because the window manager applies the minimise after the click returns.
    QTRY_VERIFY(preview.window.isMinimized());
    // A minimised window still counts as visible, so the window was minimised rather than hidden.
    QVERIFY(preview.window.isVisible());
}

PREVIEW_TEST_MAIN(InteractiveDemoTest)
#include "tst_interactivedemo.moc"
