#include "testsupport.h"

#include "app/selftest.h"
#include "background/animatedframe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

enum class Mode { Interactive, Snapshot, Verify };

const QString kFirstScreenshot = QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png");
const QByteArray kEarlierReport("{\"passed\": \"from an earlier run\"}\n");
const QByteArray kEarlierFrame("not a frame from this run\n");

// The keys of the report as the indented form writes them: sorted.
const QStringList kReportKeys = {
    QStringLiteral("alpha_changes"),
    QStringLiteral("animated_pixels"),
    QStringLiteral("five_ordered_enabled_buttons"),
    QStringLiteral("icon_loaded"),
    QStringLiteral("passed"),
    QStringLiteral("radio_exclusion"),
    QStringLiteral("restart_stop_toggle"),
    QStringLiteral("window_drag"),
};

QString screenshotName(int n)
{
    return QStringLiteral("VELMORA_KESTRINE_demo_ver_%1.png").arg(n);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                                  QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject readReport(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Runs the in-process self-test with a temporary folder as the current
// directory, as the program runs it in whatever folder it was started in.
class InFolder
{
public:
    InFolder()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_folder.path());
    }
    ~InFolder() { QDir::setCurrent(m_previous); }
    QString path(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

// Swallows one kind of mouse event on its way to the window's widgets, as
// another application-wide filter installed later than the window's would.
class EventEater : public QObject
{
public:
    explicit EventEater(QEvent::Type type)
        : m_type(type)
    {
        qApp->installEventFilter(this);
    }
    ~EventEater() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override { return event->type() == m_type; }

private:
    QEvent::Type m_type;
};

VelmoraAnimatedFrame *backgroundOf(DemoWindow *window)
{
    return static_cast<VelmoraAnimatedFrame *>(window->findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame")));
}

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class SelfTestTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLineSelectsMode_data();
    void commandLineSelectsMode();
    void screenshotTakesFirstFreeNumber_data();
    void screenshotTakesFirstFreeNumber();
    void snapshotAloneLeavesVerificationFiles_data();
    void snapshotAloneLeavesVerificationFiles();
    void unsavableScreenshotStopsBeforeTheChecks_data();
    void unsavableScreenshotStopsBeforeTheChecks();
    void unopenableReportKeepsTheExitCode();
    void reportAsWritten();
    void snapshotFreezesTheWindow();
    void verifyLeavesTheWindowAsDescribed();
    void criterionCanFail_data();
    void criterionCanFail();
};

void SelfTestTest::commandLineSelectsMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("--verify") << QStringList{"--verify"} << Mode::Verify;
    QTest::newRow("--snapshot") << QStringList{"--snapshot"} << Mode::Snapshot;
    QTest::newRow("--verify --snapshot") << QStringList{"--verify", "--snapshot"} << Mode::Verify;
    QTest::newRow("--snapshot --verify") << QStringList{"--snapshot", "--verify"} << Mode::Verify;
    QTest::newRow("unknown beside --verify") << QStringList{"--fullscreen", "--verify", "extra"} << Mode::Verify;
    QTest::newRow("unknown beside --snapshot") << QStringList{"--snapshot", "-x"} << Mode::Snapshot;
    QTest::newRow("no arguments") << QStringList{} << Mode::Interactive;
    QTest::newRow("--Verify") << QStringList{"--Verify"} << Mode::Interactive;
    QTest::newRow("--SNAPSHOT") << QStringList{"--SNAPSHOT"} << Mode::Interactive;
    QTest::newRow("-verify") << QStringList{"-verify"} << Mode::Interactive;
    QTest::newRow("--verify=1") << QStringList{"--verify=1"} << Mode::Interactive;
    QTest::newRow("--snapshotx") << QStringList{"--snapshotx"} << Mode::Interactive;
    QTest::newRow("option inside an argument") << QStringList{"--verify --snapshot"} << Mode::Interactive;
    QTest::newRow("unknown alone") << QStringList{"--fullscreen", "extra"} << Mode::Interactive;
}

void SelfTestTest::commandLineSelectsMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(Mode, mode);

    if (mode == Mode::Interactive) {
        // The interactive run only ends when the window is closed.
        const ProgramRun run = runProgram(arguments, {}, QString(), 3000);
        QVERIFY2(!run.finished, qPrintable(QStringLiteral("ended with %1").arg(run.exitCode)));
        QCOMPARE(entries(run.folder), QStringList());
        return;
    }

    const ProgramRun run = runProgram(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QStringList expected{kFirstScreenshot};
    if (mode == Mode::Verify)
        expected << QStringLiteral("animation_frame_b.png") << QStringLiteral("verification.json");
    expected.sort();
    QCOMPARE(entries(run.folder), expected);
    if (mode == Mode::Verify)
        QCOMPARE(readReport(run.path(QStringLiteral("verification.json"))).value("passed"), QJsonValue(true));
}

void SelfTestTest::screenshotTakesFirstFreeNumber_data()
{
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<QList<int>>("folders");
    QTest::addColumn<int>("expected");

    QTest::newRow("none taken") << QList<int>{} << QList<int>{} << 1;
    QTest::newRow("1 and 2 taken") << QList<int>{1, 2} << QList<int>{} << 3;
    QTest::newRow("only 2 taken") << QList<int>{2} << QList<int>{} << 1;
    QTest::newRow("1 to 9 taken") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << QList<int>{} << 10;
    QTest::newRow("folder named like 1") << QList<int>{} << QList<int>{1} << 2;
}

void SelfTestTest::screenshotTakesFirstFreeNumber()
{
    QFETCH(QList<int>, files);
    QFETCH(QList<int>, folders);
    QFETCH(int, expected);

    QTemporaryDir folder;
    for (int n : files)
        QVERIFY(writeFile(folder.filePath(screenshotName(n)), "taken\n"));
    for (int n : folders)
        QVERIFY(QDir(folder.path()).mkdir(screenshotName(n)));
    const QStringList before = entries(folder.path());

    const ProgramRun run = runProgram({QStringLiteral("--snapshot")}, {}, folder.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);

    QStringList after = entries(folder.path());
    QStringList expectedEntries = before;
    expectedEntries << screenshotName(expected);
    expectedEntries.sort();
    QCOMPARE(after, expectedEntries);
    const QImage screenshot(folder.filePath(screenshotName(expected)), "PNG");
    QCOMPARE(screenshot.size(), QSize(960, 640));
    for (int n : files)
        QCOMPARE(readAll(folder.filePath(screenshotName(n))), QByteArray("taken\n"));
    for (int n : folders)
        QVERIFY(QFileInfo(folder.filePath(screenshotName(n))).isDir());
}

void SelfTestTest::snapshotAloneLeavesVerificationFiles_data()
{
    QTest::addColumn<bool>("earlierRun");
    QTest::newRow("none there") << false;
    QTest::newRow("from an earlier run") << true;
}

void SelfTestTest::snapshotAloneLeavesVerificationFiles()
{
    QFETCH(bool, earlierRun);

    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("verification.json"));
    const QString frame = folder.filePath(QStringLiteral("animation_frame_b.png"));
    if (earlierRun) {
        QVERIFY(writeFile(report, kEarlierReport));
        QVERIFY(writeFile(frame, kEarlierFrame));
    }

    const ProgramRun run = runProgram({QStringLiteral("--snapshot")}, {}, folder.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFileInfo(folder.filePath(kFirstScreenshot)).isFile());
    QCOMPARE(QFileInfo::exists(report), earlierRun);
    QCOMPARE(QFileInfo::exists(frame), earlierRun);
    if (earlierRun) {
        QCOMPARE(readAll(report), kEarlierReport);
        QCOMPARE(readAll(frame), kEarlierFrame);
    }
}

