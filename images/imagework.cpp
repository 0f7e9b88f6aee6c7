/*
 * Hands image work to Qt's global pool as a single task and blocks until the pool is idle.
 */
#include "images/imagework.h"

#include <QImage>
#include <QPixmap>
#include <QThreadPool>

QImage imageWorkInOnePiece(const std::function<QImage()> &work)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    QImage result;
    // The captured references outlive the task because waitForDone waits for it to finish.
    pool->start([&result, &work] { result = work(); });
    pool->waitForDone();
    return result;
}

QPixmap pixmapInOnePiece(const QString &path)
{
    return QPixmap::fromImage(imageWorkInOnePiece(
        [&path] { return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied); }));
}
