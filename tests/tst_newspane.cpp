/*
 * Tests the news pane: the sheet from buildNewsStyleSheet, a fixed base CSS followed by one base64
 * PNG thumbnail rule per item, and how the form's web view and a standalone view receive it.
 * Standalone views are built through loadInterimNews, setupNewsView and loadFinalNews in that
 * order. Other tests check how the pane behaves under clicks, navigation actions and the animated
 * background. Helpers in the anonymous namespace parse the sheet's tail into rules, render or grab
 * pages and compare pixels against layout constants taken from the base CSS. Missing-art tests
 * must register the expected QImage::scaled warnings before anything builds a sheet.
 */
#include "testsupport.h"

#include "background/animatedframe.h"
#include "window/newspane.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

// Registers QWebPage::WebAction as a metatype so it can be a QTest data column in
// navigationActionsFindNothingToLoad_data.
Q_DECLARE_METATYPE(QWebPage::WebAction)

namespace {

// Art the sheet is built from; thumbnailMatchesScaledCrop expects it to load at 1536x1024.
const QString kArt = QStringLiteral(":/velmora_kestrine/background-v1.png");
// A resource path that QImage cannot load, as missingArtLeavesEmptyPayloads asserts before relying
// on it.
const QString kMissingArt = QStringLiteral(":/velmora_kestrine/no-such-art.png");

// The exact text newsBaseCss must return, byte for byte; its length, 1075, is checked too, and the
// thumbnail rules are parsed from whatever follows this prefix in a built sheet.
const char kExpectedBaseCss[] =
    "html,body{margin:0!important;padding:0!important;background:transparent!important;color:#fff0d5!important;"
    "font:13px Georgia!important;}ul{margin:0!important;padding:0!important;list-style:none!important;}"
    "li{margin:0!important;padding:0!important;border-bottom:1px solid #79654d!important;}"
    "a{display:block!important;box-sizing:border-box;height:54px!important;line-height:18px!important;"
    "padding:4px 3px!important;color:#ffe2a7!important;text-decoration:none!important;"
    "overflow:hidden!important;background:transparent!important;}"
    "a:hover{background:rgba(221,170,100,.16)!important;}"
    "a:before{content:'';display:block;float:left;width:106px;height:45px;margin-right:12px;"
    "border:1px solid #ab8952;background-size:cover;background-position:center;}"
    ".title{display:block!important;white-space:normal!important;font:bold 16px Georgia!important;"
    "line-height:20px!important;}small,.date{float:none!important;display:block;color:#e7dccb!important;"
    "font:11px Georgia!important;line-height:18px!important;}.date{float:right!important;"
    "font-size:10px!important;}.bullet{display:none!important;}";

// Tool-tip text expected after a click on a news link.
const QString kNewsNotice = QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài");

// Layout that the base CSS gives each item, in page pixels: 54-pixel links
// with a 1-pixel border below, the thumbnail box 3 pixels in and 4 down.
const int kItemPitch = 55;
// The thumbnail's inside, without its border: the box at (3, 4) plus the 1-pixel border gives (4,
// 5), and width 106 and height 45 come from the a:before rule.
const QRect kThumbnailInterior(4, 5, 106, 45);
// The box with its border: 106 + 2 = 108 wide and 45 + 2 = 47 high, so its last column is 3 + 108
// - 1 = 110 and its last row 4 + 47 - 1 = 50.
const QRect kThumbnailBox(3, 4, 108, 47);

// One parsed nth-child rule: item is the 1-based child index, payload the base64 text still
// undecoded.
struct ThumbnailRule
{
    // Parsed from the digits, so a rule for item 2 gives 2, not an index.
    int item;
    QByteArray payload;
};

// Splits what follows the base CSS into thumbnail rules; fails unless the
// rules cover that text completely.
QList<ThumbnailRule> thumbnailRules(const QByteArray &tail, bool *complete)
{
    // Each match is anchored at the current offset, so rules must follow one another with nothing
    // between; the payload class allows zero characters, so a rule with an empty payload still
    // parses.
    static const QRegularExpression rule(QStringLiteral(
        R"(li:nth-child\((\d+)\) a:before\{background-image:url\(data:image/png;base64,([A-Za-z0-9+/=]*)\);\})"));
    const QString text = QString::fromLatin1(tail);
    QList<ThumbnailRule> rules;
    int offset = 0;
    // Stops at the first text that is not a rule; an empty tail gives no rules and complete set to
    // true.
    while (offset < text.size()) {
        const QRegularExpressionMatch match =
            rule.match(text, offset, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch())
            break;
        rules.append({match.captured(1).toInt(), match.captured(2).toLatin1()});
        offset = match.capturedEnd();
    }
    *complete = offset == text.size();
    return rules;
}

QImage renderPage(QWebView *view)
{
    // Sized to the page's viewport and cleared to transparent, so pixels the page does not paint
    // keep alpha 0, which hasOpaquePixel relies on.
    QImage image(view->page()->viewportSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->page()->mainFrame()->render(&painter);
    return image;
}

// A news view set up the way start-up sets up the form's pane, on its own.
std::unique_ptr<QWebView> standaloneNewsView(const QString &artPath)
{
    auto view = std::make_unique<QWebView>();
    // 422x168 is the viewport size that finalDocumentTextAndNoScrollBars asserts for the form's
    // pane.
    view->page()->setViewportSize(QSize(422, 168));
    // Interim document first, then set-up with the art, then the final document, the order the
    // form's pane goes through.
    loadInterimNews(view.get());
    setupNewsView(view.get(), artPath);
    loadFinalNews(view.get(), artPath);
    return view;
}

// Each build of the sheet scales three null crops.
void expectNullArtWarnings(int builds)
{
    // Each expected warning must be registered once per occurrence: builds of 2 register six
    // messages.
    for (int i = 0; i < 3 * builds; ++i)
        QTest::ignoreMessage(QtWarningMsg, "QImage::scaled: Image is a null image");
}

// True when any pixel inside rect, edges included, has non-zero alpha; QRect's right() and
// bottom() are inclusive, hence the <= bounds.
bool hasOpaquePixel(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// Decoded PNG of the 1-based item's thumbnail from a fresh build with kArt; a null QImage when the
// sheet holds fewer rules than item.
QImage thumbnail(int item)
{
    bool complete = false;
    const QList<ThumbnailRule> rules = thumbnailRules(buildNewsStyleSheet(kArt).mid(newsBaseCss().size()), &complete);
    return rules.size() < item ? QImage() : QImage::fromData(QByteArray::fromBase64(rules[item - 1].payload), "PNG");
}

// Mean absolute difference per channel, premultiplied, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both sides are premultiplied so that fully transparent pixels compare equal whatever their
    // colour channels held.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                   + qAbs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * left.width() * left.height());
}

QList<QRect> itemGeometries(QWebFrame *frame)
{
    QList<QRect> items;
    // Geometry of each list link in page coordinates, in document order.
    for (const QWebElement &link : frame->findAllElements(QStringLiteral("li > a")))
        items.append(link.geometry());
    return items;
}

} // namespace

class NewsPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void styleSheetIsBaseCssThenThreeRules();
    void thumbnailMatchesScaledCrop_data();
    void thumbnailMatchesScaledCrop();
    void userSheetAndInlineBlockCarryTheSameSheet();
    void missingArtLeavesEmptyPayloads();
    void missingArtChangesOnlyTheThumbnails();
    void interimStepAlone();
    void finalDocumentTextAndNoScrollBars();
    void linkClickOnlyNotifies_data();
    void linkClickOnlyNotifies();
    void navigationActionsFindNothingToLoad_data();
    void navigationActionsFindNothingToLoad();
    void backgroundShowsThroughThePane();
};

