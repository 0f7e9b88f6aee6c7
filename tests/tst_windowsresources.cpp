// The Windows resources as a Windows build links them: app.rc compiled by
// windres into a .res, read back here record by record.

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int RT_ICON = 3;
constexpr int RT_GROUP_ICON = 14;
constexpr int RT_VERSION = 16;
constexpr int RT_MANIFEST = 24;
constexpr int usEnglish = 0x409;

const char windres[] = "i686-w64-mingw32-windres";

// Reads a little-endian 16-bit value at byte offset at without a bounds check, so callers must
// keep at + 2 within data; le32 below needs at + 4.
quint16 le16(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 le32(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

int align4(int at)
{
    return (at + 3) & ~3;
}

// UTF-16 up to its terminator or the limit; at moves past the terminator.
QString readString(const QByteArray &data, int &at, int limit)
{
    QString s;
    // Only whole two-byte code units before limit are read, so an unterminated string ends at
    // limit and leaves at there or one byte short of it.
    while (at + 1 < limit) {
        const quint16 c = le16(data, at);
        at += 2;
        if (c == 0)
            break;
        s += QChar(c);
    }
    return s;
}

// A resource type or name: an ordinal, or a string when it has none.
struct ResourceId
{
    // -1 marks a named id; for an ordinal id the name stays empty, so find() can compare both
    // fields at once.
    int ordinal = -1;
    QString name;
};

ResourceId readId(const QByteArray &data, int &at, int limit)
{
    ResourceId id;
    // A leading 0xFFFF word means the next word is the ordinal, e.g. FF FF 03 00 gives ordinal 3
    // and consumes four bytes; anything else starts a zero-terminated UTF-16 name.
    if (le16(data, at) == 0xFFFF) {
        id.ordinal = le16(data, at + 2);
        at += 4;
    } else {
        id.name = readString(data, at, limit);
    }
    return id;
}

struct Resource
{
    ResourceId type;
    ResourceId name;
    int language;
    QByteArray data;
};

// A .res file: RESOURCEHEADER records, each followed by its data, both
// padded to four bytes. The leading empty record marks the format.
QVector<Resource> parseRes(const QByteArray &res)
{
    QVector<Resource> out;
    int at = 0;
    // 32 bytes is the smallest header: two sizes, ordinal type and name of four bytes each, then
    // DataVersion, MemoryFlags, LanguageId, Version and Characteristics.
    while (at + 32 <= res.size()) {
        const int dataSize = int(le32(res, at));
        const int headerSize = int(le32(res, at + 4));
        // A header shorter than that or a record running past the buffer ends parsing, returning
        // the records read so far.
        if (headerSize < 32 || at + headerSize + dataSize > res.size())
            break;
        int field = at + 8;
        Resource r;
        r.type = readId(res, field, at + headerSize);
        r.name = readId(res, field, at + headerSize);
        // Type and name can be strings of any length, so the fixed fields that follow start at the
        // next four-byte boundary.
        field = align4(field);
        r.language = le16(res, field + 6); // after DataVersion and MemoryFlags
        r.data = res.mid(at + headerSize, dataSize);
        // The format marker record has type ordinal 0 and no data; it is dropped so resourceKinds
        // sees only real resources.
        if (!(r.type.ordinal == 0 && dataSize == 0))
            out.push_back(r);
        // Example: a 32-byte header with 10 bytes of data at offset 0 puts the next record at
        // align4(42) = 44.
        at = align4(at + headerSize + dataSize);
    }
    return out;
}

// One block of a VS_VERSIONINFO tree.
struct VersionBlock
{
    QString key;
    // Raw value bytes for binary blocks, such as the fixed file info of the root or the
    // Translation pair.
    QByteArray value;
    QString text; // the value of a string block
    QVector<VersionBlock> children;

    // Returns the first child whose key matches, or nullptr; the pointer lives only as long as
    // children is unchanged.
    const VersionBlock *child(const QString &name) const
    {
        for (const VersionBlock &c : children) {
            if (c.key == name)
                return &c;
        }
        return nullptr;
    }
};

VersionBlock parseBlock(const QByteArray &data, int at, bool root)
{
    VersionBlock block;
    // The first word is the block's total length; end is clamped to the buffer so a bad length
    // cannot read past it.
    const int end = std::min(int(data.size()), at + le16(data, at));
    const int valueLength = le16(data, at + 2);
    // The third word is the type: 1 marks a text value, where valueLength counts UTF-16 characters
    // instead of bytes.
    const bool isText = le16(data, at + 4) == 1;
    int p = at + 6;
    block.key = readString(data, p, end);
    p = align4(p);
    if (isText && valueLength > 0) {
        int q = p;
        block.text = readString(data, q, end);
        // Continues after the farther of the string's terminator and its declared length, e.g.
        // valueLength 8 means 16 bytes from p.
        p = align4(std::max(q, p + 2 * valueLength));
    } else {
        block.value = data.mid(p, valueLength);
        p = align4(p + valueLength);
    }
    // Only the root and the value-less groups hold further blocks.
    if (!root && valueLength != 0)
        return block;
    // Six bytes are needed for a child's length, value length and type words.
    while (p + 6 <= end) {
        const int length = le16(data, p);
        // A zero length would never advance p, so it ends the child list.
        if (length == 0)
            break;
        block.children.push_back(parseBlock(data, p, false));
        p = align4(p + length);
    }
    return block;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, which callers check with isEmpty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WindowsResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void resourceKinds();
    void everyResourceIsUsEnglish();
    void iconGroup();
    void iconEntries_data();
    void iconEntries();
    void largestIconIsTheWindowIcon();
    void fixedFileInfo_data();
    void fixedFileInfo();
    void stringTable();
    void versionStrings_data();
    void versionStrings();
    void translation();
    void manifest_data();
    void manifest();

private:
    // Filled once by initTestCase, which QtTest runs before the other slots; every test reads
    // these without changing them.
    QVector<Resource> resources;
    VersionBlock version;
    QByteArray groupDirectory;
    QMap<QString, QMap<QString, QString>> manifestAttributes; // element path to attributes

    // Matches the type ordinal and both parts of the name, so a named lookup passes ordinal -1 and
    // an ordinal lookup passes an empty name.
    const Resource *find(int type, const ResourceId &name) const;
};

const Resource *WindowsResourcesTest::find(int type, const ResourceId &name) const
{
    for (const Resource &r : resources) {
        if (r.type.ordinal == type && r.name.ordinal == name.ordinal && r.name.name == name.name)
            return &r;
    }
    return nullptr;
}

void WindowsResourcesTest::initTestCase()
{
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(windres));
    QVERIFY2(!program.isEmpty(), "windres is missing: install binutils-mingw-w64-i686");

    // The temporary directory is removed when initTestCase returns, so the .res must be read into
    // memory before then.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString resPath = out.filePath(QStringLiteral("app.res"));
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(PREVIEW_SOURCE_DIR "/resources/windows"));
    // Without the MinGW compiler, windres preprocesses with the host's cpp.
    process.start(program, {QStringLiteral("--preprocessor=cpp"), QStringLiteral("--preprocessor-arg=-DRC_INVOKED"),
                            QStringLiteral("-i"), QStringLiteral("app.rc"), QStringLiteral("-O"), QStringLiteral("res"),
                            QStringLiteral("-o"), resPath});
    // Fails the whole run if windres has not finished within 60 seconds.
    QVERIFY(process.waitForFinished(60000));
    // Standard error from windres becomes the failure message.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());

    const QByteArray res = readFile(resPath);
    QVERIFY(!res.isEmpty());
    resources = parseRes(res);
    QVERIFY(!resources.isEmpty());

    // Should several version or icon group resources exist, the last one wins here; resourceKinds
    // checks that there is exactly one of each.
    for (const Resource &r : resources) {
        if (r.type.ordinal == RT_VERSION)
            version = parseBlock(r.data, 0, true);
        if (r.type.ordinal == RT_GROUP_ICON)
            groupDirectory = r.data;
        if (r.type.ordinal != RT_MANIFEST)
            continue;
        QXmlStreamReader xml(r.data);
        QStringList path;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // Elements are keyed by their slash-joined path from the root, so repeated
                // elements at the same path share one attribute map and later values overwrite
                // earlier ones.
                path << xml.name().toString();
                auto &attributes = manifestAttributes[path.join(QLatin1Char('/'))];
                for (const QXmlStreamAttribute &a : xml.attributes())
                    attributes.insert(a.name().toString(), a.value().toString());
            } else if (token == QXmlStreamReader::EndElement) {
                // Popping on each end tag keeps path equal to the chain of currently open
                // elements.
                path.removeLast();
            }
        }
        // A malformed manifest fails initTestCase, and with it the whole run.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
}

