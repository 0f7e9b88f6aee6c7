/*
 * Checks, against a live X server, how the preview window looks: the whole-window grab, the font
 * and ink of each text widget, and that the window's pixels outside the widgets equal the
 * background art. initTestCase builds one PreviewWindow that every later test shares, stops its
 * progress timer and freezes the background at time 1.0, so each grab shows the same still
 * picture. Every test depends on that set-up having run first. textsRender is data-driven: each
 * row names a widget, a text it shows, and the family and pixel size its sheet gives it.
 */
#include "testsupport.h"

#include "background/animatedframe.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QWebView>

namespace {

// Callers pass only labels or buttons; any other widget falls through to the button cast.
QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    return qobject_cast<QAbstractButton *>(widget)->text();
}

// Same rule as textOf: only labels and buttons are expected.
void setTextOf(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else
        qobject_cast<QAbstractButton *>(widget)->setText(text);
}

// The fonts that actually draw the text, one glyph run per font.
QList<QGlyphRun> glyphRuns(const QString &text, const QFont &font)
{
    // Laying out one line makes Qt choose a font for each character, falling back where the
    // requested font lacks a glyph. Without createLine the layout holds no glyphs, so the returned
    // list shows which fonts really draw the text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

} // namespace

class FormGrabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabOnTheXServer();
    void textsRender_data();
    void textsRender();
    void alphaFollowsTheArt();

private:
    // Renders the widgets into an image through QWidget::grab rather than reading the screen, so
    // the result does not depend on what covers the window.
    QImage grabWindow() const { return preview->window.grab().toImage(); }

    // Created once in initTestCase and shared by all tests, which is why textsRender restores each
    // text it changes.
    std::unique_ptr<PreviewWindow> preview;
    // Not owned; found by object name inside the preview window.
    VelmoraAnimatedFrame *background = nullptr;
    // Removed with the test object, so a grab written here lasts only for the run unless
    // FORMGRAB_OUTPUT points elsewhere.
    QTemporaryDir scratch;
    QString folder;
};

void FormGrabTest::initTestCase()
{
    // grabOnTheXServer reads the window back from the X server, which only the xcb platform
    // offers.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // FORMGRAB_OUTPUT keeps the grab for whoever wants to look at it.
    folder = qEnvironmentVariable("FORMGRAB_OUTPUT", scratch.path());
    QVERIFY(QDir().mkpath(folder));

    preview = std::make_unique<PreviewWindow>();
    preview->show();
    // Grabs taken before exposure could show an unpainted window.
    QVERIFY(QTest::qWaitForWindowExposed(&preview->window));
    // Still pictures: no ticks, the art frozen at one time.
    QVERIFY(preview->progressTimer);
    // Without the timer, labels and progress bars stop changing between the with-text and
    // without-text grabs of textsRender.
    preview->progressTimer->stop();
    background = preview->window.findChild<VelmoraAnimatedFrame *>(QStringLiteral("velmoraAnimatedFrame"));
    QVERIFY(background);
    // alphaFollowsTheArt renders the art with renderFrame(1.0), so the window must paint the same
    // moment for the two to match pixel for pixel.
    background->fixedTime = 1.0;
    background->update();
    // Gives the update time to be painted before the first grab.
    QTest::qWait(200);
}

void FormGrabTest::grabOnTheXServer()
{
    const QImage grab = grabWindow();
    QCOMPARE(grab.size(), QSize(960, 640));
    // The window is see-through, so the grab has to carry alpha for alphaFollowsTheArt to compare
    // transparency.
    QVERIFY(grab.hasAlphaChannel());

    // What the X server holds for the window is what the widgets paint.
    const QImage onServer = preview->window.screen()->grabWindow(preview->window.winId()).toImage();
    // The server hands back its own pixel format, so it is converted before the comparison.
    QCOMPARE(onServer.convertToFormat(grab.format()), grab);

    const QString path = folder + QStringLiteral("/form.png");
    QVERIFY(grab.save(path));
    // Reloading the file proves that the PNG keeps every pixel, alpha included.
    QCOMPARE(QImage(path).convertToFormat(grab.format()), grab);
    qInfo("grab saved as %s", qPrintable(path));
}

void FormGrabTest::textsRender_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");

    const QString serif = QStringLiteral("Times New Roman");
    const QString tahoma = QStringLiteral("Tahoma");
    // The button rows use a serif face at 30 px for the start button and 19 or 13 px for the
    // others.
    QTest::newRow("start game") << QStringLiteral("btnStartGame") << QStringLiteral("Bắt Đầu") << serif << 30;
    QTest::newRow("start/stop") << QStringLiteral("btnStartStop") << QStringLiteral("Dừng Lại") << serif << 19;
    QTest::newRow("auto train") << QStringLiteral("btnBatAuto") << QStringLiteral("Auto Train") << serif << 19;
    QTest::newRow("options") << QStringLiteral("btnOpenConfigDlg") << QStringLiteral("Cấu Hình") << serif << 19;
    QTest::newRow("auto pk") << QStringLiteral("btnOpenAutoPK") << QStringLiteral("Auto PK") << serif << 19;
    QTest::newRow("large window") << QStringLiteral("rbtnResolution1024") << QStringLiteral("CỬA SỔ GAME LỚN")
                                  << serif << 13;
    QTest::newRow("small window") << QStringLiteral("rbtnResolution800") << QStringLiteral("CỬA SỔ GAME NHỎ")
                                  << serif << 13;

    // The status lines, once per phase of the imitated update.
    const QString upper = QStringLiteral("lblUpdateMsg1");
    const QString lower = QStringLiteral("lblUpdateMsg2");
    // Each status label appears once for every text it shows during the imitated update, so every
    // text is checked for missing glyphs and size, not just the one on screen now.
    QTest::newRow("upper connecting") << upper << QStringLiteral("Đang kết nối máy chủ cập nhật…") << tahoma << 12;
    QTest::newRow("upper downloading") << upper << QStringLiteral("Đang tải: data/skills.pak") << tahoma << 12;
    QTest::newRow("upper verifying") << upper << QStringLiteral("Đang kiểm tra dữ liệu…") << tahoma << 12;
    QTest::newRow("upper ready") << upper << QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game") << tahoma << 12;
    QTest::newRow("lower connecting") << lower << QStringLiteral("Đang kiểm tra phiên bản client") << tahoma << 12;
    QTest::newRow("lower downloading") << lower << QStringLiteral("22%  ·  9.7 MB/s  ·  DEMO") << tahoma << 12;
    QTest::newRow("lower verifying") << lower << QStringLiteral("Xác minh tập tin hoàn tất") << tahoma << 12;
    QTest::newRow("lower ready") << lower << QStringLiteral("Bản trình diễn · Kéo nền để di chuyển") << tahoma << 12;
}

