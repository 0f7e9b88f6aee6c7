// Cost of one review capture on the real window, split into its stages, and
// the wall time of whole "--keldocs-review" runs against their nominal length.
//
// Usage: bench_capture [program] [captures] [runs]
// The program defaults to the one built next to this benchmark.

#include "images/imagework.h"
#include "app/startup.h"
#include "review/previewreview.h"
#include "window/demowindow.h"
#include "window/ui_updater.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

// The recorder's capture interval, start delay and frame count; measureRuns derives start-up and
// nominal length from them.
constexpr int kCaptureMs = 120;
constexpr int kStartMs = 900;
constexpr int kFrames = 24;

// Sorts a copy. With an even count it averages the two middle values, for example {1, 2, 3, 10}
// gives 2.5; an empty list gives 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double worst(const QVector<double> &values)
{
    // Gives 0 for an empty list, so an empty row prints zeros instead of failing.
    return values.isEmpty() ? 0.0 : *std::max_element(values.cbegin(), values.cend());
}

void printRow(const char *what, const QVector<double> &ms)
{
    std::printf("  %-28s median %7.2f ms   worst %7.2f ms\n", what, median(ms), worst(ms));
}

double milliseconds(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Keeps the recorder's cadence, so that the art moves between captures as it
// does in a review.
void waitForNextTick(const QElapsedTimer &sinceTick)
{
    // Sleeps for what remains of 120 ms since the tick: a 30 ms capture leaves 90 ms, and a
    // capture that took longer gets no sleep.
    const qint64 left = kCaptureMs - sinceTick.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

// Returns the median time of one captureFrame call.
double measureCaptures(const QString &folder, int captures)
{
    DemoWindow window;
    Ui_Updater form;
    SavedSheets savedSheets;
    // The same assembly as main, so the window measured here is the one the preview shows.
    QTimer *progressTimer = assemblePreview(&window, &form, &savedSheets);
    // What the review hook does to the window.
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.setWindowOpacity(0.0);
    window.show();
    QCoreApplication::processEvents();
    // Stopped so that the progress bar does not change between captures.
    if (progressTimer)
        progressTimer->stop();

    KeldocsPreviewReview review(&window);
    QElapsedTimer clock;
    clock.start();
    // Timed once, apart from the per-capture stages.
    review.inspectTexts();
    const double auditMs = milliseconds(clock);

    QVector<double> grabMs, saveMs, hashMs, totalMs, pngBytes;
    const QString stageFolder = folder + QStringLiteral("/stages");
    QDir().mkpath(stageFolder);
    for (int index = 0; index < captures; ++index) {
        QElapsedTimer tick;
        tick.start();

        clock.start();
        const QImage grabbed = window.grab().toImage();
        // The grab stage includes the conversion to ARGB32 that the saved and hashed images use.
        const QImage frame =
            imageWorkInOnePiece([&grabbed] { return grabbed.convertToFormat(QImage::Format_ARGB32); });
        grabMs << milliseconds(clock);

        clock.start();
        // Names are zero-padded to three digits, as in frame-007.png.
        const QString name = stageFolder + QStringLiteral("/frame-%1.png").arg(index, 3, 10, QLatin1Char('0'));
        if (!frame.save(name))
            std::printf("  saving %s failed\n", qPrintable(name));
        saveMs << milliseconds(clock);
        pngBytes << QFileInfo(name).size();

        clock.start();
        // Every pixel inside review.mask() is cleared to transparent (Source mode replaces, not
        // blends), so only pixels outside the mask reach the hash.
        QImage masked = frame.copy();
        {
            QPainter painter(&masked);
            painter.setClipRegion(review.mask(), Qt::ReplaceClip);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(masked.rect(), Qt::transparent);
        }
        // The hash covers the raw bits, row padding included; the digest is discarded, and only
        // the time it took counts.
        QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(masked.constBits()),
                                                         static_cast<int>(masked.sizeInBytes())),
                                 QCryptographicHash::Sha256);
        hashMs << milliseconds(clock);
        // The sum of this capture's grab, save and hash times.
        totalMs << grabMs.last() + saveMs.last() + hashMs.last();
        waitForNextTick(tick);
    }

    QVector<double> captureMs;
    // Then kFrames real captureFrame calls; the last one also writes the report, so the returned
    // median leaves it out.
    for (int index = 0; index < kFrames; ++index) {
        QElapsedTimer tick;
        tick.start();
        clock.start();
        review.captureFrame();
        captureMs << milliseconds(clock);
        waitForNextTick(tick);
    }

    std::printf("In-process, %d x %d window, one capture every %d ms\n", window.width(), window.height(),
                kCaptureMs);
    std::printf("  text audit (once)            %7.2f ms\n", auditMs);
    std::printf("  stages over %d captures:\n", captures);
    printRow("grab", grabMs);
    printRow("PNG save (default quality)", saveMs);
    printRow("mask and SHA-256", hashMs);
    printRow("sum of the stages", totalMs);
    std::printf("  PNG size                     median %7.0f KiB\n", median(pngBytes) / 1024.0);
    std::printf("  captureFrame, %d calls (the last writes the report):\n", kFrames);
    printRow("captureFrame", captureMs);
    printRow("captureFrame, last excluded", captureMs.mid(0, kFrames - 1));
    std::printf("  unique masked frames         %d of %d\n",
                review.report().value(QStringLiteral("background_unique_frames")).toInt(), kFrames);
    // This median, without the call that writes the report, is what measureRuns subtracts as one
    // capture.
    return median(captureMs.mid(0, kFrames - 1));
}

