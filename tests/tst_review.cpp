#include "testsupport.h"

#include "review/previewreview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QTimer>
#include <QWebView>

#include <algorithm>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kVariable[] = "KELDOCS_REVIEW_OUTPUT";

QString frameName(int index)
{
    return QStringLiteral("frame-%1.png").arg(index, 3, 10, QLatin1Char('0'));
}

// Fills the folder with what a whole earlier review left: every frame, the
// snapshot, the icon image and a report.
bool seedEarlierRun(const QString &folder)
{
    QImage frame(960, 640, QImage::Format_ARGB32);
    frame.fill(QColor(10, 20, 30));
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(200, 40, 60));
    bool seeded = frame.save(folder + QStringLiteral("/snapshot.png")) &&
                  icon.save(folder + QStringLiteral("/window-icon.png")) &&
                  writeFile(folder + QStringLiteral("/runtime.json"), "{\n    \"frames\": 24\n}\n");
    for (int index = 0; index < 24; ++index)
        seeded = seeded && frame.save(folder + QLatin1Char('/') + frameName(index));
    return seeded;
}

QByteArray staleContent(const QString &name)
{
    // Larger than any report, so that a report written without truncation
    // would leave a tail behind.
    return QByteArray("stale ").append(name.toUtf8()).append('\n').repeated(4096);
}

QList<KeldocsPreviewReview *> recordersOf(QObject *window)
{
    QList<KeldocsPreviewReview *> found;
    for (QObject *child : window->children()) {
        if (auto *review = dynamic_cast<KeldocsPreviewReview *>(child))
            found << review;
    }
    return found;
}

// Root paths that an empty folder string, or an empty current folder before
// the default name, would have produced.
QStringList rootLeftovers()
{
    QStringList found;
    for (const QString &name : {QStringLiteral("/frame-000.png"), QStringLiteral("/snapshot.png"),
                                QStringLiteral("/runtime.json"), QStringLiteral("/window-icon.png"),
                                QStringLiteral("/keldocs-review")}) {
        if (QFileInfo(name).exists() || QFileInfo(name).isSymLink())
            found << name;
    }
    return found;
}

// Removes the folder and everything in it with rm, which, unlike QDir, also
// reaches names that Qt cannot hold.
struct RemovedByRm
{
    QString folder;
    ~RemovedByRm() { runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder}); }
};

// The keys of runtime.json with the JSON type each must have.
const QList<QPair<QString, QJsonValue::Type>> &reportMembers()
{
    static const QList<QPair<QString, QJsonValue::Type>> members{
        {QStringLiteral("background_animated"), QJsonValue::Bool},
        {QStringLiteral("background_unique_frames"), QJsonValue::Double},
        {QStringLiteral("font_families"), QJsonValue::Array},
        {QStringLiteral("font_missing"), QJsonValue::Array},
        {QStringLiteral("font_ok"), QJsonValue::Bool},
        {QStringLiteral("frames"), QJsonValue::Double},
        {QStringLiteral("news_ok"), QJsonValue::Bool},
        {QStringLiteral("news_snippet"), QJsonValue::String},
        {QStringLiteral("visible_texts"), QJsonValue::Array},
        {QStringLiteral("window_icon"), QJsonValue::Bool},
    };
    return members;
}

QJsonObject readReport(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot open ") + path;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *problem = path + QStringLiteral(": ") + error.errorString();
        return {};
    }
    const QJsonObject report = document.object();
    if (report.size() != reportMembers().size())
        *problem = QStringLiteral("%1 members").arg(report.size());
    for (const auto &member : reportMembers()) {
        if (report.value(member.first).type() != member.second)
            *problem = member.first + QStringLiteral(" missing or of the wrong type");
    }
    return report;
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2.0;
}

// When the watched object was painted, on the given clock.
struct PaintTimes : QObject
{
    explicit PaintTimes(const QElapsedTimer &clock)
        : clock(clock)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            times << clock.elapsed();
        return false;
    }

    const QElapsedTimer &clock;
    QList<qint64> times;
};

// Runs a function inside the application's event loop and returns the code
// that ends it, as main returns the recorder's exit request. A timer, not a
// posted call (which a zero delay makes): the timers that fall due while it
// runs (the recorder's own start at 900 ms, on a slow machine) wait for the
// loop's next pass, which the exit request ends first.
template <typename Function>
int exitCodeOf(QObject *context, Function function)
{
    QTimer::singleShot(1, context, function);
    QTimer::singleShot(10000, context, [] { QCoreApplication::exit(-2); });
    return QCoreApplication::exec();
}

} // namespace

class ReviewTest : public QObject
{
    Q_OBJECT

private slots:
    void reviewFolder_data();
    void reviewFolder();
    void reviewModeWindow();
    void maskedHashes_data();
    void maskedHashes();
    void timeline();
    void reportReadsStrictly();

    void programRuns_data();
    void programRuns();
    void completeRun();
    void nearlyFullDisk_data();
    void nearlyFullDisk();
    void framePastAFileLimit_data();
    void framePastAFileLimit();
    void fileCutShort_data();
    void fileCutShort();
    void linksAreReplaced_data();
    void linksAreReplaced();
    void failedRunLeavesNoReport_data();
    void failedRunLeavesNoReport();
    void killedWhileWriting_data();
    void killedWhileWriting();