// The base CSS must match kExpectedBaseCss exactly, and the rest of the sheet must split
// completely into exactly three rules for items 1, 2 and 3 in that order, each with a non-empty
// payload.
void NewsPaneTest::styleSheetIsBaseCssThenThreeRules()
{
    const QByteArray expectedBase(kExpectedBaseCss);
    // Checks the expected constant itself, so an edit to it shows up here rather than only as a
    // sheet mismatch.
    QCOMPARE(expectedBase.size(), 1075);
    QCOMPARE(newsBaseCss(), expectedBase);

    const QByteArray sheet = buildNewsStyleSheet(kArt);
    QVERIFY(sheet.startsWith(expectedBase));
    bool complete = false;
    const QList<ThumbnailRule> rules = thumbnailRules(sheet.mid(expectedBase.size()), &complete);
    QVERIFY2(complete, "text after the base CSS that is not a thumbnail rule");
    QCOMPARE(rules.size(), 3);
    for (int i = 0; i < rules.size(); ++i) {
        QCOMPARE(rules[i].item, i + 1);
        QVERIFY(!rules[i].payload.isEmpty());
        // Standard padded base64 without line breaks survives a round trip.
        QCOMPARE(QByteArray::fromBase64(rules[i].payload).toBase64(), rules[i].payload);
    }
}

