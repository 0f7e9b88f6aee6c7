#pragma once

#include <QIODevice>

class QByteArray;
class QImage;
class QString;

// Writing files that are either complete or absent. Qt's image writer
// reports success for a file whose last block never reached a full disk, so
// the bytes go through a QFile whose write, flush and close are all checked,
// and a file that was opened but not written completely is removed.

// Writes the bytes as the file at path, opened write-only with mode added:
// QIODevice::NewOnly creates it exclusively, so that an existing entry or a
// link of that name makes the write fail and stays as it was;
// QIODevice::Truncate replaces an existing file. True only when every byte
// reached the file.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode);

// Saves the image in the format that the name's suffix gives, as
// writeWholeFile writes bytes.
bool saveImageFile(const QImage &image, const QString &path, QIODevice::OpenMode mode);
