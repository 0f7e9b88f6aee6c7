// The embedded art, icons and fonts: what the window's shape, its effects and
// its texts rely on.

#include "testsupport.h"

#include "background/effects.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// The window's art, 1536 x 1024 by its PNG header; initTestCase loads it once into art for every
// art test.
const QString artPath = QStringLiteral(":/velmora_kestrine/background-v1.png");
// The bold face read by the font tests below, for its tables, names, checksums, registration and
// character coverage.
const QString tahomaPath = QStringLiteral(":/data/Res/UI_THORNVALE_NET/TAHOMABD.TTF");

// Reads the big-endian 16-bit integer at byte offset at, the order in which PNG and sfnt files
// store their numbers.
quint16 be16(const QByteArray &data, int at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

// Reads the big-endian 32-bit integer at byte offset at; PNG widths and heights and sfnt offsets,
// lengths and checksums all use it.
quint32 be32(const QByteArray &data, int at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

// The tables of a TrueType or OpenType file, by tag.
struct Sfnt
{
    // The whole file, kept so that table can cut tables out of it by offset and length.
    QByteArray data;
    // Filled from the table directory; a repeated tag keeps the last entry, since QMap::insert
    // replaces.
    QMap<QByteArray, QPair<int, int>> tables; // offset, length
    // The checksum each directory entry records, compared by tahomaChecksums with one computed
    // afresh.
    QMap<QByteArray, quint32> checksums;

    // The sfnt header is 12 bytes, with the table count at offset 4, followed by 16-byte entries
    // of tag, checksum, offset and length. The loop stops early rather than read an entry past the
    // end: with count 3 the entries start at 12, 28 and 44, and all three need at least 60 bytes.
    // A file under 12 bytes leaves both maps empty.
    explicit Sfnt(const QByteArray &file) : data(file)
    {
        if (data.size() < 12)
            return;
        const int count = be16(data, 4);
        for (int i = 0; i < count && 12 + 16 * (i + 1) <= data.size(); ++i) {
            const int entry = 12 + 16 * i;
            const QByteArray tag = data.mid(entry, 4);
            tables.insert(tag, {int(be32(data, entry + 8)), int(be32(data, entry + 12))});
            checksums.insert(tag, be32(data, entry + 4));
        }
    }
    // An absent tag falls back to offset 0 and length 0, and so yields an empty array;
    // QByteArray::mid also clips an entry that runs past the end of the file.
    QByteArray table(const QByteArray &tag) const
    {
        const auto t = tables.value(tag, {0, 0});
        return data.mid(t.first, t.second);
    }
    // usWeightClass sits at offset 4 of the OS/2 table, 400 for regular and 700 for bold; -1 means
    // the table is missing or too short to hold it.
    int weightClass() const
    {
        const QByteArray os2 = table("OS/2");
        return os2.size() >= 6 ? be16(os2, 4) : -1;
    }
};

// Sums the data as big-endian 32-bit words, wrapping modulo 2^32, after zero-padding to a multiple
// of four. 10 bytes gain (4 - 2) % 4 = 2 zeros and give three words, while 8 bytes gain (4 - 0) %
// 4 = 0. The parameter is taken by value, so the padding leaves the caller's array alone.
quint32 checksum(QByteArray data)
{
    data.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    quint32 sum = 0;
    for (int i = 0; i < data.size(); i += 4)
        sum += be32(data, i);
    return sum;
}

// One entry of the name table: the platform ID, the name ID and the decoded string. Encoding and
// language IDs are dropped, so one name ID can appear once per language.
struct NameRecord
{
    int platform;
    int nameId;
    QString text;
};

// The name table holds the record count at offset 2 and the start of its string storage at 4, then
// 12-byte records from offset 6, each with the platform at +0, the name ID at +6, the length at +8
// and the string offset at +10. Platform 1 strings are read byte for byte as Latin-1, all others
// as big-endian UTF-16 units, and a trailing odd byte is dropped.
QVector<NameRecord> nameRecords(const QByteArray &name)
{
    QVector<NameRecord> out;
    const int count = be16(name, 2);
    const int strings = be16(name, 4);
    for (int i = 0; i < count; ++i) {
        const int at = 6 + 12 * i;
        const int platform = be16(name, at);
        const QByteArray raw = name.mid(strings + be16(name, at + 10), be16(name, at + 8));
        QString text;
        if (platform == 1) {
            text = QString::fromLatin1(raw);
        } else {
            for (int k = 0; k + 1 < raw.size(); k += 2)
                text += QChar(be16(raw, k));
        }
        out.push_back({platform, be16(name, at + 6), text});
    }
    return out;
}

// An area of the art that an effect paints over: a rectangle or the disc
// inscribed in it. A pixel belongs to it when its centre does.
struct Area
{
    // In art pixels. For a disc only the width sets the radius, so disc bounds are square.
    QRectF bounds;
    bool disc;

    // A pixel is tested by its centre: pixel (10, 10) counts as (10.5, 10.5), so a pixel merely
    // touched at its edge stays out.
    bool contains(int x, int y) const
    {
        const QPointF p(x + 0.5, y + 0.5);
        if (!disc)
            return bounds.contains(p);
        const QPointF d = p - bounds.center();
        return std::hypot(d.x(), d.y()) <= bounds.width() / 2;
    }
};

// The square around glow index at pulse 1.0, taken as the disc that the glow paints.
Area glowArea(int index)
{
    const Glow glow = glowAt(index, 1.0);
    return {QRectF(glow.centre - QPointF(glow.radius, glow.radius), QSizeF(2 * glow.radius, 2 * glow.radius)), true};
}

} // namespace

// Lets Area be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Area)

class AssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pngHeaders_data();
    void pngHeaders();

    void artTransparency();
    void artStaysInsideItsMargins();
    void artOutlineIsNotRectangular();
    void artCoversEffect_data();
    void artCoversEffect();
    void artCoversEveryPetal();

    void fontTables_data();
    void fontTables();
    void tahomaNames();
    void tahomaChecksums();
    void tahomaRegistersAsBold();
    void tahomaCoversVietnamese_data();
    void tahomaCoversVietnamese();

private:
    // The art converted to ARGB32, so the scans below can read each row as an array of QRgb.
    QImage art;
    // First pixel of the area that is not fully opaque, as "x,y", or empty.
    QString firstUncovered(const Area &area) const;
};