void NewsPaneTest::thumbnailMatchesScaledCrop_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QRect>("crop");
    // Crop rectangles in the 1536x1024 art, one per item.
    QTest::newRow("item 1") << 1 << QRect(1090, 125, 225, 120);
    QTest::newRow("item 2") << 2 << QRect(580, 30, 170, 100);
    QTest::newRow("item 3") << 3 << QRect(1230, 630, 200, 110);
}

void NewsPaneTest::thumbnailMatchesScaledCrop()
{
    QFETCH(int, item);
    QFETCH(QRect, crop);

    const QImage art(kArt);
    QCOMPARE(art.size(), QSize(1536, 1024));
    // The reference thumbnail: the crop stretched to 212x90 ignoring aspect ratio, twice the
    // 106x45 box, with smooth scaling.
    const QImage expected = art.copy(crop)
                                .scaled(212, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);

    const QByteArray sheet = buildNewsStyleSheet(kArt);
    bool complete = false;
    const QList<ThumbnailRule> rules = thumbnailRules(sheet.mid(newsBaseCss().size()), &complete);
    QCOMPARE(rules.size(), 3);
    QByteArray png = QByteArray::fromBase64(rules[item - 1].payload);
    QBuffer buffer(&png);
    // Reading through QImageReader lets the test check the detected format is PNG, not only that
    // the bytes decode.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(decoded.size(), QSize(212, 90));
    // Exact equality, so the PNG must carry the scaled crop losslessly.
    QCOMPARE(decoded, expected);
}

void NewsPaneTest::userSheetAndInlineBlockCarryTheSameSheet()
{
    PreviewWindow preview;
    QWebView *view = preview.form.webView;
    const QByteArray sheet = buildNewsStyleSheet(kArt);

    // The user style sheet is a data URL whose base64 body is the same sheet that the inline block
    // carries.
    const QUrl userSheet = view->settings()->userStyleSheetUrl();
    QCOMPARE(userSheet.toEncoded(), QByteArray("data:text/css;base64,") + sheet.toBase64());

    // No opaque paint and a transparent Base brush in every colour group let the background show
    // through the pane, which backgroundShowsThroughThePane checks in pixels.
    QVERIFY(!view->testAttribute(Qt::WA_OpaquePaintEvent));
    const QPalette palette = view->page()->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(palette.brush(group, QPalette::Base).color(), QColor(Qt::transparent));

    // The document as built, written out around the inline block.
    const QString html = finalNewsHtml(kArt);
    const QString head = QStringLiteral("<html><head><meta charset='utf-8'><style>");
    const QString body = QStringLiteral(
        "</style></head><body><ul><li><a href='demo:news1'><span class='title'>Khai Mở Server Mới: Velmora "
        "01</span><small>Tham gia giang hồ và nhận quà tân thủ</small></a></li><li><a "
        "href='demo:news2'><span class='title'>Sự Kiện Đua Top Lực Chiến</span><small>Tranh tài cao thủ, "
        "chinh phục phần thưởng</small></a></li><li><a href='demo:news3'><span class='title'>Cập Nhật "
        "Phiên Bản Mới</span><small>Tải bản cập nhật để trải nghiệm ngay</small></a></li></ul></body></html>");
    // The whole document must equal the fixed head, the sheet and the fixed body, so the sheet
    // appears once, inside the single style element.
    QCOMPARE(html, head + QString::fromUtf8(sheet) + body);
    QCOMPARE(html.count(QStringLiteral("<style>")), 1);
    QCOMPARE(html.count(QStringLiteral("</head>")), 1);

    // What the form's pane received: one style element, the last in the head.
    QWebFrame *frame = view->page()->mainFrame();
    // Checks the loaded DOM rather than the source: one style element, a child of HEAD with no
    // sibling after it, holding the sheet's text.
    const QWebElementCollection styles = frame->findAllElements(QStringLiteral("style"));
    QCOMPARE(styles.count(), 1);
    QCOMPARE(styles.at(0).parent().tagName(), QStringLiteral("HEAD"));
    QVERIFY(styles.at(0).nextSibling().isNull());
    QCOMPARE(frame->evaluateJavaScript(QStringLiteral("document.querySelector('style').textContent")).toString(),
             QString::fromUtf8(sheet));
}

