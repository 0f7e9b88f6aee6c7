/*
 * Tests the preview program's two self-test modes, --snapshot and --verify, in two ways: by
 * running the built program as a child process in a folder, and by calling runSelfTest in-process
 * on a PreviewWindow. The child-process rows check the files left in the run's folder: the
 * screenshot under the lowest free number, plus the background frame and the JSON report that
 * --verify adds. Helpers from testsupport.h inject write faults (a kill, a full disk, a name taken
 * meanwhile, refused hard links, a failed close) to show that no file is left cut short under its
 * public name. The in-process rows check the window state the self-test leaves and that each
 * report criterion can turn false. The helpers at the top measure file sizes against one reference
 * --verify run and decide whether best-effort files are acceptable.
 */
#include "testsupport.h"

#include "app/selftest.h"
#include "background/animatedframe.h"
#include "files/wholefile.h"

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
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a command line is expected to select; an Interactive run never ends on its own, so its
// rows are judged by the program still running after a timeout.
enum class Mode { Interactive, Snapshot, Verify };

// The name the first screenshot takes in a folder with nothing numbered yet; it equals
// screenshotName(1).
const QString kFirstScreenshot = QStringLiteral("VELMORA_KESTRINE_demo_ver_1.png");
// Planted before a run as a report from a previous run. Its "passed" is false, so reportProblem
// rejects it, and finding these exact bytes afterwards proves the run left the file untouched.
const QByteArray kEarlierReport("{\"passed\": false, \"from\": \"an earlier run\"}\n");
// Not a PNG at all, so incompletePng would reject it; tests compare bytes to tell whether a run
// replaced it.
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

// No zero padding: n = 10 gives "..._10.png", which is what the "1 to 9 taken" row expects next.
QString screenshotName(int n)
{
    return QStringLiteral("VELMORA_KESTRINE_demo_ver_%1.png").arg(n);
}

// The hidden files that a run wrote for the name (".name." and more).
QStringList hiddenFilesFor(const QString &folder, const QString &name)
{
    // Scans every entry of the folder, including the hidden ones a run may leave behind after a
    // kill or a failure.
    QStringList hidden;
    for (const QString &entry : entries(folder)) {
        // The prefix has a dot on each side of the name, so for "a.png" an entry ".a.png.tmp1"
        // matches while ".a.png" or "a.png" does not.
        if (entry.startsWith(QLatin1Char('.') + name + QLatin1Char('.')))
            hidden << entry;
    }
    // Tests expect exactly one entry after a kill mid-write and none after a clean run.
    return hidden;
}

