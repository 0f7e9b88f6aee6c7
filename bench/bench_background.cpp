/*
 * Times VelmoraAnimatedFrame::renderFrame against a bare copy of the scaled art on a 960 x 640
 * host. It prints both medians, the render's share of the 40 ms timer interval and the ratio
 * between the two. It runs on the offscreen platform unless a platform is already set.
 */
#include "background/animatedframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kRuns = 200;

// Runs the work 20 times untimed, then times 200 runs; nth_element puts the value at index 100 in
// its sorted place, which is the upper of the two middle values.
double medianMilliseconds(const std::function<void(int)> &work)
{
    for (int run = 0; run < kWarmUp; ++run)
        work(run);
    std::vector<double> times;
    times.reserve(kRuns);
    QElapsedTimer clock;
    for (int run = 0; run < kRuns; ++run) {
        clock.start();
        work(run);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    return times[kRuns / 2];
}

QString formatName(QImage::Format format)
{
    return QString::fromLatin1(QMetaEnum::fromType<QImage::Format>().valueToKey(format));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    // An empty XDG_RUNTIME_DIR is replaced by a temporary folder that lasts until main returns.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication app(argc, argv);

    const QString artPath = QStringLiteral(":/velmora_kestrine/background-v1.png");
    QWidget host;
    host.resize(960, 640);
    // The host is never shown; renderFrame needs no paint event.
    const VelmoraAnimatedFrame frame(&host, artPath);

    // A frame's output has the scaled art's size and format, so copying it is
    // exactly the copy that every frame starts with.
    const QImage scaledArt = frame.renderFrame(0.0);
    const QImage unscaledArt(artPath);

    // Spread the times over two sweep periods so every effect moves.
    const auto timeOf = [](int run) { return run * 0.055; };
    // The volatile sink keeps the compiler from dropping the work being timed.
    volatile int sink = 0;
    const double render = medianMilliseconds([&](int run) { sink = sink + frame.renderFrame(timeOf(run)).width(); });
    const double copy = medianMilliseconds([&](int) { sink = sink + scaledArt.copy(QRect()).width(); });

    QTextStream out(stdout);
    out << "host: 960 x 640, " << kRuns << " runs after " << kWarmUp << " warm-up runs\n"
        << "art as loaded: " << formatName(unscaledArt.format()) << "\n"
        << "renderFrame output: " << formatName(scaledArt.format()) << ", " << scaledArt.width() << " x "
        << scaledArt.height() << "\n"
        << QString::asprintf("renderFrame median: %.3f ms (%.1f %% of the 40 ms frame budget)\n", render,
                             render / 40.0 * 100.0)
        << QString::asprintf("copy of the scaled art median: %.3f ms\n", copy)
        << QString::asprintf("ratio renderFrame / copy: %.1f\n", render / copy);
    return 0;
}
