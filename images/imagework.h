#pragma once

#include <functional>

class QImage;
class QPixmap;
class QString;

// Runs Qt's work on a large image (a conversion, a smooth scaling) where Qt
// does it in one piece, and returns its result.
//
// Qt 5.15 splits such work over its global thread pool and lets the calling
// thread wait on a QSemaphore on its stack; QSemaphore::release() of Qt's
// Linux builds still writes to the semaphore (it clears a waiter bit) after
// the count that lets the waiter go on is published. The caller may then
// have returned and reused that stack: a word of a later frame loses its top
// bit, and when that word is a stack protector's canary, glibc ends the
// program with "stack smashing detected". Inside a thread of the pool itself
// Qt takes its single-threaded path, and the caller waits on the pool, whose
// wait is a mutex and a condition that the pool keeps for its life.
QImage imageWorkInOnePiece(const std::function<QImage()> &work);

// The image file as a pixmap, premultiplied in one piece: a pixmap of an
// image that is already premultiplied needs no conversion on this thread.
QPixmap pixmapInOnePiece(const QString &path);
