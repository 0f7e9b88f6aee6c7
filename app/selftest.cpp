/*
 * Runs the self-test on a window that assemblePreview built and main showed. It lets events run
 * for half a second, then stops the progress timer and freezes the animated background at t = 1 s,
 * so the screenshot shows fixed values. The screenshot is saved under the first numbered name that
 * no entry bears. With verify set, it also compares two background frames and clicks through the
 * buttons, radio buttons and a window drag with real events. Every result goes into
 * verification.json, and the return value is one of the SelfTestExit codes.
 */
#include "app/selftest.h"

#include "background/animatedframe.h"
#include "files/wholefile.h"
#include "window/demowindow.h"
#include "window/ui_updater.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// main returns these values unchanged as the process exit code.
enum SelfTestExit { SelfTestPassed = 0, ScreenshotNotSaved = 1, CheckFailed = 2 };

QString screenshotName(int n)
{
    // Passed to writeNewFile, which tries n = 1, 2, 3 and so on and uses the first name that no
    // entry bears.
    return QStringLiteral("VELMORA_KESTRINE_demo_ver_%1.png").arg(n);
}

bool buttonsOrderedAndEnabled(const Ui_Updater *form)
{
    // The buttons are checked in this left-to-right order: each must be visible and enabled, and
    // must start to the right of where the one before it ends.
    const QPushButton *row[] = {form->btnOpenAutoPK, form->btnBatAuto, form->btnStartGame,
                                form->btnOpenConfigDlg, form->btnStartStop};
    bool ok = true;
    const QPushButton *previous = nullptr;
    for (const QPushButton *button : row) {
        ok = ok && button->isVisible() && button->isEnabled()
             && (!previous || previous->geometry().right() < button->x());
        previous = button;
    }
    return ok;
}

bool radioButtonsExclusive(Ui_Updater *form)
{
    // click() goes through the button's own handling, so the check sees the radio buttons'
    // auto-exclusive behaviour rather than a bare setChecked.
    form->rbtnResolution800->click();
    const bool first = form->rbtnResolution800->isChecked() && !form->rbtnResolution1024->isChecked();
    form->rbtnResolution1024->click();
    return first && form->rbtnResolution1024->isChecked() && !form->rbtnResolution800->isChecked();
}

bool startStopToggles(Ui_Updater *form)
{
    // Expects the first click to show "Dừng Lại" and the second to return to "Chạy Lại", which is
    // the text runSelfTest set before the checks.
    form->btnStartStop->click();
    const bool first = form->btnStartStop->text() == QStringLiteral("Dừng Lại");
    form->btnStartStop->click();
    return first && form->btnStartStop->text() == QStringLiteral("Chạy Lại");
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Drags the window by its background, as a user would, and checks that it
// followed the pointer.
bool windowDrags(DemoWindow *window, Ui_Updater *form, QJsonObject *report)
{
    const QPoint start = window->pos();
    // Press at (350, 110) and move by (30, 20): the check passes only if the window moved by
    // exactly that step, for example from (100, 100) to (130, 120).
    const QPoint local(350, 110);
    const QPoint global = window->mapToGlobal(local);
    const QPoint step(30, 20);
    sendMouse(form->centralWidget, QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton);
    sendMouse(form->centralWidget, QEvent::MouseMove, local + step, global + step, Qt::NoButton, Qt::LeftButton);
    const bool moved = window->pos() == start + step;
    report->insert(QStringLiteral("window_drag"), moved);
    // The release is sent even when the check failed, so the press is always paired with its
    // release.
    sendMouse(form->centralWidget, QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton);
    return moved;
}

} // namespace

int runSelfTest(DemoWindow *window, Ui_Updater *form, QTimer *progressTimer, bool verify)
{
    QEventLoop settle;
    // A nested loop lets queued events run for 500 ms before any widget is changed.
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    // The timer is stopped so the bar keeps the 72 set below; it is null when the window had no
    // timer.
    if (progressTimer)
        progressTimer->stop();
    form->downloadProgress_Total->setValue(72);
    form->lblUpdateMsg1->setText(QStringLiteral("Đang cập nhật phiên bản mới... (72%)"));
    form->lblUpdateMsg2->setText(QStringLiteral("PREVIEW · Không tải dữ liệu game"));
    form->btnStartStop->setText(QStringLiteral("Chạy Lại"));

    // The frame that attachAnimatedFrame names "velmoraAnimatedFrame" must be somewhere under the
    // window, because the pointer is used without a check.
    auto *background = static_cast<VelmoraAnimatedFrame *>(
        window->findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame"), Qt::FindChildrenRecursively));
    // fixedTime's setter must request the repaint itself, hence update() followed by
    // processEvents() before the grab.
    background->fixedTime = 1.0;
    background->update();
    QCoreApplication::processEvents();

    // A new name, never one that an entry or a link bears: runs beside this
    // one each take a number of their own.
    const QByteArray screenshot = encodedImage(window->grab().toImage(), "png");
    // A failed encoding and a failed write both end the run with exit code 1.
    if (screenshot.isEmpty() || writeNewFile(screenshot, screenshotName).isEmpty())
        return ScreenshotNotSaved;
    if (!verify)
        return SelfTestPassed;

    QJsonObject report;
    // The frames at t = 1.0 and t = 2.4 must differ in more than 100 pixels and in no alpha value,
    // since SourceAtop leaves the art's alpha untouched.
    const QImage a = background->renderFrame(1.0);
    const QImage b = background->renderFrame(2.4);
    int animatedPixels = 0;
    int alphaChanges = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            animatedPixels += pa != pb;
            alphaChanges += qAlpha(pa) != qAlpha(pb);
        }
    }
    report.insert(QStringLiteral("animated_pixels"), animatedPixels);
    report.insert(QStringLiteral("alpha_changes"), alphaChanges);
    // The frame and the report are best effort: a frame that cannot be
    // saved changes none of the checks that follow it.
    saveImageFile(b, QStringLiteral("animation_frame_b.png"));

    const bool ordered = buttonsOrderedAndEnabled(form);
    report.insert(QStringLiteral("five_ordered_enabled_buttons"), ordered);
    const bool exclusive = radioButtonsExclusive(form);
    report.insert(QStringLiteral("radio_exclusion"), exclusive);
    const bool toggles = startStopToggles(form);
    report.insert(QStringLiteral("restart_stop_toggle"), toggles);
    const bool drags = windowDrags(window, form, &report);
    const bool icon = !window->windowIcon().isNull();
    report.insert(QStringLiteral("icon_loaded"), icon);

    // Every check must hold: one failed flag gives exit code 2, and the full report is still
    // written.
    const bool passed = animatedPixels > 100 && alphaChanges == 0 && ordered && exclusive && toggles && drags && icon;
    report.insert(QStringLiteral("passed"), passed);

    // An earlier run's report must not stand for this run's.
    const QString reportName = QStringLiteral("verification.json");
    if (!writeWholeFile(reportName, QJsonDocument(report).toJson(QJsonDocument::Indented)))
        QFile::remove(reportName);
    return passed ? SelfTestPassed : CheckFailed;
}