void WindowsResourcesTest::resourceKinds()
{
    QMap<int, int> counts;
    for (const Resource &r : resources)
        ++counts[r.type.ordinal];
    // Seven icon images under one group, one version resource and one manifest, with no other
    // resource types.
    const QMap<int, int> expected = {{RT_ICON, 7}, {RT_GROUP_ICON, 1}, {RT_VERSION, 1}, {RT_MANIFEST, 1}};
    QCOMPARE(counts, expected);

    // The icon group is named, not numbered, hence ordinal -1.
    QVERIFY(find(RT_GROUP_ICON, {-1, QStringLiteral("IDI_ICON1")}));
    QVERIFY(find(RT_VERSION, {1, QString()}));
    // Windows reads the manifest of an executable from ID 1.
    QVERIFY(find(RT_MANIFEST, {1, QString()}));
}

void WindowsResourcesTest::everyResourceIsUsEnglish()
{
    for (const Resource &r : resources)
        QCOMPARE(r.language, usEnglish);
}

void WindowsResourcesTest::iconGroup()
{
    QVERIFY(groupDirectory.size() >= 6);
    QCOMPARE(int(le16(groupDirectory, 0)), 0); // reserved
    QCOMPARE(int(le16(groupDirectory, 2)), 1); // icons, not cursors
    QCOMPARE(int(le16(groupDirectory, 4)), 7);
    // A six-byte directory header plus one 14-byte entry per image: 6 + 7 * 14 = 104 bytes.
    QCOMPARE(groupDirectory.size(), 6 + 7 * 14);
}