// A file that does not parse gives an empty object, so its values read as undefined rather than
// failing here; use reportProblem where a parse error must be reported.
QJsonObject readReport(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// The size of a file as a plain --verify run writes it: the screenshot and
// the background frame are the same bytes on every run.
qint64 writtenBytes(const QString &name)
{
    // Static, so the reference --verify run happens once per test process, on the first call, and
    // every later call reads sizes from that same run's folder.
    static const ProgramRun run = runProgram({QStringLiteral("--verify")});
    // When the reference run failed, -1 makes the callers' checks of a size above zero fail
    // instead of building a disk or a limit from a bad size.
    if (run.exitCode != 0) {
        qWarning("the run that gives the sizes failed, %s", qPrintable(run.outcome()));
        return -1;
    }
    // QFileInfo reports 0 for a file that is absent, which callers reject in the same way as -1.
    return QFileInfo(run.path(name)).size();
}

qint64 screenshotBytes()
{
    // The size of the screenshot that a first run writes into an empty folder.
    return writtenBytes(kFirstScreenshot);
}

// Empty when the file is a report that parses and says the checks passed;
// otherwise what is wrong with it.
QString reportProblem(const QString &path)
{
    // The parse error is collected so a malformed report is named with Qt's reason rather than
    // read as an empty object.
    QJsonParseError error;
    const QJsonDocument report = QJsonDocument::fromJson(readAll(path), &error);
    // Covers both a report cut short and a file that is not JSON at all.
    if (error.error != QJsonParseError::NoError)
        return path + QStringLiteral(": ") + error.errorString();
    // QJsonValue compares types as well as values, so a "passed" of 1 or "true" fails as surely as
    // false or a missing key.
    if (report.object().value(QStringLiteral("passed")) != QJsonValue(true))
        return path + QStringLiteral(": not passed");
    // Empty means the report parses and says passed.
    return QString();
}

// The files of a --verify run that are best effort are whole or absent, and
// nothing else is there but the screenshot.
QString bestEffortProblem(const ProgramRun &run)
{
    // Only entries that exist are checked, so a frame or report that is absent passes; the
    // screenshot itself is skipped here and callers check it separately with incompletePng.
    for (const QString &name : entries(run.folder)) {
        // The frame must be a complete 960 by 640 PNG.
        if (name == QLatin1String("animation_frame_b.png")) {
            const QString problem = incompletePng(run.path(name), QSize(960, 640));
            if (!problem.isEmpty())
                return problem;
        } else if (name == QLatin1String("verification.json")) {
            const QString problem = reportProblem(run.path(name));
            if (!problem.isEmpty())
                return problem;
        } else if (name != kFirstScreenshot) {
            return QStringLiteral("left behind: ") + name;
        }
    }
    // Empty means nothing in the folder is cut short or left over.
    return QString();
}

// Runs the in-process self-test with a temporary folder as the current
// directory, as the program runs it in whatever folder it was started in.
class InFolder
{
public:
    // m_folder is declared before m_previous, so the temporary folder already exists when the
    // constructor body switches into it.
    InFolder()
        : m_previous(QDir::currentPath())
    {
        // Relative paths used by runSelfTest, such as the screenshot and the report, now land in
        // the temporary folder.
        QDir::setCurrent(m_folder.path());
    }
    // The destructor body runs before members are destroyed, so the current directory has left the
    // temporary folder before QTemporaryDir removes it.
    ~InFolder() { QDir::setCurrent(m_previous); }
    // A name resolved inside the temporary folder, for reading what the in-process self-test wrote
    // there.
    QString path(const QString &name) const { return m_folder.filePath(name); }

private:
    // Removed with its contents when the InFolder goes out of scope.
    QTemporaryDir m_folder;
    // The working directory to return to.
    QString m_previous;
};

// Swallows one kind of mouse event on its way to the window's widgets, as
// another application-wide filter installed later than the window's would.
class EventEater : public QObject
{
public:
    // Installs itself on the application object, so it sees every event of every object in the
    // process until it is destroyed.
    explicit EventEater(QEvent::Type type)
        : m_type(type)
    {
        // Qt calls the filter installed last first, so this one runs ahead of any filter the
        // window installed earlier.
        qApp->installEventFilter(this);
    }
    // Removing the filter ends the fault, so events pass again once the owning unique_ptr is reset
    // or leaves scope.
    ~EventEater() override { qApp->removeEventFilter(this); }

    // Returning true stops the event for all receivers; every other type passes on untouched.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == m_type; }

private:
    // The one event type that is swallowed.
    QEvent::Type m_type;
};

// Finds the background widget by its object name; findChild gives null when no such child exists,
// and the cast keeps it null.
VelmoraAnimatedFrame *backgroundOf(DemoWindow *window)
{
    // criterionCanFail checks for null after it deletes the background and attaches a new one.
    return static_cast<VelmoraAnimatedFrame *>(window->findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame")));
}

// Both sides of an image comparison go through this so that == compares pixels rather than
// tripping on each source's own format.
QImage argb(const QImage &image)
{
    // A copy in the common format; the argument is left as it is.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Lets Mode be used as a QTest column and read back with QFETCH.
Q_DECLARE_METATYPE(Mode)

class SelfTestTest : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot supplies the rows that QtTest feeds to the slot of the same name without the
    // suffix.
    void commandLineSelectsMode_data();
    void commandLineSelectsMode();
    void screenshotTakesFirstFreeNumber_data();
    void screenshotTakesFirstFreeNumber();
    void earlierVerificationFiles_data();
    void earlierVerificationFiles();
    void screenshotNameTakenMeanwhile_data();
    void screenshotNameTakenMeanwhile();
    void screenshotWhereLinksAreRefused_data();
    void screenshotWhereLinksAreRefused();
    void killedOnceTheNameIsClaimed();
    void onAFatFileSystem();
    void snapshotsSideBySide();
    void killedWhileWriting_data();
    void killedWhileWriting();
    void reportOfAnotherOwnerInASharedFolder();
    void unsavableScreenshotStopsBeforeTheChecks_data();
    void unsavableScreenshotStopsBeforeTheChecks();
    void unopenableReportKeepsTheExitCode();
    void nearlyFullDisk_data();
    void nearlyFullDisk();
    void screenshotPastAFileLimit_data();
    void screenshotPastAFileLimit();
    void bestEffortFileCutShort_data();
    void bestEffortFileCutShort();
    void imageFileIsWholeOrAbsent_data();
    void imageFileIsWholeOrAbsent();
    void reportAsWritten();
    void snapshotFreezesTheWindow();
    void verifyLeavesTheWindowAsDescribed();
    void criterionCanFail_data();
    void criterionCanFail();
};

// Rows show that options match only whole, exact, case-sensitive arguments.
void SelfTestTest::commandLineSelectsMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Mode>("mode");

    // A plain --verify selects Verify.
    QTest::newRow("--verify") << QStringList{"--verify"} << Mode::Verify;
    QTest::newRow("--snapshot") << QStringList{"--snapshot"} << Mode::Snapshot;
    // --verify wins over --snapshot in either order.
    QTest::newRow("--verify --snapshot") << QStringList{"--verify", "--snapshot"} << Mode::Verify;
    QTest::newRow("--snapshot --verify") << QStringList{"--snapshot", "--verify"} << Mode::Verify;
    // Unknown arguments are ignored when a known option is beside them.
    QTest::newRow("unknown beside --verify") << QStringList{"--fullscreen", "--verify", "extra"} << Mode::Verify;
    QTest::newRow("unknown beside --snapshot") << QStringList{"--snapshot", "-x"} << Mode::Snapshot;
    // No options selects Interactive.
    QTest::newRow("no arguments") << QStringList{} << Mode::Interactive;
    // Case matters, and a single dash, a value after "=" or a longer word is not the option.
    QTest::newRow("--Verify") << QStringList{"--Verify"} << Mode::Interactive;
    QTest::newRow("--SNAPSHOT") << QStringList{"--SNAPSHOT"} << Mode::Interactive;
    QTest::newRow("-verify") << QStringList{"-verify"} << Mode::Interactive;
    QTest::newRow("--verify=1") << QStringList{"--verify=1"} << Mode::Interactive;
    QTest::newRow("--snapshotx") << QStringList{"--snapshotx"} << Mode::Interactive;
    // One argument holding two options separated by a space is not split into two.
    QTest::newRow("option inside an argument") << QStringList{"--verify --snapshot"} << Mode::Interactive;
    // Unknown arguments on their own still select Interactive.
    QTest::newRow("unknown alone") << QStringList{"--fullscreen", "extra"} << Mode::Interactive;
}

// Verify and Snapshot rows check which files the run wrote; Interactive rows check that it is
// still running and wrote nothing.
void SelfTestTest::commandLineSelectsMode()
{
    // The arguments given to the program.
    QFETCH(QStringList, arguments);
    // The mode those arguments should select.
    QFETCH(Mode, mode);

    // The Interactive branch returns before the file checks below.
    if (mode == Mode::Interactive) {
        // The interactive run only ends when the window is closed.
        const ProgramRun run = runProgram(arguments, {}, QString(), 3000);
        // A run that could not start at all shows its error output instead of passing as "not
        // finished".
        QVERIFY2(run.started, run.errorOutput.constData());
        // Ending within the time means the arguments selected a self-test mode.
        QVERIFY2(!run.finished, qPrintable(QStringLiteral("ended, with ") + run.outcome()));
        // An interactive run takes no screenshot.
        QCOMPARE(entries(run.folder), QStringList());
        return;
    }

    // Self-test runs use the helper's default folder and timeout.
    const ProgramRun run = runProgram(arguments);
    // A run that had not ended in time fails here.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // A nonzero exit fails with the run's outcome.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // Snapshot writes only the screenshot; Verify also writes the frame and the report.
    QStringList expected{kFirstScreenshot};
    if (mode == Mode::Verify)
        expected << QStringLiteral("animation_frame_b.png") << QStringLiteral("verification.json");
    // Sorted, as every comparison with entries in this file sorts the expected list.
    expected.sort();
    // Nothing beyond these files may be left, hidden ones included.
    QCOMPARE(entries(run.folder), expected);
    // Only a Verify run writes a report to check.
    if (mode == Mode::Verify)
        QCOMPARE(readReport(run.path(QStringLiteral("verification.json"))).value("passed"), QJsonValue(true));
}

// Each list column names the numbers already occupied by regular files, folders, dangling symbolic
// links and symbolic links to a file; expected is the number the new screenshot must take.
void SelfTestTest::screenshotTakesFirstFreeNumber_data()
{
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<QList<int>>("folders");
    QTest::addColumn<QList<int>>("danglingLinks");
    QTest::addColumn<QList<int>>("fileLinks");
    QTest::addColumn<int>("expected");

    // The empty list for columns a row leaves unused.
    const QList<int> none;
    // An empty folder gives number 1.
    QTest::newRow("none taken") << none << none << none << none << 1;
    // With 1 and 2 taken the next number is 3.
    QTest::newRow("1 and 2 taken") << QList<int>{1, 2} << none << none << none << 3;
    // A gap is filled: with only 2 taken the screenshot takes 1, not 3.
    QTest::newRow("only 2 taken") << QList<int>{2} << none << none << none << 1;
    // Numbers past one digit: 1 to 9 taken gives 10.
    QTest::newRow("1 to 9 taken") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << none << none << none << 10;
    // A folder at 1 counts as taken, giving 2.
    QTest::newRow("folder named like 1") << none << QList<int>{1} << none << none << 2;
    // Writing through a link would put the screenshot wherever it points.
    QTest::newRow("dangling link named like 1") << none << none << QList<int>{1} << none << 2;
    // A link to a real file counts as taken too, so its target keeps its bytes.
    QTest::newRow("link to a file named like 1") << none << none << none << QList<int>{1} << 2;
    // File link at 1, file at 2, dangling link at 3: every slot up to 3 is occupied, so the
    // screenshot takes 4.
    QTest::newRow("links at 1 and 3") << QList<int>{2} << none << QList<int>{3} << QList<int>{1} << 4;
}

// Fills a folder as the row says, runs --snapshot in it, and checks that exactly one new entry
// appeared and nothing that was there changed.
void SelfTestTest::screenshotTakesFirstFreeNumber()
{
    // Numbers held by regular files.
    QFETCH(QList<int>, files);
    // Numbers held by folders.
    QFETCH(QList<int>, folders);
    // Numbers held by links whose target does not exist.
    QFETCH(QList<int>, danglingLinks);
    // Numbers held by links to a file.
    QFETCH(QList<int>, fileLinks);
    // The number the new screenshot must take.
    QFETCH(int, expected);

    // Link targets live in a second folder, so a write through a link would show up outside the
    // folder whose entries are compared.
    QTemporaryDir outside;
    QTemporaryDir folder;
    // Each file holds "taken\n" so any rewrite is caught below.
    for (int n : files)
        QVERIFY(writeFile(folder.filePath(screenshotName(n)), "taken\n"));
    // Folders under screenshot names.
    for (int n : folders)
        QVERIFY(QDir(folder.path()).mkdir(screenshotName(n)));
    // Never created; a dangling link pointing here must stay dangling.
    const QString missingTarget = outside.filePath(QStringLiteral("missing.png"));
    // Dangling links under screenshot names.
    for (int n : danglingLinks)
        QVERIFY(QFile::link(missingTarget, folder.filePath(screenshotName(n))));
    // The file that the file links point at.
    const QString fileTarget = outside.filePath(QStringLiteral("kept.png"));
    // Its bytes are compared after the run.
    QVERIFY(writeFile(fileTarget, "kept\n"));
    // Links to that file under screenshot names.
    for (int n : fileLinks)
        QVERIFY(QFile::link(fileTarget, folder.filePath(screenshotName(n))));
    // Taken before the run, for the single-entry difference checked after.
    const QStringList before = entries(folder.path());

    // Runs --snapshot inside the filled folder.
    const ProgramRun run = runProgram({QStringLiteral("--snapshot")}, {}, folder.path());
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // Occupied names must not make the run fail.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));

    // The folder as the run left it.
    QStringList after = entries(folder.path());
    // The earlier entries plus the one new name.
    QStringList expectedEntries = before;
    expectedEntries << screenshotName(expected);
    expectedEntries.sort();
    // Exactly the earlier entries plus the new screenshot; no hidden file is left.
    QCOMPARE(after, expectedEntries);
    const QFileInfo screenshot(folder.filePath(screenshotName(expected)));
    // The new name holds a regular file, not a link the run followed.
    QVERIFY(screenshot.isFile() && !screenshot.isSymLink());
    // The screenshot is a complete 960 by 640 PNG.
    QCOMPARE(incompletePng(screenshot.filePath(), QSize(960, 640)), QString());
    // Regular files keep their bytes.
    for (int n : files)
        QCOMPARE(readAll(folder.filePath(screenshotName(n))), QByteArray("taken\n"));
    // Folders stay folders.
    for (int n : folders)
        QVERIFY(QFileInfo(folder.filePath(screenshotName(n))).isDir());
    // Each link keeps its target, so none was replaced or redirected.
    for (int n : danglingLinks)
        QCOMPARE(QFileInfo(folder.filePath(screenshotName(n))).symLinkTarget(), missingTarget);
    // The file links still point at the kept file.
    for (int n : fileLinks)
        QCOMPARE(QFileInfo(folder.filePath(screenshotName(n))).symLinkTarget(), fileTarget);
    // Checking both exists and isSymLink shows nothing at all was created at the dangling link's
    // target.
    QVERIFY(!QFileInfo(missingTarget).exists() && !QFileInfo(missingTarget).isSymLink());
    // The file behind the links still holds its own bytes.
    QCOMPARE(readAll(fileTarget), QByteArray("kept\n"));
}

// earlier is one of "none", "file", "symbolic link" or "hard link": what sits under the frame's
// and the report's names before the run.
void SelfTestTest::earlierVerificationFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("earlier"); // what bears the names of the report and the frame beforehand

    // The two argument lists the rows use.
    const QStringList snapshot{QStringLiteral("--snapshot")};
    const QStringList verify{QStringLiteral("--verify")};
    // Snapshot with neither file present.
    QTest::newRow("snapshot, none there") << snapshot << "none";
    // A snapshot run must leave an earlier frame and report alone.
    QTest::newRow("snapshot, from an earlier run") << snapshot << "file";
    // A verify run replaces files from an earlier run.
    QTest::newRow("verify, from an earlier run") << verify << "file";
    // A link gives way to this run's file; what it points at is never
    // written, wherever it is.
    QTest::newRow("verify, symbolic links to files elsewhere") << verify << "symbolic link";
    // A hard link gives way the same way, and the shared file outside keeps its bytes.
    QTest::newRow("verify, hard links to files elsewhere") << verify << "hard link";
}