// A missing resource gives a null image, which stays null after conversion; the check then fails
// before any art test reads art.
void AssetsTest::initTestCase()
{
    art = QImage(artPath).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!art.isNull());
}

// The art and two icons come from the resources; the Windows icons are read from the source tree,
// one square row per size.
void AssetsTest::pngHeaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("art") << artPath << 1536 << 1024;
    QTest::newRow("window icon") << QStringLiteral(":/theme/icon.png") << 256 << 256;
    QTest::newRow("emblem") << QStringLiteral(":/data/Res/Icon.png") << 48 << 48;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(PREVIEW_SOURCE_DIR "/resources/windows/icons/icon-%1.png").arg(size);
        QTest::newRow(qPrintable(QStringLiteral("windows icon %1").arg(size))) << path << size << size;
    }
}

// After the 8-byte signature come the first chunk's length and, at 12, its type, so IHDR must be
// first. Its width and height are at 16 and 20, then the bit depth at 24, the colour type at 25
// and the interlace method at 28. Every image must be 8-bit RGBA and not interlaced.
void AssetsTest::pngHeaders()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);

    const QByteArray png = readAll(path);
    QVERIFY2(png.startsWith("\x89PNG\r\n\x1a\n"), qPrintable(path));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(be32(png, 16)), width);
    QCOMPARE(int(be32(png, 20)), height);
    QCOMPARE(int(png.at(24)), 8); // bit depth
    QCOMPARE(int(png.at(25)), 6); // RGBA
    QCOMPARE(int(png.at(28)), 0); // not interlaced
}

// Counts fully clear and fully opaque pixels, each comparison adding 0 or 1. With 17 to 23 per
// cent clear and 72 to 78 per cent opaque, at most 11 per cent can be partly transparent.
void AssetsTest::artTransparency()
{
    qint64 clear = 0;
    qint64 solid = 0;
    for (int y = 0; y < art.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(art.constScanLine(y));
        for (int x = 0; x < art.width(); ++x) {
            clear += qAlpha(row[x]) == 0;
            solid += qAlpha(row[x]) == 255;
        }
    }
    const double all = double(art.width()) * art.height();
    const double clearShare = clear / all;
    const double solidShare = solid / all;
    QVERIFY2(clearShare >= 0.17 && clearShare <= 0.23, qPrintable(QString::number(clearShare)));
    QVERIFY2(solidShare >= 0.72 && solidShare <= 0.78, qPrintable(QString::number(solidShare)));
}

