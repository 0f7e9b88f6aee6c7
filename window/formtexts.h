/*
 * Holds the form's visible texts and Qt style sheets as constants. The texts are meant to go to
 * QCoreApplication::translate under one shared context. The sheets fix the colours, fonts and
 * states of the labels, buttons, radio buttons and progress bars that sit over the painted art.
 * The last group holds sheets that point at images in the Qt resource system.
 */
#pragma once

// Every text and style sheet of the form "Updater", as UTF-8 source texts for
// QCoreApplication::translate. Vietnamese is stored precomposed (NFC).
namespace FormText {

// Qt looks up translations by context together with source text, so changing either string here
// stops an existing translation from matching.
inline constexpr char context[] = "Updater";

inline constexpr char windowTitle[] = "Velmora Dravon - Kestrine";
inline constexpr char startGame[] = "Bắt Đầu";
inline constexpr char startStop[] = "Chạy Lại";
inline constexpr char batAuto[] = "Auto Train";
// QProgressBar replaces %p with the current percentage.
inline constexpr char progressFormat[] = "%p%";
// These are the captions of the two resolution radio buttons.
inline constexpr char resolution1024[] = "CỬA SỔ GAME LỚN";
inline constexpr char resolution800[] = "CỬA SỔ GAME NHỎ";
inline constexpr char openConfig[] = "Cấu Hình";
inline constexpr char currentProcess[] = "Hiện tại";
inline constexpr char totalProcess[] = "Toàn bộ";
inline constexpr char openAutoPk[] = "Auto PK";

inline constexpr char statusLineSheet[] =
    "QLabel{background:transparent;color:#fff0d3;font:12px Tahoma;}";

// Hover and focus add a pale tint and a crimson border. While the button is pressed, the 2px top
// padding nudges the label down. The transparent border keeps the size steady when its colour
// appears.
inline constexpr char actionButtonSheet[] =
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:8px;"
    "color:#fff0d3;font:bold 19px \"Times New Roman\";padding:0;} "
    "QPushButton:hover,QPushButton:focus{background:rgba(255,238,177,40);border-color:#e95263;} "
    "QPushButton:pressed{background:rgba(30,12,3,55);padding-top:2px;} "
    "QPushButton:disabled{color:#a39987;background:rgba(20,15,12,35);}";

inline constexpr char windowButtonSheet[] =
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:13px;"
    "color:#fff1c9;font:bold 22px \"Times New Roman\";} "
    "QPushButton:hover{background:rgba(255,230,170,55);border-color:#e95263;}";

// The 16px indicator with its 2px border is rounded by a 9px radius. When checked, a radial
// gradient fills it with a pale centre inside a crimson band.
inline constexpr char resolutionSheet[] =
    "QRadioButton{color:#fff0d3;background:transparent;font:bold 13px \"Times New Roman\";"
    "spacing:8px;} "
    "QRadioButton::indicator{width:16px;height:16px;border:2px solid #e95263;"
    "border-radius:9px;background:#18202b;} "
    "QRadioButton::indicator:checked{background:qradialgradient(cx:.5,cy:.5,radius:.6,"
    "stop:0 #fff4bf,stop:.5 #e95263,stop:.7 #18202b);} "
    "QRadioButton:hover{color:white;}";

inline constexpr char stepCaptionSheet[] =
    "QPushButton{color:#dfc78f;border:0;background:transparent;text-align:left;"
    "font:12px Tahoma;}";

inline constexpr char centralWidgetSheet[] =
    "QWidget#centralWidget{background:transparent;border:0;} QLabel{color:#dfd7bf;}";

// This has the same states as actionButtonSheet, but with larger, dark text for the start button.
inline constexpr char startGameSheet[] =
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:8px;"
    "color:#462605;font:bold 30px \"Times New Roman\";padding:0;} "
    "QPushButton:hover,QPushButton:focus{background:rgba(255,238,177,40);border-color:#e95263;} "
    "QPushButton:pressed{background:rgba(30,12,3,55);padding-top:2px;} "
    "QPushButton:disabled{color:#644420;background:rgba(20,15,12,35);}";

inline constexpr char webViewSheet[] = "background:transparent;";

// The text colour is transparent, so the bar shows only its vertical crimson chunk.
inline constexpr char totalBarSheet[] =
    "QProgressBar{background:transparent;border:0;color:transparent;} "
    "QProgressBar::chunk{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
    "stop:0 #ffe5a3,stop:.4 #e95263,stop:1 #b72b39);border-radius:3px;}";

// The chunk gradient runs left to right, unlike the vertical one on the total bar.
inline constexpr char fileBarSheet[] =
    "QProgressBar{border:1px solid #7e795c;background:#071b21;color:transparent;} "
    "QProgressBar::chunk{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
    "stop:0 #8c753c,stop:1 #ebd49a);}";

// Set by setupUi itself on hidden labels, not translated.
inline constexpr char labelSheet[] =
    "QLabel\n{\n\tmargin:0;\n\tborder :0;\n border-radius: 10px;\n}";
// The urls starting with ':' are paths in the Qt resource system.
inline constexpr char tia2Sheet[] =
    "QLabel { \nbackground: url(:/data/Res/UI_THORNVALE_NET/tia2.png);\n"
    "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }";
inline constexpr char tia1Sheet[] =
    "QLabel { \nbackground: url(:/data/Res/UI_THORNVALE_NET/tia1.png);\n"
    "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }";
inline constexpr char sinceSheet[] = "image:url(:/data/Res/UI_THORNVALE_NET/banquyen.png)";
inline constexpr char since2Sheet[] = "image:url(:/data/Res/UI_THORNVALE_NET/since.png)";

// artgen writes the 256-pixel emblem to theme/icon.png under its resources folder, the same
// relative name as this path.
inline constexpr char iconPath[] = ":/theme/icon.png";

} // namespace FormText
