/*
 * Tests the text audit: the mojibake detector, the cut to whole characters,
 * KeldocsPreviewReview::checkText on single strings, and inspectTexts on a hand-built fixture
 * window, on web-view pages and on the program's own window. Garbled inputs are made by encoding
 * program texts as UTF-8 and decoding the bytes as Latin-1 or Windows-1252, so every real caption
 * is checked both clean and garbled. inspectTexts fills a JSON report with visible texts,
 * findings, font families, a news snippet and two verdicts, and it builds a mask of grown widget
 * rectangles. The tests compare both the report and the mask with values worked out from the
 * widgets' geometry.
 */
#include "testsupport.h"

#include "background/animatedframe.h"
#include "review/previewreview.h"
#include "review/textaudit.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QGlyphRun>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QTextCodec>
#include <QTextLayout>
#include <QWebFrame>
#include <QWebView>

namespace {

// The Vietnamese texts the program shows anywhere: form captions, status
// lines, notices, the options dialog, both news documents and the self-test.
QStringList programVietnameseTexts()
{
    // Each of these texts feeds the mojibake rows once clean and in two garbled forms.
    return {
        QStringLiteral("Dừng Lại"),
        QStringLiteral("Bắt Đầu"),
        QStringLiteral("Chạy Lại"),
        QStringLiteral("CỬA SỔ GAME LỚN"),
        QStringLiteral("CỬA SỔ GAME NHỎ"),
        QStringLiteral("Cấu Hình"),
        QStringLiteral("Hiện tại"),
        QStringLiteral("Toàn bộ"),
        QStringLiteral("Đang kết nối máy chủ cập nhật…"),
        QStringLiteral("Đang kiểm tra phiên bản client"),
        QStringLiteral("Đang tải: data/world.pak"),
        QStringLiteral("Đang tải: data/skills.pak"),
        QStringLiteral("Đang tải: ui/interface.pak"),
        QStringLiteral("Đang tải: sound/battle.pak"),
        QStringLiteral("Đang kiểm tra dữ liệu…"),
        QStringLiteral("Xác minh tập tin hoàn tất"),
        QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game"),
        QStringLiteral("Bản trình diễn · Kéo nền để di chuyển"),
        QStringLiteral("Nhấn để trải nghiệm mô phỏng giao diện"),
        QStringLiteral("Chào mừng anh hùng bước vào giang hồ!"),
        QStringLiteral("DEMO · Không khởi chạy game thật"),
        QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"),
        QStringLiteral("DEMO · Auto luyện công đã sẵn sàng"),
        QStringLiteral("DEMO · Auto PK đã sẵn sàng"),
        QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài"),
        QStringLiteral("Khai Mở Server Mới: Velmora 01"),
        QStringLiteral("Tham gia giang hồ và nhận quà tân thủ"),
        QStringLiteral("Sự Kiện Đua Top Lực Chiến"),
        QStringLiteral("Tranh tài cao thủ, chinh phục phần thưởng"),
        QStringLiteral("Cập Nhật Phiên Bản Mới"),
        QStringLiteral("Tải bản cập nhật để trải nghiệm ngay"),
        QStringLiteral("Khai mở tính năng Liên Đấu"),
        QStringLiteral("Lịch Công Thành Chiến tuần này"),
        QStringLiteral("Quà tặng tân thủ · Giftcode"),
        QStringLiteral("Hướng dẫn tải và cài đặt"),
        QStringLiteral("DEMO GIAO DIỆN · Không kết nối máy chủ"),
        QStringLiteral("Đang cập nhật phiên bản mới... (72%)"),
        QStringLiteral("PREVIEW · Không tải dữ liệu game"),
        QStringLiteral("Tùy chọn · Demo"),
        QStringLiteral("THIẾT LẬP TRÌNH DIỄN"),
        QStringLiteral("Âm thanh giao diện"),
        QStringLiteral("Tự động vào game sau cập nhật"),
        QStringLiteral("Các tùy chọn chỉ minh họa, không ghi cấu hình game."),
        QStringLiteral("Đồng ý"),
    };
}

// Garbles by Latin-1: each UTF-8 byte becomes the character of the same value, so a two-byte
// letter turns into two characters and bytes 0x80–0x9F turn into C1 controls.
QString asLatin1(const QString &text)
{
    return QString::fromLatin1(text.toUtf8());
}

// The same as asLatin1 with Windows-1252, which maps most of 0x80–0x9F to punctuation and letters
// instead of controls. initTestCase checks that the codec exists before this dereferences it.
QString asWindows1252(const QString &text)
{
    return QTextCodec::codecForName("Windows-1252")->toUnicode(text.toUtf8());
}

// Builds a string unit by unit, for controls and neighbouring code points that don't read clearly
// in a literal.
QString units(std::initializer_list<ushort> codes)
{
    QString text;
    for (ushort code : codes)
        text.append(QChar(code));
    return text;
}

// U+E000 is a private-use code point: no font here has it, so it lays out as
// glyph 0 inside the widget's own font.
const QChar kNoGlyph(0xE000);
// U+FFFD, the character that decoders put in place of bytes they cannot read.
const QChar kReplacement(0xFFFD);
// U+1F600, a character outside the Basic Multilingual Plane: two UTF-16 units.
const QString kEmoji = QString::fromUcs4(U"\U0001F600");

// A pixel size keeps glyph runs from depending on the screen's dpi.
QFont fontOf(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The family the font database gives a character that the font itself
// lacks: which one depends on the fonts at hand.
QString fallbackFamily(const QString &character, const QFont &font)
{
    QTextLayout layout(character, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A character the font lacks lays out as one run in the fallback font. Anything other than
    // exactly one run gives an empty name, which checkText_data rejects.
    return runs.size() == 1 ? runs.first().rawFont().familyName() : QString();
}

// Converts a JSON array to a QStringList; items that are not strings become empty strings.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// Adds 8 pixels on every side, matching the margin that the review's mask is expected to give each
// widget.
QRect grown(const QRect &rect)
{
    return rect.adjusted(-8, -8, 8, 8);
}

// QRegion's rectangles never overlap, so their areas add up to the region's area. qint64 keeps the
// products and the sum from overflowing int.
qint64 area(const QRegion &region)
{
    qint64 total = 0;
    for (const QRect &rect : region)
        total += qint64(rect.width()) * rect.height();
    return total;
}

// Grabs the window with every masked pixel cleared to transparent, so two grabs can differ only
// outside the mask.
QImage maskedGrab(QWidget *window, const QRegion &mask)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setClipRegion(mask);
    // Source mode writes the transparent colour outright; blending it would leave the pixels as
    // they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), Qt::transparent);
    return image;
}

// Builds a web view with a set name and geometry, so its findings and its mask rectangle can be
// predicted.
QWebView *addWebView(QWidget *parent, const QString &name, const QRect &geometry, const QString &html)
{
    auto *view = new QWebView(parent);
    view->setObjectName(name);
    view->setGeometry(geometry);
    view->setHtml(html);
    return view;
}

} // namespace

class TextAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void looksLikeMojibake_data();
    void looksLikeMojibake();

