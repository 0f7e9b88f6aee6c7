#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QTimer>

class QFont;
class QJsonArray;

void enableReviewModeIfRequested(QWidget *window);

// The design-review recorder: captures the invisible window every 120 ms,
// audits its texts once and writes runtime.json.
class KeldocsPreviewReview : public QObject
{
public:
    explicit KeldocsPreviewReview(QWidget *window);
    ~KeldocsPreviewReview() override;

    // Public for the tests and the benchmark, which drive them directly.
    void inspectTexts();
    void captureFrame();
    const QRegion &mask() const { return m_mask; }
    const QJsonObject &report() const { return m_report; }
    QString outputDir() const { return m_outputDir; }

    static void checkText(const QString &text, const QFont &font, const QString &label,
                          QJsonArray *findings, QSet<QString> *families);

private:
    void startReview();

    QWidget *m_window;
    QTimer m_captureTimer;
    QString m_outputDir;
    QRegion m_mask;
    QSet<QByteArray> m_frameHashes;
    QJsonObject m_report;
    int m_frameCount;
};