    void cleanup();

private:
    QString m_startDirectory = QDir::currentPath();
};

void ReviewTest::cleanup()
{
    QDir::setCurrent(m_startDirectory);
    qunsetenv(kVariable);
}

void ReviewTest::reviewFolder_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected");

    // "{cwd}" stands for the current directory of the test. The default
    // folder stays relative, so that it is never decoded. An empty
    // expectation: no folder can be named, and none is made.
    QTest::newRow("unset") << QByteArray() << QStringLiteral("keldocs-review");
    QTest::newRow("empty is treated as unset") << QByteArray("") << QStringLiteral("keldocs-review");
    QTest::newRow("relative") << QByteArray("out/review") << QStringLiteral("out/review");
    QTest::newRow("trailing separator kept") << QByteArray("out/review/") << QStringLiteral("out/review/");
    QTest::newRow("blanks kept") << QByteArray(" out ") << QStringLiteral(" out ");
    QTest::newRow("absolute") << QByteArray("{cwd}/elsewhere/deep") << QStringLiteral("{cwd}/elsewhere/deep");
    QTest::newRow("not UTF-8") << QByteArray("{cwd}/out\xfe") << QString();
    // Valid UTF-8, but Qt drops a leading byte-order mark.
    QTest::newRow("leading byte-order mark") << QByteArray("\xef\xbb\xbfout") << QString();
    QTest::newRow("UTF-8 kept") << QByteArray("{cwd}/\xc3\xa2m") << QStringLiteral("{cwd}/\u00e2m");
}

void ReviewTest::reviewFolder()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, expected);

    QTemporaryDir directory;
    QVERIFY(QDir::setCurrent(directory.path()));
    const QString cwd = QDir::currentPath();
    if (variable.isNull())
        qunsetenv(kVariable);
    else
        qputenv(kVariable, variable.replace("{cwd}", QFile::encodeName(cwd)));
    expected.replace(QStringLiteral("{cwd}"), cwd);

    QWidget window;
    KeldocsPreviewReview review(&window);
    QCOMPARE(review.parent(), &window);
    QCOMPARE(review.outputDir(), expected);
    if (expected.isEmpty())
        QCOMPARE(entries(cwd), QStringList());
    else
        QVERIFY(QFileInfo(expected).isDir());
    QVERIFY(rootLeftovers().isEmpty());
}

void ReviewTest::reviewModeWindow()
{
    // This suite's application was started with "--keldocs-review".
    QVERIFY(QCoreApplication::arguments().contains(QStringLiteral("--keldocs-review")));
    QTemporaryDir output;
    qputenv(kVariable, QFile::encodeName(output.path()));

    PreviewWindow preview;
    DemoWindow &window = preview.window;
    QCOMPARE(window.windowOpacity(), 0.0);
    QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(recordersOf(&window).isEmpty());

    // Only timers below the window that are marked true are stopped.
    auto *nestedMarked = new QTimer(preview.form.centralWidget);
    nestedMarked->setProperty("keldocsDemoProgress", true);
    auto *markedFalse = new QTimer(&window);
    markedFalse->setProperty("keldocsDemoProgress", false);
    auto *unmarked = new QTimer(&window);
    QTimer outside;
    outside.setProperty("keldocsDemoProgress", true);
    for (QTimer *timer : {nestedMarked, markedFalse, unmarked, &outside})
        timer->start(1000);
    auto *background = window.findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame"));
    QVERIFY(background);
    const QList<QTimer *> animation = background->findChildren<QTimer *>();
    QCOMPARE(animation.size(), 1);

    preview.show();
    const QList<KeldocsPreviewReview *> recorders = recordersOf(&window);
    QCOMPARE(recorders.size(), 1);
    KeldocsPreviewReview *review = recorders.first();
    QCOMPARE(review->outputDir(), output.path());
    QVERIFY(review->report().isEmpty());
    QVERIFY(preview.progressTimer->isActive());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowOpacity(), 0.0);

    // Invisible on the screen, but grabbed in full.
    const QImage grabbed = window.grab().toImage();
    QCOMPARE(grabbed.size(), QSize(960, 640));
    const double opaque = opaqueShare(grabbed);
    QVERIFY2(opaque > 0.5, qPrintable(QString::number(opaque)));

    QTRY_VERIFY_WITH_TIMEOUT(!preview.progressTimer->isActive(), 3000);
    QVERIFY(!nestedMarked->isActive());
    QVERIFY(markedFalse->isActive());
    QVERIFY(unmarked->isActive());
    QVERIFY(outside.isActive());
    QVERIFY(animation.first()->isActive());
    QCOMPARE(review->report().size(), 6);
    QVERIFY(!review->mask().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output.filePath(frameName(0))).isFile(), 3000);
    QVERIFY(QFileInfo(output.filePath(QStringLiteral("snapshot.png"))).isFile());
}

void ReviewTest::maskedHashes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("uniqueFrames");

    QTest::newRow("nothing changes") << QString() << 1;
    QTest::newRow("label text inside the mask") << QStringLiteral("text") << 1;
    QTest::newRow("progress inside the mask") << QStringLiteral("progress") << 1;
    QTest::newRow("pixel outside the mask") << QStringLiteral("spot") << 2;
    QTest::newRow("label moved out of its mask") << QStringLiteral("move") << 2;
}

