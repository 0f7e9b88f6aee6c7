#pragma once

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QWebView;
class QWidget;

// The form "Updater": one pointer per widget, in the order of creation.
// The window owns the widgets; the record owns nothing.
struct Ui_Updater
{
    QWidget *centralWidget;
    QLabel *lblUpdateMsg2;
    QTextBrowser *releaseNotes;
    QTextBrowser *streamedMessages;
    QPushButton *btnStartGame;
    QLabel *lblUpdateMsg1;
    QPushButton *btnStartStop;
    QPushButton *btnExit;
    QWebView *webView;
    QPushButton *btnHide;
    QPushButton *btnBatAuto;
    QProgressBar *downloadProgress_Total;
    QProgressBar *downloadProgress_Current;
    QRadioButton *rbtnResolution1024;
    QRadioButton *rbtnResolution800;
    QPushButton *btnOpenConfigDlg;
    QLabel *toolButton_fan_1;
    QPushButton *lblCurrentProcess;
    QPushButton *lblTotalProcess;
    QLabel *label;
    QPushButton *btnOpenAutoPK;
    QLabel *tia2;
    QLabel *since;
    QLabel *tia1;
    QLabel *since_2;

    void setupUi(QMainWindow *updater);
    void retranslateUi(QMainWindow *updater);
};