void SelfTestTest::unsavableScreenshotStopsBeforeTheChecks_data()
{
    QTest::addColumn<bool>("removedFolder");
    // Root writes anywhere it may open: these stop it. In a removed folder
    // nothing can be created; a dangling link into a missing folder is no
    // file to QFileInfo::exists, so its name is chosen, yet cannot be written.
    QTest::newRow("working folder removed") << true;
    QTest::newRow("candidate 1 a dangling link") << false;
}

void SelfTestTest::unsavableScreenshotStopsBeforeTheChecks()
{
    QFETCH(bool, removedFolder);

    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(folder));

    QProcess process;
    if (removedFolder) {
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\" --verify"),
                       QStringLiteral("sh"), folder, QStringLiteral(PREVIEW_BINARY)});
    } else {
        const QString link = folder + QLatin1Char('/') + kFirstScreenshot;
        QVERIFY(QFile::link(parent.filePath(QStringLiteral("missing/shot.png")), link));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(link));
        QVERIFY(writeFile(folder + QStringLiteral("/verification.json"), kEarlierReport));
        QVERIFY(writeFile(folder + QStringLiteral("/animation_frame_b.png"), kEarlierFrame));
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(PREVIEW_BINARY), {QStringLiteral("--verify")});
    }
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);

    if (removedFolder) {
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QCOMPARE(entries(folder), (QStringList{kFirstScreenshot, QStringLiteral("animation_frame_b.png"),
                                           QStringLiteral("verification.json")}));
    QCOMPARE(readAll(folder + QStringLiteral("/verification.json")), kEarlierReport);
    QCOMPARE(readAll(folder + QStringLiteral("/animation_frame_b.png")), kEarlierFrame);
    QVERIFY(!QFileInfo::exists(parent.filePath(QStringLiteral("missing"))));
}