void ReviewTest::maskedHashes()
{
    QFETCH(QString, change);
    QFETCH(int, uniqueFrames);

    QTemporaryDir output;
    qputenv(kVariable, QFile::encodeName(output.path()));

    QWidget window;
    window.resize(200, 120);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(30, 60, 90)));
    auto *label = new QLabel(QStringLiteral("Đang tải: data/world.pak"), &window);
    label->setGeometry(20, 20, 160, 20);
    auto *bar = new QProgressBar(&window);
    bar->setGeometry(20, 60, 160, 16);
    bar->setValue(10);
    auto *spot = new QWidget(&window);
    spot->setGeometry(190, 105, 2, 2);
    spot->setAutoFillBackground(true);
    spot->setPalette(QPalette(Qt::red));
    QVERIFY(window.windowIcon().isNull());

    KeldocsPreviewReview review(&window);
    review.inspectTexts();
    QCOMPARE(review.mask(), QRegion(12, 12, 176, 36) + QRect(12, 52, 176, 32));

    const int code = exitCodeOf(&review, [&] {
        for (int frame = 0; frame < 24; ++frame) {
            if (frame == 12) {
                if (change == QLatin1String("text"))
                    label->setText(QStringLiteral("Đang tải: ui/interface.pak"));
                else if (change == QLatin1String("progress"))
                    bar->setValue(90);
                else if (change == QLatin1String("spot"))
                    spot->setPalette(QPalette(Qt::green));
                else if (change == QLatin1String("move"))
                    label->move(20, 90);
            }
            review.captureFrame();
        }
    });
    QCOMPARE(code, 0);

    const QJsonObject report = review.report();
    QCOMPARE(report.size(), 10);
    QCOMPARE(report.value(QStringLiteral("frames")), QJsonValue(24));
    QCOMPARE(report.value(QStringLiteral("background_unique_frames")), QJsonValue(uniqueFrames));
    QCOMPARE(report.value(QStringLiteral("background_animated")), QJsonValue(uniqueFrames > 1));
    QCOMPARE(report.value(QStringLiteral("window_icon")), QJsonValue(false));
    QVERIFY(!QFileInfo::exists(output.filePath(QStringLiteral("window-icon.png"))));
    QString problem;
    QCOMPARE(readReport(output.filePath(QStringLiteral("runtime.json")), &problem), report);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Frames themselves are never masked.
    const QImage last(output.filePath(frameName(23)));
    QCOMPARE(last.size(), QSize(200, 120));
    QCOMPARE(last.pixel(100, 68), window.grab().toImage().pixel(100, 68));
}

void ReviewTest::timeline()
{
    QTemporaryDir output;
    qputenv(kVariable, QFile::encodeName(output.path()));

    QWidget window;
    window.resize(200, 120);
    auto *label = new QLabel(QStringLiteral("Đang tải: data/world.pak"), &window);
    label->setGeometry(20, 20, 160, 20);
    auto *progress = new QTimer(&window);
    progress->setProperty("keldocsDemoProgress", true);
    progress->start(90);

    // Times from the recorder's creation: when it froze the update, looked
    // for every millisecond, and when it took each frame. A capture grabs the
    // window, which paints the label, and nothing else paints a window that
    // is never shown. A frame's file is a poorer clock: the first one also
    // pays for the first PNG encoding, and with 16 runs at once it reached
    // the folder up to 300 ms after the start, the second 15 ms behind it.
    QElapsedTimer clock;
    clock.start();
    auto *review = new KeldocsPreviewReview(&window);
    qint64 started = -1;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (started < 0 && !progress->isActive())
            started = clock.elapsed();
    });
    watch.start(1);
    PaintTimes taken(clock);
    label->installEventFilter(&taken);
    const int code = exitCodeOf(review, [] {});
    watch.stop();
    QCOMPARE(code, 0);
    QCOMPARE(taken.times.size(), 24);
    for (int frame = 0; frame < 24; ++frame)
        QVERIFY(QFileInfo(output.filePath(frameName(frame))).isFile());

    // The start is a precise timer, never early. The capture timer is a
    // coarse one of 120 ms, which Qt may move up to 6.99 ms early: a capture
    // comes at least 113 ms after the timer's start or after the expiry
    // before it. A loaded machine is late, never early, and a late capture is
    // followed by a sooner one, so a single gap proves nothing; the median
    // gap and the times from the creation keep to the interval. The upper
    // bounds leave 600 ms of lateness to the start and 270 ms to the first
    // capture.
    const QString times = QStringLiteral("start %1, frames %2").arg(started).arg(
        [&] {
            QStringList list;
            for (qint64 at : qAsConst(taken.times))
                list << QString::number(at);
            return list.join(QLatin1Char(' '));
        }());
    QVERIFY2(started >= 900 && started < 1500, qPrintable(times));
    QVERIFY2(taken.times.first() >= 900 + 113 && taken.times.first() - started < 400, qPrintable(times));
    QList<qint64> gaps;
    for (int i = 1; i < taken.times.size(); ++i)
        gaps << taken.times.at(i) - taken.times.at(i - 1);
    QVERIFY2(median(gaps) >= 110 && median(gaps) < 190, qPrintable(times));
    QVERIFY2(taken.times.last() >= 900 + 24 * 113, qPrintable(times));
}