// Plants the earlier files, runs the program, and checks which files were replaced and that
// nothing outside the folder was written.
void SelfTestTest::earlierVerificationFiles()
{
    // The mode the row runs.
    QFETCH(QStringList, arguments);
    // What sits under the two names beforehand.
    QFETCH(QString, earlier);

    // Holds the real files behind link rows, outside the folder whose entries are compared.
    QTemporaryDir outside;
    QTemporaryDir folder;
    // names and contents are paired by index: 0 is the frame, 1 the report.
    const QStringList names{QStringLiteral("animation_frame_b.png"), QStringLiteral("verification.json")};
    const QList<QByteArray> contents{kEarlierFrame, kEarlierReport};
    // For each of the two names, plants what the row asks for.
    for (int i = 0; i < names.size(); ++i) {
        const QString path = folder.filePath(names.at(i));
        // A plain file under the name itself.
        if (earlier == QLatin1String("file")) {
            QVERIFY(writeFile(path, contents.at(i)));
        } else if (earlier != QLatin1String("none")) {
            QVERIFY(writeFile(outside.filePath(names.at(i)), contents.at(i)));
            QVERIFY(makeLink(outside.filePath(names.at(i)), path, earlier == QLatin1String("hard link")));
        }
    }

    // Runs in the planted folder.
    const ProgramRun run = runProgram(arguments, {}, folder.path());
    // Earlier files must not make the run fail.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // The screenshot is written under number 1 in every row.
    QCOMPARE(incompletePng(folder.filePath(kFirstScreenshot), QSize(960, 640)), QString());
    // Whether the run was expected to write the frame and report.
    const bool verify = arguments.contains(QStringLiteral("--verify"));
    QStringList expected{kFirstScreenshot};
    // Verify always leaves both names; Snapshot leaves them only when they were planted.
    if (verify || earlier != QLatin1String("none"))
        expected << names;
    // No hidden file is left, and nothing else appears.
    QCOMPARE(entries(folder.path()), sorted(expected));
    // Checks each of the two names in turn.
    for (int i = 0; i < names.size(); ++i) {
        const QString path = folder.filePath(names.at(i));
        // A snapshot run keeps whatever was planted, byte for byte.
        if (!verify) {
            if (earlier != QLatin1String("none"))
                QCOMPARE(readAll(path), contents.at(i));
            continue;
        }
        // After a verify run each name is a regular file of its own, not a link left in place.
        QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), qPrintable(names.at(i)));
        // The bytes outside are unchanged, so the run did not write through either kind of link.
        if (earlier == QLatin1String("symbolic link") || earlier == QLatin1String("hard link"))
            QCOMPARE(readAll(outside.filePath(names.at(i))), contents.at(i));
    }
    // Only a verify run wrote new files to check.
    if (verify) {
        // The new frame is a complete PNG.
        QCOMPARE(incompletePng(folder.filePath(names.at(0)), QSize(960, 640)), QString());
        // The new report parses and says passed.
        QCOMPARE(reportProblem(folder.filePath(names.at(1))), QString());
    }
    // The folder outside holds only its two originals: nothing was renamed into it.
    if (earlier == QLatin1String("symbolic link") || earlier == QLatin1String("hard link"))
        QCOMPARE(entries(outside.path()), names);
}

// One column: whether the file system refuses hard links.
void SelfTestTest::screenshotNameTakenMeanwhile_data()
{
    // True makes the run take the exclusive-create path.
    QTest::addColumn<bool>("linksRefused");

    // The step that claims the name: a hard link, or where the file system
    // has none, an exclusive create.
    QTest::newRow("hard links") << false;
    // The same race where hard links are refused.
    QTest::newRow("hard links refused") << true;
}

// The fault occupies the first screenshot name after the run has found it free, and the run has to
// move on instead of overwriting it.
void SelfTestTest::screenshotNameTakenMeanwhile()
{
    // Chooses which way the name is claimed.
    QFETCH(bool, linksRefused);

    // The name is taken after it was found free and before the screenshot
    // takes it, as by a run beside this one.
    WriteFault fault{WriteFault::NameTaken, kFirstScreenshot};
    // Makes the fault library refuse hard links for this row.
    fault.linksRefused = linksRefused;
    // Runs --snapshot in a fresh folder with the fault.
    const ProgramRun run = runProgramWithFault({QStringLiteral("--snapshot")}, fault);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The race must not make the run fail.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // The run goes on to number 2; nothing else is left.
    QCOMPARE(entries(run.folder), sorted({kFirstScreenshot, screenshotName(2)}));
    // The file the fault put at number 1 keeps its bytes: the run neither overwrote nor removed
    // it.
    QCOMPARE(readAll(run.path(kFirstScreenshot)), QByteArray("taken by another run\n"));
    // The screenshot under number 2 is complete.
    QCOMPARE(incompletePng(run.path(screenshotName(2)), QSize(960, 640)), QString());
}

// Rows for a file system without hard links.
void SelfTestTest::screenshotWhereLinksAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // True plants a file at 1 and a dangling link at 2 first.
    QTest::addColumn<bool>("earlierEntries"); // a file at 1 and a dangling link at 2
    // True arms a kill at the first byte written under the screenshot's own name.
    QTest::addColumn<bool>("killAtItsName"); // at the first byte written under the name itself
    // The screenshot number expected.
    QTest::addColumn<int>("expected");

    // Most rows run --snapshot.
    const QStringList snapshot{QStringLiteral("--snapshot")};
    // Links refused and nothing planted: number 1.
    QTest::newRow("snapshot") << snapshot << false << false << 1;
    // File at 1 and dangling link at 2, so the screenshot takes 3.
    QTest::newRow("snapshot, 1 and 2 taken") << snapshot << true << false << 3;
    // Verify also writes the frame and the report with links refused.
    QTest::newRow("verify") << QStringList{QStringLiteral("--verify")} << false << false << 1;
    // The kill is armed but must never strike, so the run still ends with number 1.
    QTest::newRow("snapshot, killed at a byte under its own name") << snapshot << false << true << 1;
}

// As on FAT and exFAT, which have no hard links: the screenshot is saved
// all the same, and what was there stays as it was. The name is claimed
// empty and the whole hidden file renamed onto it: no byte is ever written
// under the name itself, where a kill would leave it cut.
void SelfTestTest::screenshotWhereLinksAreRefused()
{
    // The mode the row runs.
    QFETCH(QStringList, arguments);
    // Whether a file at 1 and a dangling link at 2 are planted.
    QFETCH(bool, earlierEntries);
    // Whether the kill is armed.
    QFETCH(bool, killAtItsName);
    // The number the screenshot must take.
    QFETCH(int, expected);

    // Holds the dangling link's missing target.
    QTemporaryDir outside;
    QTemporaryDir folder;
    // Never created; it must stay absent.
    const QString missingTarget = outside.filePath(QStringLiteral("missing.png"));
    // Collects every name the folder must hold afterwards.
    QStringList written{screenshotName(expected)};
    // Plants the earlier entries and expects them to stay.
    if (earlierEntries) {
        QVERIFY(writeFile(folder.filePath(screenshotName(1)), "taken\n"));
        QVERIFY(QFile::link(missingTarget, folder.filePath(screenshotName(2))));
        written << screenshotName(1) << screenshotName(2);
    }
    // Verify rows also expect the frame and report.
    const bool verify = arguments.contains(QStringLiteral("--verify"));
    if (verify)
        written << QStringLiteral("animation_frame_b.png") << QStringLiteral("verification.json");

    // By default no fault strikes; only links are refused.
    WriteFault fault{WriteFault::None, kFirstScreenshot};
    // The kill row arms its fault here.
    if (killAtItsName) {
        // Kill at byte 0 of the first screenshot's name.
        fault = WriteFault{WriteFault::Kill, kFirstScreenshot, 0};
        // exactName limits the kill to bytes written under that name itself, not under a hidden
        // file for it.
        fault.exactName = true;
        // mustStrike false lets the run finish with the kill never having struck, which is the
        // outcome this row requires.
        fault.mustStrike = false;
    }
    // Every row runs with hard links refused.
    fault.linksRefused = true;
    // Runs in the planted folder.
    const ProgramRun run = runProgramWithFault(arguments, fault, {}, folder.path());
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // Refused links, or the armed kill, must not make the run fail.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // Nothing hidden is left behind either.
    QCOMPARE(entries(folder.path()), sorted(written));
    // The screenshot is a complete PNG.
    QCOMPARE(incompletePng(folder.filePath(screenshotName(expected)), QSize(960, 640)), QString());
    // Planted entries are left as they were.
    if (earlierEntries) {
        // The file at 1 keeps its bytes.
        QCOMPARE(readAll(folder.filePath(screenshotName(1))), QByteArray("taken\n"));
        // The link at 2 still points where it did.
        QCOMPARE(QFileInfo(folder.filePath(screenshotName(2))).symLinkTarget(), missingTarget);
        // Nothing was created at the dangling link's target.
        QVERIFY(!QFileInfo(missingTarget).exists() && !QFileInfo(missingTarget).isSymLink());
    }
    // Verify rows check the frame and report too.
    if (verify) {
        // The frame is a complete PNG.
        QCOMPARE(incompletePng(folder.filePath(QStringLiteral("animation_frame_b.png")), QSize(960, 640)), QString());
        // The report parses and says passed.
        QCOMPARE(reportProblem(folder.filePath(QStringLiteral("verification.json"))), QString());
    }
}

