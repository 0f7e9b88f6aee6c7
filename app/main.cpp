/*
 * Starts the preview: assemblePreview builds the form on the window and returns its progress
 * timer, and then the window is shown. Without "--snapshot" or "--verify" the normal event loop
 * runs. With either flag, control passes to runSelfTest, and its return value becomes the exit
 * code.
 */
#include "app/selftest.h"
#include "app/startup.h"
#include "window/demowindow.h"
#include "window/ui_updater.h"

#include <QApplication>
#include <QFontDatabase>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication application(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/Res/UI_THORNVALE_NET/TAHOMABD.TTF"));

    DemoWindow window;
    Ui_Updater form;
    SavedSheets savedSheets;
    QTimer *progressTimer = assemblePreview(&window, &form, &savedSheets);

    window.show();
    // Runs the events that show() queued before the arguments are read or the self-test starts.
    QCoreApplication::processEvents();

    const QStringList arguments = QCoreApplication::arguments();
    // The match is case sensitive, so "--Verify" starts the normal event loop.
    const bool verify = arguments.contains(QStringLiteral("--verify"), Qt::CaseSensitive);
    const bool snapshot = arguments.contains(QStringLiteral("--snapshot"), Qt::CaseSensitive);
    if (!verify && !snapshot)
        return application.exec();
    return runSelfTest(&window, &form, progressTimer, verify);
}
