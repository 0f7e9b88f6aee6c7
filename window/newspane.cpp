/*
 * Supplies the news pane's HTML and CSS and loads them into the web view. The interim page is a
 * plain list with its own inline style. The final page has three items, and its style sheet is the
 * shared base CSS plus one rule per item. Each of those rules embeds a thumbnail cropped from the
 * art image as base64 PNG. Pages are set with an empty base URL and use demo: links, which
 * loadInterimNews makes the page hand to the view's linkClicked signal instead of following.
 */
#include "window/newspane.h"

#include <QBuffer>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// The !important flags let these rules win over the page's own styles, whether the sheet is
// inlined or set as a user style sheet. The 106x45 a:before box is where buildNewsStyleSheet
// places each thumbnail.
const char kBaseCss[] =
    "html,body{margin:0!important;padding:0!important;background:transparent!important;"
    "color:#fff0d5!important;font:13px Georgia!important;}"
    "ul{margin:0!important;padding:0!important;list-style:none!important;}"
    "li{margin:0!important;padding:0!important;border-bottom:1px solid #79654d!important;}"
    "a{display:block!important;box-sizing:border-box;height:54px!important;"
    "line-height:18px!important;padding:4px 3px!important;color:#ffe2a7!important;"
    "text-decoration:none!important;overflow:hidden!important;background:transparent!important;}"
    "a:hover{background:rgba(221,170,100,.16)!important;}"
    "a:before{content:'';display:block;float:left;width:106px;height:45px;margin-right:12px;"
    "border:1px solid #ab8952;background-size:cover;background-position:center;}"
    ".title{display:block!important;white-space:normal!important;font:bold 16px Georgia!important;"
    "line-height:20px!important;}"
    "small,.date{float:none!important;display:block;color:#e7dccb!important;"
    "font:11px Georgia!important;line-height:18px!important;}"
    ".date{float:right!important;font-size:10px!important;}"
    ".bullet{display:none!important;}";

// Thumbnail crops in the pixels of the full-size art, one per news item.
const QRect kThumbnails[] = {
    QRect(1090, 125, 225, 120),
    QRect(580, 30, 170, 100),
    QRect(1230, 630, 200, 110),
};
// Twice the 106x45 a:before box in each direction, so background-size:cover shows each thumbnail
// scaled down by half.
const QSize kThumbnailSize(212, 90);

} // namespace

// Each link's date sits in a small floated right, so it ends up at the right edge of its row.
QString interimNewsDocument()
{
    return QStringLiteral(
        "<html><head><meta charset='utf-8'><style>"
        "body{margin:0;background:#101a1b;color:#ead9b8;font:12px Tahoma;}"
        "a{display:block;padding:9px 8px;color:#e4d5b5;text-decoration:none;"
        "border-bottom:1px solid #38433c;}"
        "a:hover{background:#36483e;color:#fff0c0;}"
        "small{float:right;color:#9ca99d;font-size:10px;}"
        "b{color:#d5b879;margin-right:6px;}"
        "p{margin:7px 8px;color:#8c9c91;font-size:10px;}"
        "</style></head><body>"
        "<a href='demo:news1'><small>08/11</small><b>◆</b>Khai mở tính năng Liên Đấu</a>"
        "<a href='demo:news2'><small>08/11</small><b>◆</b>Lịch Công Thành Chiến tuần này</a>"
        "<a href='demo:news3'><small>07/11</small><b>◆</b>Quà tặng tân thủ · Giftcode</a>"
        "<a href='demo:news4'><small>06/11</small><b>◆</b>Hướng dẫn tải và cài đặt</a>"
        "<p>DEMO GIAO DIỆN · Không kết nối máy chủ</p>"
        "</body></html>");
}

// Unstyled on its own: finalNewsHtml inlines the style before "</head>". The three list items pair
// with the three kThumbnails crops through nth-child.
QString finalNewsDocument()
{
    return QStringLiteral(
        "<html><head><meta charset='utf-8'></head><body><ul>"
        "<li><a href='demo:news1'><span class='title'>Khai Mở Server Mới: Velmora 01</span>"
        "<small>Tham gia giang hồ và nhận quà tân thủ</small></a></li>"
        "<li><a href='demo:news2'><span class='title'>Sự Kiện Đua Top Lực Chiến</span>"
        "<small>Tranh tài cao thủ, chinh phục phần thưởng</small></a></li>"
        "<li><a href='demo:news3'><span class='title'>Cập Nhật Phiên Bản Mới</span>"
        "<small>Tải bản cập nhật để trải nghiệm ngay</small></a></li>"
        "</ul></body></html>");
}

QByteArray newsBaseCss()
{
    return QByteArray(kBaseCss);
}

// Crops are in source pixels and are stretched to 212x90 ignoring aspect ratio; for example, the
// 225x120 crop is squeezed to 212x90. Each crop yields a rule li:nth-child(n) a:before with the
// PNG as a base64 data URL, where n counts from 1 in kThumbnails order.
QByteArray buildNewsStyleSheet(const QString &artPath)
{
    // An unreadable path gives a null image. The loop still emits one rule per crop, holding
    // whatever bytes save wrote.
    const QImage art(artPath);
    QByteArray sheet = newsBaseCss();
    int item = 1;
    for (const QRect &crop : kThumbnails) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        art.copy(crop)
            .scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(&buffer, "PNG", -1);
        sheet += "li:nth-child(" + QByteArray::number(item++)
                 + ") a:before{background-image:url(data:image/png;base64," + png.toBase64() + ");}";
    }
    return sheet;
}

QString finalNewsHtml(const QString &artPath)
{
    QString document = finalNewsDocument();
    const QString style = QString::fromUtf8(buildNewsStyleSheet(artPath));
    // Replaces each "</head>"; finalNewsDocument holds exactly one.
    document.replace(QStringLiteral("</head>"),
                     QStringLiteral("<style>") + style + QStringLiteral("</style></head>"),
                     Qt::CaseSensitive);
    return document;
}

// A transparent Base brush and a non-opaque paint flag let the window background show through the
// page. The sheet is set as a user style sheet through a base64 data: URL, so it applies to every
// page later loaded into this view, not only the final one.
void setupNewsView(QWebView *view, const QString &artPath)
{
    QPalette palette = view->page()->palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::transparent));
    view->page()->setPalette(palette);
    view->setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QByteArray sheet = buildNewsStyleSheet(artPath);
    const QUrl url = QUrl::fromEncoded("data:text/css;base64," + sheet.toBase64(), QUrl::TolerantMode);
    view->settings()->setUserStyleSheetUrl(url);
}

void loadInterimNews(QWebView *view)
{
    view->setHtml(interimNewsDocument(), QUrl());
    // With all links delegated, clicks emit QWebView::linkClicked and never navigate;
    // setupInteractiveDemo answers them with a toast.
    view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // Delegation covers link clicks only; the view's context menu ("Open
    // Link", "Reload", ...) and a URL dropped on it load as other navigations.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setAcceptDrops(false);
    // Both scroll bars stay off, so content taller than the view is clipped rather than scrolled.
    view->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    view->page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
}

void loadFinalNews(QWebView *view, const QString &artPath)
{
    // setHtml keeps the same page, so the link delegation loadInterimNews set on it still applies.
    view->setHtml(finalNewsHtml(artPath), QUrl());
}