// Bounds every pixel with any opacity at all, and requires that box to lie within the art's
// margins, (7, 5) to (1527, 1016) inclusive.
void AssetsTest::artStaysInsideItsMargins()
{
    const QRect inside(QPoint(7, 5), QPoint(1527, 1016));
    int left = art.width(), right = -1, top = art.height(), bottom = -1;
    for (int y = 0; y < art.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(art.constScanLine(y));
        for (int x = 0; x < art.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const QRect box(QPoint(left, top), QPoint(right, bottom));
    QVERIFY2(inside.contains(box), qPrintable(QStringLiteral("%1,%2 to %3,%4").arg(left).arg(top).arg(right).arg(bottom)));
}

void AssetsTest::artOutlineIsNotRectangular()
{
    // A rectangle would fill its bounding box; this outline leaves corners
    // and steps of it see-through.
    QRect box;
    qint64 solid = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            if (qAlpha(art.pixel(x, y)) == 255) {
                // The box grows to the bounding rectangle of the fully opaque pixels.
                box |= QRect(x, y, 1, 1);
                ++solid;
            }
        }
    }
    // Each corner of that box must be fully clear, which a filled rectangle could not be.
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        QCOMPARE(qAlpha(art.pixel(corner)), 0);
    // Opaque pixels over the box's area; at 0.9 or above the outline would be nearly a rectangle.
    const double fill = double(solid) / (double(box.width()) * box.height());
    QVERIFY2(fill < 0.9, qPrintable(QString::number(fill)));
}

// Scans the area's aligned rectangle grown by one pixel each way, so that no pixel whose centre
// lies within fractional bounds is missed. It reports the first pixel, in row order, that is
// outside the art or not fully opaque. For the light sweep, (645, 835, 250, 66) scans columns 644
// to 895 and rows 834 to 901.
QString AssetsTest::firstUncovered(const Area &area) const
{
    const QRect pixels = area.bounds.toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (!area.contains(x, y))
                continue;
            if (!art.rect().contains(x, y) || qAlpha(art.pixel(x, y)) != 255)
                return QStringLiteral("%1,%2").arg(x).arg(y);
        }
    }
    return QString();
}

// Glows 0 to 2 are taken from the effects code; the other rows are fixed rectangles in art pixels.
void AssetsTest::artCoversEffect_data()
{
    QTest::addColumn<Area>("area");

    QTest::newRow("crest glow") << glowArea(0);
    QTest::newRow("lantern glow") << glowArea(1);
    QTest::newRow("start glow") << glowArea(2);
    // The rectangle the light sweep is confined to.
    QTest::newRow("light sweep") << Area{QRectF(645, 835, 250, 66), false};
    // Cut out of the art for the news rows, which must not show holes.
    QTest::newRow("castle thumbnail") << Area{QRectF(1090, 125, 225, 120), false};
    QTest::newRow("crest thumbnail") << Area{QRectF(580, 30, 170, 100), false};
    QTest::newRow("valley thumbnail") << Area{QRectF(1230, 630, 200, 110), false};
}

void AssetsTest::artCoversEffect()
{
    QFETCH(Area, area);
    const QString hole = firstUncovered(area);
    QVERIFY2(hole.isEmpty(), qPrintable(QStringLiteral("not opaque at ") + hole));
}

void AssetsTest::artCoversEveryPetal()
{
    // Over two minutes every petal has fallen and swayed through its whole
    // column several times. The outline reaches at most 1.9 sizes out.
    for (int i = 0; i < kPetalCount; ++i) {
        // Samples every 0.05 s, 2400 times per petal; a square of half-side two sizes leaves a
        // margin beyond the 1.9 sizes the outline reaches.
        for (double t = 0; t < 120; t += 0.05) {
            const Petal petal = petalAt(i, t);
            const double reach = 2 * petal.size;
            const Area area{QRectF(petal.position - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), false};
            const QString hole = firstUncovered(area);
            QVERIFY2(hole.isEmpty(),
                     qPrintable(QStringLiteral("petal %1 at %2 s: not opaque at %3").arg(i).arg(t).arg(hole)));
        }
    }
}

// outlines names the table that holds the glyph shapes: glyf for TrueType outlines, or "CFF ",
// padded with a space to four bytes, for CFF ones. weight is the expected usWeightClass.
void AssetsTest::fontTables_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("outlines");
    QTest::addColumn<int>("weight");

    QTest::newRow("Tahoma") << tahomaPath << QByteArray("glyf") << 700;
    QTest::newRow("Philosopher") << QStringLiteral(":/data/Res/UI_THORNVALE_NET/Philosopher-Bold.otf")
                                 << QByteArray("CFF ") << 700;
    QTest::newRow("FzTitleGameV2") << QStringLiteral(":/data/Res/UI_THORNVALE_NET/FzTitleGameV2.ttf")
                                   << QByteArray("glyf") << 400;
}

void AssetsTest::fontTables()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, outlines);
    QFETCH(int, weight);

    const Sfnt font(readAll(path));
    // On failure the message lists the tags that the file does have.
    QVERIFY2(font.tables.contains(outlines), font.tables.keys().join(' ').constData());
    QCOMPARE(font.weightClass(), weight);
}