void SelfTestTest::unopenableReportKeepsTheExitCode()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("verification.json")));

    const ProgramRun run = runProgram({QStringLiteral("--verify")}, {}, folder.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFileInfo(run.path(QStringLiteral("verification.json"))).isDir());
    QCOMPARE(entries(run.path(QStringLiteral("verification.json"))), QStringList());
    QVERIFY(QFileInfo(run.path(kFirstScreenshot)).isFile());
    QVERIFY(QFileInfo(run.path(QStringLiteral("animation_frame_b.png"))).isFile());
}

void SelfTestTest::reportAsWritten()
{
    const ProgramRun run = runProgram({QStringLiteral("--verify")});
    QCOMPARE(run.exitCode, 0);
    const QByteArray raw = readAll(run.path(QStringLiteral("verification.json")));

    // The order on disk, not the order a parser hands back.
    QStringList onDisk;
    static const QRegularExpression key(QStringLiteral("^    \"(\\w+)\": "), QRegularExpression::MultilineOption);
    for (auto it = key.globalMatch(QString::fromUtf8(raw)); it.hasNext();)
        onDisk << it.next().captured(1);
    QCOMPARE(onDisk, kReportKeys);
    QVERIFY2(raw.startsWith("{\n    \"alpha_changes\": 0,\n"), raw.constData());

    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(raw, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(report.keys(), kReportKeys);
    QVERIFY(QRegularExpression(QStringLiteral("\"animated_pixels\": \\d+,\n")).match(QString::fromUtf8(raw)).hasMatch());
    QCOMPARE(report.value("alpha_changes"), QJsonValue(0));
    QVERIFY2(report.value("animated_pixels").toInt() > 100, raw.constData());
    for (const QString &name : kReportKeys.mid(2))
        QCOMPARE(report.value(name), QJsonValue(true));

    QCOMPARE(QImage(run.path(kFirstScreenshot), "PNG").size(), QSize(960, 640));
    QCOMPARE(QImage(run.path(QStringLiteral("animation_frame_b.png")), "PNG").size(), QSize(960, 640));
}

void SelfTestTest::snapshotFreezesTheWindow()
{
    InFolder folder;
    PreviewWindow preview;
    preview.show();
    Ui_Updater &form = preview.form;
    const int currentAfterShow = form.downloadProgress_Current->value();
    const QString startGameBefore = form.btnStartGame->text();

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runSelfTest(&preview.window, &form, preview.progressTimer, false), 0);
    QVERIFY(clock.elapsed() >= 500);

    QVERIFY(!preview.progressTimer->isActive());
    QVERIFY2(form.downloadProgress_Current->value() != currentAfterShow, "no tick ran while settling");
    QCOMPARE(form.downloadProgress_Total->value(), 72);
    QCOMPARE(form.lblUpdateMsg1->text(), QStringLiteral("Đang cập nhật phiên bản mới... (72%)"));
    QCOMPARE(form.lblUpdateMsg2->text(), QStringLiteral("PREVIEW · Không tải dữ liệu game"));
    QCOMPARE(form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    QCOMPARE(form.btnStartGame->text(), startGameBefore);
    QCOMPARE(backgroundOf(&preview.window)->fixedTime, 1.0);
    QCOMPARE(entries(QDir::currentPath()), QStringList{kFirstScreenshot});

    // The screenshot is the frozen window: nothing moves any more.
    const QImage screenshot(folder.path(kFirstScreenshot), "PNG");
    QCOMPARE(screenshot.size(), QSize(960, 640));
    QTest::qWait(200);
    QCOMPARE(form.downloadProgress_Total->value(), 72);
    QCOMPARE(argb(screenshot), argb(preview.window.grab().toImage()));

    // The frozen status lines are drawn over the background.
    const QImage background = argb(backgroundOf(&preview.window)->renderFrame(1.0));
    for (QLabel *label : {form.lblUpdateMsg1, form.lblUpdateMsg2}) {
        const QRect area = label->geometry();
        QVERIFY(label->isVisible());
        QVERIFY(argb(screenshot).copy(area) != background.copy(area));
    }
}

void SelfTestTest::verifyLeavesTheWindowAsDescribed()
{
    InFolder folder;
    PreviewWindow preview;
    preview.show();
    const QPoint start = preview.window.pos();

    QCOMPARE(runSelfTest(&preview.window, &preview.form, preview.progressTimer, true), 0);
    QCOMPARE(preview.window.pos(), start + QPoint(30, 20));
    QVERIFY(preview.form.rbtnResolution1024->isChecked());
    QVERIFY(!preview.form.rbtnResolution800->isChecked());
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    QVERIFY(!preview.progressTimer->isActive());
    QCOMPARE(preview.form.downloadProgress_Total->value(), 72);

    VelmoraAnimatedFrame *background = backgroundOf(&preview.window);
    QCOMPARE(argb(QImage(folder.path(QStringLiteral("animation_frame_b.png")), "PNG")),
             argb(background->renderFrame(2.4)));

    // The count is of the two renderings the report names.
    const QImage a = background->renderFrame(1.0);
    const QImage b = background->renderFrame(2.4);
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    const QJsonObject report = readReport(folder.path(QStringLiteral("verification.json")));
    QCOMPARE(report.value("animated_pixels").toInt(), changed);
    QCOMPARE(report.value("passed"), QJsonValue(true));
}

void SelfTestTest::criterionCanFail_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("criterion");

    QTest::newRow("nothing broken") << "" << "";
    QTest::newRow("buttons touching") << "buttons touching" << "";
    QTest::newRow("buttons overlapping") << "buttons overlapping" << "five_ordered_enabled_buttons";
    QTest::newRow("button hidden") << "button hidden" << "five_ordered_enabled_buttons";
    QTest::newRow("button disabled") << "button disabled" << "five_ordered_enabled_buttons";
    QTest::newRow("radio not exclusive") << "radio not exclusive" << "radio_exclusion";
    QTest::newRow("start/stop without handler") << "start/stop without handler" << "restart_stop_toggle";
    QTest::newRow("press swallowed") << "press swallowed" << "window_drag";
    QTest::newRow("move swallowed") << "move swallowed" << "window_drag";
    QTest::newRow("no icon") << "no icon" << "icon_loaded";
    QTest::newRow("art without coverage") << "art without coverage" << "animated_pixels";
}