// Killed between claiming the name and renaming the whole file onto it:
// the one case that leaves a file under a screenshot's name that is not
// whole, an empty one, which later runs leave alone.
void SelfTestTest::killedOnceTheNameIsClaimed()
{
    // The kill strikes once the first screenshot's name is claimed.
    WriteFault fault{WriteFault::KilledOnceClaimed, kFirstScreenshot};
    // Links refused, so the claim is the exclusive create of an empty file.
    fault.linksRefused = true;
    // Runs --snapshot in a fresh folder with the fault.
    const ProgramRun killed = runProgramWithFault({QStringLiteral("--snapshot")}, fault);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(killed);
    // 128 + SIGKILL is the code a shell gives a process ended by that signal; the run must have
    // been killed, not ended by itself.
    QVERIFY2(killed.exitCode == 128 + SIGKILL, qPrintable(killed.outcome()));
    // The hidden files left for the first screenshot's name.
    const QStringList hidden = hiddenFilesFor(killed.folder, kFirstScreenshot);
    // The whole image waits in exactly one hidden file.
    QCOMPARE(hidden.size(), 1);
    // Only the claimed name and that hidden file exist.
    QCOMPARE(entries(killed.folder), sorted({kFirstScreenshot, hidden.first()}));
    // The claimed name holds an empty file, never part of an image.
    QCOMPARE(QFileInfo(killed.path(kFirstScreenshot)).size(), 0);
    // The hidden file holds the whole image.
    QCOMPARE(incompletePng(killed.path(hidden.first()), QSize(960, 640)), QString());

    // Same folder and refused links, no kill this time.
    fault.action = WriteFault::None;
    // Runs again in the killed run's folder.
    const ProgramRun next = runProgramWithFault({QStringLiteral("--snapshot")}, fault, {}, killed.folder);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(next);
    // The leftover must not make the run fail.
    QVERIFY2(next.exitCode == 0, qPrintable(next.outcome()));
    // The empty file counts as taken, so the new screenshot is number 2; the earlier hidden file
    // is not cleaned up.
    QCOMPARE(entries(killed.folder), sorted({kFirstScreenshot, screenshotName(2), hidden.first()}));
    // The empty file at 1 is still empty.
    QCOMPARE(QFileInfo(killed.path(kFirstScreenshot)).size(), 0);
    // The screenshot under number 2 is complete.
    QCOMPARE(incompletePng(killed.path(screenshotName(2)), QSize(960, 640)), QString());
}

// A real FAT file system, which has no hard links, as on a USB stick. The
// test writes nothing into the mount itself: fusefat ignores O_TRUNC, and a
// file rewritten in place there damages the image.
void SelfTestTest::onAFatFileSystem()
{
    // FUSE needs this device to mount anything.
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("there is no /dev/fuse here: no FUSE file system can be mounted");
    // Holds the image file and the mount point.
    QTemporaryDir place;
    // The file that will hold the file system.
    const QString image = place.filePath(QStringLiteral("fat32.img"));
    // The folder the image is mounted on.
    const QString mount = place.filePath(QStringLiteral("mount"));
    // The mount point has to exist before fusefat starts.
    QVERIFY(QDir().mkdir(mount));
    {
        // Sparse, and just large enough for FAT32.
        QFile file(image);
        // 40 MiB set by resize, without writing data.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(40 * 1024 * 1024));
    }
    // -F 32 asks mkfs.vfat for FAT32 on the image file.
    const ToolRun made = runTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), image});
    // A failure shows mkfs.vfat's error output.
    QVERIFY2(made.ok, qPrintable(QStringLiteral("mkfs.vfat failed: ") + made.errorOutput));

    // fusefat runs in the foreground, as a child of the row: it writes the
    // image's state back as it ends, after the unmount has returned, and
    // the image is checked only once it has ended. It ends at once when the
    // mount is refused; only a mount point tells that the runs below are on
    // the image. It describes every call it serves, into a file: a pipe
    // that nobody reads while the program runs would stop it.
    const QString said = place.filePath(QStringLiteral("fusefat.log"));
    // Run as a child so the test can wait for it to end after the unmount.
    QProcess fuse;
    // Output and errors are merged into one stream.
    fuse.setProcessChannelMode(QProcess::MergedChannels);
    // The merged output goes to the log file named above.
    fuse.setStandardOutputFile(said);
    // -f keeps it in the foreground; "rw+" asks for a mount that can be written.
    fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), image, mount});
    // A start failure fails the row rather than skipping it.
    QVERIFY2(fuse.waitForStarted(), "fusefat could not be started: ./dev test installs it");
    // mountpoint -q succeeds only once the folder is really a mount point.
    const auto isMounted = [&mount] { return runTool(QStringLiteral("mountpoint"), {QStringLiteral("-q"), mount}).ok; };
    // Tries fusermount -u first and falls back to umount.
    const auto unmount = [&mount] {
        return runTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), mount}).ok
               || runTool(QStringLiteral("umount"), {mount}).ok;
    };
    // The bound, in ms, for each wait on fusefat.
    constexpr int kFuseMs = 30000;
    // Runs on every exit from the row, including a failed QVERIFY: it unmounts and waits for
    // fusefat, killing it after 30 s.
    const auto ending = qScopeGuard([&] {
        // Nothing to do once fusefat has ended.
        if (fuse.state() == QProcess::NotRunning)
            return;
        // The unmount lets fusefat end by itself.
        unmount();
        // fusefat gets the same 30 s to end.
        if (!fuse.waitForFinished(kFuseMs)) {
            // Killed only when it has not ended in time.
            fuse.kill();
            fuse.waitForFinished();
        }
    });
    // Bounds the wait for the mount.
    QElapsedTimer clock;
    clock.start();
    // Assigned inside the loop's condition, so it keeps the last answer when the loop stops for
    // any reason.
    bool mounted = false;
    // Polls every 50 ms while fusefat runs, for at most 30 s.
    while (!(mounted = isMounted()) && fuse.state() == QProcess::Running && clock.elapsed() < kFuseMs)
        fuse.waitForFinished(50);
    // Without a mount the runs below would not be on the image.
    if (!mounted) {
        // fusefat still running without a mount is a failure, not a skip.
        QVERIFY2(fuse.state() == QProcess::NotRunning,
                 "fusefat neither mounted the image nor ended within 30 s");
        // fusefat describes the image first; the refusal comes last.
        const QStringList lines = QString::fromLocal8Bit(readAll(said)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The skip message quotes the log's last line, where the refusal is.
        QSKIP(qPrintable(QStringLiteral("the FAT image could not be mounted: ")
                         + (lines.isEmpty() ? QStringLiteral("fusefat said nothing") : lines.last())));
    }

    // Two snapshots take numbers 1 and 2; the verify run takes 3 and adds the frame and the
    // report.
    const QStringList runs[] = {{QStringLiteral("--snapshot")}, {QStringLiteral("--snapshot")},
                                {QStringLiteral("--verify")}};
    // Each run in turn, in the mount.
    for (const QStringList &arguments : runs) {
        // Runs in the mount itself.
        const ProgramRun run = runProgram(arguments, {}, mount);
        // The message names the mode of the run that failed.
        QVERIFY2(run.exitCode == 0, qPrintable(arguments.first() + QLatin1Char(' ') + run.outcome()));
    }
    // Every name the three runs write.
    const QStringList written{screenshotName(1), screenshotName(2), screenshotName(3),
                              QStringLiteral("animation_frame_b.png"), QStringLiteral("verification.json")};
    // No hidden file is left on the image.
    QCOMPARE(entries(mount), sorted(written));
    // cutFiles returns a problem for any file in the mount that is not whole; empty means none was
    // found.
    const QString problem = cutFiles(mount);
    // The problem, if any, is shown.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The report parses and says passed.
    QCOMPARE(reportProblem(mount + QStringLiteral("/verification.json")), QString());

    // Unmounting is what makes fusefat write its state back and end.
    QVERIFY2(unmount(), "the image could not be unmounted");
    // Waiting for the exit ensures the image is complete before it is checked.
    QVERIFY2(fuse.waitForFinished(kFuseMs),
             "fusefat was still running 30 s after the unmount: the image may not have been written back");
    // A nonzero exit shows the last 400 bytes of the log.
    QVERIFY2(fuse.exitStatus() == QProcess::NormalExit && fuse.exitCode() == 0,
             qPrintable(QStringLiteral("fusefat ended with %1: ").arg(fuse.exitCode())
                        + QString::fromLocal8Bit(readAll(said).right(400))));
    // -n checks the image without changing it; success means the file system is consistent.
    const ToolRun checked = runTool(QStringLiteral("fsck.vfat"), {QStringLiteral("-n"), image});
    // The output shows what fsck.vfat found.
    QVERIFY2(checked.ok, qPrintable(QStringLiteral("fsck.vfat finds the image damaged: ") + checked.output));
}

// Six --snapshot runs share one folder and all start before any is waited for, so they race for
// the same numbers; each must end with its own whole screenshot.
void SelfTestTest::snapshotsSideBySide()
{
    // The number of concurrent runs.
    constexpr int kRuns = 6;
    // Shared by all six runs.
    QTemporaryDir folder;
    // QProcess cannot be copied or moved, so each lives behind a unique_ptr.
    std::vector<std::unique_ptr<QProcess>> processes;
    // Sized up front so the addresses handed to startProgram stay valid while the vector is not
    // resized.
    std::vector<ProgramRun> runs(kRuns);
    // Every run starts before any is waited on.
    for (int i = 0; i < kRuns; ++i) {
        // A new process for each run.
        processes.push_back(std::make_unique<QProcess>());
        QVERIFY(startProgram(processes.back().get(), {QStringLiteral("--snapshot")}, &runs.at(size_t(i)),
                             folder.path()));
    }
    // One name per run, 1 to 6.
    QStringList expected;
    // Waits for each run in turn.
    for (int i = 0; i < kRuns; ++i) {
        // The process of this run.
        QProcess &process = *processes.at(size_t(i));
        // Its run record, filled by finishRun.
        ProgramRun &run = runs.at(size_t(i));
        // Each run gets 120 s.
        QVERIFY2(process.waitForFinished(120000), "a run did not end");
        // Collects the run's exit code and output into its record.
        finishRun(&process, &run);
        // A run that lost the race for a name must still succeed.
        QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
        // Which run got which number does not matter; only that numbers 1 to 6 are each taken
        // once.
        expected << screenshotName(i + 1);
    }
    // No gap, no extra number and no hidden leftover.
    QCOMPARE(entries(folder.path()), sorted(expected));
    // Every screenshot is complete.
    for (const QString &name : qAsConst(expected))
        QCOMPARE(incompletePng(folder.filePath(name), QSize(960, 640)), QString());
}

