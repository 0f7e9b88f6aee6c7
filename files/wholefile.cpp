#include "files/wholefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

bool writeAndClose(QFile *file, const QByteArray &bytes)
{
    const bool written = file->write(bytes) == bytes.size() && file->flush();
    file->close();
    return written && file->error() == QFileDevice::NoError;
}

bool saveImageFile(const QImage &image, const QString &path, QIODevice::OpenMode mode)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, QFileInfo(path).suffix().toLatin1()).write(image))
        return false;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return false;
    if (writeAndClose(&file, encoded))
        return true;
    file.remove();
    return false;
}