void NewsPaneTest::missingArtLeavesEmptyPayloads()
{
    // The path must really fail to load; otherwise the empty payloads below would not be tested.
    QVERIFY(QImage(kMissingArt).isNull());
    // One build of the sheet expected from buildNewsStyleSheet below.
    expectNullArtWarnings(1);
    QByteArray expected = newsBaseCss();
    for (int item = 1; item <= 3; ++item)
        expected += "li:nth-child(" + QByteArray::number(item) + ") a:before{background-image:url(data:image/png;base64,);}";
    QCOMPARE(buildNewsStyleSheet(kMissingArt), expected);
    // finalNewsHtml builds the sheet again, so a second batch of three warnings is registered.
    expectNullArtWarnings(1);
    // Three rules with an empty payload end in that exact text.
    QCOMPARE(finalNewsHtml(kMissingArt).count(QStringLiteral("base64,);}")), 3);
}

void NewsPaneTest::missingArtChangesOnlyTheThumbnails()
{
    const auto withArt = standaloneNewsView(kArt);
    // The test expects the missing-art view's set-up to build the sheet twice, so two batches of
    // warnings are registered before it.
    expectNullArtWarnings(2);
    const auto withoutArt = standaloneNewsView(kMissingArt);
    QWebFrame *good = withArt->page()->mainFrame();
    QWebFrame *bad = withoutArt->page()->mainFrame();
    // Same text and same link geometry: missing art changes neither content nor layout.
    QCOMPARE(bad->toPlainText(), good->toPlainText());
    const QList<QRect> items = itemGeometries(good);
    QCOMPARE(items.size(), 3);
    QCOMPARE(itemGeometries(bad), items);

    // The thumbnails arrive as images decoded after the document has loaded.
    const auto thumbnailsDrawn = [&] {
        // Each poll renders afresh; the check fails while any thumbnail interior is still fully
        // transparent.
        const QImage image = renderPage(withArt.get());
        for (const QRect &item : items)
            if (!hasOpaquePixel(image, kThumbnailInterior.translated(item.topLeft())))
                return false;
        return true;
    };
    QTRY_VERIFY(thumbnailsDrawn());

    const QImage goodImage = renderPage(withArt.get());
    const QImage badImage = renderPage(withoutArt.get());
    QCOMPARE(badImage.size(), QSize(422, 168));
    for (const QRect &item : items) {
        const QRect interior = kThumbnailInterior.translated(item.topLeft());
        // With an empty payload nothing paints inside the box.
        QVERIFY2(!hasOpaquePixel(badImage, interior), "an empty thumbnail box must stay transparent");
        const QRect box = kThumbnailBox.translated(item.topLeft());
        // The border corners of the 108x47 box are #ab8952 in both views, so the border does not
        // depend on the image.
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            QCOMPARE(QColor(badImage.pixel(corner)), QColor(0xab, 0x89, 0x52));
            QCOMPARE(QColor(goodImage.pixel(corner)), QColor(0xab, 0x89, 0x52));
        }
    }
    // Every pixel that differs between the views must lie inside a thumbnail interior, and at
    // least one must differ, so the art did paint something.
    int differing = 0;
    for (int y = 0; y < goodImage.height(); ++y) {
        for (int x = 0; x < goodImage.width(); ++x) {
            if (goodImage.pixel(x, y) == badImage.pixel(x, y))
                continue;
            ++differing;
            bool inThumbnail = false;
            for (const QRect &item : items)
                inThumbnail = inThumbnail || kThumbnailInterior.translated(item.topLeft()).contains(x, y);
            QVERIFY2(inThumbnail, qPrintable(QStringLiteral("pixel (%1, %2) changed").arg(x).arg(y)));
        }
    }
    QVERIFY(differing > 0);
}