// Which file is killed during writing, and whether hard links are refused.
void SelfTestTest::killedWhileWriting_data()
{
    // The file written when the kill strikes.
    QTest::addColumn<QString>("name");
    // Whether hard links are refused for the row.
    QTest::addColumn<bool>("linksRefused");

    // The screenshot with links allowed.
    QTest::newRow("screenshot") << kFirstScreenshot << false;
    // The screenshot with links refused.
    QTest::newRow("screenshot, hard links refused") << kFirstScreenshot << true;
    // The background frame.
    QTest::newRow("background frame") << QStringLiteral("animation_frame_b.png") << false;
    // The report.
    QTest::newRow("report") << QStringLiteral("verification.json") << false;
}

// A run ended from outside (a job's timeout, Ctrl-C, the OOM killer) while
// a file is being written leaves nothing cut under any name, and the file it
// was writing as it was.
void SelfTestTest::killedWhileWriting()
{
    // The file the kill strikes in.
    QFETCH(QString, name);
    // Whether hard links are refused.
    QFETCH(bool, linksRefused);

    // Holds the earlier files and the run's output.
    QTemporaryDir folder;
    // A valid 960 by 640 frame, so a name holding it counts as whole.
    QImage earlierFrame(960, 640, QImage::Format_ARGB32);
    earlierFrame.fill(QColor(10, 20, 30));
    // Saved under the frame's name before the run.
    QVERIFY(earlierFrame.save(folder.filePath(QStringLiteral("animation_frame_b.png"))));
    // The earlier report under the report's name.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("verification.json")), kEarlierReport));
    // Whatever the killed file's name held before the run.
    const QByteArray before = readAll(folder.filePath(name));

    // Kill after 100 bytes of the chosen file are written.
    WriteFault fault{WriteFault::Kill, name, 100};
    // Applies the row's link setting.
    fault.linksRefused = linksRefused;
    // Runs --verify in the planted folder.
    const ProgramRun run = runProgramWithFault({QStringLiteral("--verify")}, fault, {}, folder.path());
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The run must have been killed, not ended by itself.
    QVERIFY2(run.exitCode == 128 + SIGKILL, qPrintable(run.outcome()));
    // Empty when no file in the folder is found cut short.
    const QString problem = cutFiles(folder.path());
    // The problem, if any, is shown.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The name still holds what it held before the run.
    QCOMPARE(readAll(folder.filePath(name)), before);
    // The cut bytes stay in the hidden file, never under the name.
    QCOMPARE(hiddenFilesFor(folder.path(), name).size(), 1);
}

// Runs --verify as an unprivileged user in a sticky, world-writable folder where the earlier
// report belongs to a third user and the new report's write runs out of room.
void SelfTestTest::reportOfAnotherOwnerInASharedFolder()
{
    // Root ignores the sticky bit, and only root can give a file another
    // owner and run the program as a second user.
    if (::geteuid() != 0)
        QSKIP("needs root, to give the earlier report another owner and run the program as a second user");
    // Needed to run the program as the second user.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // Skips when setpriv is missing.
    if (setpriv.isEmpty())
        QSKIP("setpriv (util-linux) is not on PATH: the program cannot be run as another user");
    // Owner of the earlier report; distinct from root and from the runner.
    constexpr uid_t kOwner = 65533;
    // The user the program runs as.
    constexpr uid_t kRunner = 65534;
    // A command prefix that sets the real and effective user and group to the runner and clears
    // supplementary groups.
    const QStringList asRunner{setpriv, QStringLiteral("--reuid=%1").arg(kRunner),
                               QStringLiteral("--regid=%1").arg(kRunner), QStringLiteral("--clear-groups")};
    // The library is preloaded into the program as the second user, who
    // may not read it where the build lies behind a closed folder (a
    // checkout in root's home, say).
    if (!runTool(asRunner.first(), asRunner.mid(1) + QStringList{QStringLiteral("test"), QStringLiteral("-r"),
                                                                  QStringLiteral(WRITE_FAULTS_LIBRARY)})
             .ok)
        QSKIP(qPrintable(QStringLiteral("user %1 cannot read %2: a folder on its way is closed to others")
                             .arg(kRunner)
                             .arg(QStringLiteral(WRITE_FAULTS_LIBRARY))));

    // The parent of the shared folder and the runner's home.
    QTemporaryDir base;
    // 0711: other users may pass through base to reach the folders under it but may not list or
    // write it.
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                   | QFileDevice::ExeOther));
    // The shared folder's path in the file system's encoding, for the POSIX calls.
    const QByteArray shared = QFile::encodeName(base.filePath(QStringLiteral("shared")));
    // Made with 0777 and then set to 01777 by chmod, since mkdir's mode passes through the umask;
    // the sticky bit lets only a file's owner remove or rename it.
    QVERIFY(::mkdir(shared.constData(), 0777) == 0 && ::chmod(shared.constData(), 01777) == 0);
    // The earlier report inside the shared folder.
    const QString report = base.filePath(QStringLiteral("shared/verification.json"));
    // Planted before ownership changes.
    QVERIFY(writeFile(report, kEarlierReport));
    // The encoded path for chown and chmod.
    const QByteArray reportBytes = QFile::encodeName(report);
    // Owned by the third user with mode 0666: the runner may open it for writing but, under the
    // sticky bit, may not remove it or rename over it.
    QVERIFY(::chown(reportBytes.constData(), kOwner, kOwner) == 0 && ::chmod(reportBytes.constData(), 0666) == 0);
    // The second user's own home, settings and cache.
    const QString home = base.filePath(QStringLiteral("home"));
    // Environment given to the run.
    QMap<QString, QString> environment;
    // HOME points at the runner's own folder.
    environment.insert(QStringLiteral("HOME"), home);
    // Settings go under that home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // So does the cache.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // And the runtime folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Creates each folder for the runner.
    for (const QString &folder : {home, home + QStringLiteral("/config"), home + QStringLiteral("/cache"),
                                  home + QStringLiteral("/runtime")}) {
        // mkpath creates any missing parents.
        QVERIFY(QDir().mkpath(folder));
        // Encoded for chown and chmod.
        const QByteArray bytes = QFile::encodeName(folder);
        // Owned by the runner and closed to everyone else.
        QVERIFY(::chown(bytes.constData(), kRunner, kRunner) == 0 && ::chmod(bytes.constData(), 0700) == 0);
    }

    // The report's write runs out of room after 100 bytes; the run happens in the shared folder as
    // the runner.
    const ProgramRun run = runProgramWithFault(
        {QStringLiteral("--verify")}, {WriteFault::Full, QStringLiteral("verification.json"), 100}, environment,
        QFile::decodeName(shared), asRunner);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The report is best effort, so the run still ends 0.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // The new report could not be written, and the earlier one, which this
    // user may not remove, is still whole.
    QCOMPARE(readAll(report), kEarlierReport);
    // No hidden file is left either.
    QCOMPARE(entries(run.folder),
             sorted({kFirstScreenshot, QStringLiteral("animation_frame_b.png"), QStringLiteral("verification.json")}));
    // Empty when no file is found cut short.
    const QString problem = cutFiles(run.folder);
    // The problem, if any, is shown.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The screenshot belongs to the runner, which shows the run did happen as the second user.
    QCOMPARE(QFileInfo(run.path(kFirstScreenshot)).ownerId(), kRunner);
}

// One column: whether the working folder is removed, or the disk is full instead.
void SelfTestTest::unsavableScreenshotStopsBeforeTheChecks_data()
{
    // True removes the working folder before the program starts.
    QTest::addColumn<bool>("removedFolder");
    // Root writes anywhere it may open: these stop it. In a removed folder
    // nothing can be created; on a full disk the screenshot is begun but
    // cannot be finished.
    QTest::newRow("working folder removed") << true;
    // A small disk with no room to finish the screenshot.
    QTest::newRow("disk full") << false;
}

// Either way the screenshot cannot be saved, the run ends with 1, and no check runs.
void SelfTestTest::unsavableScreenshotStopsBeforeTheChecks()
{
    // Chooses which of the two ways is tested.
    QFETCH(bool, removedFolder);

    // The removed-folder row runs its own process and returns early.
    if (removedFolder) {
        // Holds the working folder.
        QTemporaryDir parent;
        // The folder the program starts in.
        const QString folder = parent.filePath(QStringLiteral("work"));
        // Created so the shell can enter it.
        QVERIFY(QDir().mkdir(folder));
        // Runs the shell that starts the program.
        QProcess process;
        // "sh" fills $0, so $1 is the folder and $2 the program: the shell enters the folder,
        // removes it, then replaces itself with the program, which starts in a folder that no
        // longer exists.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\" --verify"),
                       QStringLiteral("sh"), folder, QStringLiteral(PREVIEW_BINARY)});
        // The run gets 60 s.
        QVERIFY(process.waitForFinished(60000));
        // The program must end normally, not crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 1 marks a screenshot that could not be saved.
        QCOMPARE(process.exitCode(), 1);
        // The program did not recreate the folder.
        QVERIFY(!QFileInfo::exists(folder));
        // The disk-full row follows below.
        return;
    }

    // Room for the earlier files and little more.
    QTemporaryDir seed;
    // The earlier report.
    QVERIFY(writeFile(seed.filePath(QStringLiteral("verification.json")), kEarlierReport));
    // The earlier frame.
    QVERIFY(writeFile(seed.filePath(QStringLiteral("animation_frame_b.png")), kEarlierFrame));
    // Runs --verify on a 64 KiB disk seeded from that folder.
    const ProgramRun run = runProgramOnSmallDisk({QStringLiteral("--verify")}, 64, seed.path());
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // Exit code 1 marks a screenshot that could not be saved.
    QVERIFY2(run.exitCode == 1, qPrintable(run.outcome()));
    // Only the seeded files remain: no screenshot, and no new frame or report, since the checks
    // never ran.
    QCOMPARE(entries(run.folder), (QStringList{QStringLiteral("animation_frame_b.png"),
                                               QStringLiteral("verification.json")}));
    // The earlier report keeps its bytes.
    QCOMPARE(readAll(run.path(QStringLiteral("verification.json"))), kEarlierReport);
    // The earlier frame keeps its bytes.
    QCOMPARE(readAll(run.path(QStringLiteral("animation_frame_b.png"))), kEarlierFrame);
}

