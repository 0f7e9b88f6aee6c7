/*
 * Imitates an update download. A 90 ms timer advances a heap counter, and each tick maps that
 * counter through demoTickState to bar values and two status lines. The timer's tick and any
 * ProgressTickCapture copy share the counter. The counter is freed when the timer is destroyed,
 * which happens with its parent window.
 */
#include "window/simulatedupdate.h"

#include "window/ui_updater.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace {

const char *const kPackages[] = {"data/world.pak", "data/skills.pak", "ui/interface.pak",
                                 "sound/battle.pak"};

} // namespace

DemoTickState demoTickState(int counter)
{
    const int a = counter % kDemoCycleTicks;
    DemoTickState state;
    state.total = qMin(a / 2, 100);
    state.current = state.total == 100 ? 100 : (7 * a) % 101;
    // Phases: connecting for ticks 0–19, downloading 20–199, verifying 200–224 and finished
    // 225–329.
    if (a < 20) {
        state.message1 = QStringLiteral("Đang kết nối máy chủ cập nhật…");
        state.message2 = QStringLiteral("Đang kiểm tra phiên bản client");
    } else if (a < 200) {
        const double speed = (a % 32) / 10.0 + 8.4;
        // Each of the four packages lasts 45 ticks; from tick 180 the index wraps back to the
        // first.
        state.message1 = QStringLiteral("Đang tải: %1").arg(QLatin1String(kPackages[(a / 45) % 4]));
        state.message2 = QStringLiteral("%1%  ·  %2 MB/s  ·  DEMO").arg(state.total).arg(speed, 0, 'f', 1);
    } else if (a < 225) {
        state.message1 = QStringLiteral("Đang kiểm tra dữ liệu…");
        state.message2 = QStringLiteral("Xác minh tập tin hoàn tất");
    } else {
        state.message1 = QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game");
        state.message2 = QStringLiteral("Bản trình diễn · Kéo nền để di chuyển");
    }
    return state;
}

void tickDemoProgress(const ProgressTickCapture &capture)
{
    const DemoTickState state = demoTickState(*capture.counter);
    Ui_Updater *form = capture.form;
    form->downloadProgress_Total->setValue(state.total);
    form->downloadProgress_Current->setValue(state.current);
    // Re-enabled on every tick, whatever state the button was left in.
    form->btnStartGame->setEnabled(true);
    form->lblUpdateMsg1->setText(state.message1);
    form->lblUpdateMsg2->setText(state.message2);
    // Incremented after display, so the first tick shows position 0.
    ++*capture.counter;
}

DemoProgress startDemoProgress(QWidget *window, Ui_Updater *form)
{
    auto *timer = new QTimer(window);
    timer->setProperty("keldocsDemoProgress", true);
    int *counter = new int(0);
    // Deleting the counter on the timer's destroyed signal ties its lifetime to the timer's.
    QObject::connect(timer, &QObject::destroyed, timer, [counter](QObject *) { delete counter; },
                     Qt::DirectConnection);
    const ProgressTickCapture capture{form, counter};
    QObject::connect(timer, &QTimer::timeout, timer, [capture] { tickDemoProgress(capture); },
                     Qt::DirectConnection);
    timer->start(kDemoTickMs);
    // Shows tick 0 at once instead of after the first 90 ms.
    tickDemoProgress(capture);
    return {timer, counter};
}

// Starting an active timer restarts its interval, so this works whether the timer was stopped or
// running.
void restartDemoProgress(QTimer *timer, const ProgressTickCapture &capture)
{
    *capture.counter = 0;
    timer->start(kDemoTickMs);
    tickDemoProgress(capture);
}

// The button text names the action that is now available: stop while running, run again while
// stopped.
void toggleDemoProgress(QTimer *timer, Ui_Updater *form)
{
    if (!timer->isActive()) {
        timer->start(kDemoTickMs);
        form->btnStartStop->setText(QStringLiteral("Dừng Lại"));
    } else {
        timer->stop();
        form->btnStartStop->setText(QStringLiteral("Chạy Lại"));
    }
}
