/*
 * Tests the simulated update cycle: what each tick writes to the bars and status lines, the first
 * tick and the repeating timer that start-up creates, the release of the heap tick counter, and
 * the start/stop, start-game and restart buttons. Small fixtures build the form bare (BareForm),
 * with the demo's set-up (DemoForm), or through the full start-up (PreviewWindow). The tests drive
 * these directly or by clicking buttons and waiting on QTimer::timeout with QSignalSpy. The
 * replaced global new and delete send every allocation through malloc and free, so the frees of
 * one watched address can be counted. Positions are read back through shownPosition, and each
 * timeout is expected to move the position by exactly one.
 */
#include "testsupport.h"

#include "background/animatedframe.h"
#include "window/interactivedemo.h"
#include "window/simulatedupdate.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The tick counter is a bare heap int that only the timer's destroyed handler
// frees, so the test replaces the global allocator to count the frees of its
// block. Every replaceable form is replaced, all on malloc and free: a
// library that allocates with one form and frees with another (QtWebKit
// takes the nothrow new and returns it with the plain delete) then stays on
// one allocator, and a sanitizer sees matching pairs.
namespace {

// The address whose frees are counted, or null when none is watched. It is atomic because the
// replaced operators run on whichever thread allocates.
std::atomic<void *> g_watchedBlock{nullptr};
std::atomic<int> g_watchedFrees{0};

// Starts watching a fresh block: the count is reset first and the address is set after it.
// watchBlock(nullptr) stops the counting, since release never counts a null block.
void watchBlock(void *block)
{
    g_watchedFrees = 0;
    g_watchedBlock = block;
}

// Every replaced new goes through here. A failure returns null instead of throwing, so the nothrow
// forms can return the result as it is.
void *allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) noexcept
{
    // A size of zero becomes one so that malloc never sees 0, because a null result there would
    // read as a failure and make the throwing forms throw.
    size = size ? size : 1;
    void *block = nullptr;
    // Plain malloc covers alignments up to max_align_t. Larger alignments go to posix_memalign,
    // where a nonzero result means failure and the block is left null.
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size);
    else if (posix_memalign(&block, alignment, size) != 0)
        block = nullptr;
    // Handed out again: later frees of this address belong to a new object.
    void *watched = block;
    if (block)
        g_watchedBlock.compare_exchange_strong(watched, nullptr);
    return block;
}

// The throwing forms raise std::bad_alloc on a null block, as plain operator new must.
void *allocateOrThrow(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    void *block = allocate(size, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Every delete form ends here. Blocks from malloc and from posix_memalign both go back through
// free, so the size and alignment hints are ignored. Deleting null is never counted.
void release(void *block) noexcept
{
    if (block && block == g_watchedBlock.load())
        ++g_watchedFrees;
    std::free(block);
}

// std::align_val_t holds the requested alignment in bytes, and this only reads that number.
std::size_t alignmentOf(std::align_val_t alignment)
{
    return static_cast<std::size_t>(alignment);
}

} // namespace

// The throwing plain and array forms, reached by ordinary new expressions.
void *operator new(std::size_t size) { return allocateOrThrow(size); }
void *operator new[](std::size_t size) { return allocateOrThrow(size); }
// The nothrow forms return null on failure and never throw.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
// The over-aligned forms pass the requested alignment through, which selects posix_memalign when
// it is above max_align_t.
void *operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, alignmentOf(a)); }
void *operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, alignmentOf(a)); }
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
    return allocate(size, alignmentOf(a));
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
    return allocate(size, alignmentOf(a));
}

