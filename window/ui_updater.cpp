/*
 * Builds the Updater main window by hand. The 960x640 window's central widget holds each control
 * at a fixed absolute position; widgets the design does not show are kept as hidden 1x1
 * placeholders at the origin. setupUi creates each widget as a named child, raises them in
 * creation order, fills texts and style sheets through retranslateUi, and then connects slots by
 * object name. retranslateUi takes its strings and style sheets from FormText through the
 * translator. It can run again to re-apply them, but only after setupUi has created the widgets.
 */
#include "window/ui_updater.h"

#include "images/imagework.h"
#include "window/formtexts.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QWebView>

namespace {

// The same gold brush goes into all three colour groups, so disabled labels keep their gold text.
QPalette goldTextPalette()
{
    QPalette palette;
    QBrush gold(QColor(244, 207, 143, 255));
    gold.setStyle(Qt::SolidPattern);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, gold);
        palette.setBrush(group, QPalette::Text, gold);
        palette.setBrush(group, QPalette::ButtonText, gold);
    }
    return palette;
}

// Active and inactive groups share light grey text. The disabled group dims text to grey 120 but
// keeps BrightText and the unfilled base.
QPalette browserPalette()
{
    const auto solid = [](int r, int g, int b) {
        QBrush brush(QColor(r, g, b, 255));
        brush.setStyle(Qt::SolidPattern);
        return brush;
    };
    // A black base that is not filled: the browsers stay see-through.
    QBrush base(QColor(0, 0, 0, 255));
    base.setStyle(Qt::NoBrush);

    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setBrush(group, QPalette::WindowText, solid(202, 202, 202));
        palette.setBrush(group, QPalette::Text, solid(202, 202, 202));
        palette.setBrush(group, QPalette::BrightText, solid(202, 202, 202));
        palette.setBrush(group, QPalette::ButtonText, solid(200, 200, 200));
        palette.setBrush(group, QPalette::Base, base);
    }
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, solid(120, 120, 120));
    palette.setBrush(QPalette::Disabled, QPalette::Text, solid(120, 120, 120));
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, solid(120, 120, 120));
    palette.setBrush(QPalette::Disabled, QPalette::BrightText, solid(202, 202, 202));
    palette.setBrush(QPalette::Disabled, QPalette::Base, base);
    return palette;
}