    void leftWholeCharacters_data();
    void leftWholeCharacters();

    void checkText_data();
    void checkText();

    void inspectTextsOfFixture();
    void newsCheck_data();
    void newsCheck();
    void inspectTextsOfProgramWindow();

private:
    // Receives whatever the review writes, and the directory goes away with the test object.
    QTemporaryDir m_output;
};

void TextAuditTest::initTestCase()
{
    // Constructing a recorder makes its folder; keep it out of the way.
    QVERIFY(m_output.isValid());
    // The variable is set before the first test builds a review and stays set for the whole run.
    qputenv("KELDOCS_REVIEW_OUTPUT", QFile::encodeName(m_output.path()));
    // asWindows1252 dereferences this codec, so a missing codec fails here instead of crashing
    // later.
    QVERIFY(QTextCodec::codecForName("Windows-1252"));
}

void TextAuditTest::looksLikeMojibake_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // Empty and ASCII text are clean, while U+FFFD and C1 controls count wherever they appear.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plain ASCII") << QStringLiteral("Auto Train") << false;
    QTest::newRow("replacement character") << units({'a', 0xFFFD, 'b'}) << true;
    // C1 is U+0080–U+009F: both ends and a middle value count, while U+007F and U+00A0, just
    // outside the range, don't.
    QTest::newRow("C1 U+0080") << units({0x80}) << true;
    QTest::newRow("C1 U+0085 alone") << units({0x85}) << true;
    QTest::newRow("C1 U+009F") << units({'x', 0x9F}) << true;
    QTest::newRow("U+007F below C1") << units({0x7F}) << false;
    QTest::newRow("U+00A0 above C1") << units({0xA0}) << false;
    // Ä and Æ count wherever they stand, even alone or at the end, so a real word holding one is
    // flagged too.
    QTest::newRow("German word with Ä") << QStringLiteral("Äpfel") << true;
    QTest::newRow("Ä at the very end") << QStringLiteral("abcÄ") << true;
    QTest::newRow("Æ alone") << QStringLiteral("Æ") << true;
    // After á, only º and » count; their neighbours ¹ and ¼ don't, and neither does a plain
    // letter.
    QTest::newRow("á º") << QStringLiteral("áº") << true;
    QTest::newRow("á »") << QStringLiteral("xá»y") << true;
    QTest::newRow("lone á") << QStringLiteral("á") << false;
    QTest::newRow("á then a letter") << QStringLiteral("ác") << false;
    QTest::newRow("á ¹") << QStringLiteral("á¹") << false;
    QTest::newRow("á ¼") << QStringLiteral("á¼") << false;
    // After Â the counted range runs from the no-break space U+00A0 to ¿ U+00BF. Both ends count,
    // while À (U+00C0), a letter or the end of the text don't.
    QTest::newRow("Â ·") << QStringLiteral("Â·") << true;
    QTest::newRow("Â nbsp") << units({0xC2, 0xA0}) << true;
    QTest::newRow("Â ¿") << QStringLiteral("Â¿") << true;
    QTest::newRow("Â then a letter") << QStringLiteral("Âm") << false;
    QTest::newRow("Â À") << QStringLiteral("ÂÀ") << false;
    QTest::newRow("Â at the end") << QStringLiteral("xÂ") << false;
    // After â, € counts but ‚ doesn't.
    QTest::newRow("â €") << QStringLiteral("â€") << true;
    QTest::newRow("â ‚") << QStringLiteral("â‚") << false;
    // After Ã, © and ¿ count, À (U+00C0) and ß (U+00DF) don't, à and ÿ do, and U+0100 doesn't.
    // Each row with a character beyond Latin-1 pairs one that counts with a nearby one that
    // doesn't, such as ƒ U+0192 with U+0193, or ‘ U+2018 with U+2017.
    QTest::newRow("Ã ©") << QStringLiteral("cafÃ©") << true;
    QTest::newRow("Ã ¿") << QStringLiteral("Ã¿") << true;
    QTest::newRow("Ã À") << QStringLiteral("ÃÀ") << false;
    QTest::newRow("Ã ß") << QStringLiteral("Ãß") << false;
    QTest::newRow("Ã à") << QStringLiteral("Ãà") << true;
    QTest::newRow("Ã ÿ") << QStringLiteral("Ãÿ") << true;
    QTest::newRow("Ã Ā") << QStringLiteral("ÃĀ") << false;
    QTest::newRow("Ã Œ") << QStringLiteral("ÃŒ") << true;
    QTest::newRow("Ã ő") << QStringLiteral("Ãő") << false;
    QTest::newRow("Ã ƒ") << QStringLiteral("Ãƒ") << true;
    QTest::newRow("Ã U+0193") << units({0xC3, 0x193}) << false;
    QTest::newRow("Ã ‘") << QStringLiteral("Ã‘") << true;
    QTest::newRow("Ã U+2017") << units({0xC3, 0x2017}) << false;
    QTest::newRow("Ã ›") << QStringLiteral("Ã›") << true;
    QTest::newRow("Ã –") << QStringLiteral("Ã–") << false;
    QTest::newRow("Ã ‼") << QStringLiteral("Ã‼") << false;
    QTest::newRow("Ã at the end") << QStringLiteral("abcÃ") << false;
    // The first Ã fails its pair, but the scan goes on, and the second Ã, followed by ©, counts.
    QTest::newRow("Ã before a lead, then a trail") << QStringLiteral("ÃÃ©") << true;
    // ï»¿ counts at the start or inside a text; ï» at the end, or followed by ¾, doesn't.
    QTest::newRow("byte-order mark") << QStringLiteral("ï»¿Tin") << true;
    QTest::newRow("byte-order mark inside") << QStringLiteral("abï»¿cd") << true;
    QTest::newRow("ï » at the end") << QStringLiteral("abï»") << false;
    QTest::newRow("ï » ¾") << QStringLiteral("ï»¾") << false;
    // A lone ï, and accents used correctly, stay clean.
    QTest::newRow("naïve") << QStringLiteral("naïve") << false;
    QTest::newRow("French") << QStringLiteral("déjà vu à Noël") << false;
    QTest::newRow("Đang cập nhật") << QStringLiteral("Đang cập nhật") << false;

    // Every program text must stay clean as written and must be flagged after both wrong
    // decodings.
    for (const QString &text : programVietnameseTexts()) {
        QTest::addRow("clean: %s", qPrintable(text)) << text << false;
        QTest::addRow("Latin-1: %s", qPrintable(text)) << asLatin1(text) << true;
        QTest::addRow("Windows-1252: %s", qPrintable(text)) << asWindows1252(text) << true;
    }
}

