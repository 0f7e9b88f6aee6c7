#include "files/wholefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

// The name as the system knows it. A decoded string could name another
// file; the bytes Qt would open are the ones that name it.
std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
#endif
}

bool isTaken(const QString &name)
{
    const QFileInfo entry(name);
    return entry.exists() || entry.isSymLink();
}

QString randomLetters(int count)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return text;
}

// Writes the bytes as a new hidden file in path's folder and returns its
// name, or an empty string when it could not be written whole (and is gone
// again). Created exclusively: never an entry, or a link, that was there.
QString writeTemporaryBeside(const QString &path, const QByteArray &bytes)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString prefix = path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QLatin1Char('.');
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + randomLetters(8);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (isTaken(name))
                continue;
            return QString();
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (written && file.error() == QFileDevice::NoError)
            return name;
        file.remove();
        return QString();
    }
    return QString();
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = writeTemporaryBeside(path, bytes);
    if (temporary.isEmpty())
        return false;
    // rename(2): the name is replaced in one step, a link of it included,
    // and never followed.
    std::error_code error;
    std::filesystem::rename(nativePath(temporary), nativePath(path), error);
    if (error)
        QFile::remove(temporary);
    return !error;
}

QByteArray encodedImage(const QImage &image, const QByteArray &format)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image))
        return QByteArray();
    return encoded;
}

bool saveImageFile(const QImage &image, const QString &path)
{
    const QByteArray encoded = encodedImage(image, QFileInfo(path).suffix().toLatin1());
    return !encoded.isEmpty() && writeWholeFile(path, encoded);
}

namespace {

enum class Claim { Published, Taken, Refused, Failed };

// Publishes the whole temporary under name with a hard link, which refuses
// a name that any entry bears, a dangling link included. Once the link
// fails, the name tells what happened: an entry there took it meanwhile;
// otherwise the file system refused the link (FAT and exFAT have none, and
// no error code says so on every system).
Claim linkOnto(const QString &temporary, const QString &name)
{
    std::error_code error;
    std::filesystem::create_hard_link(nativePath(temporary), nativePath(name), error);
    if (!error)
        return Claim::Published;
    return isTaken(name) ? Claim::Taken : Claim::Refused;
}

// Where links are refused: claims the name with an exclusive create, which
// works on every file system, and renames the whole temporary onto the
// empty file in one step. The bytes never go into the claimed file itself,
// so a cut file never bears the name; a run killed between the two steps
// leaves it empty. It is closed before the rename: a FUSE mount keeps a
// replaced open file as a hidden one, and Windows refuses to replace it.
Claim createAndRenameOnto(const QString &temporary, const QString &name)
{
    QFile claimed(name);
    if (!claimed.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return isTaken(name) ? Claim::Taken : Claim::Failed;
    claimed.close();
    // rename(2), never QFile::rename, which looks for the name first and
    // then renames over whatever came meanwhile.
    std::error_code error;
    std::filesystem::rename(nativePath(temporary), nativePath(name), error);
    if (!error)
        return Claim::Published;
    QFile::remove(name);
    return Claim::Failed;
}

} // namespace

QString writeNewFile(const QByteArray &bytes, const std::function<QString(int)> &nameFor)
{
    const QString temporary = writeTemporaryBeside(nameFor(1), bytes);
    if (temporary.isEmpty())
        return QString();
    bool linking = true;
    for (int n = 1;; ++n) {
        const QString name = nameFor(n);
        if (isTaken(name))
            continue;
        Claim claim = linking ? linkOnto(temporary, name) : Claim::Refused;
        if (claim == Claim::Refused) {
            linking = false;
            claim = createAndRenameOnto(temporary, name);
        }
        if (claim == Claim::Taken)
            continue;
        // A link leaves the hidden name to remove; a rename took it along.
        const bool renamed = claim == Claim::Published && !linking;
        if (!renamed)
            QFile::remove(temporary);
        return claim == Claim::Published ? name : QString();
    }
}
