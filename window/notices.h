/*
 * Declares the toast callback type, the form-and-toast bundle the notice handlers take, and the
 * handlers setupInteractiveDemo connects to clicks.
 */
#pragma once

#include <functional>

class QString;
class QTimer;
class QUrl;
class QWidget;
struct Ui_Updater;

// showDemoToast bound to the main window.
using DemoToast = std::function<void(QWidget *anchor, const QString &text)>;

// Copied by value into each connection's lambda; form is only pointed to, not owned.
struct ToastCapture
{
    Ui_Updater *form;
    DemoToast toast;
};

void showDemoToast(QWidget *window, QWidget *anchor, const QString &text);

void onStartGameClicked(Ui_Updater *form, QTimer *progressTimer, const DemoToast &toast);
void onBatAutoClicked(const ToastCapture &capture);
void onOpenAutoPkClicked(const ToastCapture &capture);
void onNewsLinkClicked(const ToastCapture &capture, const QUrl &link);