void TextAuditTest::looksLikeMojibake()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // The :: prefix selects the free function, not this slot of the same name.
    QCOMPARE(::looksLikeMojibake(text), expected);
}

void TextAuditTest::leftWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("expected");

    // The 58 filler units place the cut at 60 two units further on, which is where the rows put a
    // surrogate pair.
    const QString x58 = QString(58, QLatin1Char('x'));
    QTest::newRow("shorter than the cut") << QStringLiteral("Bắt Đầu") << 60 << QStringLiteral("Bắt Đầu");
    QTest::newRow("plain cut") << x58 + QStringLiteral("yzw") << 60 << x58 + QStringLiteral("yz");
    // The pair takes the 60th and 61st units and straddles the cut, so it is dropped whole and 59
    // units remain.
    QTest::newRow("pair across the cut") << x58 + QLatin1Char('y') + kEmoji + QLatin1Char('z') << 60
                                         << x58 + QLatin1Char('y');
    // Here the pair takes the 59th and 60th units and ends right at the cut, so it stays.
    QTest::newRow("pair ending at the cut") << x58 + kEmoji + QLatin1Char('z') << 60 << x58 + kEmoji;
    QTest::newRow("pair right after the cut") << x58 + QStringLiteral("yz") + kEmoji << 60
                                              << x58 + QStringLiteral("yz");
    QTest::newRow("pair ending the text at the cut") << x58 + kEmoji << 60 << x58 + kEmoji;
    // A cut of 3 inside three pairs keeps one pair, because the second would need the 3rd and 4th
    // units.
    QTest::newRow("pairs only") << kEmoji + kEmoji + kEmoji << 3 << kEmoji;
    // A cut of 0 gives an empty string, never half a pair.
    QTest::newRow("cut at nothing") << kEmoji << 0 << QString();
}