// A folder under the report's name makes the report impossible to write; since the report is best
// effort, the run still ends with 0.
void SelfTestTest::unopenableReportKeepsTheExitCode()
{
    // Holds the run's output.
    QTemporaryDir folder;
    // A folder occupies the report's name before the run.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("verification.json")));

    // Runs --verify in that folder.
    const ProgramRun run = runProgram({QStringLiteral("--verify")}, {}, folder.path());
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // The blocked report must not change the exit code.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // The folder is neither replaced nor removed.
    QVERIFY(QFileInfo(run.path(QStringLiteral("verification.json"))).isDir());
    // Nothing was written into the folder either.
    QCOMPARE(entries(run.path(QStringLiteral("verification.json"))), QStringList());
    // The screenshot was saved.
    QVERIFY(QFileInfo(run.path(kFirstScreenshot)).isFile());
    // The frame was saved too.
    QVERIFY(QFileInfo(run.path(QStringLiteral("animation_frame_b.png"))).isFile());
}

// Sizes a small disk in whole 4 KiB pages around the screenshot's size, plus or minus spare KiB.
void SelfTestTest::nearlyFullDisk_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("spare"); // KiB beyond the whole pages the screenshot needs
    QTest::addColumn<bool>("frameRoom"); // and beyond those of the background frame too
    QTest::addColumn<int>("exitCode"); // -1: either, as long as 0 means a whole screenshot

    // The two argument lists the rows use.
    const QStringList snapshot{QStringLiteral("--snapshot")};
    const QStringList verify{QStringLiteral("--verify")};
    // Half the room: the screenshot cannot fit and the run ends with 1.
    QTest::newRow("snapshot, half the room") << snapshot << -160 << false << 1;
    // 8 KiB short the run also ends with 1.
    QTest::newRow("snapshot, 8 KiB short") << snapshot << -8 << false << 1;
    // Within a page or so of the exact room either outcome is accepted, as long as 0 comes with a
    // whole screenshot.
    QTest::newRow("snapshot, 4 KiB short") << snapshot << -4 << false << -1;
    // Just the room the screenshot's pages need; either outcome is accepted.
    QTest::newRow("snapshot, just the room") << snapshot << 0 << false << -1;
    // 4 KiB spare; either outcome is accepted.
    QTest::newRow("snapshot, 4 KiB spare") << snapshot << 4 << false << -1;
    // 64 KiB spare is enough; the run must end with 0.
    QTest::newRow("snapshot, ample room") << snapshot << 64 << false << 0;
    // A verify run 8 KiB short also ends with 1.
    QTest::newRow("verify, 8 KiB short") << verify << -8 << false << 1;
    // The frame and the report are best effort: the code follows the
    // checks. The disk runs out inside the frame, then inside the report.
    QTest::newRow("verify, room for the screenshot only") << verify << 8 << false << 0;
    // With 64 KiB spare the run still ends with 0.
    QTest::newRow("verify, room for the screenshot and 64 KiB") << verify << 64 << false << 0;
    // With 160 KiB spare, likewise.
    QTest::newRow("verify, room for the screenshot and 160 KiB") << verify << 160 << false << 0;
    // Room for the screenshot's and the frame's pages, so only the report can run short.
    QTest::newRow("verify, room for the screenshot and the frame") << verify << 0 << true << 0;
}

// Builds the small disk from the reference sizes and judges the run by its exit code and the files
// it left.
void SelfTestTest::nearlyFullDisk()
{
    // The mode the row runs.
    QFETCH(QStringList, arguments);
    // KiB added to or taken from the room.
    QFETCH(int, spare);
    // Whether the frame's pages are added.
    QFETCH(bool, frameRoom);
    // The exit code required, or -1 for either.
    QFETCH(int, exitCode);

    // Rounds up to whole 4096-byte pages: 10000 bytes gives (10000 + 4095) / 4096 = 3 pages.
    const auto pages = [](qint64 bytes) { return int((bytes + 4095) / 4096); };
    // The reference screenshot's size.
    const qint64 bytes = screenshotBytes();
    // The reference frame's size.
    const qint64 frameBytes = writtenBytes(QStringLiteral("animation_frame_b.png"));
    // A failed reference run gives -1, which fails here.
    QVERIFY(bytes > 0 && frameBytes > 0);
    // A screenshot of 3 pages with spare -8 gives 3 * 4 - 8 = 4 KiB; frameRoom adds the frame's
    // pages before the spare.
    const int kilobytes = (pages(bytes) + (frameRoom ? pages(frameBytes) : 0)) * 4 + spare;
    // Runs on a disk of that many KiB.
    const ProgramRun run = runProgramOnSmallDisk(arguments, kilobytes);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // Only 0 or 1 is acceptable in any row.
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(run.outcome()));
    // A row of -1 accepts either.
    if (exitCode >= 0)
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));

    // Exit code 0 must come with a complete screenshot.
    if (run.exitCode == 0) {
        // The screenshot is a complete PNG.
        QCOMPARE(incompletePng(run.path(kFirstScreenshot), QSize(960, 640)), QString());
        // The frame and report may be absent but never cut short, and nothing hidden may remain.
        const QString problem = bestEffortProblem(run);
        // The problem, if any, is shown.
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        // Nothing is left under a screenshot's name, and the checks never ran.
        QCOMPARE(entries(run.folder), QStringList());
    }
}

// Limits the size of any one file the program writes, relative to the reference screenshot's size.
void SelfTestTest::screenshotPastAFileLimit_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Bytes added to or taken from the screenshot's size.
    QTest::addColumn<int>("limit"); // bytes beyond the screenshot's size
    // The exit code required.
    QTest::addColumn<int>("exitCode");

    // Just under the size, only the last block is refused: Qt's image
    // writer would call that a success. Far under it, the writer fails, but
    // would leave the part it wrote.
    const QStringList snapshot{QStringLiteral("--snapshot")};
    // The argument list for the verify rows.
    const QStringList verify{QStringLiteral("--verify")};
    // A limit of the screenshot's size minus one byte refuses only the final write.
    QTest::newRow("snapshot, a byte short") << snapshot << -1 << 1;
    // 256 KiB under the size.
    QTest::newRow("snapshot, far short") << snapshot << -256 * 1024 << 1;
    // 64 KiB over the size: the screenshot is saved.
    QTest::newRow("snapshot, room") << snapshot << 64 * 1024 << 0;
    // The same byte short for a verify run.
    QTest::newRow("verify, a byte short") << verify << -1 << 1;
    // Far short for a verify run.
    QTest::newRow("verify, far short") << verify << -256 * 1024 << 1;
}

// A limit on the size of a file needs no privilege: these hold wherever the
// small disk cannot be made.
void SelfTestTest::screenshotPastAFileLimit()
{
    // The mode the row runs.
    QFETCH(QStringList, arguments);
    // Bytes relative to the screenshot's size.
    QFETCH(int, limit);
    // The exit code required.
    QFETCH(int, exitCode);

    // The reference screenshot's size.
    const qint64 bytes = screenshotBytes();
    // A failed reference run gives -1, which fails here.
    QVERIFY(bytes > 0);
    // The limit is the screenshot's size plus the row's offset.
    const ProgramRun run = runProgramWithFileLimit(arguments, bytes + limit);
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // The exit code must be exactly the row's.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.outcome()));
    // A saved screenshot is the only file.
    if (exitCode == 0) {
        // Only the screenshot exists.
        QCOMPARE(entries(run.folder), QStringList{kFirstScreenshot});
        // And it is a complete PNG.
        QCOMPARE(incompletePng(run.path(kFirstScreenshot), QSize(960, 640)), QString());
    } else {
        // Nothing is left under a screenshot's name, and the checks never ran.
        QCOMPARE(entries(run.folder), QStringList());
    }
}

// Each row faults one best-effort file of a --verify run, optionally with an earlier report
// present.
void SelfTestTest::bestEffortFileCutShort_data()
{
    // The file the fault strikes.
    QTest::addColumn<QString>("name");
    // The fault itself.
    QTest::addColumn<WriteFault>("fault");
    // Whether an earlier report is planted.
    QTest::addColumn<bool>("earlierReport");

    // Each runs out inside the file, as a disk that fills up would: a write
    // cut short, then one that fails. Or the last step fails. A report from
    // an earlier run is removed then: it would describe other checks.
    const QString frame = QStringLiteral("animation_frame_b.png");
    // The report's name.
    const QString report = QStringLiteral("verification.json");
    // The report runs out of room after 100 bytes.
    const WriteFault reportFull{WriteFault::Full, report, 100};
    // Every write to the report succeeds and only the close fails.
    const WriteFault reportClose{WriteFault::FailedClose, report};
    // The frame runs out of room after 64 KiB.
    QTest::newRow("background frame") << frame << WriteFault{WriteFault::Full, frame, 64 * 1024} << false;
    // The report runs out of room.
    QTest::newRow("report") << report << reportFull << false;
    // The report's close fails.
    QTest::newRow("report, close fails") << report << reportClose << false;
    // The same as "report", with an earlier report planted.
    QTest::newRow("report, earlier report there") << report << reportFull << true;
    // A failed close with an earlier report planted.
    QTest::newRow("report, close fails, earlier report there") << report << reportClose << true;
}