// Sized, aligned and nothrow deletes carry nothing that release needs, so every form drops its
// extra arguments.
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete(void *block, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, std::align_val_t) noexcept { release(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept { release(block); }

namespace {

// The status lines of a fresh cycle, shared by the wrap-around rows, the first-tick test and the
// restart test.
const QString kConnecting1 = QStringLiteral("Đang kết nối máy chủ cập nhật…");
const QString kConnecting2 = QStringLiteral("Đang kiểm tra phiên bản client");
// The two lines the start-game button writes.
const QString kWelcome1 = QStringLiteral("Chào mừng anh hùng bước vào giang hồ!");
const QString kWelcome2 = QStringLiteral("DEMO · Không khởi chạy game thật");
// The btnStartStop captions: kRunning is shown while the update runs, which is the start-up
// default, and kPaused once it is paused.
const QString kRunning = QStringLiteral("Dừng Lại");
const QString kPaused = QStringLiteral("Chạy Lại");

// The form alone, without the demo's set-up.
struct BareForm
{
    DemoWindow window;
    Ui_Updater form;

    // Runs setupUi only, with no background, handlers or timer, so tickDemoProgress and
    // startDemoProgress can be seen on their own.
    BareForm() { form.setupUi(&window); }
};

// The form with the demo's set-up but not the start-up's later steps, so
// that btnStartStop still carries the restart handler.
struct DemoForm
{
    DemoWindow window;
    Ui_Updater form;
    // The progress timer that setupInteractiveDemo creates, or null if none is found; the test
    // checks it before using it.
    QTimer *timer = nullptr;

    DemoForm()
    {
        form.setupUi(&window);
        installAnimatedBackground(form.centralWidget);
        setupInteractiveDemo(&window, &form, QStringLiteral("#e95263"));
        // Only direct children are searched, so the background's timer further down is not picked
        // up. value(0) gives null on an empty list.
        timer = window.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).value(0);
    }
};

// The cycle position the bars show. Below 200 both bars together name it:
// total is a / 2 and current (7 a) mod 101 tells the two candidates apart.
} // namespace

class SimulatedUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void tickWritesThePhase_data();
    void tickWritesThePhase();
    void progressStepShowsTheFirstTickAtOnce();
    void counterIsFreedOnceWithItsTimer_data();
    void counterIsFreedOnceWithItsTimer();
    void toggleDependsOnTheTimerAlone_data();
    void toggleDependsOnTheTimerAlone();
    void pauseAndResumeKeepThePosition();
    void startGameStopsTheUpdate_data();
    void startGameStopsTheUpdate();
    void restartHandlerStartsTheCycleAgain_data();
    void restartHandlerStartsTheCycleAgain();
};

// counter is the position that the tick shows. Up to 199, Total is counter / 2 and Current is (7 ×
// counter) mod 101; for 45 that gives 22 and 315 − 303 = 12. Loading starts at 20, and the file
// name changes every 45 positions, returning to world.pak at 180. Verifying covers 200–224, Ready
// covers 225–329, and 330 starts the cycle again.
void SimulatedUpdateTest::tickWritesThePhase_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("message1");
    QTest::addColumn<QString>("message2");

    const QString verifying1 = QStringLiteral("Đang kiểm tra dữ liệu…");
    const QString verifying2 = QStringLiteral("Xác minh tập tin hoàn tất");
    const QString ready1 = QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game");
    const QString ready2 = QStringLiteral("Bản trình diễn · Kéo nền để di chuyển");
    const QString world = QStringLiteral("Đang tải: data/world.pak");

    QTest::newRow("a=0") << 0 << 0 << 0 << kConnecting1 << kConnecting2;
    // This is the last connecting position: Total already moves while the status lines still show
    // connecting.
    QTest::newRow("a=19") << 19 << 9 << 32 << kConnecting1 << kConnecting2;
    QTest::newRow("a=20") << 20 << 10 << 39 << world << QStringLiteral("10%  ·  10.4 MB/s  ·  DEMO");
    // Rows 31 and 32 sit next to each other and pin the speed's top and bottom, 11.5 and 8.4 MB/s.
    QTest::newRow("a=31 fastest") << 31 << 15 << 15 << world
                                  << QStringLiteral("15%  ·  11.5 MB/s  ·  DEMO");
    QTest::newRow("a=32 slowest") << 32 << 16 << 22 << world << QStringLiteral("16%  ·  8.4 MB/s  ·  DEMO");
    QTest::newRow("a=44") << 44 << 22 << 5 << world << QStringLiteral("22%  ·  9.6 MB/s  ·  DEMO");
    QTest::newRow("a=45") << 45 << 22 << 12 << QStringLiteral("Đang tải: data/skills.pak")
                          << QStringLiteral("22%  ·  9.7 MB/s  ·  DEMO");
    QTest::newRow("a=90") << 90 << 45 << 24 << QStringLiteral("Đang tải: ui/interface.pak")
                          << QStringLiteral("45%  ·  11.0 MB/s  ·  DEMO");
    QTest::newRow("a=135") << 135 << 67 << 36 << QStringLiteral("Đang tải: sound/battle.pak")
                           << QStringLiteral("67%  ·  9.1 MB/s  ·  DEMO");
    // At 180 the file list comes back to world.pak after its four names.
    QTest::newRow("a=180") << 180 << 90 << 48 << world << QStringLiteral("90%  ·  10.4 MB/s  ·  DEMO");
    QTest::newRow("a=199") << 199 << 99 << 80 << world << QStringLiteral("99%  ·  9.1 MB/s  ·  DEMO");
    // From 200 on, both bars stay full and only the status lines tell Verifying from Ready.
    QTest::newRow("a=200") << 200 << 100 << 100 << verifying1 << verifying2;
    QTest::newRow("a=224") << 224 << 100 << 100 << verifying1 << verifying2;
    QTest::newRow("a=225") << 225 << 100 << 100 << ready1 << ready2;
    QTest::newRow("a=329") << 329 << 100 << 100 << ready1 << ready2;
    // The cycle is 330 ticks long: 330 shows as 0, and 750 shows as 750 − 2 × 330 = 90, the same
    // as the a=90 row.
    QTest::newRow("counter 330") << 330 << 0 << 0 << kConnecting1 << kConnecting2;
    QTest::newRow("counter 750") << 750 << 45 << 24 << QStringLiteral("Đang tải: ui/interface.pak")
                                 << QStringLiteral("45%  ·  11.0 MB/s  ·  DEMO");
}

