#pragma once

#include <QIODevice>

class QByteArray;
class QFile;
class QImage;
class QString;

// Writing files that are either complete or reported as failed. Qt's image
// writer reports success for a file whose last block never reached a full
// disk, so the bytes go through a QFile whose write, flush and close are all
// checked.

// Writes the bytes to the open file and closes it; true only when all of
// them reached the file.
bool writeAndClose(QFile *file, const QByteArray &bytes);

// Saves the image in the format that the name's suffix gives. mode adds to
// WriteOnly: QIODevice::NewOnly creates the file exclusively, so that an
// existing entry or a link of that name makes the save fail and stays as it
// was; QIODevice::Truncate replaces an existing file. A file that was
// created or opened but not written completely is removed.
bool saveImageFile(const QImage &image, const QString &path, QIODevice::OpenMode mode);