void FormGrabTest::textsRender()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);

    auto *widget = preview->window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    const QString shownText = textOf(widget);
    // A label's current text depends on the update phase, so only buttons must already show the
    // row's text.
    if (qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(shownText, text);

    // The sheet's font, served by the font itself or its metric stand-in.
    QSet<QString> accepted{family};
    // Liberation Serif shares Times New Roman's metrics, so it is accepted in its place.
    if (family == QLatin1String("Times New Roman"))
        accepted << QStringLiteral("Liberation Serif");
    const QFont font = widget->font();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), pixelSize);
    // QFontInfo reports the family that was actually matched, as opposed to the requested family
    // checked just above.
    QVERIFY2(accepted.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
    QSet<QString> used;
    const QList<QGlyphRun> runs = glyphRuns(text, font);
    for (const QGlyphRun &run : runs) {
        used << run.rawFont().familyName();
        // Glyph index 0 is the font's missing-glyph box, so any 0 marks a character, such as a
        // Vietnamese accented letter, that the font cannot draw.
        QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(run.rawFont().familyName()));
    }
    // Any family in used but not in accepted means a fallback font drew part of the text.
    QVERIFY2(!used.isEmpty() && (used - accepted).isEmpty(),
             qPrintable(QStringList(used.values()).join(QLatin1Char(','))));

    // The ink the text leaves on the window: inside the widget, as wide and
    // as tall as the glyphs, marks above and below the letters included.
    setTextOf(widget, text);
    const QImage withText = grabWindow();
    setTextOf(widget, QString());
    const QImage without = grabWindow();
    // Putting back the earlier text keeps the shared window unchanged for later rows and tests.
    setTextOf(widget, shownText);

    // Only the text differs between the two grabs, so their changed area is taken as the ink.
    const QRect ink = changedArea(withText, without);
    const QRect place(widget->mapTo(&preview->window, QPoint(0, 0)), widget->size());
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    // The tight box includes the diacritics above and below the letters, which is what the ink
    // covers.
    const int height = metrics.tightBoundingRect(text).height();
    QVERIFY2(!ink.isEmpty(), "no ink");
    QVERIFY2(place.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                 .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // Three pixels of slack cover side bearings, where ink and advance may differ slightly.
    QVERIFY2(qAbs(ink.width() - advance) <= 3,
             qPrintable(QStringLiteral("ink %1 px wide, text %2").arg(ink.width()).arg(advance)));
    QVERIFY2(qAbs(ink.height() - height) <= 1,
             qPrintable(QStringLiteral("ink %1 px tall, glyphs %2").arg(ink.height()).arg(height)));
}

void FormGrabTest::alphaFollowsTheArt()
{
    // Both images are premultiplied ARGB, so equal colours give equal QRgb values.
    const QImage grab = grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage art = background->renderFrame(1.0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(art.size(), grab.size());

    // Away from the thirteen shown rows the window is the art itself: the
    // form is see-through and its hidden rows paint nothing.
    const Ui_Updater &f = preview->form;
    QWidget *const shownRows[] = {
        f.lblUpdateMsg2, f.btnStartGame, f.lblUpdateMsg1, f.btnStartStop, f.btnExit,
        f.webView, f.btnHide, f.btnBatAuto, f.downloadProgress_Total, f.rbtnResolution1024,
        f.rbtnResolution800, f.btnOpenConfigDlg, f.btnOpenAutoPK};
    QRegion widgets;
    for (QWidget *row : shownRows)
        widgets += QRect(row->mapTo(&preview->window, QPoint(0, 0)), row->size()).adjusted(-8, -8, 8, 8);
    int transparent = 0;
    int opaque = 0;
    int differing = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            if (widgets.contains(QPoint(x, y)))
                continue;
            const QRgb seen = grab.pixel(x, y);
            const QRgb drawn = art.pixel(x, y);
            // Any difference at all counts; no tolerance is allowed outside the widgets.
            if (seen != drawn)
                ++differing;
            // These counts prove the compared area holds both see-through and solid art, so
            // equality is not satisfied by one kind of pixel alone.
            transparent += qAlpha(drawn) == 0 && qAlpha(seen) == 0;
            opaque += qAlpha(drawn) == 255 && qAlpha(seen) == 255;
        }
    }
    qInfo("outside the widgets: %d transparent, %d opaque, %d differing pixels", transparent, opaque, differing);
    QCOMPARE(differing, 0);
    QVERIFY(transparent > 0);
    QVERIFY(opaque > 0);
}

PREVIEW_TEST_MAIN(FormGrabTest)
#include "tst_formgrab.moc"