void WindowsResourcesTest::iconEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");

    // Entries must appear in ascending size, the row index being the entry's position in the
    // directory.
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(QString::number(sizes[i]))) << i << sizes[i];
}

void WindowsResourcesTest::iconEntries()
{
    QFETCH(int, index);
    QFETCH(int, size);

    // Entry index starts at 6 + 14 * index, e.g. index 6 at 90, and must fit completely before its
    // bytes are read.
    QVERIFY(groupDirectory.size() >= 6 + 14 * (index + 1));
    const int at = 6 + 14 * index;
    // A 256 side does not fit the byte and is stored as 0.
    QCOMPARE(int(uchar(groupDirectory.at(at))), size % 256);
    // Byte 0 of the entry is the width and byte 1 the height.
    QCOMPARE(int(uchar(groupDirectory.at(at + 1))), size % 256);
    QCOMPARE(int(uchar(groupDirectory.at(at + 2))), 0); // no palette
    QCOMPARE(int(le16(groupDirectory, at + 4)), 1);      // planes
    QCOMPARE(int(le16(groupDirectory, at + 6)), 32);     // bits per pixel

    // Offset 12 of the entry holds the ordinal of its RT_ICON resource and offset 8 that
    // resource's byte size.
    const Resource *icon = find(RT_ICON, {le16(groupDirectory, at + 12), QString()});
    QVERIFY(icon);
    QCOMPARE(int(le32(groupDirectory, at + 8)), icon->data.size());
    // Each image is stored as a PNG, recognised by the PNG file signature.
    QVERIFY(icon->data.startsWith("\x89PNG\r\n\x1a\n"));
    // After the 8-byte signature come the IHDR chunk's 4-byte length and 4-byte type, so width is
    // at 16, height at 20, bit depth at 24 and colour type at 25.
    QCOMPARE(int(qFromBigEndian<quint32>(icon->data.constData() + 16)), size);
    QCOMPARE(int(qFromBigEndian<quint32>(icon->data.constData() + 20)), size);
    QCOMPARE(int(icon->data.at(25)), 6); // RGBA
}

void WindowsResourcesTest::largestIconIsTheWindowIcon()
{
    QVERIFY(groupDirectory.size() >= 6 + 14 * 7);
    // The seventh entry, index 6, is the 256 pixel image.
    const Resource *icon = find(RT_ICON, {le16(groupDirectory, 6 + 14 * 6 + 12), QString()});
    QVERIFY(icon);
    const QByteArray themeIcon = readFile(QStringLiteral(":/theme/icon.png"));
    QVERIFY(!themeIcon.isEmpty());
    // The embedded image must match the Qt resource byte for byte.
    QVERIFY(icon->data == themeIcon);
}

void WindowsResourcesTest::fixedFileInfo_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("signature") << 0 << 0xFEEF04BDu;
    QTest::newRow("file version high") << 8 << 0u;
    QTest::newRow("file version low") << 12 << 0u;
    QTest::newRow("product version high") << 16 << 0u;
    QTest::newRow("product version low") << 20 << 0u;
    QTest::newRow("file OS NT Windows32") << 32 << 0x40004u;
    QTest::newRow("file type application") << 36 << 1u;
}