// One file full, on any machine: the frame and the report are best effort,
// never left cut short, and the code still follows the checks.
void SelfTestTest::bestEffortFileCutShort()
{
    // The file the fault strikes.
    QFETCH(QString, name);
    // The fault to inject.
    QFETCH(WriteFault, fault);
    // Whether an earlier report is planted.
    QFETCH(bool, earlierReport);

    // Holds the run's output.
    QTemporaryDir folder;
    // Only rows that ask for it get an earlier report.
    if (earlierReport)
        QVERIFY(writeFile(folder.filePath(QStringLiteral("verification.json")), kEarlierReport));
    // Runs --verify with the fault in that folder.
    const ProgramRun run = runProgramWithFault({QStringLiteral("--verify")}, fault, {}, folder.path());
    // A fault that could not be set up ends the row here.
    REQUIRE_SET_UP(run);
    // The run must end in time.
    QVERIFY2(run.finished, qPrintable(run.outcome()));
    // A best-effort file failing does not change the exit code.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // Every file a full run writes.
    QStringList expected{kFirstScreenshot, QStringLiteral("animation_frame_b.png"),
                         QStringLiteral("verification.json")};
    // The faulted file is absent; for report rows an earlier report must be gone too.
    expected.removeOne(name);
    // Exactly the other two files remain.
    QCOMPARE(entries(run.folder), sorted(expected));
    // The screenshot is a complete PNG.
    QCOMPARE(incompletePng(run.path(kFirstScreenshot), QSize(960, 640)), QString());
    // Also fails on any hidden leftover from the failed write.
    const QString problem = bestEffortProblem(run);
    // The problem, if any, is shown.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Calls saveImageFile directly on a name prepared in each of several ways; saved is its expected
// return value.
void SelfTestTest::imageFileIsWholeOrAbsent_data()
{
    // What the target name is beforehand.
    QTest::addColumn<QString>("before"); // what the name is beforehand
    // The return value saveImageFile must give.
    QTest::addColumn<bool>("saved");

    // A new name: the image is saved.
    QTest::newRow("new name") << "nothing" << true;
    // A file already there is replaced.
    QTest::newRow("file there") << "file" << true;
    // A link gives way to the file: what it points at is never written,
    // nor renamed over.
    QTest::newRow("dangling link") << "dangling link" << true;
    // A symbolic link to a file elsewhere is replaced.
    QTest::newRow("symbolic link to a file elsewhere") << "symbolic link" << true;
    // A hard link to a file elsewhere is replaced.
    QTest::newRow("hard link to a file elsewhere") << "hard link" << true;
    // A folder under the name cannot be replaced, so saving fails.
    QTest::newRow("folder there") << "folder" << false;
    // The parent of the path is a regular file, so saving fails.
    QTest::newRow("under a regular file") << "under a file" << false;
    // A suffix with no known image format, so saving fails.
    QTest::newRow("unknown format") << "unknown suffix" << false;
}

// Prepares the target name, saves an image, and checks the folder before and after.
void SelfTestTest::imageFileIsWholeOrAbsent()
{
    // What the name is beforehand.
    QFETCH(QString, before);
    // The return value required.
    QFETCH(bool, saved);

    // Holds link targets, outside the folder whose entries are compared.
    QTemporaryDir outside;
    // Holds the target name.
    QTemporaryDir folder;
    // The default path, changed by two of the rows.
    QString path = folder.filePath(QStringLiteral("shot.png"));
    // A file outside that links point at.
    const QString target = outside.filePath(QStringLiteral("elsewhere.png"));
    // Plants a regular file.
    if (before == "file") {
        QVERIFY(writeFile(path, "earlier\n"));
    } else if (before == "dangling link") {
        QVERIFY(QFile::link(target, path));
    } else if (before == "symbolic link" || before == "hard link") {
        // Its bytes are compared after the save.
        QVERIFY(writeFile(target, "elsewhere\n"));
        // makeLink's last argument picks a hard link.
        QVERIFY(makeLink(target, path, before == "hard link"));
    } else if (before == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (before == "under a file") {
        QVERIFY(writeFile(folder.filePath(QStringLiteral("plain")), "plain\n"));
        // "plain" is a regular file, so no path below it can be created.
        path = folder.filePath(QStringLiteral("plain/shot.png"));
    } else if (before == "unknown suffix") {
        // The same folder, with an unknown suffix.
        path = folder.filePath(QStringLiteral("shot.unknown"));
    }
    // The folder's entries before the save.
    const QStringList entriesBefore = entries(folder.path());

    // Partly transparent pixels, so the round trip through the file is tested with alpha.
    QImage image(960, 640, QImage::Format_ARGB32_Premultiplied);
    // Every pixel has alpha 200.
    image.fill(QColor(40, 50, 60, 200));
    // Saving must succeed or fail as the row says.
    QCOMPARE(saveImageFile(image, path), saved);

    // A saved image is checked for content and leftovers.
    if (saved) {
        // The path holds a regular file, not a link.
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        // The file is a complete 960 by 640 PNG.
        QCOMPARE(incompletePng(path, QSize(960, 640)), QString());
        // The file is read back and converted to the source's format, so its pixels must match
        // exactly.
        QCOMPARE(QImage(path).convertToFormat(image.format()), image);
        // Only shot.png remains: no hidden file, and the earlier file or link was replaced.
        QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("shot.png")});
    } else {
        // A refused save leaves the folder exactly as it was.
        QCOMPARE(entries(folder.path()), entriesBefore);
    }
    // The dangling link was not followed: nothing was created outside.
    if (before == "dangling link")
        QCOMPARE(entries(outside.path()), QStringList());
    // The link was replaced, not written through.
    if (before == "symbolic link" || before == "hard link") {
        // The outside file keeps its bytes.
        QCOMPARE(readAll(target), QByteArray("elsewhere\n"));
        // And nothing else appeared outside, so no file was renamed there.
        QCOMPARE(entries(outside.path()), QStringList{QStringLiteral("elsewhere.png")});
    }
}

// Checks the report's layout on disk as well as its values.
void SelfTestTest::reportAsWritten()
{
    // A plain --verify run in a fresh folder.
    const ProgramRun run = runProgram({QStringLiteral("--verify")});
    // The run must succeed.
    QVERIFY2(run.exitCode == 0, qPrintable(run.outcome()));
    // The report's raw bytes.
    const QByteArray raw = readAll(run.path(QStringLiteral("verification.json")));

    // The order on disk, not the order a parser hands back.
    QStringList onDisk;
    // Matches only keys indented by exactly four spaces at the start of a line, that is, the
    // top-level keys in the order written.
    static const QRegularExpression key(QStringLiteral("^    \"(\\w+)\": "), QRegularExpression::MultilineOption);
    // Collects each matched key in order.
    for (auto it = key.globalMatch(QString::fromUtf8(raw)); it.hasNext();)
        onDisk << it.next().captured(1);
    // The keys are written sorted.
    QCOMPARE(onDisk, kReportKeys);
    // The file begins with the brace, a newline and four-space indentation, with alpha_changes
    // written first as 0.
    QVERIFY2(raw.startsWith("{\n    \"alpha_changes\": 0,\n"), raw.constData());

    // Collects the parse error, if any.
    QJsonParseError error;
    // Parses the report.
    const QJsonObject report = QJsonDocument::fromJson(raw, &error).object();
    // The report must parse.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject returns its keys sorted anyway, so this checks that no key is missing or extra.
    QCOMPARE(report.keys(), kReportKeys);
    // The count is written as digits followed by a comma, an integer rather than a fractional
    // number.
    QVERIFY(QRegularExpression(QStringLiteral("\"animated_pixels\": \\d+,\n")).match(QString::fromUtf8(raw)).hasMatch());
    // alpha_changes is 0.
    QCOMPARE(report.value("alpha_changes"), QJsonValue(0));
    // More than 100 pixels changed between the two renderings.
    QVERIFY2(report.value("animated_pixels").toInt() > 100, raw.constData());
    // mid(2) skips alpha_changes and animated_pixels; every remaining key, passed included, must
    // be true.
    for (const QString &name : kReportKeys.mid(2))
        QCOMPARE(report.value(name), QJsonValue(true));

    // "PNG" is named explicitly, so the reader does not go by the file name.
    QCOMPARE(QImage(run.path(kFirstScreenshot), "PNG").size(), QSize(960, 640));
    // The frame has the same size.
    QCOMPARE(QImage(run.path(QStringLiteral("animation_frame_b.png")), "PNG").size(), QSize(960, 640));
}