void ReviewTest::reportReadsStrictly()
{
    QTemporaryDir output;
    qputenv(kVariable, QFile::encodeName(output.path()));

    // A character outside the Basic Multilingual Plane across the quote's
    // and the snippet's cut: half of it would be a lone surrogate in the
    // report, which strict readers refuse.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString quoted = QStringLiteral("Ã©") + QString(57, QLatin1Char('x'));
    const QString news = QStringLiteral("Tin tức ") + QString(111, QLatin1Char('n'));
    QWidget window;
    window.resize(420, 200);
    auto *label = new QLabel(quoted + emoji + QStringLiteral(" tail"), &window);
    label->setObjectName(QStringLiteral("lblQuoted"));
    label->setGeometry(10, 10, 400, 20);
    auto *view = new QWebView(&window);
    view->setGeometry(10, 40, 400, 150);
    view->setHtml(QStringLiteral("<p>") + news + emoji + QStringLiteral(" more news</p>"));
    QCOMPARE(quoted.size(), 59);
    QCOMPARE(news.size(), 119);

    KeldocsPreviewReview review(&window);
    review.inspectTexts();
    QCOMPARE(exitCodeOf(&review, [&] {
                 for (int frame = 0; frame < 24; ++frame)
                     review.captureFrame();
             }),
             0);

    const QString path = output.filePath(QStringLiteral("runtime.json"));
    QProcess jq;
    jq.start(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".news_snippet"), path});
    QVERIFY2(jq.waitForFinished(10000), "jq is needed to read the report as strict readers do");
    QVERIFY2(jq.exitCode() == 0, jq.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(jq.readAllStandardOutput()).trimmed(), QStringLiteral("\"%1\"").arg(news));

    QString problem;
    const QJsonObject report = readReport(path, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(report.value(QStringLiteral("font_missing")).toArray(),
             QJsonArray{QStringLiteral("lblQuoted: mojibake encoding (") + quoted + QStringLiteral(")")});
    QCOMPARE(report.value(QStringLiteral("news_snippet")).toString(), news);
}

void ReviewTest::programRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reviewFolder");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QStringList>("topLevel");

    // variable: its bytes, null when unset, "{cwd}" the temporary folder.
    // current: the folder the run stands in, made in the temporary folder
    // (empty: the temporary folder itself), and removed before the run when
    // removed is true. folders and files are made in the current folder
    // beforehand, and reviewFolder is relative to it. exitCode
    // -1: still running when stopped. topLevel: the temporary folder's
    // entries afterwards, as entries() shows them.
    const QStringList review{QStringLiteral("--keldocs-review")};
    const QByteArray out("{cwd}/out");
    const QByteArray here;
    const QString defaultFolder = QStringLiteral("keldocs-review");
    const QStringList none;

    QTest::newRow("option absent") << QStringList() << QByteArray() << here << false << none << none << -1
                                   << QString() << 0 << false << false << none;
    QTest::newRow("option with a suffix") << QStringList{QStringLiteral("--keldocs-reviewx")} << QByteArray() << here
                                          << false << none << none << -1 << QString() << 0 << false
                                          << false << none;
    QTest::newRow("option in another case") << QStringList{QStringLiteral("--Keldocs-review")} << QByteArray()
                                            << here << false << none << none << -1 << QString() << 0
                                            << false << false << none;
    QTest::newRow("variable unset") << review << QByteArray() << here << false << none << none << 0
                                    << defaultFolder << 24 << true << true << QStringList{defaultFolder};
    QTest::newRow("variable empty") << review << QByteArray("") << here << false << none << none << 0
                                    << defaultFolder << 24 << true << true << QStringList{defaultFolder};
    QTest::newRow("variable relative, option not first")
        << QStringList{QStringLiteral("extra"), QStringLiteral("--keldocs-review")} << QByteArray("out/review")
        << here << false << none << none << 0 << QStringLiteral("out/review") << 24 << true << true
        << QStringList{QStringLiteral("out")};
    QTest::newRow("folder under a regular file")
        << review << QByteArray("{cwd}/blocker/review") << here << false << none
        << QStringList{QStringLiteral("blocker")} << 3 << QString() << 0 << false << false
        << QStringList{QStringLiteral("blocker")};
    QTest::newRow("first frame fails") << review << out << here << false
                                       << QStringList{QStringLiteral("out/frame-000.png")} << none << 3
                                       << QStringLiteral("out") << 0 << false << false
                                       << QStringList{QStringLiteral("out")};
    QTest::newRow("sixth frame fails") << review << out << here << false
                                       << QStringList{QStringLiteral("out/frame-005.png")} << none << 3
                                       << QStringLiteral("out") << 5 << false << false
                                       << QStringList{QStringLiteral("out")};
    QTest::newRow("last frame fails") << review << out << here << false
                                      << QStringList{QStringLiteral("out/frame-023.png")} << none << 3
                                      << QStringLiteral("out") << 23 << false << false
                                      << QStringList{QStringLiteral("out")};
    QTest::newRow("report is a folder") << review << out << here << false
                                        << QStringList{QStringLiteral("out/runtime.json")} << none << 4
                                        << QStringLiteral("out") << 24 << true << false
                                        << QStringList{QStringLiteral("out")};
    QTest::newRow("folder of an earlier run")
        << review << out << here << false << none
        << QStringList{QStringLiteral("out/frame-000.png"), QStringLiteral("out/frame-023.png"),
                       QStringLiteral("out/frame-024.png"), QStringLiteral("out/snapshot.png"),
                       QStringLiteral("out/window-icon.png"), QStringLiteral("out/runtime.json"),
                       QStringLiteral("out/notes.txt")}
        << 0 << QStringLiteral("out") << 24 << true << true << QStringList{QStringLiteral("out")};
    // Names that Qt cannot hold: the files go where they were named, or
    // nowhere. A removed folder has no name at all, and \xfe is no UTF-8.
    QTest::newRow("current folder removed") << review << QByteArray() << QByteArray("gone") << true << none << none
                                            << 3 << QString() << 0 << false << false << none;
    QTest::newRow("variable not UTF-8") << review << QByteArray("{cwd}/out\xfe") << here << false << none << none
                                        << 3 << QString() << 0 << false << false << none;
    QTest::newRow("current folder not UTF-8") << review << QByteArray() << QByteArray("a\xfe") << false << none
                                              << none << 0 << defaultFolder << 24 << true << true
                                              << QStringList{QStringLiteral("a\\xfe")};
    // The self-test runs no review: an earlier report stays as it was.
    QTest::newRow("with --verify") << QStringList{QStringLiteral("--keldocs-review"), QStringLiteral("--verify")}
                                   << QByteArray() << here << false << none
                                   << QStringList{QStringLiteral("keldocs-review/runtime.json")} << 0
                                   << defaultFolder << 0 << false << false
                                   << QStringList{defaultFolder, QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png"),
                                                  QStringLiteral("animation_frame_b.png"),
                                                  QStringLiteral("verification.json")};
    QTest::newRow("with --snapshot") << QStringList{QStringLiteral("--snapshot"), QStringLiteral("--keldocs-review")}
                                     << QByteArray() << here << false << none << none << 0
                                     << defaultFolder << 0 << false << false
                                     << QStringList{defaultFolder, QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png")};
}