void TextAuditTest::leftWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(QString, expected);
    // The :: prefix calls the free function rather than this slot.
    QCOMPARE(::leftWholeCharacters(text, units), expected);
}

void TextAuditTest::checkText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<QStringList>("families");

    const QFont sans = fontOf(QStringLiteral("DejaVu Sans"), 12);
    const QFont serif = fontOf(QStringLiteral("Times New Roman"), 19, true);
    // This text is exactly 60 units long and is flagged by its leading Ã©, which lets the rows
    // test the quote's length limit.
    const QString sixty = QStringLiteral("Ã©") + QString(58, QLatin1Char('x'));
    const QString realMojibake = asWindows1252(QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game · Bản trình diễn"));
    // Family names are read from the system, because which font answers for a serif name, and
    // which one carries ◆, depends on the machine.
    const QString serifFamily = QFontInfo(serif).family();
    const QString diamondFamily = fallbackFamily(QStringLiteral("◆"), serif);
    // The fallback must differ from the serif family, or the fallback row below would prove
    // nothing.
    QVERIFY2(!diamondFamily.isEmpty() && diamondFamily != serifFamily, qPrintable(diamondFamily));

    // Blank texts are skipped and give neither findings nor families.
    QTest::newRow("spaces only") << QStringLiteral("   ") << sans << QStringLiteral("btn") << QStringList()
                                 << QStringList();
    QTest::newRow("blanks of other kinds") << QStringLiteral("\t\n ") << sans << QStringLiteral("btn")
                                           << QStringList() << QStringList();
    QTest::newRow("clean Vietnamese") << QStringLiteral("Đang kiểm tra dữ liệu…") << sans << QStringLiteral("lbl")
                                      << QStringList() << QStringList{QStringLiteral("DejaVu Sans")};
    QTest::newRow("multi-line text") << QStringLiteral("Khai Mở Server Mới\nSự Kiện Đua Top") << sans
                                     << QStringLiteral("web") << QStringList()
                                     << QStringList{QStringLiteral("DejaVu Sans")};
    // The font that answers for "Times New Roman" lacks "◆": the fallback
    // font's family is collected too.
    QTest::newRow("fallback family") << QStringLiteral("◆ Bắt Đầu") << serif << QStringLiteral("btn")
                                     << QStringList() << QStringList{serifFamily, diamondFamily};
    // U+FFFD yields two findings, since the mojibake check counts it as well, and the mojibake
    // finding quotes the text in parentheses.
    QTest::newRow("replacement character")
        << QStringLiteral("Lỗi ") + kReplacement << sans << QStringLiteral("lblA")
        << QStringList{QStringLiteral("lblA: replacement character"),
                       QStringLiteral("lblA: mojibake encoding (Lỗi ") + kReplacement + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    QTest::newRow("missing glyph") << QStringLiteral("Ký tự ") + kNoGlyph << sans << QStringLiteral("lblB")
                                   << QStringList{QStringLiteral("lblB: missing glyph")}
                                   << QStringList{QStringLiteral("DejaVu Sans")};
    // A missing glyph is reported once per text, however many there are.
    QTest::newRow("two missing glyphs in one run")
        << QString(kNoGlyph) + QStringLiteral(" và ") + kNoGlyph << sans << QStringLiteral("lblB")
        << QStringList{QStringLiteral("lblB: missing glyph")} << QStringList{QStringLiteral("DejaVu Sans")};
    // An empty label leaves the finding with only the colon in front.
    QTest::newRow("widget without a name") << QString(kNoGlyph) << sans << QString()
                                           << QStringList{QStringLiteral(": missing glyph")}
                                           << QStringList{QStringLiteral("DejaVu Sans")};
    // Findings come in a fixed order: replacement character, then mojibake, then missing glyph.
    QTest::newRow("all three, in order")
        << QString(kReplacement) + kNoGlyph << sans << QStringLiteral("lblC")
        << QStringList{QStringLiteral("lblC: replacement character"),
                       QStringLiteral("lblC: mojibake encoding (") + kReplacement + kNoGlyph + QStringLiteral(")"),
                       QStringLiteral("lblC: missing glyph")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    // Quotes stop at 60 UTF-16 units, so the last ten digits are dropped.
    QTest::newRow("70 characters quoted as 60")
        << sixty + QStringLiteral("0123456789") << sans << QStringLiteral("lblD")
        << QStringList{QStringLiteral("lblD: mojibake encoding (") + sixty + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    QTest::newRow("exactly 60 characters quoted whole")
        << sixty << sans << QStringLiteral("lblD")
        << QStringList{QStringLiteral("lblD: mojibake encoding (") + sixty + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    // Leading blanks are neither trimmed nor skipped: the four spaces take four of the 60 units,
    // so only 56 units of sixty follow.
    QTest::newRow("leading spaces are quoted")
        << QStringLiteral("    ") + sixty << sans << QStringLiteral("lblD")
        << QStringList{QStringLiteral("lblD: mojibake encoding (    ") + sixty.left(56) + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    // The emoji would take the 60th and 61st units, so the quote keeps 59 units instead of
    // splitting the pair.
    QTest::newRow("character across the 60th unit")
        << sixty.left(59) + kEmoji + QStringLiteral("tail") << sans << QStringLiteral("lblE")
        << QStringList{QStringLiteral("lblE: mojibake encoding (") + sixty.left(59) + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    QTest::newRow("real mojibake of a status line")
        << realMojibake << sans << QStringLiteral("lblUpdateMsg1")
        << QStringList{QStringLiteral("lblUpdateMsg1: mojibake encoding (") + realMojibake.left(60)
                       + QStringLiteral(")")}
        << QStringList{QStringLiteral("DejaVu Sans")};
    // Neither á followed by ':' nor a final Ã matches any rule, so this text stays clean.
    QTest::newRow("lead character at the end is clean") << QStringLiteral("Giá: 10Ã") << sans
                                                        << QStringLiteral("lbl") << QStringList()
                                                        << QStringList{QStringLiteral("DejaVu Sans")};
}

void TextAuditTest::checkText()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QString, label);
    QFETCH(QStringList, findings);
    QFETCH(QStringList, families);

    // Each container is seeded with an earlier entry, to show that checkText appends to both and
    // clears neither.
    QJsonArray found{QStringLiteral("earlier finding")};
    QSet<QString> collected{QStringLiteral("Earlier Family")};
    KeldocsPreviewReview::checkText(text, font, label, &found, &collected);

    // What was there before stays, in front.
    QCOMPARE(found.first().toString(), QStringLiteral("earlier finding"));
    found.removeFirst();
    QCOMPARE(strings(found), findings);
    QVERIFY(collected.remove(QStringLiteral("Earlier Family")));
    // Each family appears once, and only the families the text's glyph runs used.
    QCOMPARE(collected, QSet<QString>(families.cbegin(), families.cend()));
}

void TextAuditTest::inspectTextsOfFixture()
{
    QWidget window;
    window.resize(400, 300);

    // Blank captions are listed as visible texts and masked, but they raise no finding.
    auto *spaces = new QPushButton(QStringLiteral("   "), &window);
    spaces->setObjectName(QStringLiteral("btnSpaces"));
    spaces->setGeometry(10, 10, 80, 30);

    // A pixmap label has no text, so it is neither listed nor masked, as the expected mask below
    // shows.
    auto *picture = new QLabel(&window);
    picture->setObjectName(QStringLiteral("lblPicture"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    picture->setPixmap(pixmap);
    picture->setGeometry(100, 10, 40, 40);

    auto *blankLabel = new QLabel(QStringLiteral("  "), &window);
    blankLabel->setObjectName(QStringLiteral("lblSpaces"));
    blankLabel->setGeometry(150, 10, 60, 20);

    // The progress bar's text is not listed, yet its rectangle is in the mask.
    auto *bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setValue(40);
    bar->setGeometry(10, 50, 200, 20);

    // Everything under a hidden parent is skipped: its U+FFFD, its monospaced font and its
    // rectangle appear nowhere in the report or the mask.
    auto *hiddenBox = new QWidget(&window);
    hiddenBox->setObjectName(QStringLiteral("hiddenBox"));
    hiddenBox->setGeometry(250, 10, 140, 60);
    auto *hiddenLabel = new QLabel(QStringLiteral("Ẩn ") + kReplacement, hiddenBox);
    hiddenLabel->setObjectName(QStringLiteral("lblHidden"));
    hiddenLabel->setFont(fontOf(QStringLiteral("DejaVu Sans Mono"), 12));
    hiddenLabel->setGeometry(5, 5, 100, 20);
    hiddenBox->hide();

    // This label has no object name, so its finding starts with the colon.
    auto *unnamed = new QLabel(QStringLiteral("Ký tự ") + kNoGlyph, &window);
    unnamed->setGeometry(10, 90, 150, 20);

    auto *replacement = new QLabel(QStringLiteral("Lỗi ") + kReplacement + QStringLiteral(" ở đây"), &window);
    replacement->setObjectName(QStringLiteral("lblReplacement"));
    replacement->setGeometry(10, 120, 150, 20);

    const QString longMojibake =
        asWindows1252(QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game · Bản trình diễn")).left(70);
    // 70 units, more than the 60 a quote may hold.
    QCOMPARE(longMojibake.size(), 70);
    // Quoted and listed as the label holds it, leading blanks included.
    const QString paddedMojibake = QStringLiteral("  ") + longMojibake;
    auto *mojibake = new QLabel(paddedMojibake, &window);
    mojibake->setObjectName(QStringLiteral("lblMojibake"));
    mojibake->setGeometry(10, 150, 300, 20);

    auto *serifButton = new QPushButton(QStringLiteral("◆ Bắt Đầu"), &window);
    serifButton->setObjectName(QStringLiteral("btnSerif"));
    const QFont serif = fontOf(QStringLiteral("Times New Roman"), 19, true);
    serifButton->setFont(serif);
    serifButton->setGeometry(220, 80, 120, 30);

    auto *radio = new QRadioButton(QStringLiteral("CỬA SỔ GAME NHỎ"), &window);
    radio->setObjectName(QStringLiteral("rbtnSmall"));
    radio->setGeometry(220, 120, 170, 20);

    auto *panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(200, 180, 190, 100);
    // This button is nested one level deeper, so its mask rectangle is mapped to window
    // coordinates: (200 + 20, 180 + 30) = (220, 210).
    auto *nested = new QPushButton(QStringLiteral("Đồng ý"), panel);
    nested->setObjectName(QStringLiteral("btnNested"));
    nested->setGeometry(20, 30, 80, 24);

    const QString cleanNews = QStringLiteral("Tin tức mới nhất hôm nay");
    const QString badNews = QStringLiteral("Tin tá»©c má»›i nháº¥t hÃ´m nay");
    QWebView *clean = addWebView(&window, QStringLiteral("newsClean"), QRect(0, 250, 180, 50),
                                 QStringLiteral("<p>") + cleanNews + QStringLiteral("</p>"));
    QWebView *bad = addWebView(&window, QStringLiteral("newsBad"), QRect(200, 290, 150, 40),
                               QStringLiteral("<p>") + badNews + QStringLiteral("</p>"));
    // Each page's plain text is just its paragraph, which the report is later compared against
    // exactly.
    QCOMPARE(clean->page()->mainFrame()->toPlainText(), cleanNews);
    QCOMPARE(bad->page()->mainFrame()->toPlainText(), badNews);

    // Fonts go on the text widgets themselves: a font set on a parent joins
    // each child's family list, where it wins over "Times New Roman" (only an
    // alias here) and doubles up in the names the glyph runs report.
    for (QWidget *widget : QList<QWidget *>{spaces, blankLabel, unnamed, replacement, mojibake, radio, nested,
                                            clean, bad})
        widget->setFont(fontOf(QStringLiteral("DejaVu Sans"), 12));

    KeldocsPreviewReview review(&window);
    // Before inspectTexts runs, both the mask and the report are empty.
    QVERIFY(review.mask().isEmpty());
    QVERIFY(review.report().isEmpty());
    review.inspectTexts();
    const QJsonObject report = review.report();

    QStringList keys = report.keys();
    // QJsonObject keeps its keys sorted, so this compares the exact set of six keys.
    QCOMPARE(keys, (QStringList{QStringLiteral("font_families"), QStringLiteral("font_missing"),
                                QStringLiteral("font_ok"), QStringLiteral("news_ok"), QStringLiteral("news_snippet"),
                                QStringLiteral("visible_texts")}));

    // Findings follow the order in which the widgets were created; the blank, pixmap, clean and
    // hidden widgets add none.
    QCOMPARE(strings(report.value(QStringLiteral("font_missing"))),
             (QStringList{
                 QStringLiteral(": missing glyph"),
                 QStringLiteral("lblReplacement: replacement character"),
                 QStringLiteral("lblReplacement: mojibake encoding (Lỗi ") + kReplacement + QStringLiteral(" ở đây)"),
                 QStringLiteral("lblMojibake: mojibake encoding (") + paddedMojibake.left(60) + QStringLiteral(")"),
                 QStringLiteral("newsBad: mojibake encoding (") + badNews + QStringLiteral(")"),
             }));
    // Visible texts keep each widget's text untrimmed, blanks included, in the same order.
    QCOMPARE(strings(report.value(QStringLiteral("visible_texts"))),
             (QStringList{
                 QStringLiteral("   "),
                 QStringLiteral("  "),
                 QStringLiteral("Ký tự ") + kNoGlyph,
                 QStringLiteral("Lỗi ") + kReplacement + QStringLiteral(" ở đây"),
                 paddedMojibake,
                 QStringLiteral("◆ Bắt Đầu"),
                 QStringLiteral("CỬA SỔ GAME NHỎ"),
                 QStringLiteral("Đồng ý"),
                 cleanNews,
                 badNews,
             }));
    QCOMPARE(report.value(QStringLiteral("font_ok")), QJsonValue(false));
    // The clean page has more than 15 clean characters, so news_ok holds, yet the snippet is taken
    // from the last visible page, which here is the garbled one.
    QCOMPARE(report.value(QStringLiteral("news_ok")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("news_snippet")), QJsonValue(badNews));
    // Each family once; the hidden label's monospaced font never shows up.
    QCOMPARE(report.value(QStringLiteral("font_families")).toArray().size(), 3);
    QCOMPARE(stringSet(report.value(QStringLiteral("font_families"))),
             (QSet<QString>{QStringLiteral("DejaVu Sans"), QFontInfo(serif).family(),
                            fallbackFamily(QStringLiteral("◆"), serif)}));

    QRegion expected;
    for (const QRect &rect : {QRect(10, 10, 80, 30), QRect(150, 10, 60, 20), QRect(10, 50, 200, 20),
                              QRect(10, 90, 150, 20), QRect(10, 120, 150, 20), QRect(10, 150, 300, 20),
                              QRect(220, 80, 120, 30), QRect(220, 120, 170, 20), QRect(220, 210, 80, 24),
                              QRect(0, 250, 180, 50), QRect(200, 290, 150, 40)})
        expected += grown(rect);
    QCOMPARE(review.mask(), expected);
    // The grown rectangles are not clipped to the 400×300 window. The left edge is 0 − 8 = −8, the
    // top 10 − 8 = 2, the right 220 + 170 + 8 = 398 and the bottom 290 + 40 + 8 = 338, which gives
    // 406 by 336.
    QCOMPARE(review.mask().boundingRect(), QRect(-8, 2, 406, 336));
}

// news_ok needs a visible view whose trimmed text has at least 15 characters and is not mojibake.
// The snippet is the trimmed text of the last visible view, cut at 120 units by whole characters.
// visible_texts holds each non-empty page untrimmed, and mojibake in any page clears font_ok.
void TextAuditTest::newsCheck_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("hiddenView");
    QTest::addColumn<bool>("newsOk");
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QStringList>("visibleTexts");
    QTest::addColumn<bool>("fontOk");

    // 14 and 15 characters sit on either side of the length that news_ok needs.
    const QString fourteen = QStringLiteral("Tin tức mới 01");
    const QString fifteen = QStringLiteral("Tin tức mới 012");
    const QString mojibake15 = QStringLiteral("Tin tá»©c 01234");
    const QString longText = QString(190, QLatin1Char('x')) + QStringLiteral("Tin tức 01");
    auto page = [](const QString &text) { return QStringLiteral("<p>") + text + QStringLiteral("</p>"); };
    auto preformatted = [](const QString &text) { return QStringLiteral("<pre>") + text + QStringLiteral("</pre>"); };

    // With no web view, news_ok is false and the snippet is empty, while the fonts pass.
    QTest::newRow("no web view") << QStringList() << -1 << false << QString() << QStringList() << true;
    // An empty page adds nothing to visible_texts.
    QTest::newRow("empty page") << QStringList{QString()} << -1 << false << QString() << QStringList() << true;
    QTest::newRow("14 characters") << QStringList{page(fourteen)} << -1 << false << fourteen
                                   << QStringList{fourteen} << true;
    QTest::newRow("15 characters") << QStringList{page(fifteen)} << -1 << true << fifteen << QStringList{fifteen}
                                   << true;
    // Surrounding blanks don't count toward the 15 characters and are trimmed from the snippet,
    // while the visible text keeps them.
    QTest::newRow("14 characters within blanks")
        << QStringList{preformatted(QStringLiteral("   ") + fourteen + QStringLiteral("   \n"))} << -1 << false
        << fourteen << QStringList{QStringLiteral("   ") + fourteen + QStringLiteral("   \n")} << true;
    // This page is long enough but garbled, so news_ok stays false, yet the page still becomes the
    // snippet and a font finding.
    QTest::newRow("15 mojibake characters") << QStringList{page(mojibake15)} << -1 << false << mojibake15
                                            << QStringList{mojibake15} << false;
    // 200 characters give a 120-unit snippet.
    QTest::newRow("200 characters") << QStringList{page(longText)} << -1 << true << longText.left(120)
                                    << QStringList{longText} << true;
    const QString acrossTheCut = longText.left(119) + kEmoji + longText.mid(119);
    // The emoji would take the 120th and 121st units, so the snippet ends after 119.
    QTest::newRow("character across the 120th unit") << QStringList{page(acrossTheCut)} << -1 << true
                                                     << longText.left(119) << QStringList{acrossTheCut} << true;
    // One good page is enough for news_ok, and the snippet comes from the last page, whatever its
    // quality.
    QTest::newRow("clean, then mojibake") << QStringList{page(fifteen), page(mojibake15)} << -1 << true
                                          << mojibake15 << QStringList{fifteen, mojibake15} << false;
    QTest::newRow("mojibake, then clean") << QStringList{page(mojibake15), page(fifteen)} << -1 << true << fifteen
                                          << QStringList{mojibake15, fifteen} << false;
    // A hidden view counts for nothing, and the only visible page is too short.
    QTest::newRow("hidden clean view, visible short one")
        << QStringList{page(fifteen), page(fourteen)} << 0 << false << fourteen << QStringList{fourteen} << true;
    QTest::newRow("only a hidden view") << QStringList{page(fifteen)} << 0 << false << QString() << QStringList()
                                        << true;
}

void TextAuditTest::newsCheck()
{
    QFETCH(QStringList, pages);
    QFETCH(int, hiddenView);
    QFETCH(bool, newsOk);
    QFETCH(QString, snippet);
    QFETCH(QStringList, visibleTexts);
    QFETCH(bool, fontOk);

    QWidget window;
    window.resize(400, 300);
    window.setFont(fontOf(QStringLiteral("DejaVu Sans"), 12));
    QRegion expectedMask;
    for (int i = 0; i < pages.size(); ++i) {
        const QRect geometry(10, 10 + 60 * i, 300, 50);
        QWebView *view = addWebView(&window, QStringLiteral("news%1").arg(i), geometry, pages.at(i));
        // A hidden view gets no mask rectangle; every other view adds its rectangle grown by 8.
        if (i == hiddenView)
            view->hide();
        else
            expectedMask += grown(geometry);
    }

    KeldocsPreviewReview review(&window);
    review.inspectTexts();
    const QJsonObject report = review.report();
    QCOMPARE(report.value(QStringLiteral("news_ok")), QJsonValue(newsOk));
    QCOMPARE(report.value(QStringLiteral("news_snippet")), QJsonValue(snippet));
    QCOMPARE(strings(report.value(QStringLiteral("visible_texts"))), visibleTexts);
    QCOMPARE(report.value(QStringLiteral("font_ok")), QJsonValue(fontOk));
    // font_missing is empty exactly when font_ok holds.
    QCOMPARE(report.value(QStringLiteral("font_missing")).toArray().isEmpty(), fontOk);
    QCOMPARE(review.mask(), expectedMask);
}

void TextAuditTest::inspectTextsOfProgramWindow()
{
    PreviewWindow preview;
    preview.show();
    // The timer is stopped so that the status lines don't change between the inspection and the
    // label reads below.
    preview.progressTimer->stop();
    Ui_Updater &form = preview.form;

    KeldocsPreviewReview review(&preview.window);
    review.inspectTexts();
    const QJsonObject report = review.report();

    QVERIFY2(report.value(QStringLiteral("font_ok")).toBool(),
             QJsonDocument(report.value(QStringLiteral("font_missing")).toArray()).toJson().constData());
    QVERIFY(report.value(QStringLiteral("news_ok")).toBool());
    // The snippet's first line is the first headline, with the plain-text line break before the
    // next line.
    QVERIFY(report.value(QStringLiteral("news_snippet"))
                .toString()
                .startsWith(QStringLiteral("Khai Mở Server Mới: Velmora 01\nTham gia giang hồ")));
    // The snippet holds at most 120 UTF-16 units.
    QVERIFY(report.value(QStringLiteral("news_snippet")).toString().size() <= 120);
    // The bundled bold face must be among the families actually used.
    QVERIFY(stringSet(report.value(QStringLiteral("font_families"))).contains(QStringLiteral("Tahoma")));

    // Every visible caption and both current status lines must be listed.
    const QStringList texts = strings(report.value(QStringLiteral("visible_texts")));
    for (const QString &caption :
         {QStringLiteral("Bắt Đầu"), QStringLiteral("Dừng Lại"), QStringLiteral("Auto Train"),
          QStringLiteral("CỬA SỔ GAME LỚN"), QStringLiteral("CỬA SỔ GAME NHỎ"), QStringLiteral("Cấu Hình"),
          QStringLiteral("Auto PK"), form.lblUpdateMsg1->text(), form.lblUpdateMsg2->text()})
        QVERIFY2(texts.contains(caption), qPrintable(caption));
    // Hidden step captions never count.
    QVERIFY(!texts.contains(QStringLiteral("Hiện tại")));
    QVERIFY(!texts.contains(QStringLiteral("Toàn bộ")));

    const QRegion mask = review.mask();
    for (QWidget *widget : QList<QWidget *>{form.btnStartGame, form.btnStartStop, form.btnExit, form.btnHide,
                                            form.btnBatAuto, form.btnOpenConfigDlg, form.btnOpenAutoPK,
                                            form.rbtnResolution1024, form.rbtnResolution800, form.lblUpdateMsg1,
                                            form.lblUpdateMsg2, form.downloadProgress_Total, form.webView}) {
        const QRect rect(widget->mapTo(&preview.window, QPoint(0, 0)), widget->size());
        // Each control's rectangle, mapped to window coordinates and grown by 8, must lie wholly
        // inside the mask.
        QVERIFY2(mask.intersected(grown(rect)) == QRegion(grown(rect)), qPrintable(widget->objectName()));
    }

    const QRect frame = preview.window.rect();
    const qint64 masked = area(mask.intersected(frame));
    // The mask must cover less than half of the frame, so most of the art can still be compared.
    QVERIFY2(masked * 2 < qint64(frame.width()) * frame.height(), qPrintable(QString::number(masked)));

    // The art moves where the mask does not reach.
    auto *background = preview.window.findChild<VelmoraAnimatedFrame *>(QStringLiteral("velmoraAnimatedFrame"));
    QVERIFY(background);
    // Two fixed times give two frames of the animation, and only the unmasked pixels can differ
    // between the grabs.
    background->fixedTime = 1.0;
    const QImage first = maskedGrab(&preview.window, mask);
    background->fixedTime = 2.4;
    const QImage second = maskedGrab(&preview.window, mask);
    int changed = 0;
    for (int y = 0; y < first.height(); ++y) {
        // Both grabs are ARGB32, so each scan line reads as QRgb values.
        const QRgb *a = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x)
            changed += a[x] != b[x];
    }
    // More than 1000 differing pixels shows that the background moved visibly outside the mask.
    QVERIFY2(changed > 1000, qPrintable(QString::number(changed)));
}

PREVIEW_TEST_MAIN(TextAuditTest)
#include "tst_textaudit.moc"
