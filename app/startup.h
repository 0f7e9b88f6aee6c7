#pragma once

#include <QMap>
#include <QString>

class DemoWindow;
class QAbstractButton;
class QTimer;
struct Ui_Updater;

using SavedSheets = QMap<QAbstractButton *, QString>;

// Builds the form on the window and turns it into the preview, up to the
// point where main shows it. Returns the progress timer, or null.
QTimer *assemblePreview(DemoWindow *window, Ui_Updater *form, SavedSheets *savedSheets);
