/*
 * Gives the demo's click handlers their visible answer: a short tooltip toast above the clicked
 * widget. For the start-game button the handler also stops the progress timer and shows welcome
 * text.
 */
#include "window/notices.h"

#include "window/ui_updater.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWebView>

void showDemoToast(QWidget *window, QWidget *anchor, const QString &text)
{
    // Anchored 12 pixels above the widget's horizontal centre. The toast hides after 2500 ms, or
    // when the cursor leaves the window's rect.
    const QPoint above(anchor->width() / 2, -12);
    QToolTip::showText(anchor->mapToGlobal(above), text, window, window->rect(), 2500);
}

void onStartGameClicked(Ui_Updater *form, QTimer *progressTimer, const DemoToast &toast)
{
    // Stopping first keeps the next tick from overwriting these two labels; the restart button
    // starts the timer again.
    progressTimer->stop();
    form->lblUpdateMsg1->setText(QStringLiteral("Chào mừng anh hùng bước vào giang hồ!"));
    form->lblUpdateMsg2->setText(QStringLiteral("DEMO · Không khởi chạy game thật"));
    toast(form->btnStartGame, QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"));
}

void onBatAutoClicked(const ToastCapture &capture)
{
    capture.toast(capture.form->btnBatAuto, QStringLiteral("DEMO · Auto luyện công đã sẵn sàng"));
}

void onOpenAutoPkClicked(const ToastCapture &capture)
{
    capture.toast(capture.form->btnOpenAutoPK, QStringLiteral("DEMO · Auto PK đã sẵn sàng"));
}

// The URL is ignored, so every news link gets the same toast.
void onNewsLinkClicked(const ToastCapture &capture, const QUrl &)
{
    capture.toast(capture.form->webView,
                  QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài"));
}
