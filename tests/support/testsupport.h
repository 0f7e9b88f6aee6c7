#pragma once

#include "app/startup.h"
#include "window/demowindow.h"
#include "window/ui_updater.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class QTimer;

// Gives the suite (and every program run it starts) its own runtime, cache,
// home and settings folders (QtWebKit's GStreamer writes a registry into the
// cache), the project's font configuration, and the offscreen platform
// unless the suite was started on another one.
void prepareTestEnvironment();

// Registers the embedded bold face, as the program does before its window.
void registerProgramFont();

#define PREVIEW_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char *argv[])                                                                 \
    {                                                                                                \
        prepareTestEnvironment();                                                                    \
        QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);                          \
        QApplication app(argc, argv);                                                                \
        registerProgramFont();                                                                       \
        TestClass test;                                                                              \
        return QTest::qExec(&test, argc, argv);                                                      \
    }

// The window built the way the program builds it, not yet shown.
struct PreviewWindow
{
    DemoWindow window;
    Ui_Updater form;
    SavedSheets savedSheets;
    QTimer *progressTimer;

    PreviewWindow();
    // Shows the window and processes pending events once, as the program does.
    void show();
};

// One run of the built program.
struct ProgramRun
{
    int exitCode = -1;
    bool finished = false;
    QString folder; // the working directory it ran in
    QByteArray errorOutput;
    qint64 milliseconds = 0;
    std::shared_ptr<QTemporaryDir> keep;

    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }
};

// Runs the program with the arguments in a fresh temporary folder (or in
// workingDirectory when given), with the test's platform and folders, plus
// the given environment changes; a variable mapped to a null QString is removed.
ProgramRun runProgram(const QStringList &arguments, const QMap<QString, QString> &environment = {},
                      const QString &workingDirectory = QString(), int timeoutMs = 60000);

QString sourcePath(const QString &relative);

// The position in the update cycle that the two progress bars show, while it
// is downloading or earlier (a below 200); -1 past that.
int shownPosition(const Ui_Updater &form);

// The smallest rectangle that holds every pixel in which the two images
// differ, looking only inside area (the whole image when area is null).
QRect changedArea(const QImage &a, const QImage &b, const QRect &area = QRect());