void SelfTestTest::criterionCanFail()
{
    QFETCH(QString, fault);
    QFETCH(QString, criterion);

    InFolder folder;
    PreviewWindow preview;
    preview.show();
    Ui_Updater &form = preview.form;
    std::unique_ptr<EventEater> eater;

    // btnStartGame ends at x 563 and btnStartStop starts at 717: the button
    // between them may start right after the one but not on its last column.
    const int startGameRight = form.btnStartGame->geometry().right();
    if (fault == "buttons touching") {
        form.btnOpenConfigDlg->move(startGameRight + 1, form.btnOpenConfigDlg->y());
    } else if (fault == "buttons overlapping") {
        form.btnOpenConfigDlg->move(startGameRight, form.btnOpenConfigDlg->y());
    } else if (fault == "button hidden") {
        form.btnBatAuto->hide();
    } else if (fault == "button disabled") {
        form.btnOpenConfigDlg->setEnabled(false);
    } else if (fault == "radio not exclusive") {
        form.rbtnResolution800->setAutoExclusive(false);
    } else if (fault == "start/stop without handler") {
        QObject::disconnect(form.btnStartStop, nullptr, nullptr, nullptr);
    } else if (fault == "press swallowed") {
        eater = std::make_unique<EventEater>(QEvent::MouseButtonPress);
    } else if (fault == "move swallowed") {
        eater = std::make_unique<EventEater>(QEvent::MouseMove);
    } else if (fault == "no icon") {
        preview.window.setWindowIcon(QIcon());
    } else if (fault == "art without coverage") {
        QImage clear(960, 640, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QVERIFY(clear.save(folder.path(QStringLiteral("clear.png"))));
        delete backgroundOf(&preview.window);
        attachAnimatedFrame(form.centralWidget, folder.path(QStringLiteral("clear.png")));
        QVERIFY(backgroundOf(&preview.window));
    } else {
        QVERIFY(fault.isEmpty());
    }

    const int code = runSelfTest(&preview.window, &form, preview.progressTimer, true);
    const QJsonObject report = readReport(folder.path(QStringLiteral("verification.json")));
    QCOMPARE(report.keys(), kReportKeys);
    QCOMPARE(code, criterion.isEmpty() ? 0 : 2);
    QCOMPARE(report.value("passed"), QJsonValue(criterion.isEmpty()));
    QCOMPARE(report.value("alpha_changes"), QJsonValue(0));
    QCOMPARE(report.value("animated_pixels").toInt() > 100, criterion != "animated_pixels");
    for (const QString &name : kReportKeys.mid(2)) {
        if (name != QStringLiteral("passed"))
            QCOMPARE(report.value(name), QJsonValue(name != criterion));
    }
}

PREVIEW_TEST_MAIN(SelfTestTest)
#include "tst_selftest.moc"