void SimulatedUpdateTest::tickWritesThePhase()
{
    QFETCH(int, counter);
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(QString, message1);
    QFETCH(QString, message2);

    BareForm bare;
    Ui_Updater &form = bare.form;
    // Values that no row expects, so that every write shows.
    form.downloadProgress_Total->setValue(50);
    form.downloadProgress_Current->setValue(50);
    form.lblUpdateMsg1->setText(QStringLiteral("-"));
    form.lblUpdateMsg2->setText(QStringLiteral("-"));
    form.btnStartGame->setEnabled(false);

    int ticks = counter;
    // The counter is passed by address together with the form. The tick writes the phase for the
    // counter's current value and then advances it.
    tickDemoProgress({&form, &ticks});

    QCOMPARE(form.downloadProgress_Total->value(), total);
    QCOMPARE(form.downloadProgress_Current->value(), current);
    QCOMPARE(form.lblUpdateMsg1->text(), message1);
    QCOMPARE(form.lblUpdateMsg2->text(), message2);
    // Every phase, connecting included, leaves start-game enabled.
    QVERIFY(form.btnStartGame->isEnabled());
    QCOMPARE(ticks, counter + 1);
}

void SimulatedUpdateTest::progressStepShowsTheFirstTickAtOnce()
{
    BareForm bare;
    bare.form.btnStartGame->setEnabled(false);
    // startDemoProgress ticks once before it returns, so the form already shows position 0 and the
    // counter already reads 1 before any timeout.
    const DemoProgress progress = startDemoProgress(&bare.window, &bare.form);

    QTimer *timer = progress.timer;
    // The timer is parented to the window so that it goes with the window, and it must be the
    // window's only direct timer child.
    QCOMPARE(timer->parent(), &bare.window);
    QCOMPARE(bare.window.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly),
             QList<QTimer *>{timer});
    // This dynamic property is how the start-up tests tell this timer apart from the other timers
    // below the window.
    QCOMPARE(timer->property("keldocsDemoProgress"), QVariant(true));
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 90);
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);

    QCOMPARE(*progress.counter, 1);
    QCOMPARE(bare.form.downloadProgress_Total->value(), 0);
    QCOMPARE(bare.form.downloadProgress_Current->value(), 0);
    QCOMPARE(bare.form.lblUpdateMsg1->text(), kConnecting1);
    QCOMPARE(bare.form.lblUpdateMsg2->text(), kConnecting2);
    QVERIFY(bare.form.btnStartGame->isEnabled());

    QSignalSpy ticks(timer, &QTimer::timeout);
    QVERIFY(ticks.wait());
    // After n timeouts the counter is 1 + n while the shown position is n. The display lags the
    // counter by one because each tick shows the value it had before advancing it.
    QCOMPARE(*progress.counter, 1 + ticks.count());
    QCOMPARE(shownPosition(bare.form), ticks.count());
}

void SimulatedUpdateTest::counterIsFreedOnceWithItsTimer_data()
{
    QTest::addColumn<bool>("destroyWindow");
    QTest::newRow("window destroyed") << true;
    QTest::newRow("timer destroyed alone") << false;
}