// The interim document on its own: a marker colour in its source, its texts, four links as direct
// children of the body, and the link and scroll-bar policies already set by loadInterimNews.
void NewsPaneTest::interimStepAlone()
{
    QWebView view;
    loadInterimNews(&view);
    QWebFrame *frame = view.page()->mainFrame();

    QVERIFY(frame->toHtml().contains(QStringLiteral("#101a1b")));
    const QString text = frame->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Khai mở tính năng Liên Đấu")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Hướng dẫn tải và cài đặt")));
    QVERIFY(text.contains(QStringLiteral("DEMO GIAO DIỆN · Không kết nối máy chủ")));
    QStringList links;
    for (const QWebElement &link : frame->findAllElements(QStringLiteral("body > a")))
        links << link.attribute(QStringLiteral("href"));
    QCOMPARE(links, (QStringList{QStringLiteral("demo:news1"), QStringLiteral("demo:news2"),
                                 QStringLiteral("demo:news3"), QStringLiteral("demo:news4")}));

    QCOMPARE(view.page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    QCOMPARE(frame->scrollBarPolicy(Qt::Vertical), Qt::ScrollBarAlwaysOff);
    QCOMPARE(frame->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOff);
}

// The final document has replaced the interim one: its text starts with the first news title, the
// fourth link is gone and three list links remain.
void NewsPaneTest::finalDocumentTextAndNoScrollBars()
{
    PreviewWindow preview;
    preview.show();
    QWebView *view = preview.form.webView;
    QWebFrame *frame = view->page()->mainFrame();

    const QString text = frame->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Khai Mở Server Mới: Velmora 01")), qPrintable(text));
    QVERIFY(frame->findFirstElement(QStringLiteral("a[href='demo:news4']")).isNull());
    QCOMPARE(frame->findAllElements(QStringLiteral("li > a")).count(), 3);

    // The interim step's policies outlive the second document.
    QCOMPARE(view->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    QCOMPARE(frame->scrollBarPolicy(Qt::Vertical), Qt::ScrollBarAlwaysOff);
    QCOMPARE(frame->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOff);

    // A 2000x900 block overflows the pane on both axes, so scroll bars would be needed if the
    // policy allowed them.
    frame->evaluateJavaScript(QStringLiteral(
        "var wide = document.createElement('div');"
        "wide.style.cssText = 'width:2000px;height:900px';"
        "document.body.appendChild(wide);"));
    // Lets the page lay out the new block before sizes are read.
    QCoreApplication::processEvents();
    const QSize viewport = view->page()->viewportSize();
    QCOMPARE(viewport, QSize(422, 168));
    QVERIFY(frame->contentsSize().width() > viewport.width());
    QVERIFY(frame->contentsSize().height() > viewport.height());
    // Contents larger than the viewport yet empty scroll-bar geometry show the always-off policy
    // holds.
    QVERIFY(frame->scrollBarGeometry(Qt::Vertical).isEmpty());
    QVERIFY(frame->scrollBarGeometry(Qt::Horizontal).isEmpty());
}

void NewsPaneTest::linkClickOnlyNotifies_data()
{
    QTest::addColumn<QString>("href");
    QTest::newRow("first item") << QStringLiteral("demo:news1");
    QTest::newRow("second item") << QStringLiteral("demo:news2");
    QTest::newRow("third item") << QStringLiteral("demo:news3");
}

// Hides any tool tip left from earlier so the visibility check after the click cannot pass on an
// old tip.
void NewsPaneTest::linkClickOnlyNotifies()
{
    QFETCH(QString, href);

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    PreviewWindow preview;
    preview.show();
    QWebView *view = preview.form.webView;
    QWebFrame *frame = view->page()->mainFrame();
    const QString htmlBefore = frame->toHtml();
    const QUrl urlBefore = frame->url();
    const QPoint windowBefore = preview.window.pos();

    const QWebElement link = frame->findFirstElement(QStringLiteral("a[href='%1']").arg(href));
    QVERIFY(!link.isNull());
    const QPoint target = link.geometry().center();
    // The link's centre must lie inside the view, or the simulated click would miss it.
    QVERIFY(view->rect().contains(target));

    QSignalSpy clicked(view, &QWebView::linkClicked);
    QSignalSpy loads(view->page(), &QWebPage::loadStarted);
    QTest::mouseMove(view, target);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, target);

    // Exactly one linkClicked carrying the link's own URL, followed by the news notice.
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toUrl(), QUrl(href));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), kNewsNotice);

    // After 100 ms nothing more has happened: no second signal, no load started, same URL and
    // HTML, and the window has not moved.
    QTest::qWait(100);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(frame->url(), urlBefore);
    QCOMPARE(frame->toHtml(), htmlBefore);
    QCOMPARE(preview.window.pos(), windowBefore);
}

