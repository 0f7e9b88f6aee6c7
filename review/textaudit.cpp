/*
 * Audits the text a review window shows and builds the mask that captureFrame paints out before
 * hashing a frame. inspectTexts passes each visible button, label or web-view text to checkText,
 * which records encoding faults and missing glyphs and collects the families that render, and then
 * stores the results in m_report. Each call adds to m_mask, so startReview runs it before the
 * capture timer starts.
 */
#include "review/textaudit.h"

#include "review/previewreview.h"

#include <QAbstractButton>
#include <QFont>
#include <QGlyphRun>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QRawFont>
#include <QTextLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

namespace {

constexpr int kMaskMargin = 8;
constexpr int kNewsMinimumLength = 15;
constexpr int kNewsSnippetLength = 120;
constexpr int kMojibakeQuoteLength = 60;

bool within(ushort c, ushort low, ushort high)
{
    return c >= low && c <= high;
}

} // namespace

bool looksLikeMojibake(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        // Any one of these units flags the text wherever it stands, so U+00C4 or U+00C6 is
        // reported whatever follows it. Surrogate halves never match any rule.
        if (c == 0xFFFD || within(c, 0x80, 0x9F) || c == 0xC4 || c == 0xC6)
            return true;
        // The two-character rules need a follower: a lead at the very end is clean.
        if (i + 1 >= n)
            continue;
        const ushort next = text.at(i + 1).unicode();
        if (c == 0xE1 && (next == 0xBA || next == 0xBB))
            return true;
        if (c == 0xC2 && within(next, 0xA0, 0xBF))
            return true;
        if (c == 0xE2 && next == 0x20AC)
            return true;
        // For example, U+00C3 followed by U+00E9 falls in the second range and returns true.
        if (c == 0xC3
            && (within(next, 0x80, 0xBF) || within(next, 0xE0, 0xFF) || within(next, 0x152, 0x192)
                || within(next, 0x2018, 0x203A)))
            return true;
        // The third unit needs its own bounds check, because the check above only guarantees one
        // follower.
        if (c == 0xEF && i + 2 < n && next == 0xBB && text.at(i + 2).unicode() == 0xBF)
            return true;
    }
    return false;
}

QString leftWholeCharacters(const QString &text, int units)
{
    // For "ab" followed by one surrogate pair (4 units), a units value of 3 would end on the high
    // surrogate, so 2 units come back.
    if (units > 0 && units < text.size() && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate())
        return text.left(units - 1);
    return text.left(units);
}

void KeldocsPreviewReview::checkText(const QString &text, const QFont &font, const QString &label,
                                     QJsonArray *findings, QSet<QString> *families)
{
    if (text.trimmed().isEmpty())
        return;
    // A text containing U+FFFD gets two findings, because looksLikeMojibake also returns true for
    // it.
    if (text.indexOf(QChar(0xFFFD), 0, Qt::CaseSensitive) >= 0)
        findings->append(label + QStringLiteral(": replacement character"));
    if (looksLikeMojibake(text))
        findings->append(label + QStringLiteral(": mojibake encoding (")
                         + leftWholeCharacters(text, kMojibakeQuoteLength) + QStringLiteral(")"));

    QTextLayout layout(text, font);
    layout.beginLayout();
    // Lines are created until the whole text is placed, and each is wide enough that ordinary
    // texts do not wrap.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(10000);
    layout.endLayout();

    // Each run carries the font that really supplies its glyphs, fallbacks
    // included; glyph 0 is a character that no font had.
    const QList<QGlyphRun> runs = layout.glyphRuns(-1, -1);
    for (const QGlyphRun &run : runs) {
        families->insert(run.rawFont().familyName());
        // There is one finding per run that holds glyph 0, so a single text can report missing
        // glyphs more than once.
        if (run.glyphIndexes().contains(0))
            findings->append(label + QStringLiteral(": missing glyph"));
    }
}

void KeldocsPreviewReview::inspectTexts()
{
    QJsonArray findings;
    QJsonArray visibleTexts;
    QSet<QString> families;
    bool newsFound = false;
    bool newsClean = false;
    QString newsSnippet;

    const QList<QWidget *> widgets = m_window->findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively);
    for (QWidget *widget : widgets) {
        // Visibility is judged against the window alone, so this check works before the window is
        // shown. A widget that is hidden itself or sits under a hidden parent is skipped.
        if (!widget->isVisibleTo(m_window))
            continue;
        auto *button = qobject_cast<QAbstractButton *>(widget);
        auto *label = qobject_cast<QLabel *>(widget);
        auto *web = qobject_cast<QWebView *>(widget);

        QString text;
        if (button)
            text = button->text();
        else if (label)
            text = label->text();
        else if (web)
            text = web->page()->mainFrame()->toPlainText();

        // Every visible web view counts as news, even an empty one. With several, any clean one
        // makes the news clean, and the last one visited supplies the snippet.
        if (web) {
            newsFound = true;
            const QString trimmed = text.trimmed();
            if (trimmed.size() >= kNewsMinimumLength && !looksLikeMojibake(trimmed))
                newsClean = true;
            newsSnippet = leftWholeCharacters(trimmed, kNewsSnippetLength);
        }

        if (!text.isEmpty()) {
            // The object name labels each finding, so an unnamed widget gives findings that start
            // with a colon.
            checkText(text, widget->font(), widget->objectName(), &findings, &families);
            visibleTexts.append(text);
        }

        // A label without text, and any widget of another kind, stays in the hash.
        const bool masked = button || web || qobject_cast<QProgressBar *>(widget)
            || (label && !label->text().isEmpty());
        if (masked) {
            const QPoint topLeft = widget->mapTo(m_window, QPoint(0, 0));
            // The margin widens every side, so a 100 x 20 widget at (10, 10) masks a 116 x 36 area
            // starting at (2, 2).
            m_mask += QRect(topLeft.x() - kMaskMargin, topLeft.y() - kMaskMargin,
                            widget->width() + 2 * kMaskMargin, widget->height() + 2 * kMaskMargin);
        }
    }

    QJsonArray familyList;
    for (const QString &family : qAsConst(families))
        familyList.append(family);

    m_report.insert(QStringLiteral("font_missing"), findings);
    m_report.insert(QStringLiteral("font_families"), familyList);
    m_report.insert(QStringLiteral("visible_texts"), visibleTexts);
    m_report.insert(QStringLiteral("font_ok"), findings.isEmpty());
    m_report.insert(QStringLiteral("news_ok"), newsFound && newsClean);
    m_report.insert(QStringLiteral("news_snippet"), newsSnippet);
}