void measureRuns(const QString &program, const QString &folder, int runs, double captureMs)
{
    QVector<double> wallMs, firstFrameMs, cadenceMs, startUpMs, nominalMs;
    for (int index = 0; index < runs; ++index) {
        const QString output = folder + QStringLiteral("/run-%1").arg(index);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each run writes its frames and report into its own run-N folder.
        environment.insert(QStringLiteral("KELDOCS_REVIEW_OUTPUT"), output);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        const QDateTime started = QDateTime::currentDateTime();
        QElapsedTimer clock;
        clock.start();
        process.start(program, {QStringLiteral("--keldocs-review")});
        // A run that does not finish within 60 s, crashes or exits non-zero is printed and left
        // out of every row.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::printf("  run %d failed: exit code %d\n", index, process.exitCode());
            continue;
        }
        wallMs << milliseconds(clock);

        // File modification times mark the events: frame-000.png marks the first capture, and
        // runtime.json marks the end.
        const QDateTime first = QFileInfo(output + QStringLiteral("/frame-000.png")).lastModified();
        const QDateTime last = QFileInfo(output + QStringLiteral("/runtime.json")).lastModified();
        firstFrameMs << started.msecsTo(first);
        // 24 frames span 23 intervals, so 2760 ms between the two files gives 120 ms per frame.
        cadenceMs << first.msecsTo(last) / double(kFrames - 1);
        // Frame 0 is written one start delay, one capture interval and one
        // capture after the recorder's creation, which ends the start-up.
        startUpMs << firstFrameMs.last() - kStartMs - kCaptureMs - captureMs;
        // Start-up + 900 ms + 24 × 120 ms: with a 300 ms start-up, the nominal length is 300 + 900
        // + 2880 = 4080 ms.
        nominalMs << startUpMs.last() + kStartMs + kFrames * kCaptureMs;
    }

    std::printf("Whole runs of %s --keldocs-review, %d runs\n", qPrintable(QFileInfo(program).fileName()),
                wallMs.size());
    printRow("wall time", wallMs);
    printRow("frame-000.png written at", firstFrameMs);
    printRow("start-up (estimated)", startUpMs);
    printRow("interval between frames", cadenceMs);
    printRow("nominal length", nominalMs);
    // The ratio is skipped when no run succeeded.
    if (!wallMs.isEmpty())
        std::printf("  median wall time / nominal   %7.3f\n", median(wallMs) / median(nominalMs));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    const QString runtime = scratch.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // Owner-only access, as XDG runtime folders are required to have.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The runtime and cache folders sit inside the scratch folder, which is removed when main
    // returns.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/cache")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString review = scratch.path() + QStringLiteral("/review");
    // Whole runs get their own run-N folder through their environment; the in-process stage frames
    // go to review/stages.
    qputenv("KELDOCS_REVIEW_OUTPUT", QFile::encodeName(review));

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication application(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/Res/UI_THORNVALE_NET/TAHOMABD.TTF"));

    const QStringList arguments = QCoreApplication::arguments();
    // The first argument names the program; otherwise the preview built one folder up from this
    // benchmark is used.
    const QString program = arguments.size() > 1
        ? arguments.at(1)
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora_kestrine_preview");
    // toInt gives 0 for text that is not a number: zero captures leave the stage rows at 0, and
    // zero runs skip the ratio.
    const int captures = arguments.size() > 2 ? arguments.at(2).toInt() : 48;
    const int runs = arguments.size() > 3 ? arguments.at(3).toInt() : 5;

    std::printf("Platform %s\n", qPrintable(QGuiApplication::platformName()));
    const double captureMs = measureCaptures(review, captures);
    if (QFileInfo(program).isExecutable())
        measureRuns(QFileInfo(program).absoluteFilePath(), scratch.path(), runs, captureMs);
    else
        std::printf("No program at %s: whole runs not measured\n", qPrintable(program));
    return 0;
}