// Fixes both directions at the size hint, while keeping whatever height-for-width flag the widget
// already had.
void setFixedSizePolicy(QWidget *widget)
{
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

// Weights are on the 0–99 scale QFont uses here: 50 is QFont::Normal and 75 is QFont::Bold.
QFont fontWithWeight(int weight)
{
    QFont font;
    font.setWeight(weight);
    return font;
}

QFont fontWithSizeAndWeight(int pointSize, int weight)
{
    QFont font;
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

// The object name is what connectSlotsByName and style sheet #name selectors match on; the parent
// takes ownership of the new widget.
template <typename W>
W *createChild(QWidget *parent, const char *name)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Both browsers are parked hidden at 1x1, with no frame or scroll bars. The palette's unfilled
// Base brush would keep them see-through if they were shown.
void setUpBrowser(QTextBrowser *browser, const QPalette &palette)
{
    browser->setGeometry(QRect(0, 0, 1, 1));
    setFixedSizePolicy(browser);
    browser->setPalette(palette);
    QFont font;
    font.setPointSize(10);
    browser->setFont(font);
    browser->setFrameShape(QFrame::NoFrame);
    browser->setLineWidth(0);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setVisible(false);
}

// Local shorthand that looks each string up in the FormText::context translation context, with no
// disambiguation and no plural count.
QString tr(const char *source)
{
    return QCoreApplication::translate(FormText::context, source, nullptr, -1);
}

} // namespace

// Call this once, before setupInteractiveDemo or anything else that reads the widget pointers.
void Ui_Updater::setupUi(QMainWindow *updater)
{
    // An existing object name is kept; only an unnamed window is renamed "Updater".
    if (updater->objectName().isEmpty())
        updater->setObjectName(QString::fromLatin1("Updater"));
    // Application-modal, so the application's other windows take no input while this one is shown.
    updater->setWindowModality(Qt::ApplicationModal);
    updater->resize(960, 640);
    QFont windowFont;
    // Children that set no font of their own, such as btnBatAuto and the radio buttons, inherit
    // this 6-point font.
    windowFont.setPointSize(6);
    updater->setFont(windowFont);
    // Mouse tracking makes the window receive move events even when no button is pressed.
    updater->setMouseTracking(true);
    updater->setContextMenuPolicy(Qt::NoContextMenu);
    QIcon icon;
    icon.addPixmap(pixmapInOnePiece(QString::fromLatin1(FormText::iconPath)), QIcon::Normal, QIcon::Off);
    updater->setWindowIcon(icon);
    updater->setStyleSheet(QString::fromLatin1(""));
    updater->setAnimated(true);

    centralWidget = createChild<QWidget>(updater, "centralWidget");
    setFixedSizePolicy(centralWidget);

    const QPalette gold = goldTextPalette();
    const QPalette browser = browserPalette();
    const QCursor hand(Qt::PointingHandCursor);

    lblUpdateMsg2 = createChild<QLabel>(centralWidget, "lblUpdateMsg2");
    // The two status lines sit at y 451 and y 496, around the total bar at y 480; only this lower
    // line is right-aligned.
    lblUpdateMsg2->setGeometry(QRect(218, 496, 540, 15));
    lblUpdateMsg2->setPalette(gold);
    lblUpdateMsg2->setFont(fontWithSizeAndWeight(8, 75));
    lblUpdateMsg2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUpdateMsg2->setVisible(true);

    releaseNotes = createChild<QTextBrowser>(centralWidget, "releaseNotes");
    setUpBrowser(releaseNotes, browser);

    streamedMessages = createChild<QTextBrowser>(centralWidget, "streamedMessages");
    setUpBrowser(streamedMessages, browser);

    btnStartGame = createChild<QPushButton>(centralWidget, "btnStartGame");
    btnStartGame->setGeometry(QRect(401, 515, 163, 51));
    btnStartGame->setFont(fontWithSizeAndWeight(12, 75));
    btnStartGame->setCursor(hand);
    btnStartGame->setVisible(true);

    lblUpdateMsg1 = createChild<QLabel>(centralWidget, "lblUpdateMsg1");
    lblUpdateMsg1->setGeometry(QRect(218, 451, 540, 20));
    lblUpdateMsg1->setPalette(gold);
    lblUpdateMsg1->setFont(fontWithSizeAndWeight(8, 75));
    lblUpdateMsg1->setVisible(true);

    btnStartStop = createChild<QPushButton>(centralWidget, "btnStartStop");
    btnStartStop->setEnabled(true);
    btnStartStop->setGeometry(QRect(717, 527, 119, 31));
    btnStartStop->setFont(fontWithWeight(75));
    btnStartStop->setCursor(hand);
    btnStartStop->setVisible(true);

    btnExit = createChild<QPushButton>(centralWidget, "btnExit");
    btnExit->setEnabled(true);
    btnExit->setGeometry(QRect(846, 130, 29, 27));
    btnExit->setFont(fontWithWeight(75));
    btnExit->setCursor(hand);
    btnExit->setVisible(true);

    // Starts on about:blank until other code loads a page into it.
    webView = createChild<QWebView>(centralWidget, "webView");
    webView->setGeometry(QRect(414, 212, 422, 168));
    webView->setUrl(QUrl(QString::fromLatin1("about:blank")));
    webView->setVisible(true);

    btnHide = createChild<QPushButton>(centralWidget, "btnHide");
    btnHide->setEnabled(true);
    btnHide->setGeometry(QRect(811, 130, 29, 27));
    btnHide->setFont(fontWithWeight(75));
    btnHide->setCursor(hand);
    btnHide->setVisible(true);

    btnBatAuto = createChild<QPushButton>(centralWidget, "btnBatAuto");
    btnBatAuto->setGeometry(QRect(261, 527, 115, 31));
    btnBatAuto->setCursor(hand);
    btnBatAuto->setVisible(true);

    // An 8-pixel bar with its text hidden; tickDemoProgress drives it from 0 to 100.
    downloadProgress_Total = createChild<QProgressBar>(centralWidget, "downloadProgress_Total");
    downloadProgress_Total->setGeometry(QRect(220, 480, 538, 8));
    downloadProgress_Total->setFocusPolicy(Qt::NoFocus);
    downloadProgress_Total->setValue(0);
    downloadProgress_Total->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    downloadProgress_Total->setTextVisible(false);
    downloadProgress_Total->setOrientation(Qt::Horizontal);
    downloadProgress_Total->setInvertedAppearance(false);
    downloadProgress_Total->setTextDirection(QProgressBar::TopToBottom);
    downloadProgress_Total->setVisible(true);

    // Stays hidden at 1x1, even though the progress ticks still set its value.
    downloadProgress_Current = createChild<QProgressBar>(centralWidget, "downloadProgress_Current");
    downloadProgress_Current->setGeometry(QRect(0, 0, 1, 1));
    QFont fileBarFont;
    fileBarFont.setFamily(QString::fromLatin1("MS Shell Dlg 2"));
    fileBarFont.setPointSize(8);
    fileBarFont.setWeight(50);
    fileBarFont.setStyle(QFont::StyleNormal);
    fileBarFont.setWeight(9);
    downloadProgress_Current->setFont(fileBarFont);
    downloadProgress_Current->setFocusPolicy(Qt::NoFocus);
    downloadProgress_Current->setLayoutDirection(Qt::LeftToRight);
    downloadProgress_Current->setAutoFillBackground(false);
    downloadProgress_Current->setValue(0);
    downloadProgress_Current->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    downloadProgress_Current->setTextVisible(true);
    downloadProgress_Current->setOrientation(Qt::Horizontal);
    downloadProgress_Current->setInvertedAppearance(false);
    downloadProgress_Current->setVisible(false);

    // The 1024 option starts checked. Both radio buttons have centralWidget as their parent, so
    // Qt's default auto-exclusivity makes them one group.
    rbtnResolution1024 = createChild<QRadioButton>(centralWidget, "rbtnResolution1024");
    rbtnResolution1024->setGeometry(QRect(466, 404, 190, 25));
    rbtnResolution1024->setChecked(true);
    rbtnResolution1024->setCursor(hand);
    rbtnResolution1024->setVisible(true);

    rbtnResolution800 = createChild<QRadioButton>(centralWidget, "rbtnResolution800");
    rbtnResolution800->setGeometry(QRect(658, 404, 190, 25));
    rbtnResolution800->setCursor(hand);
    rbtnResolution800->setVisible(true);

    btnOpenConfigDlg = createChild<QPushButton>(centralWidget, "btnOpenConfigDlg");
    btnOpenConfigDlg->setEnabled(true);
    btnOpenConfigDlg->setGeometry(QRect(579, 527, 121, 31));
    btnOpenConfigDlg->setFont(fontWithWeight(50));
    btnOpenConfigDlg->setCursor(hand);
    btnOpenConfigDlg->setVisible(true);

    toolButton_fan_1 = createChild<QLabel>(centralWidget, "toolButton_fan_1");
    toolButton_fan_1->setGeometry(QRect(0, 0, 1, 1));
    toolButton_fan_1->setVisible(false);

    // Push buttons used as hidden captions; setupInteractiveDemo skips this one and
    // lblTotalProcess when restyling buttons.
    lblCurrentProcess = createChild<QPushButton>(centralWidget, "lblCurrentProcess");
    lblCurrentProcess->setGeometry(QRect(0, 0, 1, 1));
    lblCurrentProcess->setVisible(false);

    lblTotalProcess = createChild<QPushButton>(centralWidget, "lblTotalProcess");
    lblTotalProcess->setGeometry(QRect(0, 0, 1, 1));
    lblTotalProcess->setVisible(false);

    // This label and the four tia/since labels take their sheets straight from FormText as UTF-8,
    // outside retranslateUi, so retranslating leaves those sheets alone.
    label = createChild<QLabel>(centralWidget, "label");
    label->setGeometry(QRect(0, 0, 1, 1));
    label->setStyleSheet(QString::fromUtf8(FormText::labelSheet));
    label->setVisible(false);

    btnOpenAutoPK = createChild<QPushButton>(centralWidget, "btnOpenAutoPK");
    btnOpenAutoPK->setEnabled(true);
    btnOpenAutoPK->setGeometry(QRect(129, 527, 117, 31));
    btnOpenAutoPK->setFont(fontWithWeight(50));
    btnOpenAutoPK->setCursor(hand);
    btnOpenAutoPK->setVisible(true);

    tia2 = createChild<QLabel>(centralWidget, "tia2");
    tia2->setGeometry(QRect(0, 0, 1, 1));
    tia2->setStyleSheet(QString::fromUtf8(FormText::tia2Sheet));
    tia2->setVisible(false);

    since = createChild<QLabel>(centralWidget, "since");
    since->setGeometry(QRect(0, 0, 1, 1));
    since->setStyleSheet(QString::fromUtf8(FormText::sinceSheet));
    since->setVisible(false);

    tia1 = createChild<QLabel>(centralWidget, "tia1");
    tia1->setGeometry(QRect(0, 0, 1, 1));
    tia1->setStyleSheet(QString::fromUtf8(FormText::tia1Sheet));
    tia1->setVisible(false);

    since_2 = createChild<QLabel>(centralWidget, "since_2");
    since_2->setGeometry(QRect(0, 0, 1, 1));
    since_2->setStyleSheet(QString::fromUtf8(FormText::since2Sheet));
    since_2->setVisible(false);

    // The window takes ownership of centralWidget and, through it, of every widget created above.
    updater->setCentralWidget(centralWidget);

    // Raising in creation order keeps the stacking order of creation.
    const std::initializer_list<QWidget *> rows = {
        lblUpdateMsg2, releaseNotes, streamedMessages, btnStartGame, lblUpdateMsg1,
        btnStartStop, btnExit, webView, btnHide, btnBatAuto, downloadProgress_Total,
        downloadProgress_Current, rbtnResolution1024, rbtnResolution800, btnOpenConfigDlg,
        toolButton_fan_1, lblCurrentProcess, lblTotalProcess, label, btnOpenAutoPK,
        tia2, since, tia1, since_2};
    // Each raise puts its widget on top, so since_2 ends up uppermost.
    for (QWidget *widget : rows)
        widget->raise();

    // Runs before connectSlotsByName, so texts and sheets are in place before any slot can fire.
    retranslateUi(updater);

    // Connects updater's slots named on_<objectName>_<signal> to the matching children, which is
    // why createChild names every widget.
    QMetaObject::connectSlotsByName(updater);
}

// Needs the widgets created by setupUi. Running it again resets both status lines to empty and
// replaces the sheets setupInteractiveDemo set on the buttons and radio buttons.
void Ui_Updater::retranslateUi(QMainWindow *updater)
{
    using namespace FormText;
    updater->setWindowTitle(tr(windowTitle));
    centralWidget->setStyleSheet(tr(centralWidgetSheet));
    lblUpdateMsg2->setStyleSheet(tr(statusLineSheet));
    // The status lines start empty; the progress ticks fill them.
    lblUpdateMsg2->setText(QString());
    btnStartGame->setStyleSheet(tr(startGameSheet));
    btnStartGame->setText(tr(startGame));
    lblUpdateMsg1->setStyleSheet(tr(statusLineSheet));
    lblUpdateMsg1->setText(QString());
    btnStartStop->setStyleSheet(tr(actionButtonSheet));
    btnStartStop->setText(tr(startStop));
    btnExit->setStyleSheet(tr(windowButtonSheet));
    // The window buttons get no text; their look comes only from the shared windowButtonSheet.
    btnExit->setText(QString());
    webView->setStyleSheet(tr(webViewSheet));
    btnHide->setStyleSheet(tr(windowButtonSheet));
    btnHide->setText(QString());
    btnBatAuto->setStyleSheet(tr(actionButtonSheet));
    btnBatAuto->setText(tr(batAuto));
    downloadProgress_Total->setStyleSheet(tr(totalBarSheet));
    // Both bars share one display format, but only the file bar could show it, since the total bar
    // hides its text.
    downloadProgress_Total->setFormat(tr(progressFormat));
    downloadProgress_Current->setStyleSheet(tr(fileBarSheet));
    downloadProgress_Current->setFormat(tr(progressFormat));
    rbtnResolution1024->setStyleSheet(tr(resolutionSheet));
    rbtnResolution1024->setText(tr(resolution1024));
    rbtnResolution800->setStyleSheet(tr(resolutionSheet));
    rbtnResolution800->setText(tr(resolution800));
    btnOpenConfigDlg->setStyleSheet(tr(actionButtonSheet));
    btnOpenConfigDlg->setText(tr(openConfig));
    toolButton_fan_1->setText(QString());
    lblCurrentProcess->setStyleSheet(tr(stepCaptionSheet));
    lblCurrentProcess->setText(tr(currentProcess));
    lblTotalProcess->setStyleSheet(tr(stepCaptionSheet));
    lblTotalProcess->setText(tr(totalProcess));
    label->setText(QString());
    btnOpenAutoPK->setStyleSheet(tr(actionButtonSheet));
    btnOpenAutoPK->setText(tr(openAutoPk));
    tia2->setText(QString());
    since->setText(QString());
    tia1->setText(QString());
    since_2->setText(QString());
}