void NewsPaneTest::navigationActionsFindNothingToLoad_data()
{
    QTest::addColumn<QWebPage::WebAction>("action");
    QTest::newRow("Back") << QWebPage::Back;
    QTest::newRow("Forward") << QWebPage::Forward;
    QTest::newRow("Reload") << QWebPage::Reload;
    QTest::newRow("ReloadAndBypassCache") << QWebPage::ReloadAndBypassCache;
}

// The keys that the view takes as Back, Forward and Reload end here. The two
// documents, set without a URL, add no history entry after the form's
// about:blank, so the interim one cannot come back, and leave nothing to
// reload.
void NewsPaneTest::navigationActionsFindNothingToLoad()
{
    QFETCH(QWebPage::WebAction, action);

    PreviewWindow preview;
    preview.show();
    QWebView *view = preview.form.webView;
    QWebFrame *frame = view->page()->mainFrame();
    QWebHistory *history = view->history();
    // Preconditions: no history to go back or forward to, as the comment above describes.
    QVERIFY(!history->canGoBack());
    QVERIFY(!history->canGoForward());
    const QString htmlBefore = frame->toHtml();
    const QUrl urlBefore = frame->url();

    QSignalSpy loads(view->page(), &QWebPage::loadStarted);
    view->page()->triggerAction(action);
    QTest::qWait(100);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(frame->url(), urlBefore);
    QCOMPARE(frame->toHtml(), htmlBefore);
    // The action also added no history entry.
    QVERIFY(!history->canGoBack());
}

