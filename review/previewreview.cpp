#include "review/previewreview.h"

#include "images/imagework.h"
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace {

constexpr int kFrames = 24;
constexpr int kCaptureMs = 120;
constexpr int kSettleMs = 900;

enum ReviewExit { ReviewPassed = 0, FrameNotSaved = 3, ReportNotWritten = 4 };

// The folder that was named, or an empty string when its name cannot be
// held. An empty value counts as unset: taken verbatim it would put every
// file into the filesystem's root. A name whose bytes do not survive the
// decoding would send the files to a folder of another name. The default is
// relative, so that it resolves in the current folder without ever being
// decoded, and fails in a removed one instead of landing in the root.
QString reviewFolder()
{
    const QByteArray configured = qgetenv("KELDOCS_REVIEW_OUTPUT");
    if (configured.isEmpty())
        return QStringLiteral("keldocs-review");
    const QString decoded = QFile::decodeName(configured);
    return QFile::encodeName(decoded) == configured ? decoded : QString();
}

} // namespace

void enableReviewModeIfRequested(QWidget *window)
{
    if (!QCoreApplication::arguments().contains(QStringLiteral("--keldocs-review"), Qt::CaseSensitive))
        return;
    // The form makes the window application-modal, and Qt activates a modal
    // window on showing it whatever WA_ShowWithoutActivating says; a window
    // that refuses the focus stays inactive all the same.
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->setWindowOpacity(0.0);
    QTimer::singleShot(0, window, [window] { new KeldocsPreviewReview(window); });
}

KeldocsPreviewReview::KeldocsPreviewReview(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_outputDir(reviewFolder())
    , m_frameCount(0)
{
    if (!m_outputDir.isEmpty())
        QDir().mkpath(m_outputDir);
    connect(&m_captureTimer, &QTimer::timeout, this, [this] { captureFrame(); });
    QTimer::singleShot(kSettleMs, this, [this] { startReview(); });
}

KeldocsPreviewReview::~KeldocsPreviewReview() = default;

void KeldocsPreviewReview::startReview()
{
    const QList<QTimer *> timers = m_window->findChildren<QTimer *>(QString(), Qt::FindChildrenRecursively);
    for (QTimer *timer : timers) {
        if (timer->property("keldocsDemoProgress").toBool())
            timer->stop();
    }
    // A report left by an earlier run would describe frames this one may
    // never finish; only this run's report may stand beside them.
    if (!m_outputDir.isEmpty())
        QFile::remove(m_outputDir + QStringLiteral("/runtime.json"));
    inspectTexts();
    m_captureTimer.start(kCaptureMs);
}

void KeldocsPreviewReview::captureFrame()
{
    const QImage grabbed = m_window->grab().toImage();
    const QImage frame =
        imageWorkInOnePiece([&grabbed] { return grabbed.convertToFormat(QImage::Format_ARGB32); });
    const QString name = m_outputDir + QStringLiteral("/frame-%1.png").arg(m_frameCount, 3, 10, QLatin1Char('0'));
    // A folder that cannot be named gets nothing, as one that cannot be made.
    if (m_outputDir.isEmpty() || !saveImageFile(frame, name)) {
        QCoreApplication::exit(FrameNotSaved);
        return;
    }

    // Widgets are painted out, so that only the background's movement
    // reaches the hash.
    QImage masked = frame.copy();
    {
        QPainter painter(&masked);
        painter.setClipRegion(m_mask, Qt::ReplaceClip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(masked.rect(), Qt::transparent);
    }
    m_frameHashes.insert(QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(masked.constBits()),
                                static_cast<int>(masked.sizeInBytes())),
        QCryptographicHash::Sha256));

    // The snapshot and the icon image are best effort: a failed save leaves
    // their names as they were.
    if (m_frameCount == 0)
        saveImageFile(frame, m_outputDir + QStringLiteral("/snapshot.png"));

    if (++m_frameCount < kFrames)
        return;

    m_captureTimer.stop();
    m_report.insert(QStringLiteral("frames"), m_frameCount);
    m_report.insert(QStringLiteral("background_unique_frames"), m_frameHashes.size());
    m_report.insert(QStringLiteral("background_animated"), m_frameHashes.size() > 1);
    const QIcon icon = m_window->windowIcon();
    m_report.insert(QStringLiteral("window_icon"), !icon.isNull());
    if (!icon.isNull())
        saveImageFile(icon.pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off).toImage(),
                      m_outputDir + QStringLiteral("/window-icon.png"));

    // A report that could not be written whole is no success.
    const bool written = writeWholeFile(m_outputDir + QStringLiteral("/runtime.json"),
                                        QJsonDocument(m_report).toJson(QJsonDocument::Indented));
    QCoreApplication::exit(written ? ReviewPassed : ReportNotWritten);
}