void ReviewTest::programRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, current);
    QFETCH(bool, removed);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(int, exitCode);
    QFETCH(QString, reviewFolder);
    QFETCH(int, frames);
    QFETCH(bool, icon);
    QFETCH(bool, report);
    QFETCH(QStringList, topLevel);

    QVERIFY2(rootLeftovers().isEmpty(), qPrintable(rootLeftovers().join(QLatin1Char(' '))));
    QTemporaryDir directory;
    const QString cwd = directory.path();
    // QDir cannot remove what it cannot name.
    const RemovedByRm removal{cwd};

    // The run inherits this process's current folder, which may have no
    // name that Qt can hold; what follows is relative to it.
    QByteArray standing = QFile::encodeName(cwd);
    if (!current.isEmpty()) {
        standing += '/' + current;
        QVERIFY(::mkdir(standing.constData(), 0700) == 0);
    }
    QVERIFY(::chdir(standing.constData()) == 0);
    if (removed)
        QVERIFY(::rmdir(standing.constData()) == 0);
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(folder));
    for (const QString &name : files) {
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(staleContent(name));
    }
    if (variable.isNull())
        qunsetenv(kVariable);
    else
        qputenv(kVariable, variable.replace("{cwd}", QFile::encodeName(cwd)));

    // A normal run never ends by itself: give it time to start a review.
    const ProgramRun run = runProgram(arguments, {}, QStringLiteral("."), exitCode < 0 ? 3000 : 60000);

    QVERIFY2(run.started, run.errorOutput.constData());
    if (exitCode < 0) {
        QVERIFY2(!run.finished, qPrintable(QStringLiteral("ended, with ") + run.outcome()));
    } else {
        QVERIFY2(run.finished, qPrintable(run.outcome()));
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));
    }
    QCOMPARE(entries(cwd), sorted(topLevel));
    QVERIFY2(rootLeftovers().isEmpty(), qPrintable(rootLeftovers().join(QLatin1Char(' '))));
    if (reviewFolder.isEmpty())
        return;

    QStringList written;
    for (int index = 0; index < frames; ++index)
        written << frameName(index);
    if (frames > 0)
        written << QStringLiteral("snapshot.png");
    if (icon)
        written << QStringLiteral("window-icon.png");
    if (report)
        written << QStringLiteral("runtime.json");

    // Nothing else is there: neither a file that could not be written whole
    // nor a hidden one it was written to first.
    QStringList expected = written;
    for (const QString &path : folders + files) {
        const QString prefix = reviewFolder + QLatin1Char('/');
        if (path.startsWith(prefix) && !expected.contains(path.mid(prefix.size())))
            expected << path.mid(prefix.size());
    }
    QCOMPARE(entries(reviewFolder), sorted(expected));

    for (const QString &name : qAsConst(written)) {
        const QString path = reviewFolder + QLatin1Char('/') + name;
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(name));
        if (name.endsWith(QLatin1String(".png")))
            QVERIFY2(!QImage(path).isNull(), qPrintable(name));
    }
    for (const QString &path : folders)
        QVERIFY(QFileInfo(path).isDir());

    // Entries the run writes are replaced; all others are left as they were.
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const bool replaced = written.contains(QFileInfo(path).fileName());
        QCOMPARE(file.readAll() != staleContent(path), replaced);
    }
    if (report) {
        QString problem;
        const QJsonObject object = readReport(reviewFolder + QStringLiteral("/runtime.json"), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(object.value(QStringLiteral("frames")), QJsonValue(24));
    }
}