void WindowsResourcesTest::fixedFileInfo()
{
    QFETCH(int, offset);
    QFETCH(quint32, expected);

    QCOMPARE(version.key, QStringLiteral("VS_VERSION_INFO"));
    // The root value is the fixed file info of thirteen 32-bit words, 52 bytes; offsets in the
    // data rows index into it.
    QCOMPARE(version.value.size(), 52);
    QCOMPARE(le32(version.value, offset), expected);
}

void WindowsResourcesTest::stringTable()
{
    const VersionBlock *info = version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(info);
    // Exactly one string table is expected.
    QCOMPARE(info->children.size(), 1);
    QCOMPARE(info->children.first().key, QStringLiteral("040904b0"));
    QStringList keys;
    for (const VersionBlock &s : info->children.first().children)
        keys << s.key;
    // Order matters: the keys must appear in this sequence.
    QCOMPARE(keys, (QStringList{QStringLiteral("CompanyName"), QStringLiteral("FileDescription"),
                                QStringLiteral("FileVersion"), QStringLiteral("LegalCopyright"),
                                QStringLiteral("OriginalFilename"), QStringLiteral("ProductName"),
                                QStringLiteral("ProductVersion")}));
}

void WindowsResourcesTest::versionStrings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // An empty QString row expects an empty entry text.
    QTest::newRow("CompanyName") << QStringLiteral("CompanyName") << QString();
    QTest::newRow("FileDescription") << QStringLiteral("FileDescription") << QString();
    QTest::newRow("FileVersion") << QStringLiteral("FileVersion") << QStringLiteral("0.0.0.0");
    QTest::newRow("LegalCopyright") << QStringLiteral("LegalCopyright") << QString();
    QTest::newRow("OriginalFilename") << QStringLiteral("OriginalFilename")
                                      << QStringLiteral("velmora_kestrine_preview.exe");
    QTest::newRow("ProductName") << QStringLiteral("ProductName") << QStringLiteral("velmora_kestrine_preview");
    QTest::newRow("ProductVersion") << QStringLiteral("ProductVersion") << QStringLiteral("0.0.0.0");
}

void WindowsResourcesTest::versionStrings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    const VersionBlock *info = version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(info);
    const VersionBlock *table = info->child(QStringLiteral("040904b0"));
    QVERIFY(table);
    const VersionBlock *entry = table->child(key);
    QVERIFY2(entry, qPrintable(key));
    // Text is read up to its terminator, so trailing padding is not part of the value.
    QCOMPARE(entry->text, value);
}

void WindowsResourcesTest::translation()
{
    const VersionBlock *info = version.child(QStringLiteral("VarFileInfo"));
    QVERIFY(info);
    const VersionBlock *var = info->child(QStringLiteral("Translation"));
    QVERIFY(var);
    // Translation holds a single pair of 16-bit words: language, then code page.
    QCOMPARE(var->value.size(), 4);
    QCOMPARE(int(le16(var->value, 0)), usEnglish);
    QCOMPARE(int(le16(var->value, 2)), 1200); // UTF-16
}

void WindowsResourcesTest::manifest_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");

    // Paths are written the way initTestCase keys them, joined with '/' from the root element.
    const QString level = QStringLiteral("assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel");
    const QString controls = QStringLiteral("assembly/dependency/dependentAssembly/assemblyIdentity");
    QTest::newRow("level") << level << QStringLiteral("level") << QStringLiteral("asInvoker");
    QTest::newRow("uiAccess") << level << QStringLiteral("uiAccess") << QStringLiteral("false");
    QTest::newRow("controls name") << controls << QStringLiteral("name")
                                   << QStringLiteral("Microsoft.Windows.Common-Controls");
    QTest::newRow("controls version") << controls << QStringLiteral("version") << QStringLiteral("6.0.0.0");
    QTest::newRow("controls type") << controls << QStringLiteral("type") << QStringLiteral("win32");
    QTest::newRow("controls architecture") << controls << QStringLiteral("processorArchitecture")
                                           << QStringLiteral("*");
    QTest::newRow("controls token") << controls << QStringLiteral("publicKeyToken")
                                    << QStringLiteral("6595b64144ccf1df");
    QTest::newRow("controls language") << controls << QStringLiteral("language") << QStringLiteral("*");
}

void WindowsResourcesTest::manifest()
{
    QFETCH(QString, element);
    QFETCH(QString, attribute);
    QFETCH(QString, value);

    QVERIFY2(manifestAttributes.contains(element), qPrintable(element));
    // A missing attribute yields an empty string, which fails every row here since each expects a
    // non-empty value.
    QCOMPARE(manifestAttributes.value(element).value(attribute), value);
}

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(WindowsResourcesTest)
#include "tst_windowsresources.moc"
