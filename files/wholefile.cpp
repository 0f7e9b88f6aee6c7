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

QString writeNewFile(const QByteArray &bytes, const std::function<QString(int)> &nameFor)
{
    const QString temporary = writeTemporaryBeside(nameFor(1), bytes);
    if (temporary.isEmpty())
        return QString();
    // A hard link refuses a name that exists, a dangling link included, so
    // that nothing is ever overwritten; the hidden name goes afterwards.
    QString published;
    for (int n = 1; published.isEmpty(); ++n) {
        if (isTaken(nameFor(n)))
            continue;
        std::error_code error;
        std::filesystem::create_hard_link(nativePath(temporary), nativePath(nameFor(n)), error);
        if (!error)
            published = nameFor(n);
        else if (error != std::errc::file_exists)
            break;
    }
    QFile::remove(temporary);
    return published;
}