void ReviewTest::completeRun()
{
    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), QString());
    const ProgramRun run = runProgram({QStringLiteral("--keldocs-review")}, environment);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    const QString folder = run.path(QStringLiteral("keldocs-review"));

    QImage first;
    for (int index = 0; index < 24; ++index) {
        const QImage frame(folder + QLatin1Char('/') + frameName(index));
        QCOMPARE(frame.size(), QSize(960, 640));
        QCOMPARE(frame.format(), QImage::Format_ARGB32);
        if (index == 0)
            first = frame;
    }
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + frameName(24)));
    const QImage snapshot(folder + QStringLiteral("/snapshot.png"));
    QCOMPARE(snapshot.convertToFormat(QImage::Format_ARGB32), first);
    const QImage icon(folder + QStringLiteral("/window-icon.png"));
    QCOMPARE(icon.size(), QSize(64, 64));

    QFile file(folder + QStringLiteral("/runtime.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    const QJsonObject report = QJsonDocument::fromJson(raw).object();
    QString problem;
    QCOMPARE(readReport(file.fileName(), &problem), report);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The indented form, members in key order, integers without fractions.
    QCOMPARE(raw, QJsonDocument(report).toJson(QJsonDocument::Indented));
    QVERIFY(raw.endsWith("}\n"));
    QVERIFY(!raw.contains('\r'));
    QVERIFY(raw.contains("\n    \"frames\": 24,\n"));
    int previous = -1;
    for (const auto &member : reportMembers()) {
        const int at = raw.indexOf("\n    \"" + member.first.toUtf8() + "\": ");
        QVERIFY2(at > previous, qPrintable(member.first));
        previous = at;
    }

    QCOMPARE(report.value(QStringLiteral("frames")), QJsonValue(24));
    QCOMPARE(report.value(QStringLiteral("window_icon")), QJsonValue(true));
    QVERIFY2(report.value(QStringLiteral("font_ok")).toBool(),
             QJsonDocument(report.value(QStringLiteral("font_missing")).toArray()).toJson().constData());
    QCOMPARE(report.value(QStringLiteral("font_missing")).toArray(), QJsonArray());
    QVERIFY(report.value(QStringLiteral("news_ok")).toBool());
    QVERIFY(report.value(QStringLiteral("news_snippet")).toString().startsWith(QStringLiteral("Khai Mở Server Mới")));
    QVERIFY(report.value(QStringLiteral("background_animated")).toBool());
    const int unique = report.value(QStringLiteral("background_unique_frames")).toInt();
    QVERIFY2(unique >= 12, qPrintable(QString::number(unique)));
    const QJsonArray texts = report.value(QStringLiteral("visible_texts")).toArray();
    QVERIFY(texts.contains(QStringLiteral("Bắt Đầu")));
    QVERIFY(texts.contains(QStringLiteral("Dừng Lại")));
    // The bold face the program embeds lays out the Tahoma captions: no
    // other font of that name is on the machine.
    QVERIFY2(stringSet(report.value(QStringLiteral("font_families"))).contains(QStringLiteral("Tahoma")),
             QJsonDocument(report.value(QStringLiteral("font_families")).toArray()).toJson().constData());
}

void ReviewTest::nearlyFullDisk_data()
{
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("frames"); // the frames left; -1: any number
    QTest::addColumn<bool>("snapshot"); // whether snapshot.png is left, where frames is not -1

    // A frame takes about 330 KiB, and the first one twice, with the
    // snapshot: the disk runs out before, at or after a few frames.
    QTest::newRow("not even one frame") << 200 << 3 << 0 << false;
    QTest::newRow("inside the snapshot") << 500 << 3 << 1 << false;
    QTest::newRow("a frame or two") << 1200 << 3 << -1 << false;
    QTest::newRow("several frames") << 3000 << 3 << -1 << false;
    QTest::newRow("room for the whole run") << 20000 << 0 << 24 << true;
}

void ReviewTest::nearlyFullDisk()
{
    QFETCH(int, kilobytes);
    QFETCH(int, exitCode);
    QFETCH(int, frames);
    QFETCH(bool, snapshot);

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), QString());
    const ProgramRun run = runProgramOnSmallDisk({QStringLiteral("--keldocs-review")}, kilobytes, QString(),
                                                 environment);
    REQUIRE_SET_UP(run);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));
    const QString folder = run.path(QStringLiteral("keldocs-review"));

    // The snapshot and the icon image are best effort, but whole or absent.
    QStringList left = entries(folder);
    const bool snapshotLeft = left.contains(QStringLiteral("snapshot.png"));
    if (left.removeOne(QStringLiteral("snapshot.png"))) {
        QVERIFY(left.contains(frameName(0)));
        const QString problem = incompletePng(folder + QStringLiteral("/snapshot.png"), QSize(960, 640));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    if (left.contains(QStringLiteral("window-icon.png"))) {
        const QString problem = incompletePng(folder + QStringLiteral("/window-icon.png"), QSize(64, 64));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Every frame that is there is whole, and they run from the first on
    // without a gap: the one that failed left nothing behind.
    int whole = 0;
    while (left.removeOne(frameName(whole))) {
        const QString problem = incompletePng(folder + QLatin1Char('/') + frameName(whole), QSize(960, 640));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ++whole;
    }
    // Where the disk ran out, so that a row still tests what its name says
    // when the sizes of the files move.
    if (frames >= 0) {
        QCOMPARE(whole, frames);
        QCOMPARE(snapshotLeft, snapshot);
    }
    if (exitCode == 0) {
        QCOMPARE(left, sorted({QStringLiteral("runtime.json"), QStringLiteral("window-icon.png")}));
        QString problem;
        readReport(folder + QStringLiteral("/runtime.json"), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QVERIFY(whole < 24);
        QCOMPARE(left, QStringList());
    }
}

void ReviewTest::framePastAFileLimit_data()
{
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<int>("exitCode");

    // A frame takes about 330 KiB.
    QTest::newRow("far below a frame") << 64 << 3;
    QTest::newRow("below a frame") << 256 << 3;
    QTest::newRow("room for every file") << 2048 << 0;
}

// A limit on the size of a file needs no privilege: these hold wherever the
// small disk cannot be made.
void ReviewTest::framePastAFileLimit()
{
    QFETCH(int, kilobytes);
    QFETCH(int, exitCode);

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), QString());
    const ProgramRun run = runProgramWithFileLimit({QStringLiteral("--keldocs-review")}, kilobytes * 1024, environment);
    REQUIRE_SET_UP(run);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));
    const QString folder = run.path(QStringLiteral("keldocs-review"));
    if (exitCode == 0) {
        QCOMPARE(entries(folder).size(), 27);
        for (const QString &name : {frameName(0), frameName(23), QStringLiteral("snapshot.png")}) {
            const QString problem = incompletePng(folder + QLatin1Char('/') + name, QSize(960, 640));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    } else {
        // The first frame failed and nothing of it is left.
        QCOMPARE(entries(folder), QStringList());
    }
}

