/*
 * Turns a form already built by Ui_Updater::setupUi into a self-running demo. It restyles buttons
 * and radio buttons with the caller's accent, loads the interim news page and starts the simulated
 * update progress. It then wires the window, action and news controls to demo handlers. The
 * progress timer and its heap counter come from startDemoProgress, and the restart lambda copies
 * the same counter pointer, so resetting it rewinds the running cycle. The toast lambda binds the
 * window, and ToastCapture pairs it with the form so notice handlers can anchor tooltips to any
 * form widget.
 */
#include "window/interactivedemo.h"

#include "window/newspane.h"
#include "window/notices.h"
#include "window/optionsdialog.h"
#include "window/simulatedupdate.h"
#include "window/ui_updater.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWebView>

namespace {

// Resting text colour of the action buttons; the caller's accent appears only in their hover
// state.
const char kTextColour[] = "#f4dfb3";

QString fallbackStartGameSheet()
{
    return QStringLiteral(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #f5d88e,stop:.48 #d7a74f,"
        "stop:1 #9e6c25);color:#24180d;border:1px solid #f1d393;font:bold 16px Tahoma;padding:2px;} "
        "QPushButton:hover{background:#ffe6a3;border:2px solid #fff0c0;} "
        "QPushButton:pressed{background:#aa7432;padding-top:5px;} "
        "QPushButton:disabled{background:#635641;color:#a69a80;}");
}

// %1 gets kTextColour and %2 the accent, so the accent shows only as the hover border.
QString fallbackButtonSheet(const QString &accent)
{
    return QStringLiteral(
               "QPushButton{background:#182323;color:%1;border:1px solid #9e8252;font:bold 11px Tahoma;} "
               "QPushButton:hover{background:#465044;border:1px solid %2;color:white;} "
               "QPushButton:pressed{background:#0b1417;padding-top:3px;}")
        .arg(QLatin1String(kTextColour), accent);
}

// The accent fills only the checked indicator; unchecked indicators keep the dark fill.
QString fallbackRadioSheet(const QString &accent)
{
    return QStringLiteral(
               "QRadioButton{color:#e0d4b8;background:transparent;font:10px Tahoma;spacing:5px;} "
               "QRadioButton::indicator{width:11px;height:11px;border:1px solid #a88b52;"
               "border-radius:6px;background:#142020;} "
               "QRadioButton::indicator:checked{background:%1;} "
               "QRadioButton:hover{color:white;}")
        .arg(accent);
}

} // namespace

// Precondition: form->setupUi(window) has run, since form's widget pointers are used throughout.
// The sheets set here replace the ones retranslateUi applied, so calling retranslateUi again
// afterwards would undo this styling.
void setupInteractiveDemo(QWidget *window, Ui_Updater *form, const QString &accent)
{
    window->setWindowTitle(QStringLiteral("AutoUpdate - Interactive Design Demo"));

    const QList<QPushButton *> pushButtons =
        window->findChildren<QPushButton *>(QString(), Qt::FindChildrenRecursively);
    for (QPushButton *button : pushButtons) {
        // These two are push buttons used as hidden captions, so they keep their caption sheet,
        // cursor and tooltip.
        if (button == form->lblCurrentProcess || button == form->lblTotalProcess)
            continue;
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(button == form->btnStartGame ? fallbackStartGameSheet()
                                                           : fallbackButtonSheet(accent));
        button->setToolTip(QStringLiteral("Nhấn để trải nghiệm mô phỏng giao diện"));
    }

    const QList<QRadioButton *> radioButtons =
        window->findChildren<QRadioButton *>(QString(), Qt::FindChildrenRecursively);
    for (QRadioButton *radio : radioButtons) {
        radio->setCursor(Qt::PointingHandCursor);
        radio->setStyleSheet(fallbackRadioSheet(accent));
    }

    // Besides loading the page, this turns on link delegation, which the linkClicked connection
    // below relies on.
    loadInterimNews(form->webView);

    const DemoProgress progress = startDemoProgress(window, form);
    QTimer *timer = progress.timer;
    // Holds the same counter pointer as the timer's own tick, so a restart through this copy
    // rewinds the cycle the timer is running.
    const ProgressTickCapture tick{form, progress.counter};
    const DemoToast toast = [window](QWidget *anchor, const QString &text) {
        showDemoToast(window, anchor, text);
    };
    const ToastCapture notice{form, toast};

    QObject::connect(form->btnExit, &QAbstractButton::clicked, window, &QWidget::close);
    QObject::connect(form->btnHide, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    // Restart rewinds the counter to tick 0 and shows it at once, whether the timer was running or
    // stopped by the start-game handler.
    QObject::connect(form->btnStartStop, &QAbstractButton::clicked,
                     [timer, tick] { restartDemoProgress(timer, tick); });
    // The handler stops the progress timer, so later ticks do not overwrite the welcome text it
    // shows.
    QObject::connect(form->btnStartGame, &QAbstractButton::clicked,
                     [form, timer, toast] { onStartGameClicked(form, timer, toast); });
    QObject::connect(form->btnBatAuto, &QAbstractButton::clicked,
                     [notice] { onBatAutoClicked(notice); });
    QObject::connect(form->btnOpenAutoPK, &QAbstractButton::clicked,
                     [notice] { onOpenAutoPkClicked(notice); });
    QObject::connect(form->btnOpenConfigDlg, &QAbstractButton::clicked,
                     [window] { openOptionsDialog(window); });
    QObject::connect(form->webView, &QWebView::linkClicked,
                     [notice](const QUrl &link) { onNewsLinkClicked(notice, link); });
}
