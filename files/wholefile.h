#pragma once

#include <functional>

class QByteArray;
class QImage;
class QString;

// Writing files that appear whole under their names or not at all, whatever
// ends the run. The bytes go to a new hidden file beside the name first
// (".name." and random letters, which no name the program writes matches),
// through a QFile whose write, flush and close are all checked; only a
// complete file is then moved or linked onto the name, in one step that
// replaces the name itself and never follows a link of it. A run killed
// midway may leave the hidden file, never a cut one under a name. Qt's image
// writer reports success for a file whose last block never reached a full
// disk, so images are encoded in memory first.

// Writes the bytes as the file at path, replacing whatever file or link
// bears that name (what a link points at is never touched). True only when
// every byte reached the file and it took the name; otherwise the name is
// as it was.
bool writeWholeFile(const QString &path, const QByteArray &bytes);

// The image encoded in the format given by name ("png"), or nothing.
QByteArray encodedImage(const QImage &image, const QByteArray &format);

// Saves the image in the format that the name's suffix gives, as
// writeWholeFile writes bytes.
bool saveImageFile(const QImage &image, const QString &path);

// Writes the bytes as a new file under nameFor(n), for the first n from 1
// that no entry bears (a file, a folder or a link, even a dangling one).
// The name is taken in one step that refuses an existing entry: a hard link
// of the whole hidden file, or, where the file system has no hard links
// (FAT, exFAT, many FUSE and network file systems), an exclusive create of
// the name that the whole hidden file is then renamed onto. A name taken
// meanwhile, by a run beside this one, moves on to the next number. Returns
// the name, or an empty string when the file could not be written.
QString writeNewFile(const QByteArray &bytes, const std::function<QString(int)> &nameFor);