void ReviewTest::fileCutShort_data()
{
    QTest::addColumn<WriteFault>("fault");
    QTest::addColumn<bool>("linked"); // the name is a symbolic link to a file elsewhere beforehand
    QTest::addColumn<int>("exitCode");

    // Each runs out inside the file, as a disk that fills up would: a write
    // cut short, then one that fails. Or the last step fails.
    const QString snapshot = QStringLiteral("snapshot.png");
    const QString report = QStringLiteral("runtime.json");
    QTest::newRow("snapshot") << WriteFault{WriteFault::Full, snapshot, 64 * 1024} << false << 0;
    QTest::newRow("snapshot a link to a file elsewhere") << WriteFault{WriteFault::Full, snapshot, 64 * 1024}
                                                         << true << 0;
    QTest::newRow("icon image") << WriteFault{WriteFault::Full, QStringLiteral("window-icon.png"), 1024} << false
                                << 0;
    QTest::newRow("report") << WriteFault{WriteFault::Full, report, 100} << false << 4;
    QTest::newRow("report, close fails") << WriteFault{WriteFault::FailedClose, report} << false << 4;
}

// One file full, on any machine: the snapshot and the icon image are best
// effort, the report decides the code, and none of them is left cut short.
// A name that could not be written is as it was, a link and what it points
// at included.
void ReviewTest::fileCutShort()
{
    QFETCH(WriteFault, fault);
    QFETCH(bool, linked);
    QFETCH(int, exitCode);

    QTemporaryDir outside;
    QTemporaryDir current;
    const QString folder = current.filePath(QStringLiteral("keldocs-review"));
    const QString target = outside.filePath(fault.name);
    if (linked) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(target, "elsewhere\n"));
        QVERIFY(QFile::link(target, folder + QLatin1Char('/') + fault.name));
    }

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), QString());
    const ProgramRun run =
        runProgramWithFault({QStringLiteral("--keldocs-review")}, fault, environment, current.path());
    REQUIRE_SET_UP(run);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));

    QStringList expected{QStringLiteral("snapshot.png"), QStringLiteral("window-icon.png"),
                         QStringLiteral("runtime.json")};
    for (int index = 0; index < 24; ++index)
        expected << frameName(index);
    if (!linked)
        expected.removeOne(fault.name);
    QCOMPARE(entries(folder), sorted(expected));
    for (const QString &image : {frameName(0), frameName(23), QStringLiteral("snapshot.png"),
                                 QStringLiteral("window-icon.png")}) {
        if (image == fault.name)
            continue;
        const QSize size = image == QLatin1String("window-icon.png") ? QSize(64, 64) : QSize(960, 640);
        const QString problem = incompletePng(folder + QLatin1Char('/') + image, size);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    if (expected.contains(QStringLiteral("runtime.json"))) {
        QString problem;
        readReport(folder + QStringLiteral("/runtime.json"), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    if (linked) {
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + fault.name).symLinkTarget(), target);
        QCOMPARE(readAll(target), QByteArray("elsewhere\n"));
    }
}

void ReviewTest::linksAreReplaced_data()
{
    QTest::addColumn<QStringList>("names"); // links, in the review folder, to files elsewhere
    QTest::addColumn<bool>("hard");

    QTest::newRow("symbolic links") << QStringList{frameName(0), QStringLiteral("snapshot.png"),
                                                   QStringLiteral("window-icon.png"), QStringLiteral("runtime.json")}
                                    << false;
    QTest::newRow("hard links") << QStringList{frameName(0), QStringLiteral("runtime.json")} << true;
}