// Name IDs 1, 2, 4 and 6 are the family, subfamily, full name and PostScript name. Every record
// with one of those IDs must read as expected, whatever its platform; ID 3 only has to exist. Each
// of the five IDs must be present on platforms 1 and 3 and on no other.
void AssetsTest::tahomaNames()
{
    const Sfnt font(readAll(tahomaPath));
    const QMap<int, QString> expected = {
        {1, QStringLiteral("Tahoma")},
        {2, QStringLiteral("Bold")},
        {4, QStringLiteral("Tahoma Bold")},
        {6, QStringLiteral("Tahoma-Bold")},
    };
    QMap<int, QSet<int>> platforms; // name ID to the platforms that carry it
    for (const NameRecord &r : nameRecords(font.table("name"))) {
        // Typographic and WWS names would win over the family in Qt.
        QVERIFY2(r.nameId != 16 && r.nameId != 17 && r.nameId != 21 && r.nameId != 22,
                 qPrintable(QString::number(r.nameId)));
        if (expected.contains(r.nameId))
            QCOMPARE(r.text, expected.value(r.nameId));
        platforms[r.nameId].insert(r.platform);
    }
    for (int id : {1, 2, 3, 4, 6})
        QCOMPARE(platforms.value(id), (QSet<int>{1, 3}));
}

// Each table's stored checksum must match one computed over its bytes. The head table's bytes 8 to
// 11, its checkSumAdjustment, are zeroed first, as the sfnt rules require. The whole file must
// then sum to the fixed value that checkSumAdjustment is set to reach.
void AssetsTest::tahomaChecksums()
{
    const Sfnt font(readAll(tahomaPath));
    for (auto it = font.tables.constBegin(); it != font.tables.constEnd(); ++it) {
        QByteArray data = font.table(it.key());
        if (it.key() == "head")
            data.replace(8, 4, QByteArray(4, '\0'));
        QVERIFY2(checksum(data) == font.checksums.value(it.key()), it.key().constData());
    }
    QCOMPARE(checksum(font.data), 0xB1B0AFBAu);
}

// addApplicationFont returns -1 on failure. The face must register under the family name alone,
// with a Bold style of weight QFont::Bold, which the ban on typographic names in tahomaNames makes
// possible.
void AssetsTest::tahomaRegistersAsBold()
{
    const int id = QFontDatabase::addApplicationFont(tahomaPath);
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Tahoma")});
    QFontDatabase database;
    QVERIFY(database.styles(QStringLiteral("Tahoma")).contains(QStringLiteral("Bold")));
    QVERIFY(database.bold(QStringLiteral("Tahoma"), QStringLiteral("Bold")));
    QCOMPARE(database.weight(QStringLiteral("Tahoma"), QStringLiteral("Bold")), int(QFont::Bold));
}

void AssetsTest::tahomaCoversVietnamese_data()
{
    QTest::addColumn<QString>("characters");

    // Every vowel with each of the five tone marks, composed as the texts are.
    const QString tones[] = {QString(), QStringLiteral("\u0300"), QStringLiteral("\u0301"),
                             QStringLiteral("\u0309"), QStringLiteral("\u0303"), QStringLiteral("\u0323")};
    for (const QString &vowel : {QStringLiteral("a"), QStringLiteral("ă"), QStringLiteral("â"), QStringLiteral("e"),
                                QStringLiteral("ê"), QStringLiteral("i"), QStringLiteral("o"), QStringLiteral("ô"),
                                QStringLiteral("ơ"), QStringLiteral("u"), QStringLiteral("ư"), QStringLiteral("y")}) {
        QString characters;
        for (const QString &tone : tones) {
            // NFC must fold the vowel and its mark into one precomposed character; a leftover
            // combining mark is caught by the test.
            characters += (vowel + tone).normalized(QString::NormalizationForm_C);
            characters += (vowel.toUpper() + tone).normalized(QString::NormalizationForm_C);
        }
        QTest::newRow(qPrintable(vowel)) << characters;
    }
    // Đ and đ are the letters with a stroke that Vietnamese adds beyond the Latin alphabet.
    QTest::newRow("letters") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzĐđ0123456789");
    // Punctuation and symbols that the texts use, U+FFFD, the replacement character, among them.
    QTest::newRow("marks") << QStringLiteral("\u00b7\u2014\u2026\u25c6\ufffd%:-.,()");
}

// The raw font is loaded from the file's bytes at pixel size 16, apart from the application font
// database. Iteration goes by UTF-16 unit, which suffices because all these characters lie in the
// Basic Multilingual Plane.
void AssetsTest::tahomaCoversVietnamese()
{
    QFETCH(QString, characters);
    const QRawFont face(readAll(tahomaPath), 16);
    QVERIFY(face.isValid());
    for (const QChar c : characters) {
        QVERIFY2(!c.isMark(), "composition left a separate mark");
        QVERIFY2(face.supportsCharacter(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }
}

PREVIEW_TEST_MAIN(AssetsTest)
#include "tst_assets.moc"