void NewsPaneTest::backgroundShowsThroughThePane()
{
    PreviewWindow preview;
    preview.show();
    // Found by object name and cast; the QVERIFY below checks only that something was found.
    auto *background =
        static_cast<VelmoraAnimatedFrame *>(preview.window.findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame")));
    QVERIFY(background);
    // The background starts at the window's origin, so window coordinates and art coordinates are
    // the same.
    QCOMPARE(background->mapTo(&preview.window, QPoint(0, 0)), QPoint(0, 0));
    // The reference art below is rendered for the same time, 1.0, that is set here.
    background->fixedTime = 1.0;
    background->update();
    QCoreApplication::processEvents();

    QWebView *view = preview.form.webView;
    const QPoint origin = view->mapTo(&preview.window, QPoint(0, 0));
    // The pane sits at (414, 212) in the window; page coordinates are shifted by this to reach
    // window pixels.
    QCOMPARE(origin, QPoint(414, 212));
    const QList<QRect> items = itemGeometries(view->page()->mainFrame());
    QCOMPARE(items.size(), 3);
    const QImage art = background->renderFrame(1.0).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const auto grabWindow = [&] {
        return preview.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Waits until the centre of each thumbnail interior differs from the bare background, i.e. all
    // three images are drawn.
    const auto thumbnailsShown = [&] {
        const QImage grab = grabWindow();
        for (const QRect &item : items) {
            const QPoint inside = origin + kThumbnailInterior.translated(item.topLeft()).center();
            if (grab.pixel(inside) == art.pixel(inside))
                return false;
        }
        return true;
    };
    QTRY_VERIFY(thumbnailsShown());
    const QImage grab = grabWindow();
    // The grab covers the whole 960x640 window.
    QCOMPARE(grab.size(), QSize(960, 640));

    // Bands of each item that neither text nor thumbnail covers: the padding
    // above, the margin left of the thumbnail, the gap to the text and the
    // rows below both; and the strip below the last item.
    QList<QRect> clear;
    // Worked from the CSS: 4 rows of top padding, 3 columns of left padding, 12 columns of margin
    // starting at 111 just past the box's last column 110, and rows 51 to 53 between the box's
    // last row 50 and the link's 54-pixel height.
    for (const QRect &item : items) {
        clear << QRect(item.left(), item.top(), item.width(), 4)
              << QRect(item.left(), item.top(), 3, 54)
              << QRect(item.left() + 111, item.top(), 12, 54)
              << QRect(item.left(), item.top() + 51, item.width(), 3);
    }
    // The strip below the third item starts at 3 * 55 = 165; with a 168-pixel view it is 3 rows
    // high.
    clear << QRect(0, 3 * kItemPitch, view->width(), view->height() - 3 * kItemPitch);
    // Every pixel of every band must equal the background art exactly.
    for (const QRect &band : clear) {
        const QRect inWindow = band.translated(origin);
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
            for (int x = inWindow.left(); x <= inWindow.right(); ++x)
                QVERIFY2(grab.pixel(x, y) == art.pixel(x, y),
                         qPrintable(QStringLiteral("window pixel (%1, %2) hides the background").arg(x).arg(y)));
    }

    for (const QRect &item : items) {
        const QRect box = kThumbnailBox.translated(item.topLeft() + origin);
        // The box's corners show the border colour, and the row just below each link shows the
        // list item's #79654d bottom border.
        QCOMPARE(QColor(grab.pixel(box.topLeft())), QColor(0xab, 0x89, 0x52));
        QCOMPARE(QColor(grab.pixel(box.bottomRight())), QColor(0xab, 0x89, 0x52));
        QCOMPARE(QColor(grab.pixel(origin + QPoint(item.center().x(), item.bottom() + 1))),
                 QColor(0x79, 0x65, 0x4d));

        // Title and subtitle leave their marks right of the gap.
        const QRect text = QRect(item.left() + 123, item.top() + 4, item.width() - 126, 38).translated(origin);
        int marked = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                marked += grab.pixel(x, y) != art.pixel(x, y);
        QVERIFY2(marked > 300, qPrintable(QString::number(marked)));
    }

    // Each box holds its own thumbnail, laid over the background.
    for (int i = 0; i < items.size(); ++i) {
        const QRect interior = kThumbnailInterior.translated(items[i].topLeft() + origin);
        // Expected interior: the background crop with the decoded 212x90 thumbnail scaled down
        // onto its 106x45 area.
        QImage expected = art.copy(interior);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(expected.rect(), thumbnail(i + 1));
        painter.end();
        const double difference = meanDifference(grab.copy(interior), expected);
        // A mean difference under 6 per channel accepts small scaling differences between the
        // page's drawing and QPainter's.
        QVERIFY2(difference < 6, qPrintable(QStringLiteral("item %1: %2").arg(i + 1).arg(difference)));
        if (i > 0) {
            const QRect previous = kThumbnailInterior.translated(items[i - 1].topLeft() + origin);
            // The previous box must differ from this item's expected image by more than three
            // times the match, so each box shows its own thumbnail and not a neighbour's.
            QVERIFY(meanDifference(grab.copy(previous), expected) > 3 * difference);
        }
    }
}

PREVIEW_TEST_MAIN(NewsPaneTest)
#include "tst_newspane.moc"