void SimulatedUpdateTest::counterIsFreedOnceWithItsTimer()
{
    QFETCH(bool, destroyWindow);

    // The window is on the heap so that each row can choose when it dies.
    auto *window = new DemoWindow;
    Ui_Updater form;
    form.setupUi(window);
    const DemoProgress progress = startDemoProgress(window, &form);
    // Frees of the counter's address are counted from here on. A later allocation at the same
    // address clears the watch.
    watchBlock(progress.counter);

    // Connected after the program's own handler, so it runs right after it.
    int freesWhenTimerWent = -1;
    QObject::connect(progress.timer, &QObject::destroyed, [&] { freesWhenTimerWent = g_watchedFrees; });

    QCOMPARE(g_watchedFrees.load(), 0);
    // Deleting the window takes the timer with it as a child; the other row deletes the timer
    // alone and keeps the window.
    if (destroyWindow) {
        delete window;
        window = nullptr;
    } else {
        delete progress.timer;
    }
    // The value is 1 only if the lambda ran after the program's handler had freed the counter
    // exactly once. If it stays -1, the timer's destroyed signal never reached the lambda.
    QCOMPARE(freesWhenTimerWent, 1);
    QCOMPARE(g_watchedFrees.load(), 1);

    // In the first row this deletes null. In the second, the window dies now with no timer left,
    // and the count must stay at 1, so nothing frees the counter a second time.
    delete window;
    QCOMPARE(g_watchedFrees.load(), 1);
    // Stops the count, so frees made later in the run can't change it.
    watchBlock(nullptr);
}

// runningBefore sets the timer's state and captionBefore sets the button text, each on its own, so
// two of the rows make them disagree.
void SimulatedUpdateTest::toggleDependsOnTheTimerAlone_data()
{
    QTest::addColumn<bool>("runningBefore");
    QTest::addColumn<QString>("captionBefore");
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<QString>("captionAfter");

    QTest::newRow("running") << true << kRunning << false << kPaused;
    QTest::newRow("paused") << false << kPaused << true << kRunning;
    // The start-game action stops the timer and leaves the caption.
    QTest::newRow("stopped under the running caption") << false << kRunning << true << kRunning;
    // Even under the paused caption, a running timer is paused, because the click reads the timer
    // and the new caption follows the new state.
    QTest::newRow("running under the paused caption") << true << kPaused << false << kPaused;
}

void SimulatedUpdateTest::toggleDependsOnTheTimerAlone()
{
    QFETCH(bool, runningBefore);
    QFETCH(QString, captionBefore);
    QFETCH(bool, runningAfter);
    QFETCH(QString, captionAfter);

    PreviewWindow preview;
    QTimer *timer = preview.progressTimer;
    QSignalSpy ticks(timer, &QTimer::timeout);
    preview.show();
    // Waiting for two timeouts first moves the position past the start, so a reset to 0 would
    // show.
    QTRY_VERIFY(ticks.count() >= 2);

    if (!runningBefore)
        timer->stop();
    preview.form.btnStartStop->setText(captionBefore);
    // The start-up tick showed 0 and each timeout adds one, so the position equals the spy's
    // count.
    const int position = shownPosition(preview.form);
    QCOMPARE(position, ticks.count());

    preview.form.btnStartStop->click();

    QCOMPARE(timer->isActive(), runningAfter);
    QCOMPARE(preview.form.btnStartStop->text(), captionAfter);
    QCOMPARE(timer->interval(), 90);
    // Neither way ticks at once nor resets the counter.
    QCOMPARE(shownPosition(preview.form), position);
}

void SimulatedUpdateTest::pauseAndResumeKeepThePosition()
{
    PreviewWindow preview;
    Ui_Updater &form = preview.form;
    QTimer *timer = preview.progressTimer;
    QSignalSpy ticks(timer, &QTimer::timeout);
    preview.show();
    QCOMPARE(form.btnStartStop->text(), kRunning);
    QTRY_VERIFY(ticks.count() >= 2);

    // A pause stops the timer and leaves the position at the number of timeouts seen so far.
    form.btnStartStop->click();
    QCOMPARE(form.btnStartStop->text(), kPaused);
    QVERIFY(!timer->isActive());
    const int paused = shownPosition(form);
    QCOMPARE(paused, ticks.count());

    // Resuming starts the timer without an immediate tick, so the position stays unchanged until
    // the next timeout.
    form.btnStartStop->click();
    QCOMPARE(form.btnStartStop->text(), kRunning);
    QVERIFY(timer->isActive());
    QCOMPARE(shownPosition(form), paused);

    // Each tick after the resume moves on by one from where the pause left.
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 2);
    QCOMPARE(shownPosition(form), paused + ticks.count());

    // A second pause-and-resume round shows that the first resume left nothing behind.
    form.btnStartStop->click();
    QCOMPARE(form.btnStartStop->text(), kPaused);
    const int pausedAgain = shownPosition(form);
    QCOMPARE(pausedAgain, paused + ticks.count());
    form.btnStartStop->click();
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    QCOMPARE(shownPosition(form), pausedAgain + ticks.count());
}

