/*
 * Turns the generated form into the preview. It sets up the form on the window and puts the
 * animated background behind its widgets. The interactive demo set-up runs while each button keeps
 * its own style sheet. It then loads the news view, sets the icon and title, and rewires the
 * start/stop button to pause and resume the window's progress timer.
 */
#include "app/startup.h"

#include "images/imagework.h"
#include "background/animatedframe.h"
#include "window/demowindow.h"
#include "window/interactivedemo.h"
#include "window/newspane.h"
#include "window/simulatedupdate.h"
#include "window/ui_updater.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

QTimer *assemblePreview(DemoWindow *window, Ui_Updater *form, SavedSheets *savedSheets)
{
    const QString art = QStringLiteral(":/velmora_kestrine/background-v1.png");

    form->setupUi(window);
    installAnimatedBackground(form->centralWidget);

    // The demo gives every button a fallback sheet; the form's own sheets
    // win wherever the form has one.
    const QList<QAbstractButton *> buttons =
        window->findChildren<QAbstractButton *>(QString(), Qt::FindChildrenRecursively);
    // The sheets are read before setupInteractiveDemo runs; a button whose saved sheet is empty
    // keeps the sheet the demo gave it.
    for (QAbstractButton *button : buttons)
        savedSheets->insert(button, button->styleSheet());
    setupInteractiveDemo(window, form, QStringLiteral("#e95263"));
    for (auto it = savedSheets->cbegin(); it != savedSheets->cend(); ++it) {
        if (!it.value().isEmpty())
            it.key()->setStyleSheet(it.value());
    }

    setupNewsView(form->webView, art);
    loadFinalNews(form->webView, art);
    form->rbtnResolution1024->setChecked(true);
    window->setWindowIcon(QIcon(pixmapInOnePiece(QStringLiteral(":/theme/icon.png"))));
    window->setWindowTitle(QStringLiteral("Velmora Dravon - Kestrine · Preview"));

    // Pause and resume in place of the demo's restart.
    const QList<QTimer *> timers = window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    // The first direct QTimer child of the window. The background's timer belongs to the frame,
    // not the window, so this search never returns it.
    QTimer *progressTimer = timers.isEmpty() ? nullptr : timers.first();
    // Drops every connection from the button's signals, including any the demo made, so that only
    // the toggle below answers a click.
    QObject::disconnect(form->btnStartStop, nullptr, nullptr, nullptr);
    if (progressTimer) {
        form->btnStartStop->setText(QStringLiteral("Dừng Lại"));
        QObject::connect(form->btnStartStop, &QAbstractButton::clicked,
                         [progressTimer, form] { toggleDemoProgress(progressTimer, form); });
    }
    return progressTimer;
}