// A link of a file's name gives way to this run's file: what it points at
// is never written, nor renamed over, wherever it is.
void ReviewTest::linksAreReplaced()
{
    QFETCH(QStringList, names);
    QFETCH(bool, hard);

    QTemporaryDir outside;
    QTemporaryDir output;
    for (const QString &name : names) {
        QVERIFY(writeFile(outside.filePath(name), "elsewhere " + name.toUtf8() + '\n'));
        QVERIFY(makeLink(outside.filePath(name), output.filePath(name), hard));
    }

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), output.path());
    const ProgramRun run = runProgram({QStringLiteral("--keldocs-review")}, environment);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    QCOMPARE(entries(output.path()).size(), 27);
    const QString problem = cutFiles(output.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const QString &name : names) {
        const QFileInfo entry(output.filePath(name));
        QVERIFY2(entry.isFile() && !entry.isSymLink(), qPrintable(name));
        QCOMPARE(readAll(outside.filePath(name)), "elsewhere " + name.toUtf8() + '\n');
    }
    QCOMPARE(entries(outside.path()), sorted(names));
    QString reportProblem;
    QCOMPARE(readReport(output.filePath(QStringLiteral("runtime.json")), &reportProblem)
                 .value(QStringLiteral("frames")),
             QJsonValue(24));
    QVERIFY2(reportProblem.isEmpty(), qPrintable(reportProblem));
}

void ReviewTest::failedRunLeavesNoReport_data()
{
    QTest::addColumn<bool>("link"); // the earlier report is a symbolic link to a file elsewhere

    QTest::newRow("earlier report a file") << false;
    QTest::newRow("earlier report a link to a file elsewhere") << true;
}

// A review that fails in an earlier whole run's folder leaves no report: the
// earlier one would describe frames that are not this run's.
void ReviewTest::failedRunLeavesNoReport()
{
    QFETCH(bool, link);

    QTemporaryDir outside;
    QTemporaryDir output;
    QVERIFY(seedEarlierRun(output.path()));
    const QStringList seeded = entries(output.path());
    const QString report = output.filePath(QStringLiteral("runtime.json"));
    const QByteArray earlierReport = readAll(report);
    if (link) {
        QVERIFY(QFile::rename(report, outside.filePath(QStringLiteral("runtime.json"))));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("runtime.json")), report));
    }
    // The sixth frame cannot be saved: a folder bears its name.
    QVERIFY(QFile::remove(output.filePath(frameName(5))));
    QVERIFY(QDir(output.path()).mkdir(frameName(5)));
    const QByteArray earlierFrame = readAll(output.filePath(frameName(0)));

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), output.path());
    const ProgramRun run = runProgram({QStringLiteral("--keldocs-review")}, environment);
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    QVERIFY2(run.exitCode == 3, qPrintable(run.outcome()));
    QStringList expected = seeded;
    expected.removeOne(QStringLiteral("runtime.json"));
    QCOMPARE(entries(output.path()), expected);
    for (int index = 0; index < 5; ++index) {
        const QString frame = output.filePath(frameName(index));
        QCOMPARE(incompletePng(frame, QSize(960, 640)), QString());
        QVERIFY2(readAll(frame) != earlierFrame, qPrintable(frameName(index)));
    }
    if (link)
        QCOMPARE(readAll(outside.filePath(QStringLiteral("runtime.json"))), earlierReport);
}

void ReviewTest::killedWhileWriting_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("first frame") << frameName(0);
    QTest::newRow("snapshot") << QStringLiteral("snapshot.png");
    QTest::newRow("sixth frame") << frameName(5);
    QTest::newRow("icon image") << QStringLiteral("window-icon.png");
    QTest::newRow("report") << QStringLiteral("runtime.json");
}

// A review ended from outside (a job's timeout, Ctrl-C, the OOM killer) while
// a file is being written, in an earlier whole run's folder: nothing is cut
// under any name, the file it was writing is as it was, and no report is
// left to describe frames of two runs.
void ReviewTest::killedWhileWriting()
{
    QFETCH(QString, name);

    QTemporaryDir output;
    QVERIFY(seedEarlierRun(output.path()));
    const QByteArray before = readAll(output.filePath(name));

    QMap<QString, QString> environment;
    environment.insert(QString::fromLatin1(kVariable), output.path());
    const ProgramRun run =
        runProgramWithFault({QStringLiteral("--keldocs-review")}, {WriteFault::Kill, name, 100}, environment);
    REQUIRE_SET_UP(run);
    QVERIFY2(run.exitCode == 128 + SIGKILL, qPrintable(run.outcome()));
    const QString problem = cutFiles(output.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString report = output.filePath(QStringLiteral("runtime.json"));
    QVERIFY(!QFileInfo::exists(report) && !QFileInfo(report).isSymLink());
    if (name != QLatin1String("runtime.json"))
        QCOMPARE(readAll(output.filePath(name)), before);
}

int main(int argc, char *argv[])
{
    prepareTestEnvironment();
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    // The application sees "--keldocs-review", as the program does when it is
    // started with it; QTest is given only its own arguments.
    char reviewOption[] = "--keldocs-review";
    std::vector<char *> applicationArguments(argv, argv + argc);
    applicationArguments.push_back(reviewOption);
    applicationArguments.push_back(nullptr);
    int applicationArgc = argc + 1;
    QApplication application(applicationArgc, applicationArguments.data());
    registerProgramFont();
    ReviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_review.moc"