void SimulatedUpdateTest::startGameStopsTheUpdate_data()
{
    QTest::addColumn<bool>("pausedFirst");
    QTest::newRow("while running") << false;
    QTest::newRow("while paused") << true;
}

void SimulatedUpdateTest::startGameStopsTheUpdate()
{
    QFETCH(bool, pausedFirst);

    PreviewWindow preview;
    Ui_Updater &form = preview.form;
    QTimer *timer = preview.progressTimer;
    QSignalSpy ticks(timer, &QTimer::timeout);
    preview.show();
    QTRY_VERIFY(ticks.count() >= 2);
    // One click pauses the update first, so this row covers start-game on a timer that is already
    // stopped.
    if (pausedFirst)
        form.btnStartStop->click();
    const QString caption = form.btnStartStop->text();
    QCOMPARE(caption, pausedFirst ? kPaused : kRunning);
    const int position = shownPosition(form);

    // The button is clicked twice, and the second click, on a stopped timer, must do the same as
    // the first without flipping anything. The labels are reset to "-" each round, so the welcome
    // lines must be written again.
    for (int click = 0; click < 2; ++click) {
        form.lblUpdateMsg1->setText(QStringLiteral("-"));
        form.lblUpdateMsg2->setText(QStringLiteral("-"));
        form.btnStartGame->click();

        QVERIFY(!timer->isActive());
        QCOMPARE(form.lblUpdateMsg1->text(), kWelcome1);
        QCOMPARE(form.lblUpdateMsg2->text(), kWelcome2);
        QCOMPARE(form.btnStartStop->text(), caption);
        // Start-game neither resets nor advances the position.
        QCOMPARE(shownPosition(form), position);
        QVERIFY(form.btnStartGame->isEnabled());
        // QToolTip::text reads the tooltip that is currently shown, which must carry the restart
        // hint.
        QCOMPARE(QToolTip::text(), QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"));
    }

    // Paused, one click resumes; after a start-game stop the caption
    // already read "Dừng Lại" and stays.
    form.btnStartStop->click();
    QVERIFY(timer->isActive());
    QCOMPARE(form.btnStartStop->text(), kRunning);
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    const int resumed = shownPosition(form);
    QCOMPARE(resumed, position + ticks.count());
    // After the resume, the status lines match what demoTickState gives for the shown position.
    QCOMPARE(form.lblUpdateMsg1->text(), demoTickState(resumed).message1);
    QCOMPARE(form.lblUpdateMsg2->text(), demoTickState(resumed).message2);

    // The timer is running again, so this click pauses it and shows kPaused.
    form.btnStartStop->click();
    QCOMPARE(form.btnStartStop->text(), kPaused);
    QVERIFY(!timer->isActive());
}

void SimulatedUpdateTest::restartHandlerStartsTheCycleAgain_data()
{
    QTest::addColumn<bool>("stoppedFirst");
    QTest::newRow("while running") << false;
    QTest::newRow("while stopped") << true;
}

void SimulatedUpdateTest::restartHandlerStartsTheCycleAgain()
{
    QFETCH(bool, stoppedFirst);

    // DemoForm keeps the restart handler on btnStartStop. Its window is never shown, yet the timer
    // still fires.
    DemoForm demo;
    Ui_Updater &form = demo.form;
    QVERIFY(demo.timer);
    QSignalSpy ticks(demo.timer, &QTimer::timeout);
    // Three timeouts move the position clearly away from 0 before the restart.
    QTRY_VERIFY(ticks.count() >= 3);
    if (stoppedFirst)
        demo.timer->stop();
    // The caption is captured here to show that the restart handler leaves it alone, whatever it
    // was.
    const QString caption = form.btnStartStop->text();

    form.btnStartStop->click();

    QVERIFY(demo.timer->isActive());
    QCOMPARE(demo.timer->interval(), 90);
    // The restart ticks at once, showing position 0 and the connecting lines whether the timer was
    // running or stopped.
    QCOMPARE(shownPosition(form), 0);
    QCOMPARE(form.lblUpdateMsg1->text(), kConnecting1);
    QCOMPARE(form.lblUpdateMsg2->text(), kConnecting2);
    QCOMPARE(form.btnStartStop->text(), caption);

    // The immediate tick left the counter at 1.
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    // Counting goes on from that reset: after n timeouts the shown position is n.
    QCOMPARE(shownPosition(form), ticks.count());
}

PREVIEW_TEST_MAIN(SimulatedUpdateTest)
#include "tst_simulatedupdate.moc"