// Runs the self-test in-process in snapshot mode and checks that the window is left frozen and
// that the screenshot shows it.
void SelfTestTest::snapshotFreezesTheWindow()
{
    // The screenshot lands in a temporary folder, and the working directory is restored
    // afterwards.
    InFolder folder;
    // A fresh preview window.
    PreviewWindow preview;
    // Shown before the self-test runs.
    preview.show();
    // The window's widgets.
    Ui_Updater &form = preview.form;
    // Recorded after show, so a later difference shows that the progress timer ticked before the
    // freeze.
    const int currentAfterShow = form.downloadProgress_Current->value();
    // Recorded so it can be compared after the freeze.
    const QString startGameBefore = form.btnStartGame->text();

    // Times the self-test.
    QElapsedTimer clock;
    // Started just before the call.
    clock.start();
    // The last argument false selects snapshot mode, which writes no report; 0 means success.
    QCOMPARE(runSelfTest(&preview.window, &form, preview.progressTimer, false), 0);
    // The call took at least 500 ms before the freeze.
    QVERIFY(clock.elapsed() >= 500);

    // The progress timer is stopped.
    QVERIFY(!preview.progressTimer->isActive());
    // At least one tick changed the current bar before the freeze.
    QVERIFY2(form.downloadProgress_Current->value() != currentAfterShow, "no tick ran while settling");
    // The total bar is frozen at 72.
    QCOMPARE(form.downloadProgress_Total->value(), 72);
    // The first status line's frozen text.
    QCOMPARE(form.lblUpdateMsg1->text(), QStringLiteral("Đang cập nhật phiên bản mới... (72%)"));
    // The second status line's frozen text.
    QCOMPARE(form.lblUpdateMsg2->text(), QStringLiteral("PREVIEW · Không tải dữ liệu game"));
    // The start/stop button's frozen text.
    QCOMPARE(form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    // The start-game button keeps its text.
    QCOMPARE(form.btnStartGame->text(), startGameBefore);
    // The background is held at time 1.0.
    QCOMPARE(backgroundOf(&preview.window)->fixedTime, 1.0);
    // Exactly one file was written, into the temporary folder.
    QCOMPARE(entries(QDir::currentPath()), QStringList{kFirstScreenshot});

    // The screenshot is the frozen window: nothing moves any more.
    const QImage screenshot(folder.path(kFirstScreenshot), "PNG");
    // It is 960 by 640.
    QCOMPARE(screenshot.size(), QSize(960, 640));
    // Gives any timer still running 200 ms to change something.
    QTest::qWait(200);
    // The total bar still reads 72.
    QCOMPARE(form.downloadProgress_Total->value(), 72);
    // The file still matches a fresh grab, so nothing moved after the screenshot.
    QCOMPARE(argb(screenshot), argb(preview.window.grab().toImage()));

    // The frozen status lines are drawn over the background.
    const QImage background = argb(backgroundOf(&preview.window)->renderFrame(1.0));
    // Checks both status lines.
    for (QLabel *label : {form.lblUpdateMsg1, form.lblUpdateMsg2}) {
        // The label's area in the window.
        const QRect area = label->geometry();
        // The label is visible.
        QVERIFY(label->isVisible());
        // Within each label's area the screenshot differs from the background alone, so the
        // label's text is part of the picture.
        QVERIFY(argb(screenshot).copy(area) != background.copy(area));
    }
}

// Runs the self-test in verify mode in-process and checks the state it leaves and that the
// report's pixel count matches the two renderings.
void SelfTestTest::verifyLeavesTheWindowAsDescribed()
{
    // Output goes to a temporary folder.
    InFolder folder;
    // A fresh preview window.
    PreviewWindow preview;
    // Shown before the self-test runs.
    preview.show();
    // Where the window starts.
    const QPoint start = preview.window.pos();

    // The last argument true selects verify mode; 0 means every check passed.
    QCOMPARE(runSelfTest(&preview.window, &preview.form, preview.progressTimer, true), 0);
    // The window is left moved by 30 to the right and 20 down from where it was shown.
    QCOMPARE(preview.window.pos(), start + QPoint(30, 20));
    // The 1024 resolution is left checked.
    QVERIFY(preview.form.rbtnResolution1024->isChecked());
    // And the 800 one unchecked.
    QVERIFY(!preview.form.rbtnResolution800->isChecked());
    // The start/stop button's text is left as after a snapshot.
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    // The progress timer is stopped.
    QVERIFY(!preview.progressTimer->isActive());
    // The total bar reads 72.
    QCOMPARE(preview.form.downloadProgress_Total->value(), 72);

    // The background widget.
    VelmoraAnimatedFrame *background = backgroundOf(&preview.window);
    // The saved frame is the background rendered at time 2.4.
    QCOMPARE(argb(QImage(folder.path(QStringLiteral("animation_frame_b.png")), "PNG")),
             argb(background->renderFrame(2.4)));

    // The count is of the two renderings the report names.
    const QImage a = background->renderFrame(1.0);
    // The rendering at time 2.4.
    const QImage b = background->renderFrame(2.4);
    // Counts pixels that differ between the two renderings.
    int changed = 0;
    // Every pixel is compared, one by one.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    // The report that verify mode wrote.
    const QJsonObject report = readReport(folder.path(QStringLiteral("verification.json")));
    // The report's count equals the count of differing pixels.
    QCOMPARE(report.value("animated_pixels").toInt(), changed);
    // The report says passed.
    QCOMPARE(report.value("passed"), QJsonValue(true));
}

// Each row breaks one thing before the verify run; criterion names the report key that must turn
// false, and empty means all checks pass.
void SelfTestTest::criterionCanFail_data()
{
    // The name of what is broken.
    QTest::addColumn<QString>("fault");
    // The key that must fail, or empty.
    QTest::addColumn<QString>("criterion");

    // Nothing broken: every check passes.
    QTest::newRow("nothing broken") << "" << "";
    // Buttons that touch but do not overlap are allowed.
    QTest::newRow("buttons touching") << "buttons touching" << "";
    // Overlapping buttons fail the button check.
    QTest::newRow("buttons overlapping") << "buttons overlapping" << "five_ordered_enabled_buttons";
    // A hidden button fails it.
    QTest::newRow("button hidden") << "button hidden" << "five_ordered_enabled_buttons";
    // A disabled button fails it.
    QTest::newRow("button disabled") << "button disabled" << "five_ordered_enabled_buttons";
    // Non-exclusive radio buttons fail the radio check.
    QTest::newRow("radio not exclusive") << "radio not exclusive" << "radio_exclusion";
    // A start/stop button with no connected handler fails the toggle check.
    QTest::newRow("start/stop without handler") << "start/stop without handler" << "restart_stop_toggle";
    // A swallowed press fails the drag check.
    QTest::newRow("press swallowed") << "press swallowed" << "window_drag";
    // A swallowed move fails it too.
    QTest::newRow("move swallowed") << "move swallowed" << "window_drag";
    // No icon fails the icon check.
    QTest::newRow("no icon") << "no icon" << "icon_loaded";
    // A fully transparent background fails the animated-pixels check.
    QTest::newRow("art without coverage") << "art without coverage" << "animated_pixels";
}

// Applies the row's fault to a fresh window, runs verify mode, and checks the report key by key.
void SelfTestTest::criterionCanFail()
{
    // What is broken.
    QFETCH(QString, fault);
    // The key that must fail.
    QFETCH(QString, criterion);

    // The report lands in a temporary folder.
    InFolder folder;
    // A fresh preview window.
    PreviewWindow preview;
    // Shown before the self-test runs.
    preview.show();
    // The window's widgets.
    Ui_Updater &form = preview.form;
    // Held for the whole row, so a swallowing filter stays installed during the self-test and is
    // removed when the row ends.
    std::unique_ptr<EventEater> eater;

    // btnStartGame ends at x 563 and btnStartStop starts at 717: the button
    // between them may start right after the one but not on its last column.
    const int startGameRight = form.btnStartGame->geometry().right();
    // Starts on the first free column: touching, allowed.
    if (fault == "buttons touching") {
        // Moved to touch the start-game button.
        form.btnOpenConfigDlg->move(startGameRight + 1, form.btnOpenConfigDlg->y());
    } else if (fault == "buttons overlapping") {
        // Moved to share one column.
        form.btnOpenConfigDlg->move(startGameRight, form.btnOpenConfigDlg->y());
    } else if (fault == "button hidden") {
        // btnBatAuto is hidden.
        form.btnBatAuto->hide();
    } else if (fault == "button disabled") {
        // btnOpenConfigDlg is disabled.
        form.btnOpenConfigDlg->setEnabled(false);
    } else if (fault == "radio not exclusive") {
        // The 800 radio no longer unchecks the others.
        form.rbtnResolution800->setAutoExclusive(false);
    } else if (fault == "start/stop without handler") {
        // Removes every connection from btnStartStop's signals.
        QObject::disconnect(form.btnStartStop, nullptr, nullptr, nullptr);
    } else if (fault == "press swallowed") {
        // The filter is installed for the row.
        eater = std::make_unique<EventEater>(QEvent::MouseButtonPress);
    } else if (fault == "move swallowed") {
        // The filter is installed for the row.
        eater = std::make_unique<EventEater>(QEvent::MouseMove);
    } else if (fault == "no icon") {
        // An empty icon.
        preview.window.setWindowIcon(QIcon());
    } else if (fault == "art without coverage") {
        // A fully transparent image.
        QImage clear(960, 640, QImage::Format_ARGB32);
        // Every pixel transparent.
        clear.fill(Qt::transparent);
        // Saved as the new background's art.
        QVERIFY(clear.save(folder.path(QStringLiteral("clear.png"))));
        // The existing background widget is deleted first, so backgroundOf finds only the one
        // attached next.
        delete backgroundOf(&preview.window);
        // A new background drawn from the transparent image.
        attachAnimatedFrame(form.centralWidget, folder.path(QStringLiteral("clear.png")));
        // The new background is in place.
        QVERIFY(backgroundOf(&preview.window));
    } else {
        // Any name not handled above fails the row.
        QVERIFY(fault.isEmpty());
    }

    // Verify mode with the fault in place.
    const int code = runSelfTest(&preview.window, &form, preview.progressTimer, true);
    // The report, read from the temporary folder.
    const QJsonObject report = readReport(folder.path(QStringLiteral("verification.json")));
    // A failed check still writes every key.
    QCOMPARE(report.keys(), kReportKeys);
    // Exit code 2 marks a failed criterion; 0 means all passed.
    QCOMPARE(code, criterion.isEmpty() ? 0 : 2);
    // passed is true only when no criterion failed.
    QCOMPARE(report.value("passed"), QJsonValue(criterion.isEmpty()));
    // alpha_changes stays 0 in every row.
    QCOMPARE(report.value("alpha_changes"), QJsonValue(0));
    // The pixel count stays above 100 in every row except the transparent background.
    QCOMPARE(report.value("animated_pixels").toInt() > 100, criterion != "animated_pixels");
    // Every boolean check except passed, which is covered above, is true unless it is the row's
    // criterion.
    for (const QString &name : kReportKeys.mid(2)) {
        if (name != QStringLiteral("passed"))
            QCOMPARE(report.value(name), QJsonValue(name != criterion));
    }
}

PREVIEW_TEST_MAIN(SelfTestTest)
#include "tst_selftest.moc"
